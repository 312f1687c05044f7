#pragma once
// Message and input boxes. Windows never open QMessageBox or QInputDialog themselves: they ask
// this interface, which the programs answer with real modal boxes and tests answer from a script.
// A box without a title of its own carries the program's title.

#include <QString>

#include <optional>

namespace platform {

class Dialogs
{
public:
    enum class Icon { None, Information, Question, Warning, Critical };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Yes, No };

    virtual ~Dialogs() = default;
    virtual Answer message(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                           const QString& title = {}) = 0;
    /// The typed text, or nothing when the box was cancelled. A secret (a password) is typed
    /// behind "*" and never shown.
    virtual std::optional<QString> input(const QString& prompt, const QString& title = {},
                                         const QString& defaultText = {}, bool secret = false) = 0;

    bool ask(const QString& question, Icon icon = Icon::Question, const QString& title = {})
    {
        return message(question, icon, Buttons::YesNo, title) == Answer::Yes;
    }
};

} // namespace platform
