#pragma once
// Runs a desktop tool (the input-method framework's command-line tools) and hands back what it
// printed. A tool that is missing, fails or hangs gives nothing: the callers then carry on as if
// the framework were not there.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

/// The standard output of a finished run with exit code 0, or nothing.
using RunCommand =
    std::function<std::optional<QString>(const QString& program, const QStringList& arguments)>;

/// Runs the program directly (no shell), waiting at most timeoutMs for it to end.
std::optional<QString> runCommand(const QString& program, const QStringList& arguments, int timeoutMs = 3000);

} // namespace platform
