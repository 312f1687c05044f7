// The schedule editor and the due-date engine speak one language: every interval and day rule the
// editor offers moves a date as the word says, and the engine moves nothing for a word the editor
// does not offer.

#include "clinic/DueDates.h"
#include "setup/FrmStart.h"

#include <QTest>

using namespace Qt::StringLiterals;
using schedule::DueDateEngine;

class TestScheduleWords : public QObject
{
    Q_OBJECT

private slots:
    void intervals_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QDate>("expected");
        // From the last day of January of a leap year, so month ends and 29 February show.
        const QDate base(2024, 1, 31);
        const QStringList months{u"零个月"_s, u"一个月"_s, u"二个月"_s, u"三个月"_s,
                                 u"四个月"_s, u"五个月"_s, u"六个月"_s, u"七个月"_s,
                                 u"八个月"_s, u"九个月"_s, u"十个月"_s, u"十一个月"_s};
        for (int m = 0; m < months.size(); ++m)
            QTest::newRow(qPrintable(months.at(m))) << months.at(m) << base.addMonths(m);
        QTest::newRow("十二个月") << u"十二个月"_s << QDate(2025, 1, 31);
        QTest::newRow("一岁半") << u"一岁半"_s << QDate(2025, 7, 31);
        const QStringList years{u"二岁"_s, u"三岁"_s, u"四岁"_s, u"五岁"_s, u"六岁"_s, u"七岁"_s};
        for (int y = 0; y < years.size(); ++y)
            QTest::newRow(qPrintable(years.at(y))) << years.at(y) << QDate(2026 + y, 1, 31);
        QTest::newRow("十三岁") << u"十三岁"_s << QDate(2037, 1, 31);
    }

    void intervals()
    {
        QFETCH(QString, word);
        QFETCH(QDate, expected);
        QVERIFY2(FrmStart::intervalWords().contains(word), "the editor offers it");
        QCOMPARE(DueDateEngine::addInterval(QDate(2024, 1, 31), word), expected);
    }

    void editorOffersNothingElse()
    {
        QCOMPARE(FrmStart::intervalWords().size(), 21);
        // 38 rules: none, seven weekdays, the 1st to the 30th.
        QCOMPARE(FrmStart::dayRules().size(), 38);
    }

    void dayRules()
    {
        const QDate from(2024, 2, 27); // a Tuesday, two days before 29 February
        for (const QString& rule : FrmStart::dayRules()) {
            const QDate d = DueDateEngine::applyDayRule(from, rule);
            QVERIFY2(d >= from && d < from.addDays(35), qPrintable(rule));
            if (rule == u"无") {
                QCOMPARE(d, from);
            } else if (rule.startsWith(u"星期")) {
                const int weekday =
                    int(QStringList{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"天"_s}.indexOf(
                        rule.mid(2))) +
                    1;
                QVERIFY2(weekday > 0, qPrintable(rule));
                QCOMPARE(d.dayOfWeek(), weekday);
                QVERIFY(d < from.addDays(7));
            } else {
                const int day = rule.chopped(1).toInt();
                QVERIFY2(day >= 1 && day <= 30, qPrintable(rule));
                // In February a rule of the 29th or 30th takes the 28th.
                QCOMPARE(d.day(), d.month() == 2 && day >= 29 ? 28 : day);
            }
        }
    }

    void wordsTheEditorDoesNotOfferMoveNothing_data()
    {
        QTest::addColumn<QString>("word");
        for (const QString& w :
             {u"八岁"_s, u"十三个月"_s, u"半岁"_s, u""_s, u"31日"_s, u"0日"_s, u"01日"_s, u"周一"_s})
            QTest::newRow(qPrintable(w.isEmpty() ? u"(empty)"_s : w)) << w;
    }

    void wordsTheEditorDoesNotOfferMoveNothing()
    {
        QFETCH(QString, word);
        QVERIFY(!FrmStart::intervalWords().contains(word));
        QVERIFY(!FrmStart::dayRules().contains(word));
        const QDate d(2024, 2, 27);
        QCOMPARE(DueDateEngine::addInterval(d, word), d);
        QCOMPARE(DueDateEngine::applyDayRule(d, word), d);
    }
};

QTEST_GUILESS_MAIN(TestScheduleWords)
#include "tst_schedule_words.moc"
