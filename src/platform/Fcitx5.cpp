#include "Fcitx5.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDir>
#include <QFileInfo>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& argument, const Fcitx5Item& item)
{
    argument.beginStructure();
    argument << item.name << item.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Fcitx5Item& item)
{
    argument.beginStructure();
    argument >> item.name >> item.layout;
    argument.endStructure();
    return argument;
}

namespace {

const QString kService = QStringLiteral("org.fcitx.Fcitx5");
const QString kPath = QStringLiteral("/controller");
const QString kInterface = QStringLiteral("org.fcitx.Fcitx.Controller1");
constexpr int kTimeoutMs = 2000;

std::optional<QList<QVariant>> call(const QString& method, const QList<QVariant>& arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, kTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply.arguments();
}

/// The names of every input method the framework knows (AvailableInputMethods, a(ssssssb)):
/// unique name → name.
QHash<QString, QString> inputMethodNames()
{
    QHash<QString, QString> names;
    const auto reply = call(QStringLiteral("AvailableInputMethods"));
    if (!reply || reply->isEmpty() || !reply->at(0).canConvert<QDBusArgument>())
        return names;
    const QDBusArgument list = reply->at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        QString uniqueName, name, nativeName, icon, label, language;
        bool configurable = false;
        list.beginStructure();
        list >> uniqueName >> name >> nativeName >> icon >> label >> language >> configurable;
        list.endStructure();
        names.insert(uniqueName, name);
    }
    list.endArray();
    return names;
}

/// Whether a session bus is there to ask. Without one the bus library might start one itself.
bool sessionBusKnown()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

namespace fcitx5 {

QList<KeyboardLayout> layoutsOf(const QList<Fcitx5Item>& group, const QHash<QString, QString>& names)
{
    QList<KeyboardLayout> layouts;
    for (const Fcitx5Item& item : group) {
        const QString name = names.value(item.name);
        layouts.append({item.name, name.isEmpty() ? item.name : name,
                        !item.name.startsWith(QLatin1String("keyboard-"))});
    }
    return layouts;
}

QList<Fcitx5Item> reordered(const QList<Fcitx5Item>& group, const QStringList& ids)
{
    QList<Fcitx5Item> items;
    for (const QString& id : ids) {
        for (const Fcitx5Item& item : group) {
            if (item.name == id) {
                items.append(item);
                break;
            }
        }
    }
    for (const Fcitx5Item& item : group) {
        if (!ids.contains(item.name))
            items.append(item);
    }
    return items;
}

} // namespace fcitx5

Fcitx5Framework::Fcitx5Framework()
{
    qDBusRegisterMetaType<Fcitx5Item>();
    qDBusRegisterMetaType<QList<Fcitx5Item>>();
}

std::unique_ptr<Fcitx5Framework> Fcitx5Framework::detect()
{
    if (!sessionBusKnown())
        return nullptr;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value())
        return nullptr;
    return std::make_unique<Fcitx5Framework>();
}

std::optional<Fcitx5Framework::Group> Fcitx5Framework::currentGroup()
{
    const auto name = call(QStringLiteral("CurrentInputMethodGroup"));
    if (!name || name->isEmpty())
        return std::nullopt;
    Group group;
    group.name = name->at(0).toString();
    const auto info = call(QStringLiteral("InputMethodGroupInfo"), {group.name});
    if (!info || info->size() < 2 || !info->at(1).canConvert<QDBusArgument>())
        return std::nullopt;
    group.layout = info->at(0).toString();
    group.items = qdbus_cast<QList<Fcitx5Item>>(info->at(1).value<QDBusArgument>());
    return group;
}

QList<KeyboardLayout> Fcitx5Framework::inputMethods()
{
    const std::optional<Group> group = currentGroup();
    if (!group)
        return {};
    return fcitx5::layoutsOf(group->items, inputMethodNames());
}

QString Fcitx5Framework::current()
{
    const auto reply = call(QStringLiteral("CurrentInputMethod"));
    return reply && !reply->isEmpty() ? reply->at(0).toString() : QString();
}

void Fcitx5Framework::setCurrent(const QString& id)
{
    call(QStringLiteral("SetCurrentIM"), {id});
}

void Fcitx5Framework::setOrder(const QStringList& ids)
{
    const std::optional<Group> group = currentGroup();
    if (!group)
        return;
    call(QStringLiteral("SetInputMethodGroupInfo"),
         {group->name, group->layout, QVariant::fromValue(fcitx5::reordered(group->items, ids))});
}

} // namespace platform
