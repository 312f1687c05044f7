#include "frmLogin.h"

#include "ReminderScan.h"

#include "clinic/ColdChain.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Trouble.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/LoginCaptions.h"
#include "ui/Look.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using ui::look::px;
using ui::look::twips;

namespace {

QLabel* titleLabel(QWidget* parent, const QString& name, const QString& text, const QColor& colour,
                   const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    ui::look::styleLabel(label, colour, font);
    label->adjustSize();
    return label;
}

} // namespace

frmLogin::frmLogin(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                   Opener open, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_folder(folder), m_dialogs(dialogs), m_clock(clock), m_open(std::move(open))
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(px(5235), px(3675));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(0, 0, 2970, 3675));
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/login.png")));
    Image1->setScaledContents(true);
    Image1->installEventFilter(this);

    // The grey line is the shadow: made first, so the orange line stands on it.
    const QFont big = ui::look::hei(26.25, true);
    Label2[1] =
        titleLabel(this, QStringLiteral("Label2(1)"), QStringLiteral("Pelvar"), ui::look::kDarkGrey, big);
    Label2[1]->move(px(1500), px(240));
    Label2[0] =
        titleLabel(this, QStringLiteral("Label2(0)"), QStringLiteral("Pelvar"), ui::look::kOrange, big);
    Label2[0]->move(px(1440), px(180));
    const QFont second = ui::look::hei(18, true);
    Label1[0] = titleLabel(this, QStringLiteral("Label1(0)"), QStringLiteral("inostrum"), ui::look::kDarkGrey,
                           second);
    Label1[0]->move(px(2100), px(1020));
    Label1[1] =
        titleLabel(this, QStringLiteral("Label1(1)"), QStringLiteral("inostrum"), ui::look::kOrange, second);
    Label1[1]->move(px(2040), px(960));
    for (QLabel* l : {Label1[0], Label1[1]})
        l->setAlignment(Qt::AlignCenter);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("主程序"), QStringLiteral("统计"), QStringLiteral("报表"),
                      QStringLiteral("疫苗库存")});
    Combo1->setGeometry(twips(2520, 1470, 2325, 300));
    Combo1->setFont(ui::look::song(10.5));
    ui::look::styleInput(Combo1);

    m_password = std::make_unique<ui::PasswordPanel>(this, 2700, m_dialogs, m_clock);
    LabUser = m_password->userCaption();
    txtUser = m_password->user();
    LabaPass = m_password->caption();
    txtPassword = m_password->box();
    cmdOK = m_password->ok();
    cmdCancel = m_password->cancel();
    CmdInGen = new QPushButton(QStringLiteral("确定"), this);
    CmdInGen->setObjectName(QStringLiteral("CmdInGen"));
    CmdInGen->setGeometry(twips(2040, 3180, 1140, 390));
    CmdInGen->hide();
    ui::look::styleButton(CmdInGen);

    LabTell = new QLabel(this);
    LabTell->setObjectName(QStringLiteral("LabTell"));
    ui::look::styleLabel(LabTell, ui::look::kBlue, ui::look::song(12, true));
    LabTell->move(px(120), px(1320));
    // A light ground of its own, so that the scrolling text reads over the picture.
    LabTell->setAttribute(Qt::WA_TranslucentBackground, false);
    LabTell->setAttribute(Qt::WA_NoSystemBackground, false);
    LabTell->setAutoFillBackground(true);
    QPalette ground = LabTell->palette();
    ground.setColor(QPalette::Window, QColor(255, 255, 255, 215));
    LabTell->setPalette(ground);
    LabTell->setMargin(px(45));
    LabTell->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);

    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancel_Click);
    connect(CmdInGen, &QPushButton::clicked, this, &frmLogin::CmdInGen_Click);
    connect(Timer1, &QTimer::timeout, this, &frmLogin::Timer1_Timer);

    Label2[0]->raise();
    Label1[1]->raise();
    LabTell->raise();

    try {
        m_start = std::make_unique<store::Database>(m_folder, store::DbFile::Start);
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, platform::Failure::window(m_folder));
        cmdOK->setEnabled(false);
    }
    try {
        m_adjust = std::make_unique<store::Database>(m_folder, store::DbFile::Adjust);
    } catch (const store::Error& e) {
        if (m_start)
            platform::tellFailure(
                m_dialogs, e,
                platform::Failure::part(m_folder, QStringLiteral("\r\n事件提醒暂时不能显示。")));
    }

    ui::centreOnScreen(this);
    setTabOrder(txtUser, txtPassword);
    txtUser->setFocus();
}

frmLogin::~frmLogin() = default;

void frmLogin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

void frmLogin::cmdOK_Click()
{
    if (!cmdOK->isEnabled() || !cmdOK->isVisible())
        return;
    if (m_password->check(m_start.get()) != ui::PasswordPanel::Result::Accepted)
        return;
    const store::Account& a = m_password->account();
    m_session = clinic::Session{a.login, a.name, clinic::roleFromName(a.role).value_or(clinic::Role::Clerk)};
    // The report window is the 统计 role's and the administrator's; the others are told so here
    // rather than after the reminders.
    const int index = Combo1->currentIndex();
    if (index == 2 && !m_session.may(clinic::Action::Reports)) {
        m_dialogs.message(m_session.refusal(clinic::Action::Reports), platform::Dialogs::Icon::Warning);
        return;
    }
    const QString text = scanReminders();
    if (text.isEmpty())
        openChosen();
    else
        showReminders(text);
}

QString frmLogin::scanReminders()
{
    QList<login::Reminder> reminders;
    if (!m_adjust)
        return {};
    try {
        const store::Rows rows = m_adjust->select(store::table::kReminders);
        for (const store::Row& r : rows.rows) {
            reminders.append(login::Reminder{r.value(0).toString(), r.value(1).toString(),
                                             r.value(2).toString(), r.value(3).toString(),
                                             r.value(4).toString()});
        }
    } catch (const store::Error&) {
        // The reminders are a courtesy: a table that cannot be read must not keep anyone out.
    }
    QString text = login::reminderText(reminders, m_clock.today());
    for (const QString& line : clinic::coldchain::loginWarnings(m_folder, m_clock.today()))
        text += line + QStringLiteral("\r\n");
    return text;
}

void frmLogin::showReminders(const QString& text)
{
    m_onReminders = true;
    Label1[0]->hide();
    Label1[1]->hide();
    for (QLabel* l : Label2) {
        l->setText(QStringLiteral("事件提醒"));
        l->adjustSize();
    }
    setWindowTitle(QStringLiteral("事件提醒"));
    cmdCancel->hide();
    cmdOK->hide();
    LabaPass->hide();
    txtPassword->hide();
    LabUser->hide();
    txtUser->hide();
    // The window to open is chosen already; its chooser would stand in the text's way.
    Combo1->hide();
    CmdInGen->show();
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    LabTell->setText(shown);
    LabTell->adjustSize();
    LabTell->show();
    if (LabTell->width() > width() - px(30))
        setFixedWidth(LabTell->width() + px(30));
    CmdInGen->move((width() - CmdInGen->width()) / 2, CmdInGen->y());
    CmdInGen->raise();
    CmdInGen->setFocus();
    Timer1->start();
}

void frmLogin::Timer1_Timer()
{
    int top = LabTell->y() - 1;
    if (top == -LabTell->height())
        top = height();
    LabTell->move(LabTell->x(), top);
}

void frmLogin::CmdInGen_Click()
{
    openChosen();
}

void frmLogin::cmdCancel_Click()
{
    close();
}

void frmLogin::openChosen()
{
    if (m_handedOver)
        return;
    m_handedOver = true;
    Timer1->stop();
    hide();
    // The working window opens its own tables; these are released first.
    m_start.reset();
    m_adjust.reset();
    const int index = Combo1->currentIndex();
    const Module module = index == 0   ? Module::Main
                          : index == 1 ? Module::Stats
                          : index == 2 ? Module::Reports
                                       : Module::Stock;
    if (m_open)
        m_open(module);
    close();
}

void frmLogin::closeEvent(QCloseEvent* event)
{
    // Closing the reminder screen goes on to the chosen window, as its "确定" does.
    if (m_onReminders && !m_handedOver) {
        event->ignore();
        QTimer::singleShot(0, this, &frmLogin::openChosen);
        return;
    }
    event->accept();
}

void frmLogin::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && cmdCancel->isVisible()) {
        cmdCancel_Click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (cmdOK->isVisible())
            cmdOK_Click(); // does nothing once the button is disabled
        else if (CmdInGen->isVisible())
            CmdInGen_Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmLogin::mousePressEvent(QMouseEvent* event)
{
    Timer1->isActive() ? Timer1->stop() : Timer1->start();
    QWidget::mousePressEvent(event);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress) {
        Timer1->isActive() ? Timer1->stop() : Timer1->start();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
