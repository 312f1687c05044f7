/*
 * Frames the four pages and joins them without their knowing one another: the schedule page
 * reaches the browser and settings pages through callbacks, and signals carry previews and
 * addresses back to it. The database files open first, because the pages are built on pointers and
 * references to them, and the destructor takes both down in the opposite order. After that,
 * control comes in through events: the filter on tabs and pages, window activation, the
 * half-second timer and the close event. The tab handlers share m_selected and the recorded tab
 * colours, which tell them which tab is current and which is lit.
 */
#include "FrmGen.h"

#include "clinic/DoseRegister.h"

#include "browser/BrowserPage.h"
#include "certificate/CertificatePrint.h"
#include "clinic/CardRules.h"
#include "platform/Failure.h"
#include "schedule/SchedulePage.h"
#include "school/SchoolPage.h"
#include "settings/SettingsPage.h"
#include "store/CardSource.h"

#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Trouble.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QScreen>
#include <QTextBrowser>
#include <QTimer>

using ui::look::px;
using ui::look::twips;

namespace {

// The tabs' colours: the first time the window shows they are a shade off those of later switches.
const QColor kSelectedText{255, 191, 127};
const QColor kSelectedTextAtStart{255, 192, 128};
const QColor kNormalBack{191, 191, 255};
const QColor kNormalText{127, 127, 255};
const QColor kNormalBackAtStart{192, 192, 255};
const QColor kNormalTextAtStart{128, 128, 255};
// Doubles as a marker: the mouse handlers find the lit tab by comparing its recorded background
// with this colour, so it must differ from both normal backgrounds.
const QColor kHoverBack{127, 127, 255};
const QColor kHoverText{0, 0, 255};

// Ten steps at 500 ms make a cycle of 5 seconds: the title grows up to index 5 and shrinks again.
// Timer1_Timer wraps at 10, so the length and that number change together.
const char16_t* const kTitles[10] = {
    u" ",           u"Pe",       u"Pelva", u"Pelvarin", u"Pelvarinost", u"Pelvarinostrum",
    u"Pelvarinost", u"Pelvarin", u"Pelva", u"Pe"};

} // namespace

FrmGen::FrmGen(const AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("FrmGen"));
    setWindowTitle(QStringLiteral("Pelvarinostrum"));
    setFixedSize(px(9345), px(8295));

    // Must come before the pages are made. It leaves m_sjk set on every path, so *m_sjk below is
    // valid even without a card file, while m_start and m_adjust may be null.
    openFiles();

    const char16_t* const captions[kTabs] = {u"主介面", u"数据库", u"设置项", u"说明书", u"退出", u"查验"};
    // 查验 stands under 设置项, with the pages; 说明书 and 退出 move down one place.
    const int places[kTabs] = {0, 1, 2, 4, 5, 3};
    for (int i = 0; i < kTabs; ++i) {
        auto* tab = new QLabel(QString::fromUtf16(captions[i]), this);
        tab->setObjectName(QStringLiteral("LabSel(%1)").arg(i));
        tab->setAlignment(Qt::AlignCenter);
        tab->setFont(ui::look::song(21.75, true));
        // Tabs are 615 high at a step of 600, so neighbours overlap by 15 twips and their borders
        // fall together. Tab 5 has place 3 and starts at 1800; tab 3 has place 4 and starts at
        // 2400.
        tab->setGeometry(twips(0, 600 * places[i], 1575, 615));
        tab->setMouseTracking(true);
        tab->setCursor(Qt::PointingHandCursor);
        tab->installEventFilter(this);
        LabSel[i] = tab;
    }
    // Tab 0 matches the initial m_selected and the one page made visible below. The invalid colour
    // stands for a transparent background.
    setTabLook(0, QColor(), kSelectedTextAtStart);
    for (int i = 1; i < kTabs; ++i)
        setTabLook(i, kNormalBackAtStart, kNormalTextAtStart);

    m_browser = new BrowserPage(m_context, m_start.get(), *m_sjk, this);
    m_settings = new SettingsPage(m_context, m_start.get(), m_adjust.get(), this);
    // These callbacks look up the page pointers when called, so they follow the settings as they
    // are at that moment. The browser and settings pages already exist here.
    SchedulePage::Links links;
    links.clinicDays = [this] { return m_settings->clinicDays(); };
    links.printSize = [this] { return m_settings->printSize(); };
    links.selectCard = [this](qlonglong card) { return m_browser->selectCard(card); };
    links.showSelectedCard = [this] { m_browser->showSelectedCard(); };
    links.cardsChanged = [this] { m_browser->refreshTableCount(); };
    m_schedule = new SchedulePage(m_context, m_start.get(), *m_sjk, std::move(links), this);
    m_certificatePrint = new CertificatePrint(
        m_context, m_schedule, twips(3960, 7500, 1560, 495), [this] { return m_schedule->shownCard(); },
        clinic::registerDetails(m_context.folder));
    // A card added in the grid follows the main page's rules: its due dates from its birth date,
    // its given dates checked, a possible duplicate asked about.
    BrowserPage::NewCardRules rules;
    // Reads m_schedule and the clinic days anew for each card, so the schedule page has to exist
    // by the time a card is stored.
    rules.complete = [this](const store::Values& typed) {
        return schedule::completedCard(m_schedule->scheduleRows(), m_sjk->columnNames(), typed,
                                       m_settings->clinicDays(), m_context.clock.today());
    };
    rules.duplicate = [this](const store::Values& values) {
        return schedule::duplicateQuestion(m_sjk->database(), values);
    };
    m_browser->setNewCardRules(std::move(rules));
    m_browser->setColumnMarks([this] { return m_settings->columnMarks(); });
    m_browser->setPrintSettings([this] { return printSettings(); });

    // Pages 0 to 2 carry the numbers of their tabs. Tabs 3 and 4 have no page, so tab 5 gets page
    // 3; LabSel_Click makes the same translation.
    Picture1[0] = m_schedule;
    Picture1[1] = m_browser;
    Picture1[2] = m_settings;
    m_school = new SchoolPage(m_context, this);
    Picture1[3] = m_school;
    for (int i = 0; i < kPages; ++i) {
        Picture1[i]->setGeometry(twips(1560, 0, 7815, 8295));
        Picture1[i]->setMouseTracking(true);
        Picture1[i]->installEventFilter(this);
        Picture1[i]->setVisible(i == 0);
    }
    // The pages start at 1560 twips but the tabs reach to 1575, and later siblings lie on top.
    // Without raising, the pages would cover the tabs' right border.
    for (QLabel* tab : LabSel)
        tab->raise();

    connect(m_browser, &BrowserPage::recordPreview, m_schedule, &SchedulePage::showRecordPreview);
    connect(m_settings, &SettingsPage::addressesChanged, m_schedule, &SchedulePage::setAddresses);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &FrmGen::Timer1_Timer);
    Timer1->start();

    ui::centreOnScreen(this);
}

// Deleting a page also removes it from the window's children, so the QWidget destructor does not
// delete it a second time.
FrmGen::~FrmGen()
{
    // The pages hold pointers into the files: they go first, the card lock last.
    for (QWidget* page : Picture1)
        delete page;
    // The source was built on *m_cards and goes before it. m_start and m_adjust are destroyed with
    // the members after this body, when the pages are already gone.
    m_sjk.reset();
    m_cards.reset();
    m_cardLock.reset();
}

void FrmGen::openFiles()
{
    // Returns null after a store::Error, which the user has then been told about. A caller that
    // passes failure gets the error back with the advice in its text.
    const auto open = [this](store::DbFile file, std::optional<store::Error>* failure = nullptr) {
        std::unique_ptr<store::Database> db;
        try {
            db = std::make_unique<store::Database>(m_context.folder, file);
        } catch (const store::Error& e) {
            // The advice goes with the error, so every later use of the file repeats it.
            const platform::FailureMessage message =
                platform::failureMessage(e, platform::Failure::window(m_context.folder));
            m_context.dialogs.message(message.text, message.icon);
            if (failure)
                *failure = store::Error(e.number(), message.text);
        }
        return db;
    };
    m_start = open(store::DbFile::Start);
    m_adjust = open(store::DbFile::Adjust);

    // While the window has the cards open the setup program must not rebuild the card file.
    QString why;
    m_cardLock = store::CardLock::tryAcquire(m_context.folder, store::CardLock::Mode::Shared, &why);
    if (!m_cardLock) {
        const store::Error busy(store::Error::Busy,
                                store::cardLockTrouble(why, QStringLiteral("建卡和查询暂时不能使用。"),
                                                       QStringLiteral("请等重建完成后，重新打开主程序。")));
        platform::tellFailure(m_context.dialogs, busy);
        // The source made from the error stands in for the card file, so the pages still get a
        // valid reference. m_cards stays null, which later code takes as no card file.
        m_sjk = std::make_unique<store::CardSource>(busy);
        return;
    }
    std::optional<store::Error> failure;
    m_cards = open(store::DbFile::New, &failure);
    // Reading *failure is sound because open fills it whenever it returns null.
    m_sjk = m_cards ? std::make_unique<store::CardSource>(*m_cards)
                    : std::make_unique<store::CardSource>(*failure);
    // Every card write is logged for the account that logged in, at the program's clock.
    m_sjk->setAuditStamp([this] { return m_context.session.stamp(m_context.clock.now()); });
}

void FrmGen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
    // The rules frame the tab column.
    painter.setPen(QPen(ui::look::kRule, 2));
    const int right = Picture1[0]->x() - 1; // where the pages begin, at any 界面大小
    // The pen is 2 wide and centred on the coordinate, so a line at 1 covers pixels 0 and 1. With
    // pages starting at 104, right is 103 and its rule covers 102 and 103, just clear of them.
    painter.drawLine(1, 0, 1, height());
    painter.drawLine(right, 0, right, height());
    painter.drawLine(0, 1, right, 1);
    painter.drawLine(0, height() - 1, right, height() - 1);
}

void FrmGen::changeEvent(QEvent* event)
{
    // The event comes on losing activation as well as on gaining it; the second test keeps the
    // gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QWidget::changeEvent(event);
}

void FrmGen::Form_Activate()
{
    if (m_activated)
        return;
    // Set before the loading: a message box shown meanwhile reactivates the window when it closes,
    // and that must not start the loading again.
    m_activated = true;
    m_schedule->loadSchedule();
    m_schedule->proposeRunningNumber();
    m_browser->loadLists();
    QStringList cardColumns;
    // Without a card file the trouble was told when the files were opened, so it is not told
    // again; the settings page loads with an empty column list.
    if (m_cards) {
        try {
            cardColumns = m_sjk->columnNames();
        } catch (const store::Error& e) {
            platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
        }
    }
    m_settings->load(cardColumns);
}

// Records the colours along with the style sheet. The hover tests read the record, so a tab
// restyled by any other way would be misjudged.
void FrmGen::setTabLook(int tab, const QColor& background, const QColor& text)
{
    m_tabBack[tab] = background;
    m_tabText[tab] = text;
    const QString back = background.isValid() ? background.name() : QStringLiteral("transparent");
    LabSel[tab]->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: %2; border: 1px solid #000000; }")
            .arg(back, text.name()));
}

void FrmGen::setNormal(int tab)
{
    setTabLook(tab, kNormalBack, kNormalText);
}

void FrmGen::showGuide()
{
    // Without a browser to hand the guide to, it opens in a window of the program's own.
    const QString path = m_context.shell.ownFile(QStringLiteral("help.html"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_context.dialogs.message(
            QStringLiteral("找不到说明书文件 help.html。程序没有装全，请重新安装 Pelvarinostrum。"));
        return;
    }
    // The pointer clears itself when closing deletes the window, so a closed guide is built anew
    // and an open one is reloaded and brought forward.
    if (!m_guide) {
        m_guide = new QTextBrowser(this);
        m_guide->setObjectName(QStringLiteral("helpWindow"));
        m_guide->setWindowFlag(Qt::Window);
        m_guide->setWindowTitle(QStringLiteral("说明书"));
        m_guide->setAttribute(Qt::WA_DeleteOnClose);
        m_guide->setOpenExternalLinks(false);
        m_guide->resize(800, 600);
    }
    // Set before the HTML, so that relative images and links resolve in the guide's own folder.
    m_guide->setSearchPaths({QFileInfo(path).absolutePath()});
    m_guide->setHtml(QString::fromUtf8(file.readAll()));
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

// Tabs 3 and 4 act and return before m_selected changes, so the page showing stays current after
// the guide opens.
void FrmGen::LabSel_Click(int tab)
{
    if (tab == 3) {
        // A browser shows the guide; anything else (vim in a terminal, or nothing) would not.
        if (!m_context.shell.browsesHtml() || !m_context.shell.open(QStringLiteral("help.html")))
            showGuide();
        return;
    }
    if (tab == 4) {
        // Goes through closeEvent, the same way as the title bar's close button, so rows and
        // settings are stored here too.
        close();
        return;
    }
    if (tab == m_selected)
        return;
    // Applied on each entry, so marks changed on the settings page take effect and columns shown
    // by 全部项目 are hidden again if unticked.
    if (tab == 1)
        m_browser->applyColumnDisplayRule();
    m_selected = tab;
    setTabLook(tab, QColor(), kSelectedText);
    const int page = tab == 5 ? 3 : tab;
    // Hiding the browser page runs its hideEvent, which tries to store a row added by hand and may
    // open a dialog. m_selected already names the new tab by then.
    for (int i = 0; i < kPages; ++i)
        Picture1[i]->setVisible(i == page);
    for (int i = 0; i < kTabs; ++i) {
        if (i != tab)
            setNormal(i);
    }
}

void FrmGen::LabSel_MouseMove(int tab)
{
    if (tab == m_selected)
        return;
    for (int i = 0; i < kTabs; ++i) {
        if (i == m_selected)
            continue;
        if (i == tab) {
            // Mouse moves come in a stream; testing the recorded colour sets the style sheet once
            // per entry rather than on every move.
            if (m_tabBack[i] != kHoverBack)
                setTabLook(i, kHoverBack, kHoverText);
        } else if (m_tabBack[i] == kHoverBack) {
            setNormal(i);
        }
    }
}

void FrmGen::Picture1_MouseMove()
{
    for (int i = 0; i < kTabs; ++i) {
        if (i != m_selected && m_tabBack[i] == kHoverBack)
            setNormal(i);
    }
}

bool FrmGen::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    for (int i = 0; i < kTabs; ++i) {
        if (watched != LabSel[i])
            continue;
        // A label has no click signal, so a release inside its rectangle counts as one. A press
        // dragged off the tab still delivers its release here, but outside the rectangle, and does
        // nothing.
        if (type == QEvent::Enter || type == QEvent::MouseMove)
            LabSel_MouseMove(i);
        else if (type == QEvent::MouseButtonRelease &&
                 LabSel[i]->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            LabSel_Click(i);
        return false;
    }
    if ((type == QEvent::Enter || type == QEvent::MouseMove) &&
        (watched == Picture1[0] || watched == Picture1[1] || watched == Picture1[2] ||
         watched == Picture1[3]))
        Picture1_MouseMove();
    return false;
}

void FrmGen::Timer1_Timer()
{
    m_schedule->LabTime->setText(m_context.clock.now().time().toString(QStringLiteral("H:mm:ss")));

    m_titleTick = (m_titleTick + 1) % 10;
    setWindowTitle(QString::fromUtf16(kTitles[m_titleTick]));

    // Shows one of eight pictures at a time, so a full round takes 4 seconds.
    m_ringTick = (m_ringTick + 1) % 8;
    for (int i = 0; i < 8; ++i)
        m_schedule->Image1[i]->setVisible(i == m_ringTick);

    ++m_frameTick;
    m_schedule->Image3->setPixmap(m_schedule->Image2[m_frameTick % 2]->pixmap());
}

void FrmGen::storeBoundSettings()
{
    if (m_stored)
        return;
    // Set before the attempt, so a failed store is told once and not repeated by a later call.
    m_stored = true;
    try {
        m_settings->storeBoundSettings();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("设置没有保存：")));
    }
}

browser::GridPrintSettings FrmGen::printSettings() const
{
    // The grid print reads the page setup as it stands, saved or not.
    return m_settings->gridPrintSettings();
}

void FrmGen::closeEvent(QCloseEvent* event)
{
    // Comes first because it may still write a card, which the rescue below has to include. A row
    // that cannot be stored is dropped, not left pending.
    m_browser->finishNewRow();
    storeBoundSettings();
    // A card file moved or deleted under the window keeps its last cards only in this
    // connection: they are written out before it closes, and the clerk is told where.
    if (m_cards) {
        if (const QString rescued = m_cards->rescueAtClose(); !rescued.isEmpty())
            m_context.dialogs.message(rescued, platform::Dialogs::Icon::Warning);
    }
    // Accepted in every case: the failures above are told to the user but do not keep the window
    // open.
    event->accept();
}
