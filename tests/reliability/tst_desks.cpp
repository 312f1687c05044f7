// Twenty desks of one clinic saving cards on one server at once, each through the main page of its
// own program, while the statistics are counted: no card is lost or doubled, a number saved by two
// desks at once is refused at one of them with the message a desk gives for its own duplicate, and
// the counts taken after agree with the table.

#include "AppFixture.h"

#include "store/Cards.h"
#include "store/Database.h"
#include "store/Filter.h"

#include <QProcess>
#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDesks = 20;
constexpr int kCards = 200;
constexpr int kTaken = 10; // numbers each desk also tries that belong to the next desk

} // namespace

class TestDesks : public QObject
{
    Q_OBJECT

private slots:
    void desksSaveTogether()
    {
        testsupport::AppFixture app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        std::vector<std::unique_ptr<QProcess>> desks;
        for (int d = 0; d < kDesks; ++d) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            p->start(QStringLiteral(RELIABILITY_WORKER), {u"save-on-line"_s, app.dir()});
            QByteArray numbers;
            const int next = (d + 1) % kDesks;
            for (int i = 1; i <= kCards; ++i) {
                numbers += QByteArray::number(d * kCards + i) + '\n';
                // The next desk saves its first numbers first: these two saves race.
                if (i <= kTaken)
                    numbers += QByteArray::number(next * kCards + i) + '\n';
            }
            p->write(numbers);
            p->closeWriteChannel();
            desks.push_back(std::move(p));
        }

        // The statistics count while the desks save; every count is of committed cards only.
        store::Database cards(app.folder(), store::DbFile::New);
        const QStringList vaccines = store::vaccineNames(cards);
        qint64 lastDue = 0;
        const auto running = [&] {
            return std::ranges::any_of(desks,
                                       [](const auto& p) { return p->state() != QProcess::NotRunning; });
        };
        while (running()) {
            const store::PeriodCounts counts =
                store::countPeriod(cards, vaccines, QDate(1, 1, 1), QDate(9999, 12, 31));
            QVERIFY(counts.due.first() >= lastDue); // cards are only added
            QVERIFY(counts.due.first() <= cards.count(store::kCardTable));
            lastDue = counts.due.first();
            desks.front()->waitForFinished(200);
            for (auto& p : desks)
                p->waitForReadyRead(0);
        }

        int saved = 0;
        int refused = 0;
        for (auto& p : desks) {
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
            const QStringList lines =
                QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                if (line.startsWith(u"saved "))
                    ++saved;
                else if (line.startsWith(u"refused ")) {
                    ++refused;
                    QVERIFY2(line.contains(u"金卡号重复：数据库中已经有相同金卡号的记录，金卡号不能重复。"_s),
                             qPrintable(line));
                }
            }
        }
        QCOMPARE(saved, kDesks * kCards);
        QCOMPARE(refused, kDesks * kTaken);

        const store::Rows numbers = cards.selectColumns(store::kCardTable, {u"金卡号"_s});
        QCOMPARE(numbers.rows.size(), kDesks * kCards);
        QSet<qlonglong> distinct;
        for (const store::Row& r : numbers.rows)
            distinct.insert(r.value(0).toLongLong());
        QCOMPARE(distinct.size(), kDesks * kCards);

        const store::PeriodCounts after =
            store::countPeriod(cards, vaccines, QDate(1, 1, 1), QDate(9999, 12, 31));
        for (int k = 0; k < vaccines.size(); ++k) {
            const store::Filter dated = store::Filter::where(vaccines.at(k), store::Op::Ge, QDate(1, 1, 1));
            QCOMPARE(after.due.at(k), cards.count(store::kCardTable, dated));
        }
        QVERIFY(after.due.first() > 0);
    }
};

QTEST_GUILESS_MAIN(TestDesks)
#include "tst_desks.moc"
