#pragma once
// Dialogs answered from a script: every message and input box is recorded with its resolved title,
// and answered by the next scripted answer (No for an unscripted question, cancelled for an
// unscripted input box). No real modal box ever opens in a test.

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace testsupport {

class FakeDialogs : public platform::Dialogs
{
public:
    struct Shown
    {
        QString text;
        Icon icon;
        Buttons buttons;
        QString title;
        bool isInput = false;
        bool secret = false;
        QString defaultText; // what an input box offered
    };

    explicit FakeDialogs(QString programTitle = QStringLiteral("Pelvarinostrum")) : m_title(std::move(programTitle)) {}

    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText,
                                 bool secret) override;

    void answerNext(Answer answer) { m_answers.enqueue(answer); }
    void typeNext(std::optional<QString> text) { m_inputs.enqueue(std::move(text)); }

    const QList<Shown>& shown() const { return m_shown; }
    QStringList messages() const; // the texts of the message boxes, in order
    QStringList prompts() const;  // the prompts of the input boxes, in order
    QString lastMessage() const;
    void clear() { m_shown.clear(); }

private:
    QString m_title;
    QQueue<Answer> m_answers;
    QQueue<std::optional<QString>> m_inputs;
    QList<Shown> m_shown;
};

} // namespace testsupport
