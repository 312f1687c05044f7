// The application-wide fixes of the windows' look: dropped lists as wide as their items, and the
// date pickers' calendars in Chinese under any system locale.

#include "platform/Look.h"
#include "platform/Translations.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QtTest>

class TestLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        platform::installChineseTranslations(*QCoreApplication::instance());
        platform::look::widenDroppedLists(*qApp);
    }

    // The reminder year list is 40 pixels wide, the report window's 省 box narrower than its
    // items: every item shows whole, also items added after the box was first shown.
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
