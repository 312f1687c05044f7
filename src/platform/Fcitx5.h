#pragma once
// Fcitx 5 over the session bus (service org.fcitx.Fcitx5, its controller object): the input
// methods of the current group in the group's order with their names, the active one, and a new
// order written back into the group. Items named "keyboard-…" are plain keyboard layouts.

#include "InputMethods.h"

#include <QHash>
#include <QMetaType>

#include <memory>

namespace platform {

/// One item of an input-method group: the input method and its own keyboard layout (often empty).
struct Fcitx5Item
{
    QString name;
    QString layout;
};

namespace fcitx5 {

/// The group's items as layouts, described by the names the framework gives its input methods.
QList<KeyboardLayout> layoutsOf(const QList<Fcitx5Item>& group, const QHash<QString, QString>& names);

/// The group's items in the order of ids; items not named there keep their order behind them.
QList<Fcitx5Item> reordered(const QList<Fcitx5Item>& group, const QStringList& ids);

} // namespace fcitx5

class Fcitx5Framework : public InputMethodFramework
{
public:
    Fcitx5Framework();

    /// Fcitx 5 when it is registered on the session bus, else null. Never starts a bus.
    static std::unique_ptr<Fcitx5Framework> detect();

    QList<KeyboardLayout> inputMethods() override;
    QString current() override;
    void setCurrent(const QString& id) override;
    void setOrder(const QStringList& ids) override;

private:
    struct Group
    {
        QString name;
        QString layout;
        QList<Fcitx5Item> items;
    };
    std::optional<Group> currentGroup();
};

} // namespace platform

Q_DECLARE_METATYPE(platform::Fcitx5Item)
