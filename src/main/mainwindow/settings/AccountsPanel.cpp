#include "AccountsPanel.h"

#include "platform/Failure.h"
#include "store/Accounts.h"
#include "store/Trouble.h"
#include "ui/Look.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using ui::look::twips;

namespace settings {

namespace {

QTableWidget* table(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setObjectName(name);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

QPushButton* plainButton(QWidget* parent, const QString& name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    ui::look::styleButton(b);
    return b;
}

} // namespace

AccountsPanel::AccountsPanel(const AppContext& context, store::Database* start, QWidget* page)
    : Panel(context, page), m_start(start)
{
    CmdAccounts =
        button(page, QStringLiteral("CmdAccounts"), QStringLiteral("账户管理"), twips(120, 5190, 975, 495));
    CmdAudit =
        button(page, QStringLiteral("CmdAudit"), QStringLiteral("操作记录"), twips(1215, 5190, 975, 495));
    connect(CmdAccounts, &QPushButton::clicked, this, &AccountsPanel::CmdAccounts_Click);
    connect(CmdAudit, &QPushButton::clicked, this, &AccountsPanel::CmdAudit_Click);
}

void AccountsPanel::CmdAccounts_Click()
{
    if (!allowed(m_context, clinic::Action::Accounts))
        return;
    if (!m_start) {
        m_context.dialogs.message(store::whyUnavailable(m_context.folder, store::DbFile::Start),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    auto* window = new AccountsWindow(m_context, *m_start, m_page->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

void AccountsPanel::CmdAudit_Click()
{
    if (!allowed(m_context, clinic::Action::AuditLog))
        return;
    auto* window = new AuditWindow(m_context, m_page->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

AccountsWindow::AccountsWindow(const AppContext& context, store::Database& start, QWidget* parent)
    : QDialog(parent), m_context(context), m_start(start)
{
    setObjectName(QStringLiteral("AccountsWindow"));
    setWindowTitle(QStringLiteral("账户管理"));
    GridAccounts = table(
        this, QStringLiteral("GridAccounts"),
        {QStringLiteral("登录名"), QStringLiteral("姓名"), QStringLiteral("角色"), QStringLiteral("状态")});
    CmdNew = plainButton(this, QStringLiteral("CmdNew"), QStringLiteral("新建账户"));
    CmdPassword = plainButton(this, QStringLiteral("CmdPassword"), QStringLiteral("重设密码"));
    CmdRole = plainButton(this, QStringLiteral("CmdRole"), QStringLiteral("修改角色"));
    CmdActive = plainButton(this, QStringLiteral("CmdActive"), QStringLiteral("停用/启用"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {CmdNew, CmdPassword, CmdRole, CmdActive})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GridAccounts);
    layout->addLayout(buttons);
    resize(ui::look::px(7200), ui::look::px(4800));
    connect(CmdNew, &QPushButton::clicked, this, &AccountsWindow::CmdNew_Click);
    connect(CmdPassword, &QPushButton::clicked, this, &AccountsWindow::CmdPassword_Click);
    connect(CmdRole, &QPushButton::clicked, this, &AccountsWindow::CmdRole_Click);
    connect(CmdActive, &QPushButton::clicked, this, &AccountsWindow::CmdActive_Click);
    reload();
}

void AccountsWindow::reload()
{
    QList<store::Account> list;
    try {
        store::ensureAccounts(m_start, m_context.clock.now());
        list = store::accounts(m_start);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
    }
    GridAccounts->setRowCount(int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        const store::Account& a = list.at(i);
        QString state = a.active ? QStringLiteral("启用") : QStringLiteral("停用");
        if (a.lockedUntil.isValid() && m_context.clock.now() < a.lockedUntil)
            state = QStringLiteral("锁定至 %1").arg(a.lockedUntil.toString(QStringLiteral("HH:mm")));
        const QStringList cells{a.login, a.name, a.role, state};
        for (int c = 0; c < cells.size(); ++c)
            GridAccounts->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

QString AccountsWindow::selectedLogin()
{
    const int row = GridAccounts->currentRow();
    if (row < 0 || !GridAccounts->item(row, 0)) {
        m_context.dialogs.message(QStringLiteral("请先在列表中选中一个账户。"));
        return {};
    }
    return GridAccounts->item(row, 0)->text();
}

std::optional<QString> AccountsWindow::askPassword()
{
    const QString title = QStringLiteral("新密码输入");
    const std::optional<QString> first =
        m_context.dialogs.input(QStringLiteral("请输入新密码！"), title, {}, true);
    if (!first)
        return std::nullopt;
    const std::optional<QString> second =
        m_context.dialogs.input(QStringLiteral("再次输入新密码！"), title, {}, true);
    if (!second)
        return std::nullopt;
    if (*first != *second) {
        m_context.dialogs.message(QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！"));
        return std::nullopt;
    }
    if (first->isEmpty()) {
        m_context.dialogs.message(QStringLiteral("密码不能为空。"));
        return std::nullopt;
    }
    return first;
}

std::optional<QString> AccountsWindow::askRole(const QString& current)
{
    const QStringList roles = clinic::roleNames();
    const std::optional<QString> role =
        m_context.dialogs.input(QStringLiteral("请输入角色（%1）：").arg(roles.join(QStringLiteral("、"))),
                                QStringLiteral("角色"), current);
    if (!role)
        return std::nullopt;
    if (!roles.contains(role->trimmed())) {
        m_context.dialogs.message(QStringLiteral("没有“%1”这个角色，请输入 %2 之一。")
                                      .arg(role->trimmed(), roles.join(QStringLiteral("、"))));
        return std::nullopt;
    }
    return role->trimmed();
}

bool AccountsWindow::change(const std::function<void()>& write)
{
    // Asked again at the write: the window may have stayed open after the role changed.
    if (!allowed(m_context, clinic::Action::Accounts))
        return false;
    try {
        write();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return false;
    }
    reload();
    return true;
}

void AccountsWindow::CmdNew_Click()
{
    const std::optional<QString> login =
        m_context.dialogs.input(QStringLiteral("请输入登录名："), QStringLiteral("新建账户"));
    if (!login)
        return;
    const std::optional<QString> name =
        m_context.dialogs.input(QStringLiteral("请输入姓名："), QStringLiteral("新建账户"));
    if (!name)
        return;
    const std::optional<QString> role = askRole(store::role::kClerk);
    if (!role)
        return;
    const std::optional<QString> password = askPassword();
    if (!password)
        return;
    if (change([&] {
            store::addAccount(m_start, m_context.session.stamp(m_context.clock.now()), *login, *name, *role,
                              *password);
        }))
        m_context.dialogs.message(
            QStringLiteral("账户“%1”已建立。第一次登录时要设置自己的密码。").arg(login->trimmed()));
}

void AccountsWindow::CmdPassword_Click()
{
    const QString login = selectedLogin();
    if (login.isEmpty())
        return;
    const std::optional<QString> password = askPassword();
    if (!password)
        return;
    if (change([&] {
            store::setAccountPassword(m_start, m_context.session.stamp(m_context.clock.now()), login,
                                      *password, login != m_context.session.login);
        }))
        m_context.dialogs.message(QStringLiteral("账户“%1”的密码已重设。").arg(login));
}

void AccountsWindow::CmdRole_Click()
{
    const QString login = selectedLogin();
    if (login.isEmpty())
        return;
    const std::optional<QString> role = askRole(GridAccounts->item(GridAccounts->currentRow(), 2)->text());
    if (!role)
        return;
    change([&] {
        store::setAccountRole(m_start, m_context.session.stamp(m_context.clock.now()), login, *role);
    });
}

void AccountsWindow::CmdActive_Click()
{
    const QString login = selectedLogin();
    if (login.isEmpty())
        return;
    const std::optional<store::Account> a = store::findAccount(m_start, login);
    if (!a)
        return;
    change([&] {
        store::setAccountActive(m_start, m_context.session.stamp(m_context.clock.now()), login, !a->active);
    });
}

AuditWindow::AuditWindow(const AppContext& context, QWidget* parent) : QDialog(parent), m_context(context)
{
    setObjectName(QStringLiteral("AuditWindow"));
    setWindowTitle(QStringLiteral("操作记录"));
    TxtWho = new QLineEdit(this);
    TxtWho->setObjectName(QStringLiteral("TxtWho"));
    TxtCard = new QLineEdit(this);
    TxtCard->setObjectName(QStringLiteral("TxtCard"));
    const QDate today = m_context.clock.today();
    DTPickerFrom = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    DTPickerFrom->setObjectName(QStringLiteral("DTPickerFrom"));
    DTPickerTo = new QDateEdit(today, this);
    DTPickerTo->setObjectName(QStringLiteral("DTPickerTo"));
    for (QDateEdit* d : {DTPickerFrom, DTPickerTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    CmdFind = plainButton(this, QStringLiteral("CmdFind"), QStringLiteral("查询"));
    GridLog =
        table(this, QStringLiteral("GridLog"),
              {QStringLiteral("时间"), QStringLiteral("账户"), QStringLiteral("文件"), QStringLiteral("表"),
               QStringLiteral("键"), QStringLiteral("列"), QStringLiteral("旧值"), QStringLiteral("新值")});
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("账户："), this));
    filters->addWidget(TxtWho);
    filters->addWidget(new QLabel(QStringLiteral("金卡号："), this));
    filters->addWidget(TxtCard);
    filters->addWidget(new QLabel(QStringLiteral("从"), this));
    filters->addWidget(DTPickerFrom);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(DTPickerTo);
    filters->addWidget(CmdFind);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(GridLog);
    resize(ui::look::px(12000), ui::look::px(7200));
    connect(CmdFind, &QPushButton::clicked, this, &AuditWindow::CmdFind_Click);
    CmdFind_Click();
}

void AuditWindow::CmdFind_Click()
{
    if (!allowed(m_context, clinic::Action::AuditLog))
        return;
    store::AuditFilter filter;
    filter.from = QDateTime(DTPickerFrom->date(), QTime(0, 0));
    filter.to = QDateTime(DTPickerTo->date(), QTime(23, 59, 59));
    filter.who = TxtWho->text().trimmed();
    filter.key = TxtCard->text().trimmed();
    QList<store::AuditEntry> entries;
    try {
        entries = store::readClinicAudit(m_context.folder, filter);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("操作记录读不出来：")));
        return;
    }
    GridLog->setRowCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        const store::AuditEntry& e = entries.at(i);
        const QStringList cells{e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                e.who,
                                e.file,
                                e.change.table,
                                e.change.key,
                                e.change.column,
                                e.change.oldValue,
                                e.change.newValue};
        for (int c = 0; c < cells.size(); ++c)
            GridLog->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

} // namespace settings
