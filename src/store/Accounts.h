#pragma once
// The clinic's staff accounts (table 账户 of Start.sjk): login name, name, role, the Argon2id hash
// of the password, whether the account may log in and whether it must choose a new password.
// Five wrong passwords in a row lock an account for five minutes; the count and the end of the
// lock are kept in the file, so a restart does not lift it. Times come from the caller's clock.
//
// A file made before accounts existed has none: the first login makes the account "admin"
// (管理员) whose password is the shared password of table `password`, to be replaced at once.
// That table is left as it is, for older versions of the programs.
//
// Every change of an account is logged (Audit.h) in the same transaction, without the password.

#include "Audit.h"
#include "Database.h"

#include <QDateTime>
#include <optional>

namespace store {

inline const QString kAccountTable = table::kAccounts;
/// The roles as the table keeps them.
namespace role {
inline const QString kAdmin = QStringLiteral("管理员");
inline const QString kClerk = QStringLiteral("登记");
inline const QString kVaccinator = QStringLiteral("接种");
inline const QString kStatistics = QStringLiteral("统计");
} // namespace role
/// The login name of the account made from the shared password.
inline const QString kFirstAdmin = QStringLiteral("admin");
inline constexpr int kLockTries = 5;
inline constexpr int kLockMinutes = 5;

const TableDef& accountTable();

struct Account
{
    qint64 rowid = 0;
    QString login;
    QString name;
    QString role;
    bool active = true;
    bool mustChange = false;
    int failures = 0;
    QDateTime lockedUntil; ///< invalid when not locked
};

struct LoginResult
{
    enum class Outcome { Accepted, Wrong, Locked, Inactive };
    Outcome outcome = Outcome::Wrong;
    Account account;        ///< the account when accepted (and when known otherwise)
    bool nowLocked = false; ///< this wrong password locked the account
};

/// Makes the accounts table when the file lacks it and, when it holds no account, the account
/// admin from the shared password. Throws Error.
void ensureAccounts(Database& start, const QDateTime& now);

/// Checks a login. Unknown names and wrong passwords count alike for the caller; a wrong password
/// of a known account counts toward its lock. A plain-text password of an older file is replaced
/// by its hash once it matched. Throws Error when the file cannot be read or written.
LoginResult login(Database& start, const QString& name, const QString& password, const QDateTime& now);

QList<Account> accounts(Database& start);
std::optional<Account> findAccount(Database& start, const QString& login);

/// Why a login name or display name cannot be used (empty when it can): empty, too long, taken.
QString accountNameProblem(Database& start, const QString& login, const QString& name);

/// Adds an account that must choose its password at its first login. Throws Error with a message
/// in the clinic's words for a name that cannot be used.
void addAccount(Database& start, const AuditStamp& stamp, const QString& login, const QString& name,
                const QString& role, const QString& password);
/// Sets an account's password; mustChange asks for a new one at its next login (a password set
/// by the administrator for someone else). Lifts a lock.
void setAccountPassword(Database& start, const AuditStamp& stamp, const QString& login,
                        const QString& password, bool mustChange);
void setAccountRole(Database& start, const AuditStamp& stamp, const QString& login, const QString& role);
void setAccountActive(Database& start, const AuditStamp& stamp, const QString& login, bool active);

/// Checks the password of an account without counting a wrong one (the password change asks for
/// the old password of the account that is logged in).
bool accountPasswordMatches(Database& start, const QString& login, const QString& password);

} // namespace store
