// The lunar–solar panel of the main page, driven in the main window: opening on the scroll bar's
// focus, the two conversions through input boxes, the error text, the hover look, and closing
// when the focus moves to another field.

#include "MainWindow.h"
#include "TestContext.h"

#include "mainwindow/FrmGen.h"
#include "schedule/LunarPanel.h"
#include "schedule/SchedulePage.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kBlank4 = QStringLiteral("\r\n\r\n\r\n\r\n");
const QString kHelp = kBlank4 + u" 阳历换阴历：输入如“02-4-3”的格式；\r\n"
                                u" 阴历换阳历：输入如“02-3-21”的格式；\r\n"
                                u" 阴历为闰月：输入如“01-闰4-3”格式。\r\n"
                                u" 阳历从1951年1月1日到2050年12月31日有效。\r\n"
                                u" 阴历从50-11-24到50-11-18有效。"_s;
const QString kError = kBlank4 + u" 日期输入出错或日期超出查询范围。"_s;

/// The main window over a fresh application folder, shown and active.
struct Main
{
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    SchedulePage* p = nullptr;
    LunarPanel* panel = nullptr;

    bool open()
    {
        if (!testsupport::openMainWindow(t, w))
            return false;
        p = w->schedulePage();
        panel = w->findChild<LunarPanel*>(QStringLiteral("PicCtoE"));
        return panel != nullptr;
    }

    /// Clicks the small scroll bar beside the date picker, as the clerk does to open the panel.
    void clickScrollBar() { QTest::mouseClick(p->VScroll1, Qt::LeftButton); }

    QLabel* label(const QString& name) const { return panel->findChild<QLabel*>(name); }
};

} // namespace

class TestLunarPanel : public QObject
{
    Q_OBJECT

private slots:
    void opensWithTodaysLunarDate()
    {
        Main m;
        QVERIFY(m.open());
        // The clerk starts in the birth date field, not on the scroll bar, which must not hold
        // the focus already when it is clicked.
        QTRY_VERIFY(m.p->Txtborn->hasFocus());
        QVERIFY(!m.panel->isVisible());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        QTRY_VERIFY(m.panel->hasFocus());
        QCOMPARE(m.panel->text(), kHelp);
        QLabel* today = m.label(QStringLiteral("LabCh"));
        QVERIFY(today->isVisible());
        QCOMPARE(today->text(), u"今天阴历为：04-3-15"_s);
        QCOMPARE(m.label(QStringLiteral("Labhead"))->text(), u"阴历阳历互换表"_s);
        QCOMPARE(m.label(QStringLiteral("LabCtoE"))->toolTip(), u"阴历换阳历"_s);
        QCOMPARE(m.label(QStringLiteral("LabEtoC"))->toolTip(), u"阳历换阴历"_s);
        QVERIFY(m.t.dialogs.shown().isEmpty());
    }

    void opensOnAClickWhileTheScrollBarHoldsTheFocus()
    {
        // The scroll bar got the focus as the window came back to the front, which opens nothing;
        // a click on it then still opens the panel.
        Main m;
        QVERIFY(m.open());
        m.p->VScroll1->setFocus(Qt::ActiveWindowFocusReason);
        QVERIFY(m.p->VScroll1->hasFocus());
        QVERIFY(!m.panel->isVisible());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        QVERIFY(m.panel->hasFocus());
        QCOMPARE(m.panel->text(), kHelp);
    }

    void todayOutsideTheTable_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::newRow("the day before the first row") << QDate(1950, 12, 31);
        QTest::newRow("the day after the last row") << QDate(2051, 1, 1);
    }

    void todayOutsideTheTable()
    {
        QFETCH(QDate, today);
        Main m;
        m.t.clock.setToday(today);
        QVERIFY(m.open());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        QVERIFY(!m.label(QStringLiteral("LabCh"))->isVisible());
        QCOMPARE(m.panel->text(), kHelp);
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        const QString etoc = QStringLiteral("LabEtoC");
        const QString ctoe = QStringLiteral("LabCtoE");
        const QString found2002 = kBlank4 + u" 阳历为：2002年4月3日\r\n 阴历为：02年2月21号\r\n 星期三"_s;
        QTest::newRow("solar to lunar") << etoc << false << u"02-4-3"_s << found2002;
        QTest::newRow("lunar to solar") << ctoe << false << u"02-2-21"_s << found2002;
        QTest::newRow("solar of the earlier century")
            << etoc << false << u"51-1-1"_s
            << kBlank4 + u" 阳历为：1951年1月1日\r\n 阴历为：50年11月24号\r\n 星期一"_s;
        QTest::newRow("leap month typed with 闰")
            << ctoe << false << u"20-闰4-1"_s
            << kBlank4 + u" 阳历为：2020年5月23日\r\n 阴历为：20年闰4月1号\r\n 星期六"_s;
        QTest::newRow("leap month typed without 闰: the ordinary month")
            << ctoe << false << u"20-4-1"_s
            << kBlank4 + u" 阳历为：2020年4月23日\r\n 阴历为：20年4月1号\r\n 星期四"_s;
        QTest::newRow("four-digit year")
            << etoc << false << u"2002-4-3"_s
            << kBlank4 + u" 阳历为：2002年4月3日\r\n 阴历为：02年2月21号\r\n 星期三"_s;
        QTest::newRow("cancelled solar box") << etoc << true << QString() << kError;
        QTest::newRow("cancelled lunar box") << ctoe << true << QString() << kError;
        QTest::newRow("lunar date before the range") << ctoe << false << u"50-11-23"_s << kError;
        QTest::newRow("lunar date after the range") << ctoe << false << u"50-11-19"_s << kError;
    }

    void conversions()
    {
        QFETCH(QString, label);
        QFETCH(bool, cancel);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Main m;
        QVERIFY(m.open());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->hasFocus());
        m.t.dialogs.typeNext(cancel ? std::nullopt : std::optional<QString>(typed));
        QTest::mouseClick(m.label(label), Qt::LeftButton);

        QCOMPARE(m.t.dialogs.shown().size(), 1);
        const auto& box = m.t.dialogs.shown().first();
        QVERIFY(box.isInput);
        QCOMPARE(box.text, label == QStringLiteral("LabEtoC") ? u"请输入阳历："_s : u"请输入农历："_s);
        QCOMPARE(m.panel->text(), shown);
        QVERIFY(m.panel->isVisible());
        QVERIFY(m.panel->hasFocus());
        // Today's lunar date stays at the foot of the panel.
        QVERIFY(m.label(QStringLiteral("LabCh"))->isVisible());
    }

    void closesWhenTheFocusMoves()
    {
        Main m;
        QVERIFY(m.open());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->hasFocus());

        // Another window coming up, as an input box does, leaves it open.
        QWidget box;
        box.show();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QVERIFY(m.panel->isVisible());
        box.close();
        m.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m.w.get()));
        QTRY_VERIFY(m.panel->hasFocus());

        // Clicking the panel keeps it; clicking the birth date field closes it.
        QTest::mouseClick(m.panel, Qt::LeftButton, {}, QPoint(10, m.panel->height() / 2));
        QVERIFY(m.panel->isVisible());
        QTest::mouseClick(m.p->Txtborn, Qt::LeftButton);
        QTRY_VERIFY(!m.panel->isVisible());
        QVERIFY(m.p->Txtborn->hasFocus());

        // It opens again, afresh, and another tab closes it for good.
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        QCOMPARE(m.panel->text(), kHelp);
        m.w->LabSel_Click(1);
        QVERIFY(!m.panel->hasFocus());
        m.w->LabSel_Click(0);
        QVERIFY(!m.panel->isVisible());
    }

    void hoverLook()
    {
        Main m;
        QVERIFY(m.open());
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        QLabel* ctoe = m.label(QStringLiteral("LabCtoE"));
        QLabel* etoc = m.label(QStringLiteral("LabEtoC"));
        const auto textColour = [](const QLabel* l) { return l->palette().color(QPalette::WindowText); };
        QCOMPARE(textColour(ctoe), QColor(96, 103, 255));
        QVERIFY(!ctoe->font().underline());

        QTest::mouseMove(ctoe, ctoe->rect().center());
        QTRY_COMPARE(textColour(ctoe), QColor(0, 0, 255));
        QVERIFY(ctoe->font().underline());
        QVERIFY(!LunarPanel::isHovered(etoc));

        QTest::mouseMove(etoc, etoc->rect().center());
        QTRY_VERIFY(LunarPanel::isHovered(etoc));

        QTest::mouseMove(m.panel, QPoint(m.panel->width() / 2, m.panel->height() / 2));
        QTRY_VERIFY(!LunarPanel::isHovered(etoc));
        QVERIFY(!LunarPanel::isHovered(ctoe));
        QCOMPARE(textColour(etoc), QColor(96, 103, 255));
        QVERIFY(!etoc->font().underline());
    }

    void missingStartFile()
    {
        Main m;
        QVERIFY(m.t.app.removeFile(store::DbFile::Start));
        QVERIFY(m.open());
        m.t.dialogs.clear();
        m.clickScrollBar();
        QTRY_VERIFY(m.panel->isVisible());
        const QString missing = kBlank4 + u" 找不到数据库文件：Start.sjk"_s;
        QCOMPARE(m.panel->text(), missing);
        QVERIFY(!m.label(QStringLiteral("LabCh"))->isVisible());
        m.t.dialogs.typeNext(u"02-4-3"_s);
        QTest::mouseClick(m.label(QStringLiteral("LabEtoC")), Qt::LeftButton);
        QCOMPARE(m.panel->text(), missing);
    }
};

QTEST_MAIN(TestLunarPanel)
#include "tst_lunarpanel.moc"
