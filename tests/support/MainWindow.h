#pragma once
// The main window as the tests of its pages want it: shown and active, so that focus and
// activation behave as for a user, and its clock stopped, so that the tests tick it by hand.
// Header only: the tests that use it link the main window themselves.

#include "TestContext.h"
#include "mainwindow/FrmGen.h"
#include "schedule/DoseScreening.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <QTest>
#include <QTimer>

#include <memory>

namespace testsupport {

/// The screening of a dose as most tests want it: every question 否, the guardian 母亲 (typed
/// when the card has no 母名), informed and consented, given. The dialog's own 确定 decides.
inline bool giveAfterScreening(FrmScreening& dialog)
{
    for (QComboBox* answer : dialog.CmbAnswer)
        answer->setCurrentIndex(0);
    if (dialog.TxtGuardian->text().isEmpty())
        dialog.TxtGuardian->setText(QStringLiteral("李娜"));
    dialog.CmbRelation->setEditText(QStringLiteral("母亲"));
    dialog.ChkInformed->setChecked(true);
    dialog.ChkConsented->setChecked(true);
    dialog.CmdOk->click();
    return dialog.result() == QDialog::Accepted;
}

/// Answers every screening of the window's main page with `answer` instead of a modal dialog.
inline void answerScreenings(FrmGen& w, std::function<bool(FrmScreening&)> answer = giveAfterScreening)
{
    if (auto* screening = w.findChild<DoseScreening*>(QStringLiteral("doseScreening")))
        screening->run = std::move(answer);
}

/// Opens the window into w; false when it does not become active.
inline bool openMainWindow(TestContext& t, std::unique_ptr<FrmGen>& w)
{
    w = std::make_unique<FrmGen>(t.context());
    answerScreenings(*w);
    w->Timer1->stop();
    w->show();
    return QTest::qWaitForWindowActive(w.get());
}

} // namespace testsupport
