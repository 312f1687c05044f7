// The staff accounts in the file: the upgrade of a clinic that had one shared password, the lock
// after five wrong passwords (kept across a restart, timed by the caller's clock), who may do what,
// and the log rows of account and card writes, which never hold a password or its hash.

#include "AppFixture.h"

#include "clinic/Rights.h"
#include "store/Accounts.h"
#include "store/Audit.h"
#include "store/Backup.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Statements.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"

#include <QTest>

using namespace store;
using Outcome = LoginResult::Outcome;

namespace {

// A fixed time handed to the store calls in place of the real clock, so a lock of five minutes is
// tested by adding seconds and not by waiting.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(8, 0));

// Joins the text fields of every log row, read with an empty filter, into one string, so that a
// single contains() can show that a secret is in none of them.
QString allLogText(const AppFolder& folder)
{
    QStringList parts;
    for (const AuditEntry& e : readClinicAudit(folder, {})) {
        parts << e.who << e.change.table << e.change.key << e.change.column << e.change.oldValue
              << e.change.newValue;
    }
    return parts.join(QLatin1Char('|'));
}

} // namespace

// Tests that need files make their own AppFixture and open databases in its folder. Where a test
// opens a file in an inner block, the end of the block closes it, and what is read afterwards
// comes from the file and not from an object still in memory.
class TestAccounts : public QObject
{
    Q_OBJECT

private slots:
    // Covers the states an upgrade can meet: the accounts table present or dropped, and the shared
    // password stored as plain text or as a hash.
    void upgradeTurnsTheSharedPasswordIntoAdmin_data()
    {
        QTest::addColumn<QString>("shared");
        QTest::addColumn<bool>("hashed");
        QTest::addColumn<bool>("withoutTable"); // a file made before accounts existed
        QTest::newRow("shipped empty password") << QString() << false << false;
        QTest::newRow("older installation, plain") << QStringLiteral("Abc秘密") << false << true;
        QTest::newRow("hashed shared password") << QStringLiteral("Clinic1") << true << true;
    }

    // Puts the file into its old state in an inner block, then opens it again. ensureAccounts is
    // not called here, so opening the file and logging in must be enough to bring the accounts
    // table and the first administrator into being.
    void upgradeTurnsTheSharedPasswordIntoAdmin()
    {
        QFETCH(QString, shared);
        QFETCH(bool, hashed);
        QFETCH(bool, withoutTable);
        testsupport::AppFixture app;
        {
            Database start(app.folder(), DbFile::Start);
            if (withoutTable)
                Statements::run(start, QStringLiteral("DROP TABLE %1").arg(quoteIdent(kAccountTable)));
            // setPassword stores a hash, while the other branch writes the text into the password
            // row as it is, the way an older installation held it.
            if (hashed)
                setPassword(start, shared);
            else
                start.updateFirst(table::kPassword, {{table::kPassword, shared}});
        }
        Database start(app.folder(), DbFile::Start);
        // One letter too many must fail: for "Clinic1" the try is "Clinic1x". It is a single wrong
        // try, far from the five that lock, so the right password works on the next line.
        QCOMPARE(login(start, kFirstAdmin, shared + QStringLiteral("x"), kMorning).outcome, Outcome::Wrong);
        const LoginResult first = login(start, kFirstAdmin, shared, kMorning);
        QCOMPARE(first.outcome, Outcome::Accepted);
        QCOMPARE(first.account.role, role::kAdmin);
        // The shared password was known to the whole staff, so it opens the new account but must
        // be replaced at once.
        QVERIFY(first.account.mustChange);
        QCOMPARE(accounts(start).size(), 1);

        // The last argument says whether the password must be changed at the next login. It is
        // false here, as for a password its owner chose, and the login below checks that the mark
        // is gone.
        setAccountPassword(start, {kFirstAdmin, kMorning}, kFirstAdmin, QStringLiteral("Neu-2026"), false);
        QCOMPARE(login(start, kFirstAdmin, shared, kMorning).outcome, Outcome::Wrong);
        const LoginResult after = login(start, kFirstAdmin, QStringLiteral("Neu-2026"), kMorning);
        QCOMPARE(after.outcome, Outcome::Accepted);
        QVERIFY(!after.account.mustChange);

        // An older build still finds its password table, as a hash now, and every table it knew.
        const QString row = start.first(table::kPassword).value(0).toString();
        // The old password row has been turned into a hash of the shared password. It still
        // verifies against that one and not against "Neu-2026": a new password for the account
        // leaves the old table alone.
        QVERIFY(isPasswordHash(row));
        QVERIFY(verifyPassword(shared, row));
        for (const TableDef& t : tablesOf(DbFile::Start)) {
            QVERIFY2(start.hasTable(t.name), qPrintable(t.name));
            // Equal column counts show that the upgrade neither added columns to a table nor lost
            // any.
            QCOMPARE(start.columnNames(t.name).size(), t.columns.size());
        }
    }

    void staffAccountsLogInWithTheirOwnPasswords()
    {
        testsupport::AppFixture app;
        Database start(app.folder(), DbFile::Start);
        // Makes the first administrator, whose name the stamp below carries as the author of the
        // changes.
        ensureAccounts(start, kMorning);
        const AuditStamp admin{kFirstAdmin, kMorning};
        addAccount(start, admin, QStringLiteral("wangli"), QStringLiteral("王丽"), role::kClerk,
                   QStringLiteral("Start-1"));
        // A login name can be taken once; the second try throws although its other values differ.
        QVERIFY_THROWS_EXCEPTION(Error, addAccount(start, admin, QStringLiteral("wangli"), QString(),
                                                   role::kClerk, QStringLiteral("x")));
        // The role must be one of the known role names, and "院长" is not among them.
        QVERIFY_THROWS_EXCEPTION(Error, addAccount(start, admin, QStringLiteral("li"), QString(),
                                                   QStringLiteral("院长"), QStringLiteral("x")));
        const LoginResult r = login(start, QStringLiteral("wangli"), QStringLiteral("Start-1"), kMorning);
        QCOMPARE(r.outcome, Outcome::Accepted);
        QCOMPARE(r.account.name, QStringLiteral("王丽"));
        QCOMPARE(r.account.role, role::kClerk);
        QVERIFY(r.account.mustChange); // a password set by the administrator is replaced at once
        // An unknown login name gives the same outcome as a wrong password, so the caller cannot
        // tell the two apart.
        QCOMPARE(login(start, QStringLiteral("nobody"), QStringLiteral("Start-1"), kMorning).outcome,
                 Outcome::Wrong);

        // The password stays right and the account stays in the file; the outcome changes from
        // Accepted to Inactive.
        setAccountActive(start, admin, QStringLiteral("wangli"), false);
        QCOMPARE(login(start, QStringLiteral("wangli"), QStringLiteral("Start-1"), kMorning).outcome,
                 Outcome::Inactive);
        // The last administrator can be neither stopped nor demoted.
        QVERIFY_THROWS_EXCEPTION(Error, setAccountActive(start, admin, kFirstAdmin, false));
        QVERIFY_THROWS_EXCEPTION(Error, setAccountRole(start, admin, kFirstAdmin, role::kClerk));
    }

    // Follows one account along a time line counted from 08:00:00: wrong tries at seconds 1 to 5,
    // a right password refused at second 60, accepted at second 305, and a second series of wrong
    // tries at second 400.
    void fiveWrongPasswordsLockTheAccountForFiveMinutes()
    {
        testsupport::AppFixture app;
        {
            Database start(app.folder(), DbFile::Start);
            ensureAccounts(start, kMorning);
            addAccount(start, {kFirstAdmin, kMorning}, QStringLiteral("zhao"), QString(), role::kVaccinator,
                       QStringLiteral("pw-zhao"));
            // Gives the administrator a known password, so that the refusals after the restart are
            // due to the lock and not to a wrong password.
            setAccountPassword(start, {kFirstAdmin, kMorning}, kFirstAdmin, QStringLiteral("pw-admin"),
                               false);
            for (int i = 1; i <= 4; ++i) {
                const LoginResult r = login(start, kFirstAdmin, QStringLiteral("wrong"), kMorning.addSecs(i));
                QCOMPARE(r.outcome, Outcome::Wrong);
                // nowLocked marks the one call that sets the lock. PasswordPanel::check counts a
                // try by it, so it has to stay false up to the fourth wrong password.
                QVERIFY(!r.nowLocked);
            }
            const LoginResult fifth = login(start, kFirstAdmin, QStringLiteral("wrong"), kMorning.addSecs(5));
            QCOMPARE(fifth.outcome, Outcome::Locked);
            QVERIFY(fifth.nowLocked);
            // The five minutes run from the fifth wrong try and not from the first: 5 + 300 = 305
            // seconds after 08:00:00, which is 08:05:05.
            QCOMPARE(fifth.account.lockedUntil, kMorning.addSecs(5 + 5 * 60));
            // The lock is the account's: another one logs in as before.
            QCOMPARE(login(start, QStringLiteral("zhao"), QStringLiteral("pw-zhao"), kMorning).outcome,
                     Outcome::Accepted);
        }
        // A restart does not lift it: the right password is refused until the five minutes are over.
        Database start(app.folder(), DbFile::Start);
        QCOMPARE(login(start, kFirstAdmin, QStringLiteral("pw-admin"), kMorning.addSecs(60)).outcome,
                 Outcome::Locked);
        // Exactly at lockedUntil the lock is over, so the end time itself no longer belongs to it.
        QCOMPARE(login(start, kFirstAdmin, QStringLiteral("pw-admin"), kMorning.addSecs(5 + 5 * 60)).outcome,
                 Outcome::Accepted);
        // A success starts the count anew: four more wrong ones do not lock.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(login(start, kFirstAdmin, QStringLiteral("wrong"), kMorning.addSecs(400)).outcome,
                     Outcome::Wrong);
        // The right password after four wrong ones shows that the account stayed open: the new
        // series counted 1 to 4, one short of the lock.
        QCOMPARE(login(start, kFirstAdmin, QStringLiteral("pw-admin"), kMorning.addSecs(400)).outcome,
                 Outcome::Accepted);
    }

    // Each row names a role, an action and whether it is allowed. Role and action travel as int,
    // because a QTest column needs a type known to Qt's meta-type system; rights() casts them
    // back.
    void rights_data()
    {
        using clinic::Action;
        using clinic::Role;
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("allowed");
        // The row names start with the role as the staff see it, followed by the action, so a
        // failing row can be read without looking up numbers.
        const struct
        {
            const char* name;
            Role role;
            Action action;
            bool allowed;
        } rows[] = {
            {"管理员 restores", Role::Admin, Action::Restore, true},
            {"管理员 manages accounts", Role::Admin, Action::Accounts, true},
            {"登记 adds cards", Role::Clerk, Action::EditCards, true},
            {"登记 deletes a card without doses", Role::Clerk, Action::DeleteCard, true},
            {"登记 may not delete a card with doses", Role::Clerk, Action::DeleteCardWithDoses, false},
            {"登记 may not record doses", Role::Clerk, Action::RecordDoses, false},
            {"登记 may not change settings", Role::Clerk, Action::Settings, false},
            {"登记 may not export", Role::Clerk, Action::Export, false},
            {"登记 lists and prints", Role::Clerk, Action::Statistics, true},
            {"接种 records doses", Role::Vaccinator, Action::RecordDoses, true},
            {"接种 adds cards", Role::Vaccinator, Action::EditCards, true},
            {"接种 may not delete a card with doses", Role::Vaccinator, Action::DeleteCardWithDoses, false},
            {"接种 may not open the reports", Role::Vaccinator, Action::Reports, false},
            {"统计 reports", Role::Statistics, Action::Reports, true},
            {"统计 exports", Role::Statistics, Action::Export, true},
            {"统计 may not change cards", Role::Statistics, Action::EditCards, false},
            {"统计 may not record doses", Role::Statistics, Action::RecordDoses, false},
            {"统计 may not delete cards", Role::Statistics, Action::DeleteCard, false},
            {"统计 may not read the log", Role::Statistics, Action::AuditLog, false},
            {"统计 may not rebuild", Role::Statistics, Action::Rebuild, false},
        };
        for (const auto& r : rows)
            QTest::newRow(r.name) << int(r.role) << int(r.action) << r.allowed;
    }

    void rights()
    {
        QFETCH(int, role);
        QFETCH(int, action);
        QFETCH(bool, allowed);
        QCOMPARE(clinic::may(clinic::Role(role), clinic::Action(action)), allowed);
        // The refusal text is built for allowed actions as well: refusal() words the message from
        // the session, and may() alone decides.
        const clinic::Session s{QStringLiteral("wangli"), QStringLiteral("王丽"), clinic::Role(role)};
        QVERIFY(s.refusal(clinic::Action(action)).startsWith(QStringLiteral("当前账户“wangli”（")));
        // Turning the role into its name and back must give the same role, since the accounts
        // table keeps roles by name.
        QCOMPARE(clinic::roleFromName(clinic::roleName(clinic::Role(role))), clinic::Role(role));
    }

    // Account changes and logins are logged with who and when, the password only as changed.
    void accountLogHoldsNoPassword()
    {
        testsupport::AppFixture app;
        // An unusual mix of letters, digits and Chinese characters, so that finding it in the log
        // can only mean that a password was written there.
        const QString password = QStringLiteral("Zq7秘密-口令");
        {
            Database start(app.folder(), DbFile::Start);
            ensureAccounts(start, kMorning);
            addAccount(start, {kFirstAdmin, kMorning}, QStringLiteral("wangli"), QStringLiteral("王丽"),
                       role::kClerk, password);
            // The new password is the old one with "2" added and therefore contains it: the one
            // search for the old text below would find either of them.
            setAccountPassword(start, {QStringLiteral("wangli"), kMorning}, QStringLiteral("wangli"),
                               password + QStringLiteral("2"), false);
            // The old password is wrong by now, so this is a failed login. Its result is dropped
            // because the test is about the rows in the log.
            login(start, QStringLiteral("wangli"), password, kMorning);
            setAccountRole(start, {kFirstAdmin, kMorning}, QStringLiteral("wangli"), role::kVaccinator);
        }
        const QList<AuditEntry> log = readClinicAudit(app.folder(), {});
        // Without rows the searches below would pass for nothing; the five calls above have to
        // leave at least five.
        QVERIFY(log.size() >= 5);
        const QString text = allLogText(app.folder());
        QVERIFY(!text.contains(password));
        // Encoded Argon2 hashes start with this text, so its absence shows that no hash was logged
        // either.
        QVERIFY(!text.contains(QStringLiteral("$argon2")));
        bool roleChange = false;
        for (const AuditEntry& e : log) {
            // Author, account, column, old value, new value and time must agree within one row;
            // matches spread over several rows do not count.
            roleChange = roleChange || (e.who == kFirstAdmin && e.change.key == u"wangli" &&
                                        e.change.column == u"角色" && e.change.oldValue == role::kClerk &&
                                        e.change.newValue == role::kVaccinator && e.when == kMorning);
        }
        QVERIFY(roleChange);
        // The filter by person and by time.
        AuditFilter byWho;
        byWho.who = QStringLiteral("wangli");
        for (const AuditEntry& e : readClinicAudit(app.folder(), byWho))
            QCOMPARE(e.who, QStringLiteral("wangli"));
        AuditFilter later;
        // The calls above were stamped with kMorning itself, so a filter starting one second later
        // must find nothing.
        later.from = kMorning.addSecs(1);
        QVERIFY(readClinicAudit(app.folder(), later).isEmpty());
    }

    // The window size and the backup folder are settings too: each change names who made it, old
    // and new, in the same file.
    void settingsRowsAreLogged()
    {
        testsupport::AppFixture app;
        {
            Database adjust(app.folder(), DbFile::Adjust);
            // Two changes in a row give the second one a known old value: its log row must read
            // 150 before and 125 after.
            setInterfaceSize(adjust, 150, {kFirstAdmin, kMorning});
            setInterfaceSize(adjust, 125, {kFirstAdmin, kMorning});
            setChosenBackupFolder(adjust, QStringLiteral("/media/usb/备份"), {kFirstAdmin, kMorning});
        }
        bool size = false;
        bool folder = false;
        for (const AuditEntry& e : readClinicAudit(app.folder(), {})) {
            // The administrator made the changes here, so each row of the whole log has to carry
            // that name.
            QCOMPARE(e.who, kFirstAdmin);
            size = size || (e.change.table == table::kInterfaceSize && e.change.oldValue == u"150" &&
                            e.change.newValue == u"125");
            folder =
                folder || (e.change.table == table::kBackupFolder && e.change.newValue == u"/media/usb/备份");
        }
        QVERIFY(size);
        QVERIFY(folder);
    }

    // Each card write adds its log rows in the same transaction; a refused write adds none.
    void cardWritesAreLogged()
    {
        testsupport::AppFixture app;
        Database cards(app.folder(), DbFile::New);
        CardSource sjk(cards);
        QDateTime now = kMorning;
        // The stamp is a function that reads now through a reference at the time it is called.
        // Moving now forward between the writes is enough to give the log rows different times.
        sjk.setAuditStamp([&] { return AuditStamp{QStringLiteral("wangli"), now}; });
        const Values card{{cardColumn::kGoldCard, 2026001},
                          {cardColumn::kNumber, 1},
                          {cardColumn::kName, QStringLiteral("张小明")}};
        sjk.appendCard(card);
        QVERIFY_THROWS_EXCEPTION(Error, sjk.appendCard(card)); // the same 金卡号
        AuditFilter byCard;
        byCard.key = QStringLiteral("2026001");
        QList<AuditEntry> log = readAudit(cards, byCard);
        // One row for two appends: the refused second card left no trace in the log.
        QCOMPARE(log.size(), 1);
        // A new card is logged as one row with a marker in place of a column name, and its fields
        // are gathered in the new value as "name=value".
        QCOMPARE(log.first().change.column, QStringLiteral("（新建）"));
        QVERIFY(log.first().change.newValue.contains(QStringLiteral("姓名=张小明")));

        now = now.addSecs(60);
        // updateCurrent writes to the selected row, and removeRow(0) below takes the first row of
        // this selection, so the select has to come first.
        sjk.select(Filter::where(cardColumn::kGoldCard, Op::Eq, 2026001));
        sjk.updateCurrent({{cardColumn::kName, QStringLiteral("张晓明")}});
        now = now.addSecs(60);
        sjk.removeRow(0);
        log = readAudit(cards, byCard);
        // One row each for creating, changing and deleting, in the order of time. The change
        // touched a single column and is logged under that column's name.
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(1).change.column, cardColumn::kName);
        QCOMPARE(log.at(1).change.oldValue, QStringLiteral("张小明"));
        QCOMPARE(log.at(1).change.newValue, QStringLiteral("张晓明"));
        QCOMPARE(log.at(1).when, kMorning.addSecs(60));
        QCOMPARE(log.at(2).change.column, QStringLiteral("（删除）"));
        // The deleted card is logged as it last stood, with the changed name and not the first
        // one.
        QVERIFY(log.at(2).change.oldValue.contains(QStringLiteral("姓名=张晓明")));
        // The card is gone from its table while its three log rows remain in the same file.
        QCOMPARE(cards.count(kCardTable), 0);
    }

    // The window's listing reads its rows a block at a time: across blocks and the files' logs,
    // interleaved in time, it holds the same rows in the same order as the whole read, the filter
    // applied; a row read again after its block left the cache is the same row.
    void listingMergesTheFilesAndReadsInBlocks()
    {
        testsupport::AppFixture app;
        // Three full blocks and a rest of seven rows, so the listing has to cross block borders
        // and end in a block that is not full.
        const int rows = AuditListing::kBlockRows * 3 + 7;
        {
            Database cards(app.folder(), DbFile::New);
            Database adjust(app.folder(), DbFile::Adjust);
            // The transaction belongs to the card file; the settings rows go to another database
            // and are not part of it.
            Database::Transaction tx(cards);
            for (int i = 0; i < rows; ++i) {
                // Rows 0, 3, 6 and so on belong to wangli and the others to lisi, one second
                // apart.
                const AuditStamp stamp{i % 3 == 0 ? QStringLiteral("wangli") : QStringLiteral("lisi"),
                                       kMorning.addSecs(i)};
                appendAudit(cards, stamp,
                            {Change{kCardTable,
                                    QString::number(2026000 + i),
                                    cardColumn::kName,
                                    {},
                                    QStringLiteral("卡%1").arg(i)}});
                // A settings row has the same stamp as the card row of its turn: at i = 50 both
                // files hold a row 50 seconds after kMorning. The merge must put such equal times
                // into the same order as the whole read does.
                if (i % 50 == 0) // a settings change now and then, in another file
                    appendAudit(adjust, stamp,
                                {Change{table::kInterfaceSize,
                                        QStringLiteral("设置"),
                                        QStringLiteral("x"),
                                        {},
                                        QString::number(i)}});
            }
            tx.commit();
        }
        for (const QString& who : {QString(), QStringLiteral("wangli")}) {
            AuditFilter filter;
            filter.from = kMorning;
            // The last stamp is kMorning plus rows - 1 seconds, so the range covers every row
            // written above.
            filter.to = kMorning.addSecs(rows);
            filter.who = who;
            const QList<AuditEntry> whole = readClinicAudit(app.folder(), filter);
            AuditListing listing(app.folder(), filter);
            QCOMPARE(listing.size(), whole.size());
            // Makes sure that more than one block is read, with the name filter too. With B rows
            // to a block, every third of 3B + 7 card rows gives B + 3 for wangli, and the settings
            // rows come on top.
            QVERIFY(whole.size() > AuditListing::kBlockRows);
            for (int r = 0; r < listing.size(); ++r) {
                const AuditEntry& e = listing.entry(r);
                QCOMPARE(e.when, whole.at(r).when);
                // The file tells apart two rows with an equal time, so a tie merged the other way
                // round is noticed here.
                QCOMPARE(e.file, whole.at(r).file);
                QCOMPARE(e.change.newValue, whole.at(r).change.newValue);
                if (!who.isEmpty())
                    QCOMPARE(e.who, who);
            }
            // The walk to the end went through later blocks; going back to row 0 reads from the
            // first block again.
            QCOMPARE(listing.entry(0).change.newValue, whole.first().change.newValue);
        }
    }
};

QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
