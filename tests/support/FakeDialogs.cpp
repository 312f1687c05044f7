#include "FakeDialogs.h"

namespace testsupport {

platform::Dialogs::Answer FakeDialogs::message(const QString& text, Icon icon, Buttons buttons, const QString& title)
{
    m_shown.append(Shown{text, icon, buttons, title.isEmpty() ? m_title : title, false, false, {}});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return m_answers.isEmpty() ? Answer::No : m_answers.dequeue();
}

std::optional<QString> FakeDialogs::input(const QString& prompt, const QString& title, const QString& defaultText,
                                         bool secret)
{
    m_shown.append(
        Shown{prompt, Icon::None, Buttons::Ok, title.isEmpty() ? m_title : title, true, secret, defaultText});
    return m_inputs.isEmpty() ? std::nullopt : m_inputs.dequeue();
}

QStringList FakeDialogs::messages() const
{
    QStringList texts;
    for (const Shown& s : m_shown) {
        if (!s.isInput)
            texts.append(s.text);
    }
    return texts;
}

QStringList FakeDialogs::prompts() const
{
    QStringList texts;
    for (const Shown& s : m_shown) {
        if (s.isInput)
            texts.append(s.text);
    }
    return texts;
}

QString FakeDialogs::lastMessage() const
{
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

} // namespace testsupport
