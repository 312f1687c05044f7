#pragma once
// The keyboard layouts of a Linux desktop: the input methods of the running input-method
// framework (Fcitx 5 or IBus), found when they are first needed. Where none runs there is one
// layout, "英语（美国）", and switching does nothing, silently: the clinic can always type.

#include "KeyboardLayouts.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace platform {

/// What the layouts need of an input-method framework.
class InputMethodFramework
{
public:
    virtual ~InputMethodFramework() = default;
    /// The user's input methods in the framework's order; empty when the framework does not answer.
    virtual QList<KeyboardLayout> inputMethods() = 0;
    /// The active input method's identifier; empty when unknown.
    virtual QString current() = 0;
    virtual void setCurrent(const QString& id) = 0;
    /// Stores a new order of the user's input methods.
    virtual void setOrder(const QStringList& ids) = 0;
};

/// The framework that runs in this session (Fcitx 5 on the session bus, else IBus), or null.
std::unique_ptr<InputMethodFramework> detectInputMethodFramework();

/// KeyboardLayouts over the running framework. "Next" and "previous" follow the framework's order
/// and wrap around, so a field that switches to the next one on entry and back on exit returns
/// the user to where they were.
class SystemKeyboardLayouts : public KeyboardLayouts
{
public:
    using Detect = std::function<std::unique_ptr<InputMethodFramework>()>;
    explicit SystemKeyboardLayouts(Detect detect = detectInputMethodFramework);
    ~SystemKeyboardLayouts() override;

    QList<KeyboardLayout> installed() override;
    QString active() override;
    void activate(const QString& id) override;
    void activateNext() override;
    void activatePrevious() override;
    void moveToFront(const QString& id) override;

private:
    InputMethodFramework* framework();
    QStringList order();
    void step(int delta);

    Detect m_detect;
    bool m_detected = false;
    std::unique_ptr<InputMethodFramework> m_framework;
    QStringList m_order; // the identifiers as last read, so a switch costs no listing
};

} // namespace platform
