#pragma once
// The main window as the tests of its pages want it: shown and active, so that focus and
// activation behave as for a user, and its clock stopped, so that the tests tick it by hand.
// Header only: the tests that use it link the main window themselves.

#include "mainwindow/FrmGen.h"
#include "TestContext.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace testsupport {

/// Opens the window into w; false when it does not become active.
inline bool openMainWindow(TestContext& t, std::unique_ptr<FrmGen>& w)
{
    w = std::make_unique<FrmGen>(t.context());
    w->Timer1->stop();
    w->show();
    return QTest::qWaitForWindowActive(w.get());
}

} // namespace testsupport
