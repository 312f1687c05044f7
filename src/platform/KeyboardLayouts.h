#pragma once
// The installed keyboard layouts and input methods, in the system's order, with switching to the
// next and previous one and reordering. Fields for Chinese text switch to the next layout when they
// get the focus and back when they lose it, so the clinic puts its Chinese input method second.

#include <QFocusEvent>
#include <QList>
#include <QString>

namespace platform {

struct KeyboardLayout
{
    QString id;          // the system's identifier
    QString description; // the input method's description; empty for a plain keyboard layout
    bool isInputMethod = false;
};

class KeyboardLayouts
{
public:
    virtual ~KeyboardLayouts() = default;
    /// The installed layouts in the system's order, at most 25.
    virtual QList<KeyboardLayout> installed() = 0;
    virtual QString active() = 0;
    virtual void activate(const QString& id) = 0;
    virtual void activateNext() = 0;
    virtual void activatePrevious() = 0;
    /// Moves a layout to the front of the system's order.
    virtual void moveToFront(const QString& id) = 0;
};

/// Where no input-method framework runs: one layout, "英语（美国）", and switching does nothing.
class SingleKeyboardLayout : public KeyboardLayouts
{
public:
    QList<KeyboardLayout> installed() override
    {
        return {KeyboardLayout{QStringLiteral("00000409"), {}, false}};
    }
    QString active() override { return QStringLiteral("00000409"); }
    void activate(const QString&) override {}
    void activateNext() override {}
    void activatePrevious() override {}
    void moveToFront(const QString&) override {}
};

/// Whether a focus change is a move from one field to another. A list dropping down or another
/// window coming up (an input box, a message) takes the focus for a moment and gives it back.
inline bool movesBetweenFields(const QFocusEvent& event)
{
    const Qt::FocusReason reason = event.reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

/// For a field that takes Chinese text: the next layout when the field gets the focus, the
/// previous one when it loses it.
inline void followFocus(KeyboardLayouts& layouts, const QFocusEvent& event)
{
    if (!movesBetweenFields(event))
        return;
    if (event.gotFocus())
        layouts.activateNext();
    else
        layouts.activatePrevious();
}

} // namespace platform
