// Moving a clinic's four files onto a server with pelv-data --to-server: every table and count
// arrives unchanged, a server that holds cards is never written over, and a connection file with
// a password or without a database is refused before anything is read.

#include "AppFixture.h"
#include "ToolRun.h"

#include "store/Accounts.h"
#include "store/Audit.h"
#include "store/CardFile.h"
#include "store/Cards.h"
#include "store/Certificates.h"
#include "store/Database.h"
#include "store/ScheduleEligibility.h"
#include "store/Server.h"
#include "store/Vocabulary.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Runs the tool named by the PELV_DATA macro as a user would, with no call into its code. The
// tests judge a run by its exit code and by the text on its two output streams, so a changed
// message can fail them as surely as a changed table.
testsupport::ToolRun pelvData(const QStringList& args)
{
    return testsupport::runTool(QStringLiteral(PELV_DATA), args);
}

// Fills two of the clinic's files, so that a move has rows to carry in more than one of them. The
// tests below count on exactly 30 cards numbered 1 to 30, and use 31 as the first free number.
void addCards(const store::AppFolder& folder)
{
    store::Database cards(folder, store::DbFile::New);
    const QStringList vaccines = store::vaccineNames(cards);
    // Stopping at 30 keeps each January date valid. In February n % 28 + 1 runs from 1 to 28: card
    // 27 gets the 28th, card 28 wraps round to the 1st and card 30 gets the 3rd.
    for (int n = 1; n <= 30; ++n) {
        store::Values v{{u"金卡号"_s, n},
                        {u"编号"_s, n},
                        {u"姓名"_s, u"小明%1"_s.arg(n)},
                        {u"住址"_s, n % 3 ? u"东村"_s : u"西村"_s},
                        {u"出生日期"_s, QDate(2024, 1, n)},
                        {vaccines.at(0), QDate(2024, 1, n)},
                        {vaccines.at(1), QDate(2024, 2, n % 28 + 1)}};
        // Only the 15 odd cards have a given date. The even ones leave the column out, so the
        // comparison after a move covers missing values as well as filled ones.
        if (n % 2)
            v.append({store::givenColumnName(1), QDate(2024, 1, n)});
        cards.append(store::kCardTable, v);
    }
    store::Database start(folder, store::DbFile::Start);
    start.append(u"DiZi"_s, {{u"DiZi"_s, u"东村"_s}});
}

} // namespace

// Each slot builds its own clinic folder, and its own server database where it needs one, so no
// test relies on rows left by another. Checks are made through a second route, either the store
// classes opened on a desk's folder or plain SQL, and not just from what the tool reports.
class TestToServer : public QObject
{
    Q_OBJECT

private slots:
    void clinicMovesWhole()
    {
        testsupport::AppFixture clinic(testsupport::AppFixture::Engine::Files);
        addCards(clinic.folder());
        const store::ServerConfig server = testsupport::AppFixture::emptyServerDatabase();
        QTemporaryDir desk;
        // The folder holds nothing but the connection file, under the name kServerIni. The tool is
        // given that file's path, while the store classes are given the folder and find the file
        // in it.
        testsupport::writeServerIni(desk.path(), server);
        const QString ini = QDir(desk.path()).filePath(store::kServerIni);

        const testsupport::ToolRun moved = pelvData({u"--to-server"_s, ini, clinic.dir()});
        QVERIFY2(moved.exit == 0, qPrintable(moved.errText()));
        QVERIFY2(moved.outText().contains(u"已复制 New.mdb 儿童建卡数据库：30 行"_s),
                 qPrintable(moved.outText()));
        QVERIFY(moved.outText().contains(u"服务器上的各项数字和原来的一致"_s));

        // The desk's folder names the server and reads the same cards and counts as the files.
        store::Database files(clinic.folder(), store::DbFile::New);
        store::Database onServer(store::AppFolder(desk.path()), store::DbFile::New);
        // Without this check the comparisons below could pass by reading local files on both
        // sides.
        QVERIFY(onServer.onServer());
        const QStringList vaccines = store::vaccineNames(files);
        // Compares order as well as names, which lets the one list serve for counting on both
        // databases further down.
        QCOMPARE(store::vaccineNames(onServer), vaccines);
        const store::Rows a = files.select(store::kCardTable);
        const store::Rows b = onServer.select(store::kCardTable);
        QCOMPARE(b.columns, a.columns);
        // The loop indexes b by the length of a. QCOMPARE leaves the test on a mismatch, so the
        // loop is reached only when both have the same number of rows.
        QCOMPARE(b.rows.size(), a.rows.size());
        for (qsizetype i = 0; i < a.rows.size(); ++i)
            QCOMPARE(b.rows.at(i).values, a.rows.at(i).values);
        // Puts the due and given counts into one value, so that a single QCOMPARE covers both. The
        // period crosses a month end on purpose: from 10 January to 10 February, both days
        // included, lie 21 dates of the first vaccine column and 12 of the second.
        const auto period = [&](store::Database& db) {
            const store::PeriodCounts c =
                store::countPeriod(db, vaccines, QDate(2024, 1, 10), QDate(2024, 2, 10));
            return QList<QList<qint64>>{c.due, c.given};
        };
        QCOMPARE(period(onServer), period(files));
        // Two indexes are expected for each vaccine, so the number grows with the vaccine list and
        // is not fixed here.
        QCOMPARE(store::addressDateIndexed(onServer).size(), 2 * vaccines.size());
        {
            // Vacuumed and analysed at once: the first counts read the date indexes alone.
            store::ServerConnection connection(server);
            QSqlQuery q(connection.db());
            // PostgreSQL notes its automatic runs in separate columns, last_autovacuum and
            // last_autoanalyze. Values in these two therefore show that the commands were issued
            // explicitly, and did not just happen in the background.
            QVERIFY(
                q.exec(u"SELECT last_vacuum IS NOT NULL AND last_analyze IS NOT NULL FROM "
                       "pg_stat_user_tables WHERE schemaname = 'newcards' AND relname = '儿童建卡数据库'"_s));
            QVERIFY(q.next());
            QVERIFY(q.value(0).toBool());
        }

        // Cards on the server are never written over by a second move.
        const testsupport::ToolRun again = pelvData({u"--to-server"_s, ini, clinic.dir()});
        QCOMPARE(again.exit, 1);
        QVERIFY2(again.errText().contains(u"上已经有儿童卡片"_s), qPrintable(again.errText()));
        // Read through the connection opened before the second run. 60 would mean the cards were
        // added twice, and 0 that they were cleared before the refusal.
        QCOMPARE(onServer.count(store::kCardTable), 30);
    }

    void desksWithOnlyRowRights()
    {
        testsupport::AppFixture clinic(testsupport::AppFixture::Engine::Files);
        addCards(clinic.folder());
        const store::ServerConfig server = testsupport::AppFixture::emptyServerDatabase();
        // Roles belong to the whole PostgreSQL server and not to one database, so a fixed name
        // would clash with a role left by an earlier run. The time in milliseconds keeps names
        // apart, and lower-case letters, digits and an underscore need no quoting in the SQL.
        const QString role = u"desk_%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        {
            store::ServerConnection owner(server);
            QSqlQuery q(owner.db());
            // The role is given no password, so this test needs a server that lets it log in
            // without one.
            QVERIFY(q.exec(u"CREATE ROLE %1 LOGIN"_s.arg(role)));
        }
        QTemporaryDir ownerFolder;
        testsupport::writeServerIni(ownerFolder.path(), server);
        const testsupport::ToolRun moved =
            pelvData({u"--to-server"_s, QDir(ownerFolder.path()).filePath(store::kServerIni), clinic.dir(),
                      u"--desk-role"_s, role});
        QVERIFY2(moved.exit == 0, qPrintable(moved.errText()));

        // A desk connecting as that role reads and writes cards and settings...
        store::ServerConfig asDesk = server;
        // Only the user differs from the owner's settings. Whatever is refused below is therefore
        // due to the role's rights and not to another host or database.
        asDesk.user = role;
        QTemporaryDir desk;
        testsupport::writeServerIni(desk.path(), asDesk);
        const store::AppFolder deskFolder(desk.path());
        store::Database cards(deskFolder, store::DbFile::New);
        QCOMPARE(cards.count(store::kCardTable), 30);
        cards.append(store::kCardTable, {{u"金卡号"_s, 31}, {u"编号"_s, 31}, {u"父名"_s, u"王五"_s}});
        QCOMPARE(cards.count(store::kCardTable), 31);
        store::Database start(deskFolder, store::DbFile::Start);
        // A write to a second schema: rights on newcards alone would not be enough for a desk.
        start.append(u"DiZi"_s, {{u"DiZi"_s, u"西村"_s}});
        // ... and can drop nothing.
        store::ServerConnection connection(asDesk);
        QSqlQuery q(connection.db());
        // CASCADE matters here. Without it PostgreSQL refuses to drop a schema that still has
        // tables, even for its owner, and the test would show nothing about rights.
        QVERIFY(!q.exec(u"DROP SCHEMA start CASCADE"_s));
        QVERIFY(!q.exec(u"DROP TABLE newcards.\"儿童建卡数据库\""_s));
        QCOMPARE(cards.count(store::kCardTable), 31);

        // A rebuild with that role is refused by name before anything changes.
        try {
            store::rebuildCardTableOnServer(asDesk, {u"卡介苗"_s}, QDateTime::currentDateTime(), {});
            QFAIL("the desks' role rebuilt the card table");
        } catch (const store::Error& e) {
            QVERIFY2(e.description().contains(u"服务器上的角色 %1 不是诊所数据的所有者"_s.arg(role)),
                     qPrintable(e.description()));
        }
        // 9 columns and two for each of 24 vaccines make 57, the width before the call. With the
        // row count below, this shows that the refusal came before the table was touched.
        QCOMPARE(cards.columnCount(store::kCardTable), 9 + 2 * 24);
        QCOMPARE(cards.count(store::kCardTable), 31);

        // A table it was given no right to is named, with the role, not reported missing.
        {
            store::ServerConnection owner(server);
            QSqlQuery made(owner.db());
            // Created by the owner after the move, so the rights given to the role at that time do
            // not reach it.
            QVERIFY(made.exec(u"CREATE TABLE start.\"Extra\" (rowid bigserial PRIMARY KEY, \"x\" text)"_s));
        }
        try {
            start.count(u"Extra"_s);
            QFAIL("the desks' role read a table it has no right to");
        } catch (const store::Error& e) {
            QVERIFY2(e.description().contains(u"服务器上的角色 %1 没有 数据表 "_s.arg(role)) &&
                         e.description().contains(u"Extra"_s),
                     qPrintable(e.description()));
            // The server's own English wording must not show through; the message has to be the
            // program's.
            QVERIFY(!e.description().contains(u"permission denied"_s));
        }
    }

    // A clinic moved before accounts and the audit trail existed: its desks cannot make the new
    // tables, so the owner adds them once, and the desks then write cards with their log rows and
    // cannot rewrite the log.
    void anEarlierMoveIsUpgradedByTheOwner()
    {
        testsupport::AppFixture clinic(testsupport::AppFixture::Engine::Files);
        addCards(clinic.folder());
        const store::ServerConfig server = testsupport::AppFixture::emptyServerDatabase();
        const QString role = u"desk_%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        QTemporaryDir ownerFolder;
        testsupport::writeServerIni(ownerFolder.path(), server);
        const QString ini = QDir(ownerFolder.path()).filePath(store::kServerIni);
        {
            store::ServerConnection owner(server);
            QSqlQuery q(owner.db());
            QVERIFY(q.exec(u"CREATE ROLE %1 LOGIN"_s.arg(role)));
        }
        const testsupport::ToolRun moved =
            pelvData({u"--to-server"_s, ini, clinic.dir(), u"--desk-role"_s, role});
        QVERIFY2(moved.exit == 0, qPrintable(moved.errText()));
        {
            // As an earlier version left it.
            store::ServerConnection owner(server);
            QSqlQuery q(owner.db());
            // This statement must succeed, since the move has to have made the table. The audit
            // and certificate tables below are dropped with IF EXISTS and no check, so the test
            // does not insist on where they were.
            QVERIFY(q.exec(u"DROP TABLE start.\"账户\""_s));
            for (const char* schema : {"start", "adjust", "newcards", "baobiao"})
                q.exec(u"DROP TABLE IF EXISTS %1.\"审计日志\""_s.arg(QString::fromLatin1(schema)));
            QVERIFY(q.exec(
                u"ALTER TABLE start.\"疫苗名称表\" DROP COLUMN \"适用性别\", DROP COLUMN \"出生不早于\""_s));
            q.exec(u"DROP TABLE IF EXISTS adjust.\"接种证位置\""_s);
            q.exec(u"DROP TABLE IF EXISTS adjust.\"接种证已印\""_s);
        }

        // The connection file is the owner's, and the role is named again so that the new tables
        // can be opened to the desks. No clinic folder is passed: the upgrade works on what the
        // server already holds.
        const testsupport::ToolRun upgraded = pelvData({u"--upgrade-server"_s, ini, u"--desk-role"_s, role});
        QVERIFY2(upgraded.exit == 0, qPrintable(upgraded.errText()));
        // Again: nothing to add, nothing lost.
        QCOMPARE(pelvData({u"--upgrade-server"_s, ini, u"--desk-role"_s, role}).exit, 0);

        store::ServerConfig asDesk = server;
        asDesk.user = role;
        QTemporaryDir desk;
        testsupport::writeServerIni(desk.path(), asDesk);
        const store::AppFolder deskFolder(desk.path());
        {
            store::Database start(deskFolder, store::DbFile::Start);
            // The upgrade must do more than create an empty table: without a first administrator
            // in it the lookup finds nothing.
            QVERIFY(store::findAccount(start, store::kFirstAdmin).has_value());
        }
        {
            // The schedule's eligibility and the certificate's tables, which a desk cannot add.
            store::Database start(deskFolder, store::DbFile::Start);
            const QStringList columns = start.columnNames(store::table::kSchedule);
            QVERIFY(columns.contains(store::scheduleColumn::kForSex) &&
                    columns.contains(store::scheduleColumn::kBornFrom));
            store::Database adjust(deskFolder, store::DbFile::Adjust);
            store::setBookletSettings(adjust, {});
            // Card 31 is appended only further down, so this write does not depend on the card
            // being there.
            store::markPrinted(adjust, u"31"_s, {{u"乙肝1"_s, QDate(2025, 1, 2)}});
            QCOMPARE(store::printedDoses(adjust, u"31"_s).size(), 1);
        }
        store::Database cards(deskFolder, store::DbFile::New);
        const store::AuditStamp stamp{u"admin"_s, QDateTime::currentDateTime()};
        store::appendLogged(cards, stamp, store::kCardTable, {{u"金卡号"_s, 31}, {u"编号"_s, 31}});
        QCOMPARE(cards.count(store::kCardTable), 31);
        // At least one, because this test does not fix how many log rows a single card produces.
        QVERIFY(cards.count(store::kAuditTable) >= 1);
        store::ServerConnection connection(asDesk);
        QSqlQuery q(connection.db());
        // In PostgreSQL the right to insert brings no right to delete or update. That is how the
        // same role can add its log row above and still be refused both statements here.
        QVERIFY(!q.exec(u"DELETE FROM newcards.\"审计日志\""_s));
        QVERIFY(!q.exec(u"UPDATE newcards.\"审计日志\" SET \"新值\" = 'x'"_s));
    }

    void aNulInACardNamesTheCardAndMovesNothing()
    {
        testsupport::AppFixture clinic(testsupport::AppFixture::Engine::Files);
        {
            // More cards than one block of the move, the bad one in the last block.
            store::Database cards(clinic.folder(), store::DbFile::New);
            store::Database::Transaction tx(cards);
            // The _s literal takes its length from the literal itself, so the NUL inside the name
            // of card 845 is kept and does not end the string. PostgreSQL text cannot hold that
            // character, which is why the move has to stop at this card.
            for (int n = 1; n <= 850; ++n)
                cards.append(
                    store::kCardTable,
                    {{u"金卡号"_s, n}, {u"编号"_s, n}, {u"姓名"_s, n == 845 ? u"小\u0000明"_s : u"小明"_s}});
            tx.commit();
        }
        const store::ServerConfig server = testsupport::AppFixture::emptyServerDatabase();
        QTemporaryDir desk;
        testsupport::writeServerIni(desk.path(), server);
        const testsupport::ToolRun moved =
            pelvData({u"--to-server"_s, QDir(desk.path()).filePath(store::kServerIni), clinic.dir()});
        QCOMPARE(moved.exit, 1);
        // The message has to give both the card number and the column, so that the clinic can find
        // the one bad value among 850 cards. The raw code 42601 must not appear in its place.
        QVERIFY2(moved.errText().contains(u"金卡号 845 的卡片，姓名 中有"_s), qPrintable(moved.errText()));
        QVERIFY(!moved.errText().contains(u"42601"_s));
        // One transaction: the server holds nothing of the clinic.
        store::ServerConnection connection(server);
        QSqlQuery q(connection.db());
        // Looks for the schema and not for rows. PostgreSQL undoes CREATE SCHEMA on rollback too,
        // so a failed move must not leave even an empty newcards behind.
        QVERIFY(q.exec(u"SELECT count(*) FROM information_schema.schemata WHERE schema_name = 'newcards'"_s));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // Qt Test pairs this with the slot of the same name without _data and runs that slot once for
    // each row. The column names and types must match its QFETCH lines.
    void badConnectionFileRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("password") << u"password"_s << u"secret"_s
                                  << u"中不能写密码：密码请放在 ~/.pgpass 里。"_s;
        // Overwrites the valid name clinic with an empty value, so the key's mere presence is not
        // enough.
        QTest::newRow("no database") << u"database"_s << QString() << u"缺少数据库名 database"_s;
        QTest::newRow("port") << u"port"_s << u"54x"_s << u"中的端口 port“54x”不对。"_s;
        QTest::newRow("sslmode") << u"sslmode"_s << u"maybe"_s << u"中的 sslmode“maybe”不对。"_s;
        // A value pasted by mistake is cut in the message after 40 characters.
        QTest::newRow("long port") << u"port"_s << QString(5000, u'5')
                                   << u"中的端口 port“"_s + QString(40, u'5') + u"…”不对。"_s;
    }

    void badConnectionFileRefused()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, message);
        testsupport::AppFixture clinic(testsupport::AppFixture::Engine::Files);
        QTemporaryDir desk;
        store::ServerConfig server;
        // A host that starts with a slash is taken by PostgreSQL's client library as a socket
        // directory. Every other setting is valid as well, so the one key changed below is what
        // the message must be about.
        server.host = u"/nowhere"_s;
        server.database = u"clinic"_s;
        server.user = u"desk"_s;
        server.sslmode = u"prefer"_s;
        testsupport::writeServerIni(desk.path(), server);
        const QString ini = QDir(desk.path()).filePath(store::kServerIni);
        {
            // The block ends the QSettings object, which writes its changes to disk, before the
            // tool reads the file in a process of its own.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(u"postgresql/"_s + key, value);
        }
        const testsupport::ToolRun run = pelvData({u"--to-server"_s, ini, clinic.dir()});
        // A refused connection file gives 2, while a move that stops because of cards on the
        // server or a bad card gives 1.
        QCOMPARE(run.exit, 2);
        QVERIFY2(run.errText().contains(message), qPrintable(run.errText()));
        // Bad port and sslmode values are quoted back in their messages, but a password must never
        // be. The check has force in the password row, the only one that writes this word.
        QVERIFY(!run.errText().contains(u"secret"_s));
        // The programs refuse the same file with the same words.
        try {
            store::Database db(store::AppFolder(desk.path()), store::DbFile::Start);
            QFAIL("opened");
        } catch (const store::Error& e) {
            QVERIFY2(e.description().contains(message), qPrintable(e.description()));
        }
    }
};

// The guiless main gives the tests an event loop without a display. The moc include that follows
// is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestToServer)
#include "tst_to_server.moc"
