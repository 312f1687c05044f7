/*
 * Checks logins against the accounts table and adds, changes and logs the accounts. `login` first
 * makes the admin account when there is none, then tests lock, password and active flag in that
 * order, and writes wrong tries, locks and rehashed passwords back to the row. The setters share
 * one path: `requireAccount` loads the account, `keepAnAdmin` guards changes of role and active
 * flag, and `writeAccount` updates the row and its log in one transaction. An `Account` is a copy
 * without the hash, so `storedHash` fetches that from the file when a password is to be checked.
 */
#include "Accounts.h"

#include "Password.h"
#include "Vocabulary.h"

namespace store {

namespace {

using namespace accountColumn;
const QString& kTimeFormat = kStoredTimeFormat;

// The stamp of the writes a login makes itself (the count of wrong passwords, a lock).
AuditStamp loginStamp(const QString& who, const QDateTime& now)
{
    return AuditStamp{who.isEmpty() ? QStringLiteral("（登录）") : who, now};
}

Account accountOf(const Rows& rows, int i)
{
    Account a;
    a.rowid = rows.rows.at(i).rowid;
    a.login = rows.value(i, kLogin).toString();
    a.name = rows.value(i, kName).toString();
    a.role = rows.value(i, kRole).toString();
    a.active = rows.value(i, kActive).toBool();
    a.mustChange = rows.value(i, kMustChange).toBool();
    a.failures = rows.value(i, kFailures).toInt();
    // An empty text does not parse and gives an invalid QDateTime, which is how "not locked" looks
    // to the callers.
    a.lockedUntil = QDateTime::fromString(rows.value(i, kLockedUntil).toString(), kTimeFormat);
    return a;
}

// The row's values are addressed by position, so the column's place is looked up by name first
// instead of relying on a fixed order.
QString storedHash(Database& start, qint64 rowid)
{
    return start.byRowid(kAccountTable, rowid)
        .value(int(start.columnNames(kAccountTable).indexOf(kHash)))
        .toString();
}

/// Refuses a change that would leave no active administrator: nobody could then manage accounts.
void keepAnAdmin(Database& start, const Account& changed, const QString& role, bool active)
{
    // An account that ends up as an active administrator is itself the one that must remain, so
    // the others need no look.
    if (role == role::kAdmin && active)
        return;
    for (const Account& a : accounts(start)) {
        // The changed account is skipped because its row still holds the old role and flag. If the
        // only active administrator is to become 登记, the loop finds nobody else and the change is
        // refused.
        if (a.rowid != changed.rowid && a.role == role::kAdmin && a.active)
            return;
    }
    throw Error(Error::CheckFailed, QStringLiteral("至少要保留一个启用的管理员账户。"));
}

/// Writes columns of an account with their log rows in one transaction; the password column is
/// logged as changed, never with its value.
void writeAccount(Database& start, const AuditStamp& stamp, const Account& account, const Values& values)
{
    QList<Change> changes;
    // Read before the update below, as the old values for the log are gone afterwards.
    const Row before = start.byRowid(kAccountTable, account.rowid);
    const QStringList names = start.columnNames(kAccountTable);
    for (const auto& [column, value] : values) {
        // A password write is logged even when the hash is the same; neither the old nor the new
        // value reaches the log.
        if (column == kHash) {
            changes.append(Change{kAccountTable, account.login, column, {}, QStringLiteral("（已更改）")});
            continue;
        }
        const QString was = auditText(before.value(int(names.indexOf(column))));
        const QString now = auditText(value);
        // Columns that keep their value are still written but get no log row: a failure count
        // going from 0 to 0 leaves no trace, one going from 2 to 3 logs both numbers.
        if (was != now)
            changes.append(Change{kAccountTable, account.login, column, was, now});
    }
    Database::Transaction tx(start);
    start.update(kAccountTable, account.rowid, values);
    appendAudit(start, stamp, changes);
    commitWrite(start, tx);
}

Account requireAccount(Database& start, const QString& login)
{
    const std::optional<Account> a = findAccount(start, login);
    if (!a)
        throw Error(Error::Generic, QStringLiteral("没有登录名为“%1”的账户。").arg(login));
    return *a;
}

// The comparison is exact, so a role with blanks around it is refused. A new role must be added
// here as well before an account can be given it.
bool knownRole(const QString& role)
{
    return role == role::kAdmin || role == role::kClerk || role == role::kVaccinator ||
           role == role::kStatistics;
}

} // namespace

const TableDef& accountTable()
{
    static const TableDef t = tableDef(DbFile::Start, kAccountTable);
    return t;
}

void ensureAccounts(Database& start, const QDateTime& now)
{
    // Does nothing once one account exists, so it can be called again without touching the
    // accounts or the log.
    if (start.hasTable(kAccountTable) && start.count(kAccountTable) > 0)
        return;
    // The shared password of an older file, hash or plain text, becomes admin's as it stands: a
    // plain one is replaced by its hash at the first login that matches it.
    const QString shared = start.first(table::kPassword).value(0).toString();
    // Table, first account and log row are committed together; a failure in between does not leave
    // a table without its admin.
    Database::Transaction tx(start);
    if (!start.hasTable(kAccountTable))
        start.createTable(accountTable());
    ensureAuditTable(start);
    start.append(kAccountTable, {{kLogin, kFirstAdmin},
                                 {kName, QStringLiteral("管理员")},
                                 {kRole, role::kAdmin},
                                 {kHash, shared},
                                 {kActive, true},
                                 {kMustChange, true},
                                 {kFailures, 0},
                                 {kLockedUntil, QString()}});
    appendAudit(start, AuditStamp{QStringLiteral("（升级）"), now},
                {Change{kAccountTable,
                        kFirstAdmin,
                        QStringLiteral("（新建）"),
                        {},
                        QStringLiteral("登录名=admin；角色=管理员；密码取自原共用密码")}});
    commitWrite(start, tx);
}

QList<Account> accounts(Database& start)
{
    QList<Account> out;
    if (!start.hasTable(kAccountTable))
        return out;
    const Rows rows = start.select(kAccountTable);
    for (int i = 0; i < rows.rows.size(); ++i)
        out.append(accountOf(rows, i));
    return out;
}

std::optional<Account> findAccount(Database& start, const QString& login)
{
    if (!start.hasTable(kAccountTable))
        return std::nullopt;
    const Rows rows = start.select(kAccountTable, Filter::where(kLogin, Op::Eq, login));
    if (rows.rows.isEmpty())
        return std::nullopt;
    return accountOf(rows, 0);
}

// The outcome starts as Wrong, so each early return that sets nothing reports a wrong password.
// `result.account` is filled as soon as the name is known, also for refused logins. A set
// `mustChange` does not stop the login here; the caller has to look at it.
LoginResult login(Database& start, const QString& name, const QString& password, const QDateTime& now)
{
    LoginResult result;
    // A file without accounts has only admin, made from the shared password when it first logs in
    // (or mistypes: its wrong passwords count too). Any other name changes nothing in the file.
    if (!start.hasTable(kAccountTable) || start.count(kAccountTable) == 0) {
        // Read first, so that a shared password that cannot be read is told as such.
        start.first(table::kPassword);
        if (name.trimmed() != kFirstAdmin) {
            // The result is ignored on purpose: the call is made for the time it takes, as for an
            // unknown name further down.
            verifyPassword(password, hashPassword(QString()));
            return result;
        }
        ensureAccounts(start, now);
    }
    const std::optional<Account> found = findAccount(start, name.trimmed());
    if (!found) {
        // Checked all the same, so an unknown name takes as long as a wrong password.
        verifyPassword(password, hashPassword(QString()));
        return result;
    }
    Account a = *found;
    result.account = a;
    // Tested before the password, so during a lock even the right password is refused and no
    // further try is counted. The lock is over at the very second it names, because only an
    // earlier `now` is held back.
    if (a.lockedUntil.isValid() && now < a.lockedUntil) {
        result.outcome = LoginResult::Outcome::Locked;
        return result;
    }
    const QString stored = storedHash(start, a.rowid);
    if (!verifyPassword(password, stored)) {
        const int failures = a.failures + 1;
        Values values{{kFailures, failures}};
        // With kLockTries at 5, a stored count of 4 becomes 5 and locks the account for 60 * 5 =
        // 300 seconds. The count goes back to 0 at the same time, so after the lock there are
        // again five tries, not one.
        if (failures >= kLockTries) {
            values = {{kFailures, 0}, {kLockedUntil, now.addSecs(60 * kLockMinutes).toString(kTimeFormat)}};
            result.nowLocked = true;
            result.account.lockedUntil = now.addSecs(60 * kLockMinutes);
            result.outcome = LoginResult::Outcome::Locked;
        }
        // Not caught, unlike the write after a right password: if a wrong try cannot be recorded,
        // the caller gets the Error.
        writeAccount(start, loginStamp(a.login, now), a, values);
        return result;
    }
    // Told only after the password matched; someone without the password just sees Wrong or
    // Locked.
    if (!a.active) {
        result.outcome = LoginResult::Outcome::Inactive;
        return result;
    }
    Values values;
    // Clears the count and also a lock that has run out, which stays in the row until now. An
    // account with neither is not written, so an ordinary login changes nothing in the file.
    if (a.failures != 0 || a.lockedUntil.isValid())
        values += {{kFailures, 0}, {kLockedUntil, QString()}};
    if (!isPasswordHash(stored)) {
        values.append({kHash, hashPassword(password)});
        // The shared password row of an older file is kept as a hash too, never as plain text.
        const QString shared = start.first(table::kPassword).value(0).toString();
        // Equal only while the account still holds the text taken over from the shared password; a
        // shared row that differs is left alone.
        if (shared == stored) {
            try {
                setPassword(start, password);
            } catch (const Error&) {
                // The login stands; the row is hashed at a later login.
            }
        }
    }
    if (!values.isEmpty()) {
        try {
            writeAccount(start, loginStamp(a.login, now), a, values);
        } catch (const Error&) {
            // The password matched: a file that cannot be written now keeps no one out.
        }
    }
    result.outcome = LoginResult::Outcome::Accepted;
    return result;
}

// Neither reads nor changes the lock, so it can succeed for a locked account; an inactive account
// fails before its hash is read.
bool accountPasswordMatches(Database& start, const QString& login, const QString& password)
{
    const std::optional<Account> a = findAccount(start, login);
    return a && a->active && verifyPassword(password, storedHash(start, a->rowid));
}

// Returns the first problem found. Lengths are taken after trimming, so 20 characters with blanks
// around them pass and 21 do not. An empty display name is allowed.
QString accountNameProblem(Database& start, const QString& login, const QString& name)
{
    const QString l = login.trimmed();
    if (l.isEmpty())
        return QStringLiteral("登录名不能为空。");
    if (l.size() > 20)
        return QStringLiteral("登录名最多20个字。");
    if (name.trimmed().size() > 20)
        return QStringLiteral("姓名最多20个字。");
    if (findAccount(start, l))
        return QStringLiteral("登录名“%1”已经有人使用，请换一个。").arg(l);
    return {};
}

void addAccount(Database& start, const AuditStamp& stamp, const QString& login, const QString& name,
                const QString& role, const QString& password)
{
    if (const QString problem = accountNameProblem(start, login, name); !problem.isEmpty())
        throw Error(Error::CheckFailed, problem);
    if (!knownRole(role))
        throw Error(Error::CheckFailed, QStringLiteral("没有“%1”这个角色。").arg(role));
    const QString l = login.trimmed();
    // Computed before the transaction opens, so the file is not held during the deliberately slow
    // hashing.
    const QString hash = hashPassword(password);
    Database::Transaction tx(start);
    start.append(kAccountTable, {{kLogin, l},
                                 {kName, name.trimmed()},
                                 {kRole, role},
                                 {kHash, hash},
                                 {kActive, true},
                                 {kMustChange, true},
                                 {kFailures, 0},
                                 {kLockedUntil, QString()}});
    appendAudit(start, stamp,
                {Change{kAccountTable,
                        l,
                        QStringLiteral("（新建）"),
                        {},
                        QStringLiteral("登录名=%1；姓名=%2；角色=%3").arg(l, name.trimmed(), role)}});
    commitWrite(start, tx);
}

void setAccountPassword(Database& start, const AuditStamp& stamp, const QString& login,
                        const QString& password, bool mustChange)
{
    const Account a = requireAccount(start, login);
    // The count and the lock are cleared along with the password, so the new one can be used at
    // once. If the count stood at 3, the log shows 3 to 0 beside the changed password.
    writeAccount(start, stamp, a,
                 {{kHash, hashPassword(password)},
                  {kMustChange, mustChange},
                  {kFailures, 0},
                  {kLockedUntil, QString()}});
}

void setAccountRole(Database& start, const AuditStamp& stamp, const QString& login, const QString& role)
{
    if (!knownRole(role))
        throw Error(Error::CheckFailed, QStringLiteral("没有“%1”这个角色。").arg(role));
    const Account a = requireAccount(start, login);
    // The active flag is passed as it stands, so only the new role decides; `setAccountActive`
    // does the reverse.
    keepAnAdmin(start, a, role, a.active);
    writeAccount(start, stamp, a, {{kRole, role}});
}

void setAccountActive(Database& start, const AuditStamp& stamp, const QString& login, bool active)
{
    const Account a = requireAccount(start, login);
    keepAnAdmin(start, a, a.role, active);
    writeAccount(start, stamp, a, {{kActive, active}});
}

} // namespace store
