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
    /// YesNoDefaultNo: a question whose safe answer is No, which Enter then gives.
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };
    enum class Answer { Ok, Yes, No };

    virtual ~Dialogs() = default;
    virtual Answer message(const QString& text, Icon icon = Icon::None, Buttons buttons = Buttons::Ok,
                           const QString& title = {}) = 0;
    /// The typed text, or nothing when the box was cancelled. A secret (a password) is typed
    /// behind "*" and never shown.
    virtual std::optional<QString> input(const QString& prompt, const QString& title = {},
                                         const QString& defaultText = {}, bool secret = false) = 0;
    /// A folder chosen in a box that opens at startDir, or nothing when the box was cancelled.
    /// Without a folder box of its own, a Dialogs asks for the folder's path in an input box.
    virtual std::optional<QString> folder(const QString& title, const QString& startDir)
    {
        return input(QStringLiteral("文件夹："), title, startDir);
    }

    bool ask(const QString& question, Icon icon = Icon::Question, const QString& title = {},
             Answer defaultAnswer = Answer::Yes)
    {
        const Buttons buttons = defaultAnswer == Answer::No ? Buttons::YesNoDefaultNo : Buttons::YesNo;
        return message(question, icon, buttons, title) == Answer::Yes;
    }
};

} // namespace platform
