/*
 * Answers who may do what from two plain switches, one turning a role into its stored name and one
 * turning a role and an action into yes or no. Names are turned back into roles by comparing
 * against the first switch, so the spelling is kept in a single place. A Session applies the same
 * rule to the account it holds and builds the refusal sentence from the login, the role name and
 * the action's words. Nothing here keeps state, and asking changes nothing.
 */
#include "Rights.h"

#include "store/Accounts.h"

namespace clinic {

QString roleName(Role role)
{
    switch (role) {
    case Role::Admin:
        return store::role::kAdmin;
    case Role::Clerk:
        return store::role::kClerk;
    case Role::Vaccinator:
        return store::role::kVaccinator;
    case Role::Statistics:
        return store::role::kStatistics;
    }
    return {};
}

std::optional<Role> roleFromName(const QString& name)
{
    // The match is exact: a name with a stray blank gives no role, so the caller must handle
    // nullopt. A new role has to be added to this list as well as to the switch in roleName, or
    // its stored name cannot be read back.
    for (Role r : {Role::Admin, Role::Clerk, Role::Vaccinator, Role::Statistics}) {
        if (roleName(r) == name)
            return r;
    }
    return std::nullopt;
}

QStringList roleNames()
{
    return {roleName(Role::Admin), roleName(Role::Clerk), roleName(Role::Vaccinator),
            roleName(Role::Statistics)};
}

bool may(Role role, Action action)
{
    using A = Action;
    switch (role) {
    case Role::Admin:
        return true;
    case Role::Vaccinator:
        if (action == A::RecordDoses || action == A::RecordStock)
            return true;
        // A vaccinator has the clerk's rights too, so a right added to the clerk below reaches
        // both roles. EditCards falls through and is allowed; Settings falls through and is
        // refused.
        [[fallthrough]];
    case Role::Clerk:
        return action == A::EditCards || action == A::DeleteCard || action == A::Statistics;
    case Role::Statistics:
        return action == A::Statistics || action == A::Reports || action == A::ReportSettings ||
               action == A::Export;
    }
    // Reached only by a value outside the four roles, which gets no rights.
    return false;
}

QString actionText(Action action)
{
    switch (action) {
    case Action::EditCards:
        return QStringLiteral("建卡或修改儿童卡片");
    case Action::RecordDoses:
        return QStringLiteral("登记接种日期");
    case Action::DeleteCard:
        return QStringLiteral("删除儿童卡片");
    case Action::DeleteCardWithDoses:
        return QStringLiteral("删除已有接种记录的儿童卡片");
    case Action::Settings:
        return QStringLiteral("修改设置");
    case Action::Accounts:
        return QStringLiteral("管理账户");
    case Action::AuditLog:
        return QStringLiteral("查看操作记录");
    case Action::Schedule:
        return QStringLiteral("使用设置程序修改疫苗程序");
    case Action::Rebuild:
        return QStringLiteral("重建儿童卡片数据库");
    case Action::Restore:
        return QStringLiteral("恢复备份");
    case Action::Statistics:
        return QStringLiteral("使用统计窗口");
    case Action::Reports:
        return QStringLiteral("使用报表窗口");
    case Action::ReportSettings:
        return QStringLiteral("修改报表设置");
    case Action::Export:
        return QStringLiteral("导出数据");
    case Action::RecordStock:
        return QStringLiteral("登记疫苗入库、库存变动、盘点和冰箱温度");
    }
    return {};
}

QString Session::refusal(Action action) const
{
    return QStringLiteral("当前账户“%1”（%2）无权%3。").arg(login, roleName(role), actionText(action));
}

} // namespace clinic
