#pragma once
// The real message and input boxes, modal over the active window, with Chinese button texts.

#include "platform/Dialogs.h"

namespace ui {

class QtDialogs : public platform::Dialogs
{
public:
    explicit QtDialogs(QString programTitle) : m_title(std::move(programTitle)) {}

    Answer message(const QString& text, Icon icon, Buttons buttons, const QString& title) override;
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& defaultText,
                                 bool secret) override;
    std::optional<QString> folder(const QString& title, const QString& startDir) override;

private:
    QString m_title;
};

} // namespace ui
