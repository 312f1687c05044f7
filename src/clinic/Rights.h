#pragma once
// Who may do what: the four roles of the clinic's staff and the actions each may take. The
// handler that does an action asks here first and, when refused, tells the clerk why and changes
// nothing; hiding a button is never the only guard.
//
//   管理员  everything: accounts, the audit log, settings, the schedule editor, rebuild, restore
//   登记    cards, lookups, lists and prints; deletes only cards without given doses; no settings
//   接种    as 登记, and records given doses and the vaccine stock (receipts, moves, counts, fridges)
//   统计    statistics, reports, report settings and exports; reads cards, changes none

#include "store/Audit.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace clinic {

enum class Role { Admin, Clerk, Vaccinator, Statistics };

enum class Action {
    EditCards,           ///< add a card, change its fields
    RecordDoses,         ///< write a given date
    DeleteCard,          ///< delete a card without given doses
    DeleteCardWithDoses, ///< delete a card with given doses
    Settings,            ///< the settings page of the main window
    Accounts,            ///< add, change and lock out accounts
    AuditLog,            ///< read the audit log
    Schedule,            ///< the setup program: schedule and print texts
    Rebuild,             ///< rebuild the card file
    Restore,             ///< restore a backup
    Statistics,          ///< the statistics window: counts, lists, notices
    Reports,             ///< the report window
    ReportSettings,      ///< the reports' place, vaccine mapping and units
    Export,              ///< write cards, counts, lists or reports to a file
    RecordStock,         ///< receipts, stock moves, the monthly count, fridge readings
};

/// The role's name as the accounts table keeps it and the windows show it.
QString roleName(Role role);
std::optional<Role> roleFromName(const QString& name);
/// The four names, 管理员 first.
QStringList roleNames();

bool may(Role role, Action action);

/// The action in words, as it ends "无权……。".
QString actionText(Action action);

/// The account that logged in, for as long as the program runs.
struct Session
{
    QString login;
    QString name;
    Role role = Role::Admin;

    bool may(Action action) const { return clinic::may(role, action); }
    /// What the clerk is told when the action is refused.
    QString refusal(Action action) const;
    /// The log's stamp of this account's changes.
    store::AuditStamp stamp(const QDateTime& now) const { return store::AuditStamp{login, now}; }
};

} // namespace clinic
