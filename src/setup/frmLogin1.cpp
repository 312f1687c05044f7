#include "frmLogin1.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/Trouble.h"
#include "ui/Controls.h"
#include "ui/LoginCaptions.h"
#include "ui/Look.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

using ui::look::px;
using ui::look::twips;

frmLogin1::frmLogin1(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                     std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_folder(folder), m_dialogs(dialogs), m_clock(clock), m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("frmLogin1"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(px(4980), px(3705));

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(twips(0, 0, 2970, 3705));
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/setup.png")));
    Image2->setScaledContents(true);

    const QFont title = ui::look::song(15.75, true);
    for (int i : {0, 1}) {
        Label1[i] = new QLabel(QStringLiteral("Pelvarinostrum"), this);
        Label1[i]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
        ui::look::styleLabel(Label1[i], i == 1 ? ui::look::kOrange : ui::look::kDarkGrey, title);
        Label1[i]->setAlignment(Qt::AlignCenter);
        Label1[i]->adjustSize();
    }
    Label1[0]->move(px(270), px(120));
    Label1[1]->move(px(240), px(60));
    Label1[1]->raise();

    // Six lines must fit between the title and the password label: lines as tight as the
    // 9-point face of the clinic's machines sets them (Noto CJK leaves more room).
    QString lines = warningText().toHtmlEscaped();
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    Label2 = new QLabel(QStringLiteral("<p style=\"line-height:70%\">%1</p>").arg(lines), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::RichText);
    ui::look::styleLabel(Label2, ui::look::kBlue, ui::look::song(9));
    Label2->adjustSize();
    Label2->move(px(1680), px(600));

    m_password = std::make_unique<ui::PasswordPanel>(this, 2460, m_dialogs, m_clock);
    LabUser = m_password->userCaption();
    txtUser = m_password->user();
    LabaPass = m_password->caption();
    txtPassword = m_password->box();
    cmdOK = m_password->ok();
    cmdCancel = m_password->cancel();
    // The twelve-character captions are wider than the room right of the picture: the label
    // takes its text's width and moves left just enough to stay inside the window.
    m_password->placeCaption = [this](QLabel* caption) {
        caption->resize(caption->sizeHint().width(), caption->height());
        caption->move(std::min(px(2520), width() - caption->width() - px(60)), caption->y());
    };
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin1::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin1::cmdCancel_Click);

    try {
        m_start = std::make_unique<store::Database>(m_folder, store::DbFile::Start);
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, platform::Failure::window(m_folder));
        cmdOK->setEnabled(false);
    }

    ui::centreOnScreen(this);
    setTabOrder(txtUser, txtPassword);
    txtUser->setFocus();
}

frmLogin1::~frmLogin1() = default;

QString frmLogin1::warningText()
{
    return QStringLiteral(
        "进入该程序将会删除以前的数据库，\r\n建立新的空数据库，\r\n旧数据将存储为“*.old”文件。\r\n\r\n"
        "按“确定”，进入初始设置；\r\n按“取消”退出。");
}

void frmLogin1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

void frmLogin1::cmdOK_Click()
{
    if (!cmdOK->isEnabled())
        return;
    if (m_password->check(m_start.get()) != ui::PasswordPanel::Result::Accepted)
        return;
    const store::Account& a = m_password->account();
    m_session = clinic::Session{a.login, a.name, clinic::roleFromName(a.role).value_or(clinic::Role::Clerk)};
    // The schedule, the rebuild and the restore are the administrator's alone.
    if (!m_session.may(clinic::Action::Schedule)) {
        m_dialogs.message(m_session.refusal(clinic::Action::Schedule), platform::Dialogs::Icon::Warning);
        return;
    }
    m_start.reset();
    hide();
    if (m_openSettings)
        m_openSettings();
    close();
}

void frmLogin1::cmdCancel_Click()
{
    close();
}

void frmLogin1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCancel_Click();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click(); // nothing once the button is disabled
        return;
    }
    QWidget::keyPressEvent(event);
}
