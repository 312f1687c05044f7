#include "Ibus.h"

namespace platform {

namespace {

const QString kSchema = QStringLiteral("org.freedesktop.ibus.general");
const QString kEngines = QStringLiteral("preload-engines");

} // namespace

namespace ibus {

QHash<QString, QString> parseEngineList(const QString& output)
{
    QHash<QString, QString> engines;
    const QString separator = QStringLiteral(" - ");
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // The language headings start at the margin (and are translated); engines are indented.
        if (line.isEmpty() || !line.at(0).isSpace())
            continue;
        const QString entry = line.trimmed();
        const qsizetype at = entry.indexOf(separator);
        const QString name = at < 0 ? entry : entry.left(at);
        if (name.isEmpty())
            continue;
        engines.insert(name, at < 0 ? QString() : entry.mid(at + separator.size()).trimmed());
    }
    return engines;
}

QStringList parseStringArray(const QString& text)
{
    QStringList strings;
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("@as")))
        t = t.mid(3).trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    qsizetype i = 1;
    while (i < t.size()) {
        const QChar c = t.at(i);
        if (c == QLatin1Char(']'))
            return strings;
        if (c.isSpace() || c == QLatin1Char(',')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\'') && c != QLatin1Char('"'))
            return {};
        QString s;
        ++i;
        while (i < t.size() && t.at(i) != c) {
            if (t.at(i) == QLatin1Char('\\') && i + 1 < t.size())
                ++i;
            s.append(t.at(i));
            ++i;
        }
        if (i >= t.size())
            return {}; // an unclosed string: not what gsettings prints
        strings.append(s);
        ++i;
    }
    return {};
}

QString formatStringArray(const QStringList& strings)
{
    QStringList quoted;
    for (QString s : strings) {
        s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        s.replace(QLatin1Char('\''), QLatin1String("\\'"));
        quoted.append(QLatin1Char('\'') + s + QLatin1Char('\''));
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace ibus

IbusFramework::IbusFramework(RunCommand run, QHash<QString, QString> descriptions)
    : m_run(std::move(run)), m_descriptions(std::move(descriptions))
{
}

std::unique_ptr<IbusFramework> IbusFramework::detect(const RunCommand& run)
{
    const std::optional<QString> list = run(QStringLiteral("ibus"), {QStringLiteral("list-engine")});
    if (!list)
        return nullptr;
    QHash<QString, QString> engines = ibus::parseEngineList(*list);
    if (engines.isEmpty())
        return nullptr;
    return std::make_unique<IbusFramework>(run, std::move(engines));
}

QList<KeyboardLayout> IbusFramework::inputMethods()
{
    QStringList ids;
    if (const auto engines = m_run(QStringLiteral("gsettings"), {QStringLiteral("get"), kSchema, kEngines}))
        ids = ibus::parseStringArray(*engines);
    // Without a list of its own IBus offers just the engine it runs.
    if (ids.isEmpty()) {
        const QString running = current();
        if (!running.isEmpty())
            ids.append(running);
    }
    QList<KeyboardLayout> layouts;
    for (const QString& id : ids) {
        const QString description = m_descriptions.value(id);
        layouts.append({id, description.isEmpty() ? id : description, !id.startsWith(QLatin1String("xkb:"))});
    }
    return layouts;
}

QString IbusFramework::current()
{
    const std::optional<QString> engine = m_run(QStringLiteral("ibus"), {QStringLiteral("engine")});
    return engine ? engine->trimmed() : QString();
}

void IbusFramework::setCurrent(const QString& id)
{
    m_run(QStringLiteral("ibus"), {QStringLiteral("engine"), id});
}

void IbusFramework::setOrder(const QStringList& ids)
{
    m_run(QStringLiteral("gsettings"),
          {QStringLiteral("set"), kSchema, kEngines, ibus::formatStringArray(ids)});
}

} // namespace platform
