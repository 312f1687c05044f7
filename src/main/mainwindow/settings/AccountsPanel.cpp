/*
 * Opens three windows from the settings page, each behind a permission check: the accounts, the
 * audit log and the database server's log. In AccountsWindow a button first collects its answers,
 * then hands a write to change(), which asks for the permission again, runs it, tells a store
 * error and reloads the grid. AuditWindow turns its fields into a filter and gives the resulting
 * listing to AuditModel, which owns it and fetches entries as the view asks for cells. The windows
 * are shown without blocking the page and delete themselves when closed.
 */
#include "AccountsPanel.h"

#include "platform/Failure.h"
#include "store/Accounts.h"
#include "store/Server.h"
#include "store/Trouble.h"
#include "ui/Look.h"

#include <QDateEdit>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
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
    CmdServerLog = button(page, QStringLiteral("CmdServerLog"), QStringLiteral("服务器日志"),
                          twips(2310, 5190, 975, 495));
    connect(CmdAccounts, &QPushButton::clicked, this, &AccountsPanel::CmdAccounts_Click);
    connect(CmdAudit, &QPushButton::clicked, this, &AccountsPanel::CmdAudit_Click);
    connect(CmdServerLog, &QPushButton::clicked, this, &AccountsPanel::CmdServerLog_Click);
}

void AccountsPanel::CmdServerLog_Click()
{
    if (!allowed(m_context, clinic::Action::Settings))
        return;
    const QString text = store::serverLogText();
    if (text.isEmpty()) {
        m_context.dialogs.message(
            QStringLiteral("服务器日志是空的：这台电脑上还没有数据库服务器出错的记录。"));
        return;
    }
    // The text is read once, at the click; the window shows that copy and does not follow the log.
    // No pointer is kept here: the window is freed when it is closed, or with its parent window.
    auto* window = new ServerLogWindow(text, m_page->window());
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

ServerLogWindow::ServerLogWindow(const QString& text, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ServerLogWindow"));
    setWindowTitle(QStringLiteral("服务器日志"));
    TxtLog = new QPlainTextEdit(this);
    TxtLog->setObjectName(QStringLiteral("TxtLog"));
    TxtLog->setReadOnly(true);
    TxtLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    // setPlainText puts the cursor back at the start, so the move to the end has to follow it.
    TxtLog->setPlainText(text);
    TxtLog->moveCursor(QTextCursor::End); // the newest last, in sight
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据库服务器的原话（%1），最新的在最后：")
                                     .arg(QDir::toNativeSeparators(store::serverLogPath())),
                                 this));
    layout->addWidget(TxtLog);
    resize(ui::look::px(12000), ui::look::px(6000));
}

void AccountsPanel::CmdAccounts_Click()
{
    if (!allowed(m_context, clinic::Action::Accounts))
        return;
    // start may have been null when the panel was built. AccountsWindow takes the database by
    // reference, so a null one is turned away here, with the reason from whyUnavailable.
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

// ensureAccounts runs before the list is read. If either call throws, list is still empty, so the
// failure is told and the grid drops to no rows instead of keeping old ones.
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
        // A running lock replaces the active or inactive text: with lockedUntil at 14:30, a reload
        // at 14:29 shows “锁定至 14:30” and one at 14:30 shows the plain state again. The text is as
        // of this reload and does not change by itself.
        if (a.lockedUntil.isValid() && m_context.clock.now() < a.lockedUntil)
            state = QStringLiteral("锁定至 %1").arg(a.lockedUntil.toString(QStringLiteral("HH:mm")));
        const QStringList cells{a.login, a.name, a.role, state};
        for (int c = 0; c < cells.size(); ++c)
            GridAccounts->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
}

// Gives the login from column 0, or an empty string after telling the clerk to select a row, so
// callers return on empty without a message of their own.
QString AccountsWindow::selectedLogin()
{
    const int row = GridAccounts->currentRow();
    if (row < 0 || !GridAccounts->item(row, 0)) {
        m_context.dialogs.message(QStringLiteral("请先在列表中选中一个账户。"));
        return {};
    }
    return GridAccounts->item(row, 0)->text();
}

// Gives a password only when both entries agree and are not empty. A cancel ends it silently and a
// bad entry ends it with a message; neither asks again.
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
    // Compared before the empty test: “abc” against nothing is told as a mismatch, and only two
    // empty entries reach the message about an empty password.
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

// The typed role is trimmed and must then equal one of roleNames() exactly, so a listed name with
// spaces around it passes. nullopt covers both a cancel and an unknown role, the latter already
// told to the clerk.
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

// The four buttons' writes go through here. True means write() finished without a store::Error;
// the reload after it reports its own trouble and does not alter the result. Other exceptions pass
// through. The write runs before change returns, so the callers' lambdas may capture their locals
// by reference.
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
    // All answers are collected before anything is written, so a cancel at any question leaves no
    // half-made account.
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
            // The last argument is false when the selected account is the one signed in now and
            // true for another's: signed in as “a” with “b” selected, it is true.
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
    // Column 2 is the role, in the header order set by the constructor. The cell needs no check of
    // its own, because selectedLogin found a filled current row and reload fills all four cells of
    // a row.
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
    // The flag is read from the store, not from the grid, whose state text may show a lock instead
    // and is only as fresh as the last reload. An account no longer there ends the click with no
    // message.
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
    // The first search covers the month so far: opened on 17 March, it runs from 1 to 17 March.
    DTPickerFrom = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    DTPickerFrom->setObjectName(QStringLiteral("DTPickerFrom"));
    DTPickerTo = new QDateEdit(today, this);
    DTPickerTo->setObjectName(QStringLiteral("DTPickerTo"));
    for (QDateEdit* d : {DTPickerFrom, DTPickerTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    CmdFind = plainButton(this, QStringLiteral("CmdFind"), QStringLiteral("查询"));
    // A month of a county's clinic is hundreds of thousands of rows: the view asks the model for
    // the rows it shows, and the model reads them from the store a block at a time.
    m_log = new AuditModel(this);
    GridLog = new QTableView(this);
    GridLog->setObjectName(QStringLiteral("GridLog"));
    GridLog->setModel(m_log);
    GridLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridLog->setSelectionMode(QAbstractItemView::SingleSelection);
    GridLog->verticalHeader()->hide();
    // Rows of one height, so the view never measures the rows it does not show.
    GridLog->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    GridLog->horizontalHeader()->setStretchLastSection(true);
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
    // Searches at once, so nobody has to press the button first. It must come after the setup
    // above, as the slot reads the fields and fills m_log.
    CmdFind_Click();
}

void AuditWindow::CmdFind_Click()
{
    if (!allowed(m_context, clinic::Action::AuditLog))
        return;
    store::AuditFilter filter;
    // The range starts at 00:00:00 of the first day and ends at 23:59:59 of the last, so the same
    // date in both fields spans that day instead of a single instant.
    filter.from = QDateTime(DTPickerFrom->date(), QTime(0, 0));
    filter.to = QDateTime(DTPickerTo->date(), QTime(23, 59, 59));
    filter.who = TxtWho->text().trimmed();
    filter.key = TxtCard->text().trimmed();
    try {
        m_log->setListing(std::make_unique<store::AuditListing>(m_context.folder, filter));
    } catch (const store::Error& e) {
        // When building the listing throws, setListing above never ran and the model still has the
        // previous search; it is emptied so that old rows do not stand under the new filter.
        m_log->setListing(nullptr);
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("操作记录读不出来：")));
    }
}

namespace {

// One list serves both the column count and the header texts. text() must keep its cases in the
// same order, so a new column needs a header here and a case there.
const QStringList& logHeaders()
{
    static const QStringList headers{QStringLiteral("时间"), QStringLiteral("账户"), QStringLiteral("文件"),
                                     QStringLiteral("表"),   QStringLiteral("键"),   QStringLiteral("列"),
                                     QStringLiteral("旧值"), QStringLiteral("新值")};
    return headers;
}

} // namespace

// The model owns the listing. The move destroys the former one, and the reset around it makes the
// view forget its rows. Null is allowed and gives an empty table.
void AuditModel::setListing(std::unique_ptr<store::AuditListing> listing)
{
    beginResetModel();
    m_listing = std::move(listing);
    endResetModel();
}

int AuditModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_listing ? 0 : m_listing->size();
}

int AuditModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(logHeaders().size());
}

QString AuditModel::text(int row, int column) const
{
    if (!m_listing || row < 0 || row >= m_listing->size())
        return {};
    try {
        // entry() can throw store::Error when it has to read, so the call stays inside the try
        // along with the uses of its reference.
        const store::AuditEntry& e = m_listing->entry(row);
        switch (column) {
        case 0:
            return e.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        case 1:
            return e.who;
        case 2:
            return e.file;
        case 3:
            return e.change.table;
        case 4:
            return e.change.key;
        case 5:
            return e.change.column;
        case 6:
            return e.change.oldValue;
        case 7:
            return e.change.newValue;
        default:
            return {};
        }
    } catch (const store::Error&) {
        return {}; // a row that cannot be read now stays blank; a box per painted row would stop the window
    }
}

QVariant AuditModel::data(const QModelIndex& index, int role) const
{
    // Other roles get an empty value here, so only a request for the cell's text reaches the
    // listing, and through it the store.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return text(index.row(), index.column());
}

QVariant AuditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal)
        return logHeaders().value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace settings
