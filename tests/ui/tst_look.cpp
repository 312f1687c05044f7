// The application-wide fixes of the windows' look: dropped lists as wide as their items, the
// date pickers' calendars in Chinese under any system locale, and a 界面大小 that fits the screen.

#include "platform/Translations.h"
#include "ui/Look.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QTest>

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::installChineseTranslations(*QCoreApplication::instance());
        ui::look::widenDroppedLists(*qApp);
    }

    // The reminder year list is 40 pixels wide, the report window's 省 box narrower than its
    // items: every item shows whole, also items added after the box was first shown.
    void interfaceSizeFitsTheScreen_data()
    {
        QTest::addColumn<double>("wanted");
        QTest::addColumn<QSize>("room");
        QTest::addColumn<double>("factor");
        const QSize fullHd(1920, 1080 - 40);
        QTest::newRow("150 % fits") << 1.5 << fullHd << 1.5;
        QTest::newRow("200 % is taller than the screen") << 2.0 << fullHd << 1040.0 / 553;
        QTest::newRow("narrow screen") << 2.0 << QSize(900, 2000) << 900.0 / 623;
        QTest::newRow("never below 100 %") << 1.25 << QSize(400, 300) << 1.0;
        QTest::newRow("100 %") << 1.0 << fullHd << 1.0;
    }

    void interfaceSizeFitsTheScreen()
    {
        QFETCH(double, wanted);
        QFETCH(QSize, room);
        QFETCH(double, factor);
        QCOMPARE(ui::look::fittingScale(QSize(623, 553), room, wanted), factor);
    }

    void droppedListsShowWholeItems()
    {
        QWidget window;
        auto* years = new QComboBox(&window);
        years->setFixedWidth(40);
        years->addItems({QStringLiteral("2004年"), QStringLiteral("2005年")});
        auto* province = new QComboBox(&window);
        province->setFixedWidth(50);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        province->addItem(QStringLiteral("河北省会石家庄"));
        for (QComboBox* box : {years, province}) {
            const QFontMetrics metrics(box->view()->font());
            for (int i = 0; i < box->count(); ++i)
                QVERIFY(box->view()->minimumWidth() > metrics.horizontalAdvance(box->itemText(i)));
            QCOMPARE(box->width() <= 50, true); // the box keeps its width
        }
    }

    void calendarsInChinese()
    {
        QDateEdit picker(QDate(2004, 5, 3));
        picker.setCalendarPopup(true);
        QCOMPARE(picker.calendarWidget()->locale().language(), QLocale::Chinese);
        QCOMPARE(picker.calendarWidget()->locale().monthName(5), QStringLiteral("五月"));
    }
};

QTEST_MAIN(TestLook)
#include "tst_look.moc"
