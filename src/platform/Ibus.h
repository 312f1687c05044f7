#pragma once
// IBus through its command-line tools: `ibus list-engine` for the engines' descriptions,
// `ibus engine` to read and set the active engine, and the user's engine list (the order in which
// IBus offers them) in the setting preload-engines, read and written with `gsettings`.
// Engines whose names begin with "xkb:" are plain keyboard layouts, the others input methods.

#include "Command.h"
#include "InputMethods.h"

#include <QHash>

#include <memory>

namespace platform {

namespace ibus {

/// The engines of `ibus list-engine` (lines "  name - description" under language headings):
/// name → description.
QHash<QString, QString> parseEngineList(const QString& output);

/// The strings of a string array in GLib's text form, as `gsettings get` prints it
/// ("['xkb:us::eng', 'libpinyin']", "@as []"). Anything else gives an empty list.
QStringList parseStringArray(const QString& text);

/// A string array in GLib's text form, for `gsettings set`.
QString formatStringArray(const QStringList& strings);

} // namespace ibus

class IbusFramework : public InputMethodFramework
{
public:
    IbusFramework(RunCommand run, QHash<QString, QString> descriptions);

    /// IBus when its daemon answers `ibus list-engine`, else null.
    static std::unique_ptr<IbusFramework> detect(const RunCommand& run);

    QList<KeyboardLayout> inputMethods() override;
    QString current() override;
    void setCurrent(const QString& id) override;
    void setOrder(const QStringList& ids) override;

private:
    RunCommand m_run;
    QHash<QString, QString> m_descriptions;
};

} // namespace platform
