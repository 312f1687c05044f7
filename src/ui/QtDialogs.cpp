/*
 * Shows message boxes, text prompts and a folder chooser as modal Qt dialogs over the active
 * window. Each method runs its dialog until it closes and turns the outcome into an Answer or an
 * optional text. An empty title falls back to the program title in m_title.
 */
#include "QtDialogs.h"

#include "Look.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

QString displayText(QString text)
{
    // Stored texts join lines with CR LF; a box shows each line once.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

platform::Dialogs::Answer QtDialogs::message(const QString& text, Icon icon, Buttons buttons,
                                             const QString& title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? m_title : title);
    box.setText(displayText(text));
    box.setFont(look::song(10.5));
    switch (icon) {
    case Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    // Both Yes/No variants share this branch and differ in the default button, the one Enter
    // presses.
    if (buttons != Buttons::Ok) {
        QPushButton* yes = box.addButton(QStringLiteral("是(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(buttons == Buttons::YesNoDefaultNo ? no : yes);
        // Esc and closing the window count as No, so a dismissed question does not confirm
        // anything.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? Answer::Yes : Answer::No;
    }
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
    return Answer::Ok;
}

std::optional<QString> QtDialogs::input(const QString& prompt, const QString& title,
                                        const QString& defaultText, bool secret)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? m_title : title);
    box.setLabelText(displayText(prompt));
    box.setTextValue(defaultText);
    if (secret)
        box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("确定"));
    box.setCancelButtonText(QStringLiteral("取消"));
    box.setFont(look::song(10.5));
    // Cancel gives no value, while OK on an empty field gives an empty text;
    // PasswordPanel::chooseNewPassword answers these two differently.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

std::optional<QString> QtDialogs::folder(const QString& title, const QString& startDir)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                             title.isEmpty() ? m_title : title, startDir);
    // Qt returns a null string when the chooser is cancelled, which becomes no value here.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

} // namespace ui
