#pragma once
// A command-line tool run to its end, as a clinic's script would run it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ToolRun
{
    int exit = -1; // -1 when it crashed or did not end in time
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs = 120000);

} // namespace testsupport
