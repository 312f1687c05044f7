// Screening and consent on the main page: a dose recorded today is screened before 确定 writes
// it, and each decision does what the clinic expects: 接种 writes the dose, 暂缓 moves its due
// date and the doses counted from it, 拒种 keeps it due and the missed list says so; a screening
// that cannot be kept writes nothing.

#include "MainWindow.h"
#include "TestContext.h"

#include "clinic/DoseRegister.h"
#include "clinic/PeriodCounts.h"
#include "clinic/Reactions.h"
#include "clinic/Screening.h"
#include "mainwindow/FrmGen.h"
#include "schedule/DoseScreening.h"
#include "schedule/FrmObservation.h"
#include "schedule/FrmReaction.h"
#include "schedule/SchedulePage.h"
#include "stats/Form1.h"

#include "print/Document.h"
#include "store/Database.h"
#include "store/RecordsVocabulary.h"
#include "store/Vocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Follows a dose from the main page's entry fields through the screening form into the card table,
// the dose register and the screening records, then on to the observation list, the reaction
// reports and the statistics. The fixture stores one card with a dose due today, arms an answer
// for the form and presses the button; its readers open the databases afresh, so they see what was
// written and not what the window remembers. The clock is set by hand, which makes due dates,
// countdowns and deadlines exact.
const QDate kToday(2026, 5, 12);

// The window is declared after the context and is therefore destroyed before it. `p` points into
// the window and must not be used once `w` has been reset, as the refusal case does halfway
// through.
struct Main
{
    testsupport::TestContext t;
    std::unique_ptr<FrmGen> w;
    SchedulePage* p = nullptr;

    // Brings up the window and stores card 1001. It reports failure by its result because QVERIFY
    // returns without a value and cannot stand in a bool function; callers wrap the call in
    // QVERIFY instead.
    bool open()
    {
        // Set before the window exists, so that whatever it reads from the clock at start is
        // already the test's day.
        t.clock.set(QDateTime(kToday, QTime(9, 15)));
        if (!testsupport::openMainWindow(t, w))
            return false;
        p = w->schedulePage();
        if (!w->listsLoaded())
            return false;
        // Born 5 January: 百白破1 is due today (the card date), 百白破2 and 3 two and four months on.
        QTest::keyClicks(p->Txtborn, u"26-1-5"_s);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        p->TxtSR[4]->setText(u"1001"_s);
        p->TxtSR[1]->setText(u"张伟"_s);
        p->TxtSR[2]->setText(u"李娜"_s);
        p->CmbDiZi->setEditText(u"城关镇"_s);
        QTest::keyClick(p->CmbSex, Qt::Key_Down);
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        // Drops the messages of storing the card, so later checks see those of the dose alone.
        t.dialogs.clear();
        // True only if the card was really written with this due date: without a row the reader
        // yields an invalid date, which differs from kToday.
        return dueDate(u"百白破1"_s) == kToday;
    }

    /// Records 百白破1 today and presses 确定, the screening answered by `answer`.
    void record(std::function<bool(FrmScreening&)> answer)
    {
        // The answer has to be armed before the button is pressed, since the press is what brings
        // the form up.
        testsupport::answerScreenings(*w, std::move(answer));
        const int k = p->CmbName->findText(u"百白破1"_s);
        // Stops one entry short and lets the Down key make the choice. A key press emits the combo
        // box's activated signal, which setCurrentIndex does not. No date is typed here, yet the
        // dose is recorded for today.
        p->CmbName->setCurrentIndex(k - 1);
        QTest::keyClick(p->CmbName, Qt::Key_Down);
        p->TxtSR[4]->setText(u"1001"_s);
        QTest::mouseClick(p->Command2, Qt::LeftButton);
    }

    // Reads one column of the first card row, which is enough because the cases using it store a
    // single card. The position comes from the column names; an empty table or an unknown name
    // gives an invalid value instead of a crash.
    QVariant cardValue(const QString& column) const
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        const QStringList names = db.columnNames(store::kCardTable);
        return db.select(store::kCardTable).rows.value(0).value(names.indexOf(column));
    }
    QDate dueDate(const QString& dose) const { return cardValue(dose).toDate(); }
    // The date given stands in the column right after the dose's due date, hence the +1. `dose`
    // must be an existing column name, or the offset points at an unrelated column.
    QVariant given(const QString& dose) const
    {
        store::Database db(t.app.folder(), store::DbFile::New);
        const QStringList names = db.columnNames(store::kCardTable);
        return db.select(store::kCardTable).rows.value(0).value(names.indexOf(dose) + 1);
    }
    QList<clinic::Screening> screenings() const
    {
        store::Database records(t.app.folder(), store::DbFile::Records);
        return clinic::screeningsOf(records, 1001);
    }
    int registerRows() const
    {
        store::Database records(t.app.folder(), store::DbFile::Records);
        return int(clinic::doseHistory(records, 1001).size());
    }
    /// The statistics window's counts of 百白破1 over a period: expected, given.
    QPair<int, int> counts(const QDate& from, const QDate& to) const
    {
        store::Database cards(t.app.folder(), store::DbFile::New);
        const QStringList vaccines = stats::vaccineNames(cards);
        const auto c = stats::countPeriod(cards, vaccines, from, to);
        const int k = int(vaccines.indexOf(u"百白破1"_s));
        return {int(c.due.value(k)), int(c.given.value(k))};
    }
};

/// The screening filled as the vaccinator fills it: answers, decision, reason, new date.
std::function<bool(FrmScreening&)> answering(const QString& decision, const QString& reason = {},
                                             const QDate& newDate = {}, bool yesToFever = false)
{
    // Captures by value, because the function runs after `answering` has returned and its
    // arguments are gone.
    return [=](FrmScreening& d) {
        for (QComboBox* a : d.CmbAnswer)
            a->setCurrentIndex(0);
        if (yesToFever)
            d.CmbAnswer.first()->setCurrentIndex(1);
        d.CmbRelation->setEditText(u"母亲"_s);
        d.ChkInformed->setChecked(true);
        // Consent is ticked for 接种 alone; 暂缓 and 拒种 are saved without it.
        d.ChkConsented->setChecked(decision == u"接种"_s);
        d.CmbDecision->setCurrentText(decision);
        d.TxtReason->setText(reason);
        // Without a valid date the form keeps the date it came with.
        if (newDate.isValid())
            d.DTPNewDate->setDate(newDate);
        d.CmdOk->click();
        // False when the form turned the entry down and stayed open, which is how the cases with a
        // missing guardian or reason end.
        return d.result() == QDialog::Accepted;
    };
}

} // namespace

// Each slot builds its own Main, so no card, message or clock setting carries over from one case
// to the next. A slot ending in _data supplies the rows for the slot of the same name.
class TestScreening : public QObject
{
    Q_OBJECT

private slots:
    void givenAfterScreeningWritesTheDoseAndTheConsent()
    {
        Main m;
        QVERIFY(m.open());
        FrmScreening* seen = nullptr;
        QStringList questions;
        QString guardian;
        // Capturing by reference works because the form is answered before record returns. `seen`
        // is afterwards compared with null and never dereferenced, as the form may be gone by
        // then.
        m.record([&](FrmScreening& d) {
            seen = &d;
            for (QComboBox* a : d.CmbAnswer)
                questions << a->objectName();
            guardian = d.TxtGuardian->text();
            // Printed before the answers are given, because answering presses 确定 and closes the
            // form. The guardian's name is likewise read before anything is typed, so it is the
            // form's own proposal.
            QTest::mouseClick(d.CmdPrintConsent, Qt::LeftButton);
            return answering(u"接种"_s)(d);
        });
        QVERIFY(seen);
        // The shipped questions, and the card's mother proposed as the guardian.
        QCOMPARE(questions.size(), clinic::defaultScreeningQuestions().size());
        QCOMPARE(guardian, u"李娜"_s);
        QCOMPARE(m.t.dialogs.lastMessage(), u"接种日期已经记入数据库！"_s);
        // The consent printed for the guardian's signature: the product's text and the lines to sign.
        QStringList printed;
        for (const print::Text& text : m.t.preview.lastDocument().pages.at(0).texts())
            printed << text.text;
        QCOMPARE(printed.value(0), u"预防接种知情告知书"_s);
        QVERIFY(printed.join(QString()).contains(u"您的孩子今天将接种百白破1。"_s));
        QVERIFY(printed.filter(u"监护人签字："_s).size() == 1);
        QCOMPARE(m.given(u"百白破1"_s).toDate(), kToday);
        QCOMPARE(m.registerRows(), 1);
        const QList<clinic::Screening> s = m.screenings();
        QCOMPARE(s.size(), 1);
        QCOMPARE(s.first().dose, u"百白破1"_s);
        QCOMPARE(s.first().decision, clinic::Decision::Give);
        QCOMPARE(s.first().guardian, u"李娜"_s);
        QCOMPARE(s.first().relation, u"母亲"_s);
        QVERIFY(s.first().informed && s.first().consented);
        // The consent carries the clock's time, to the minute set in open().
        QCOMPARE(s.first().consentAt, QDateTime(kToday, QTime(9, 15)));
        QCOMPARE(s.first().answers.size(), clinic::defaultScreeningQuestions().size());
        QCOMPARE(s.first().by, u"admin"_s);
        // Expected 1 and given 1: a dose that has been given still counts among those due that
        // day.
        QCOMPARE(m.counts(kToday, kToday), qMakePair(1, 1));
    }

    void postponedMovesTheDoseAndTheDosesCountedFromIt()
    {
        Main m;
        QVERIFY(m.open());
        // Both dates are read before the screening, which moves them. 百白破2 starts two months after
        // 12 May, on 12 July.
        const QDate second = m.dueDate(u"百白破2"_s);
        const QDate third = m.dueDate(u"百白破3"_s);
        QCOMPARE(second, QDate(2026, 7, 12));
        // 26 May is 14 days after today, so the later doses must move by 14 days as well: 百白破2
        // goes from 12 July to 26 July. The last argument answers yes to the first question.
        m.record(answering(u"暂缓"_s, u"发热38.5℃"_s, QDate(2026, 5, 26), true));
        QVERIFY(m.t.dialogs.lastMessage().startsWith(u"筛查结果已经记入数据库！"_s));
        QVERIFY(m.t.dialogs.lastMessage().contains(u"百白破1：暂缓，应种日期改为2026年5月26日。"_s));
        QVERIFY(!m.given(u"百白破1"_s).toDate().isValid());
        QCOMPARE(m.registerRows(), 0);
        QCOMPARE(m.dueDate(u"百白破1"_s), QDate(2026, 5, 26));
        QCOMPARE(m.dueDate(u"百白破2"_s), second.addDays(14));
        QCOMPARE(m.dueDate(u"百白破3"_s), third.addDays(14));
        // The counts expect the dose in its new week, not today.
        QCOMPARE(m.counts(kToday, kToday), qMakePair(0, 0));
        QCOMPARE(m.counts(QDate(2026, 5, 26), QDate(2026, 5, 26)), qMakePair(1, 0));
        const clinic::Screening s = m.screenings().value(0);
        QCOMPARE(s.decision, clinic::Decision::Postpone);
        QCOMPARE(s.newDate, QDate(2026, 5, 26));
        QCOMPARE(s.reason, u"发热38.5℃"_s);
        QVERIFY(s.answers.first().value_or(false));
    }

    void refusedStaysDueAndTheMissedListSaysSo()
    {
        Main m;
        QVERIFY(m.open());
        m.record(answering(u"拒种"_s, u"家长不愿接种"_s));
        QVERIFY(m.t.dialogs.lastMessage().contains(u"百白破1：拒种，仍列为应种。"_s));
        QVERIFY(!m.given(u"百白破1"_s).toDate().isValid());
        QCOMPARE(m.dueDate(u"百白破1"_s), kToday);
        // Still expected and not given, unlike a postponed dose, which leaves today's count
        // altogether.
        QCOMPARE(m.counts(kToday, kToday), qMakePair(1, 0));
        QCOMPARE(m.screenings().value(0).decision, clinic::Decision::Refuse);
        // A week later the statistics window's missed list names the refusal.
        m.w.reset();
        m.t.clock.set(QDateTime(kToday.addDays(7), QTime(9, 0)));
        Form1 f(m.t.context());
        f.Option4->click();
        f.DTPicker5->setDate(QDate(2026, 5, 1));
        f.DTPicker6->setDate(QDate(2026, 5, 31));
        QTest::mouseClick(f.Command2, Qt::LeftButton);
        const QStringList lines = f.list3Lines();
        const QStringList dtp = lines.filter(u"百白破1"_s);
        QCOMPARE(dtp.size(), 1);
        // The line shows the due date, 12 May, although the clock now stands at 19 May.
        QVERIFY2(dtp.first().endsWith(u"百白破1:26-5-12 拒种"_s), qPrintable(dtp.first()));
        // The other doses due that day are missed, not refused.
        for (const QString& l : lines) {
            if (!l.contains(u"百白破1"_s))
                QVERIFY2(l.endsWith(u" 漏种"_s), qPrintable(l));
        }
    }

    // An empty message marks a row whose screening is expected to be kept; the others name the
    // exact refusal.
    void aScreeningThatCannotBeKeptWritesNothing_data()
    {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("yesToFever");
        QTest::addColumn<QString>("guardian");
        QTest::addColumn<QString>("message");
        QTest::newRow("no guardian") << u"接种"_s << QString() << false << QString()
                                     << u"请填写监护人的姓名。"_s;
        QTest::newRow("a control character in the guardian's name")
            << u"接种"_s << QString() << false << u"李\u0007娜"_s << u"监护人的姓名含有不能保存的字符。"_s;
        // The yes to the first question is what makes a reason necessary here; the same decision
        // without it needs none.
        QTest::newRow("a fever, given without the doctor's reason")
            << u"接种"_s << QString() << true << u"李娜"_s
            << u"筛查中有回答“是”的问题，仍要接种百白破1须写明原因（医生的意见）。"_s;
        QTest::newRow("refused without a reason")
            << u"拒种"_s << QString() << false << u"李娜"_s << u"请写明百白破1拒种的原因。"_s;
        // The quote and bracket would end a value pasted into a statement. The text has to come
        // back unchanged, and reading it back also shows that the table still exists.
        QTest::newRow("SQL in the reason is only text")
            << u"拒种"_s << u"x'); DROP TABLE \"接种筛查\";--"_s << false << u"李娜"_s << QString();
    }
    void aScreeningThatCannotBeKeptWritesNothing()
    {
        QFETCH(QString, decision);
        QFETCH(QString, reason);
        QFETCH(bool, yesToFever);
        QFETCH(QString, guardian);
        QFETCH(QString, message);
        Main m;
        QVERIFY(m.open());
        m.record([&](FrmScreening& d) {
            // Replaces the name proposed from the card, so that the empty and the malformed
            // guardian really reach the form's check.
            d.TxtGuardian->setText(guardian);
            return answering(decision, reason, {}, yesToFever)(d);
        });
        if (message.isEmpty()) {
            QCOMPARE(m.screenings().value(0).reason, reason);
            return;
        }
        // A refused form must leave no trace in any of the three places: the card, the dose
        // register and the screening records.
        QCOMPARE(m.t.dialogs.lastMessage(), message);
        QVERIFY(!m.given(u"百白破1"_s).toDate().isValid());
        QCOMPARE(m.registerRows(), 0);
        QVERIFY(m.screenings().isEmpty());
    }

    void theChildIsWatchedForThirtyMinutesAndTheDeskIsTold()
    {
        Main m;
        QVERIFY(m.open());
        FrmObservation* o = m.p->observation;
        // With the timer stopped the countdown moves by explicit tick() calls, so the number of
        // bells does not depend on how fast the test runs.
        o->Timer1->stop();
        QVERIFY(o->watched().isEmpty());
        m.record(answering(u"接种"_s));
        QTRY_VERIFY(o->isVisible());
        // Stopped once more now that a child is being watched, for the same reason.
        o->Timer1->stop();
        QCOMPARE(o->GrdWatched->rowCount(), 1);
        QCOMPARE(o->GrdWatched->item(0, 1)->text(), u"1001"_s);
        QCOMPARE(o->GrdWatched->item(0, 2)->text(), u"百白破1"_s);
        QCOMPARE(o->GrdWatched->item(0, 3)->text(), u"09:15"_s);
        QCOMPARE(o->GrdWatched->item(0, 4)->text(), u"还剩 30:00"_s);
        // The watch began at 09:15 and ends at 09:45, so at 09:44:01 there are 59 seconds left.
        m.t.clock.set(QDateTime(kToday, QTime(9, 44, 1)));
        o->tick();
        QCOMPARE(o->GrdWatched->item(0, 4)->text(), u"还剩 00:59"_s);
        QCOMPARE(o->bellsRung(), 0);
        QCOMPARE(o->LstTold->count(), 0);
        // Exactly 30 minutes already counts as full; no further second is needed.
        m.t.clock.set(QDateTime(kToday, QTime(9, 45)));
        o->tick();
        o->tick(); // told once, not at every tick
        QCOMPARE(o->bellsRung(), 1);
        QCOMPARE(o->GrdWatched->item(0, 4)->text(), u"留观已满30分钟"_s);
        QCOMPARE(o->LstTold->count(), 1);
        QVERIFY(o->LstTold->item(0)->text().startsWith(u"09:45 "_s));
        QVERIFY(o->LstTold->item(0)->text().endsWith(u"（金卡号 1001）留观已满30分钟，可以离开。"_s));
        // The line stays until the desk acknowledges it.
        m.t.clock.set(QDateTime(kToday, QTime(10, 30)));
        o->tick();
        QCOMPARE(o->LstTold->count(), 1);
        QTest::mouseClick(o->CmdAcknowledge, Qt::LeftButton);
        QCOMPARE(o->LstTold->count(), 0);
        // Acknowledging clears the child from the watched list together with the line.
        QCOMPARE(o->GrdWatched->rowCount(), 0);
    }

    void aReactionReportedFromTheObservationListPassesItsDeadline()
    {
        Main m;
        QVERIFY(m.open());
        m.record(answering(u"接种"_s));
        FrmObservation* o = m.p->observation;
        o->Timer1->stop();
        o->GrdWatched->selectRow(0);
        QTest::mouseClick(o->CmdReaction, Qt::LeftButton);
        // The form is looked up as a child of the observation window, which owns it.
        auto* form = o->findChild<FrmReaction*>();
        QVERIFY(form);
        // The card's dose of today, named at once.
        QCOMPARE(form->LstDoses->count(), 1);
        QVERIFY(form->LstDoses->item(0)->text().startsWith(u"百白破1　2026-05-12"_s));
        QCOMPARE(form->LstDoses->item(0)->checkState(), Qt::Checked);
        // Nothing kept without a symptom.
        form->CmbOutcome->setCurrentText(u"好转"_s);
        QTest::mouseClick(form->CmdSave, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"请选择症状或写明症状描述。"_s);
        form->LstSymptoms->item(0)->setCheckState(Qt::Checked); // 发热
        form->TxtDescription->setPlainText(u"腋温38.2℃，哭闹"_s);
        form->TxtTreatment->setText(u"物理降温"_s);
        QTest::mouseClick(form->CmdSave, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"第1号异常反应报告已经保存。"_s);

        QTest::mouseClick(o->CmdReports, Qt::LeftButton);
        auto* list = o->findChild<FrmReactions*>();
        QVERIFY(list);
        QCOMPARE(list->GrdReports->rowCount(), 1);
        // Found on 12 May at 09:15, plus 48 hours.
        QCOMPARE(list->GrdReports->item(0, 7)->text(), u"2026-05-14 09:15"_s); // 48 hours
        QCOMPARE(list->GrdReports->item(0, 8)->text(), u"未报，剩48小时0分"_s);
        QVERIFY(list->LabOverdue->text().isEmpty());
        // One minute past the deadline. The list is refreshed by hand to take up the new time.
        m.t.clock.set(QDateTime(QDate(2026, 5, 14), QTime(9, 16)));
        QTest::mouseClick(list->CmdRefresh, Qt::LeftButton);
        QCOMPARE(list->GrdReports->item(0, 8)->text(), u"逾期未报"_s);
        QCOMPARE(list->LabOverdue->text(), u"有1份报告已过上报时限，请立即上报！"_s);
        list->GrdReports->selectRow(0);
        QTest::mouseClick(list->CmdSent, Qt::LeftButton);
        // Sending a report late clears the warning but keeps the mark that it was late.
        QCOMPARE(list->GrdReports->item(0, 8)->text(), u"已上报（逾期）"_s);
        QVERIFY(list->LabOverdue->text().isEmpty());
        // 已上报 is a new row replacing the report; the first row stays.
        store::Database records(m.t.app.folder(), store::DbFile::Records);
        // Two rows are stored and one stands: the newer row supersedes the first, which stays as
        // history.
        QCOMPARE(records.count(store::table::kReactions), 2);
        QCOMPARE(clinic::standingReactions(records).size(), 1);
    }

    // Covers how reports are grouped, sorted and given a deadline. Three reports share a lot
    // within a week, one has the same lot later, one has another lot, and one is serious.
    void threeReportsOnOneLotWithinAWeekStandTogetherAndAreDueInTwoHours()
    {
        Main m;
        {
            store::Database records(m.t.app.folder(), store::DbFile::Records);
            // Vaccination, onset at 10:00 and finding at 11:00 all fall on the same day, `day`
            // days after 1 May, so a deadline follows from that one number.
            const auto report = [&](qlonglong card, const QString& lot, int day, bool serious) {
                clinic::Reaction r;
                r.goldCard = card;
                r.child = u"儿童%1"_s.arg(card);
                r.doses = {{u"麻腮风"_s, u"麻腮风联合减毒活疫苗"_s, lot, u"8123456000000000%1"_s.arg(card),
                            QDate(2026, 5, 1).addDays(day)}};
                r.onset = QDateTime(QDate(2026, 5, 1).addDays(day), QTime(10, 0));
                r.symptoms = {u"皮疹"_s};
                r.serious = serious;
                r.outcome = u"好转"_s;
                r.reporter = u"王医生"_s;
                clinic::saveReaction(records, r, u"nurse1"_s,
                                     QDateTime(QDate(2026, 5, 1).addDays(day), QTime(11, 0)));
            };
            report(2001, u"A2026B"_s, 0, false);
            report(2002, u"C7"_s, 1, false);
            report(2003, u"A2026B"_s, 3, false);
            // Days 0, 3 and 6 lie within one week. Day 14 is eight days after day 6 and so joins
            // no cluster.
            report(2004, u"A2026B"_s, 6, false);
            report(2005, u"A2026B"_s, 14, false); // a week after the last: on its own
            report(2006, u"C8"_s, 10, true);
        }
        QVERIFY(m.open());
        // Later than the last of the deadlines, 17 May at 11:00 for report 5, so all six reports
        // are overdue.
        m.t.clock.set(QDateTime(QDate(2026, 5, 20), QTime(10, 0)));
        QTest::mouseClick(m.p->findChild<QPushButton*>(u"CmdObservation"_s), Qt::LeftButton);
        QTest::mouseClick(m.p->observation->CmdReports, Qt::LeftButton);
        auto* list = m.p->observation->findChild<FrmReactions*>();
        QVERIFY(list);
        QStringList order;
        for (int row = 0; row < list->GrdReports->rowCount(); ++row)
            order << list->GrdReports->item(row, 0)->text();
        // The cluster stands together at the top, and the remaining reports follow by number.
        QCOMPARE(order, (QStringList{u"1"_s, u"3"_s, u"4"_s, u"2"_s, u"5"_s, u"6"_s}));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(list->GrdReports->item(row, 9)->text(), u"可能聚集：批号A2026B一周内3例"_s);
        for (int row = 3; row < 6; ++row)
            QVERIFY(list->GrdReports->item(row, 9)->text().isEmpty());
        // Found at 11:00: a cluster's report and a serious one are due at 13:00, the others in 48 hours.
        QCOMPARE(list->GrdReports->item(0, 7)->text(), u"2026-05-01 13:00"_s);
        // Row 5 is the serious report 6, found on 11 May; row 3 is the ordinary report 2, found on
        // 2 May and due two days later.
        QCOMPARE(list->GrdReports->item(5, 7)->text(), u"2026-05-11 13:00"_s);
        QCOMPARE(list->GrdReports->item(3, 7)->text(), u"2026-05-04 11:00"_s);
        QCOMPARE(list->LabOverdue->text(), u"有6份报告已过上报时限，请立即上报！"_s);

        // The case card of a cluster's report says so.
        list->GrdReports->selectRow(1);
        QTest::mouseClick(list->CmdPrint, Qt::LeftButton);
        QStringList printed;
        for (const print::Page& page : m.t.preview.lastDocument().pages) {
            for (const print::Text& text : page.texts())
                printed << text.text;
        }
        QCOMPARE(printed.value(0), u"疑似预防接种异常反应个案报告卡"_s);
        QVERIFY(printed.contains(u"报告编号：3　　金卡号：2003"_s));
        QVERIFY(printed.filter(u"批号 A2026B"_s).size() == 1);
        QVERIFY(printed.contains(u"是否严重：否　　可能为群体性反应（同批号一周内多例）"_s));
        QVERIFY(printed.contains(u"上报时限：2026年5月4日 13:00前"_s));
    }

    void aNewCardStoredWithADoseOfTodayIsScreenedToo()
    {
        // Main::open() is not used, because it would already store the card; here the dose is
        // chosen before the card exists.
        Main m;
        m.t.clock.set(QDateTime(kToday, QTime(9, 15)));
        QVERIFY(testsupport::openMainWindow(m.t, m.w));
        m.p = m.w->schedulePage();
        QVERIFY(m.w->listsLoaded());
        SchedulePage* p = m.p;
        QTest::keyClicks(p->Txtborn, u"26-1-5"_s);
        QTest::mouseClick(p->CmdPrview, Qt::LeftButton);
        const int k = p->CmbName->findText(u"百白破1"_s);
        p->CmbName->setCurrentIndex(k - 1);
        QTest::keyClick(p->CmbName, Qt::Key_Down);
        p->TxtSR[4]->setText(u"1001"_s);
        p->TxtSR[1]->setText(u"张伟"_s);
        p->TxtSR[2]->setText(u"李娜"_s);
        p->CmbDiZi->setEditText(u"城关镇"_s);
        QTest::keyClick(p->CmbSex, Qt::Key_Down);
        // Refused at the screening: the card waits, nothing is written.
        testsupport::answerScreenings(*m.w, answering(u"拒种"_s, u"家长不愿接种"_s));
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        QVERIFY2(m.t.dialogs.lastMessage().startsWith(u"百白破1今天不接种："_s),
                 qPrintable(m.t.dialogs.messages().join(u"|"_s)));
        {
            // The block closes the card database before the second attempt writes to it.
            store::Database cards(m.t.app.folder(), store::DbFile::New);
            QCOMPARE(cards.count(store::kCardTable), 0);
        }
        QVERIFY(m.screenings().isEmpty());
        testsupport::answerScreenings(*m.w, answering(u"接种"_s));
        // The fields still hold what was typed, so after the refusal a second press is enough.
        QTest::mouseClick(p->CmdIn, Qt::LeftButton);
        QCOMPARE(m.t.dialogs.lastMessage(), u"数据输入成功。"_s);
        QCOMPARE(m.given(u"百白破1"_s).toDate(), kToday);
        QCOMPARE(m.screenings().value(0).decision, clinic::Decision::Give);
        QCOMPARE(m.screenings().value(0).guardian, u"李娜"_s);
        QCOMPARE(m.p->observation->watched().size(), 1);
    }

    void aDoseTypedForAnotherDayIsNotScreened()
    {
        Main m;
        QVERIFY(m.open());
        bool asked = false;
        // The assignment is also the return value. Should the form appear after all, `asked`
        // records it and the check below fails.
        testsupport::answerScreenings(*m.w, [&](FrmScreening&) { return asked = true; });
        const int k = m.p->CmbName->findText(u"百白破1"_s);
        m.p->CmbName->setCurrentIndex(k);
        // The day before today. With a date other than today's the dose is written at once,
        // without a screening record and without an entry in the observation list.
        m.p->TxtDid->setText(u"26-5-11"_s);
        m.p->TxtSR[4]->setText(u"1001"_s);
        QTest::mouseClick(m.p->Command2, Qt::LeftButton);
        QVERIFY(!asked);
        QCOMPARE(m.given(u"百白破1"_s).toDate(), QDate(2026, 5, 11));
        QVERIFY(m.screenings().isEmpty());
        QVERIFY(m.p->observation->watched().isEmpty());
    }
};

QTEST_MAIN(TestScreening)
#include "tst_screening.moc"
