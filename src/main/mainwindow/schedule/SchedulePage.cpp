#include "SchedulePage.h"

#include "DoseScan.h"
#include "DoseScreening.h"
#include "FrmObservation.h"
#include "LunarPanel.h"
#include "clinic/CardRecord.h"
#include "clinic/CardRules.h"
#include "clinic/ScheduleTable.h"
#include "clinic/ScheduleText.h"
#include "platform/Failure.h"

#include "print/PrintFaces.h"
#include "store/CardSource.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>

using ui::look::px;
using ui::look::twips;

namespace {

using ui::button;

const QColor kCardOrange{255, 192, 128};

/// Widgets show lines joined with "\n"; the stored and printed texts join them with CR LF.
QString toDisplay(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLabel* picture(QWidget* parent, const QString& name, const QString& resource, const QRect& place)
{
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setPixmap(QPixmap(resource));
    image->setScaledContents(true);
    image->setGeometry(place);
    image->setAttribute(Qt::WA_TranslucentBackground);
    return image;
}

} // namespace

SchedulePage::SchedulePage(const AppContext& context, store::Database* start, store::CardSource& sjk,
                           Links links, QWidget* parent)
    : QWidget(parent), m_context(context), m_start(start), m_sjk(sjk), m_links(std::move(links))
{
    setObjectName(QStringLiteral("Picture1(0)"));
    setFont(ui::look::song(9));

    buildDateArea();
    buildPreview();
    buildDoses();
    buildCard();

    // Over the top of the preview box, so the two date fields stay free for the date it gives.
    PicCtoE = new LunarPanel(m_context, m_start, this);
    PicCtoE->move(px(120), px(2580));

    // The fields for Chinese text switch to the clinic's input method while they have the focus.
    for (QWidget* w : {static_cast<QWidget*>(TxtSR[1]), static_cast<QWidget*>(TxtSR[2]),
                       static_cast<QWidget*>(TxtSR[3]), static_cast<QWidget*>(CmbDiZi)})
        w->installEventFilter(this);
    // A barcode scanner types the card number and Enter: Enter looks the card up. In the card boxes
    // Enter moves on to the next box, as the clerk fills them in order.
    connect(TxtSR[4], &QLineEdit::returnPressed, this, [this] {
        if (Command4->isEnabled())
            Command4_Click();
    });
    for (int k : {0, 1, 2, 3, 5})
        connect(TxtSR[k], &QLineEdit::returnPressed, this, [this, k] { focusNextBox(TxtSR[k]); });
    CmbSex->installEventFilter(this);

    connect(Txtborn, &QLineEdit::textChanged, this, &SchedulePage::Txtborn_Change);
    connect(Txtjk, &QLineEdit::textChanged, this, &SchedulePage::Txtjk_Change);
    connect(CmdPrview, &QPushButton::clicked, this, &SchedulePage::CmdPrview_Click);
    connect(TxtPrview, &QPlainTextEdit::textChanged, this, &SchedulePage::TxtPrview_Change);
    connect(CmdPrint, &QPushButton::clicked, this, &SchedulePage::CmdPrint_Click);
    connect(CmbName, &QComboBox::activated, this, &SchedulePage::CmbName_Click);
    connect(TxtDid, &QLineEdit::textChanged, this, &SchedulePage::TxtDid_Change);
    connect(Command2, &QPushButton::clicked, this, &SchedulePage::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &SchedulePage::Command3_Click);
    for (QLineEdit* box : TxtSR)
        connect(box, &QLineEdit::textChanged, this, &SchedulePage::TxtSR_Change);
    connect(CmbSex, &QComboBox::activated, this, &SchedulePage::CmbSex_Click);
    connect(CmbDiZi, &QComboBox::activated, this, &SchedulePage::CmbDiZi_Click);
    connect(CmdIn, &QPushButton::clicked, this, &SchedulePage::CmdIn_Click);
    connect(Command4, &QPushButton::clicked, this, &SchedulePage::Command4_Click);

    updatePreviewButton();
}

// ---- The date area: the date table, the clock and the picture ring ----

void SchedulePage::buildDateArea()
{
    LabDTab = new QLabel(QStringLiteral("日期查询表"), this);
    LabDTab->setObjectName(QStringLiteral("LabDTab"));
    LabDTab->setAlignment(Qt::AlignCenter);
    LabDTab->setFont(ui::look::song(9, true));
    LabDTab->setStyleSheet(
        QStringLiteral("QLabel { color: #0000ff; background-color: #c0c0ff; border: 1px solid #0000ff; }"));
    LabDTab->setGeometry(twips(120, 120, 1935, 315));

    DTPicker1 = new QDateEdit(this);
    DTPicker1->setObjectName(QStringLiteral("DTPicker1"));
    DTPicker1->setCalendarPopup(true);
    DTPicker1->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    DTPicker1->setDate(m_context.clock.today());
    DTPicker1->setGeometry(twips(120, 480, 1695, 345));
    ui::look::styleInput(DTPicker1);

    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    VScroll1->setFocusPolicy(Qt::StrongFocus);
    VScroll1->setGeometry(twips(1815, 480, 240, 345));
    VScroll1->installEventFilter(this);

    LabTime = new QLabel(this);
    LabTime->setObjectName(QStringLiteral("LabTime"));
    ui::look::styleLabel(LabTime, ui::look::kBlue, ui::look::song(12, true));
    LabTime->setAlignment(Qt::AlignCenter);
    LabTime->setGeometry(twips(120, 930, 1935, 420));

    // Clockwise from the left, around Image3 in the middle.
    const QPoint ring(2160, 30);
    const QPoint offsets[8] = {{0, 360},    {360, 0},    {840, 0},    {1200, 360},
                               {1200, 840}, {840, 1200}, {360, 1200}, {0, 840}};
    for (int i = 0; i < 8; ++i) {
        Image1[i] =
            picture(this, QStringLiteral("Image1(%1)").arg(i), QStringLiteral(":/pictures/ring%1.png").arg(i),
                    twips(ring.x() + offsets[i].x(), ring.y() + offsets[i].y(), 360, 360));
        Image1[i]->hide();
    }
    for (int i = 0; i < 2; ++i) {
        Image2[i] = picture(this, QStringLiteral("Image2(%1)").arg(i),
                            QStringLiteral(":/pictures/frame%1.png").arg(i),
                            twips(ring.x() + 540, ring.y() + 540, 480, 480));
        Image2[i]->hide();
    }
    Image3 = picture(this, QStringLiteral("Image3"), QStringLiteral(":/pictures/frame1.png"),
                     twips(ring.x() + 540, ring.y() + 540, 480, 480));
    Image3->setToolTip(QStringLiteral("点击进入作者主页"));
    Image3->setCursor(Qt::PointingHandCursor);
    Image3->installEventFilter(this);
}

// ---- The schedule preview ----

void SchedulePage::buildPreview()
{
    ui::caption(this, {}, QStringLiteral("出生日期：")).at(120, 1755);
    Txtborn = ui::textBox(this, QStringLiteral("Txtborn")).maxLength(10).at(1080, 1680, 1440, 345);
    ui::caption(this, {}, QStringLiteral("建卡日期：")).at(120, 2175);
    Txtjk = ui::textBox(this, QStringLiteral("Txtjk")).maxLength(10).at(1080, 2100, 1440, 345);
    Txtjk->setText(platform::Formats::shortDate(m_context.clock.today()));
    CmdPrview =
        button(this, QStringLiteral("CmdPrview"), QStringLiteral("预览"), twips(2640, 1665, 1080, 375));
    CmdPrint = button(this, QStringLiteral("CmdPrint"), QStringLiteral("打印"), twips(2640, 2085, 1080, 375));
    CmdPrint->setEnabled(false);
    TxtPrview = new QPlainTextEdit(this);
    TxtPrview->setObjectName(QStringLiteral("TxtPrview"));
    TxtPrview->setLineWrapMode(QPlainTextEdit::NoWrap);
    TxtPrview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtPrview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The line naming the card shown sits where the preview box began; the box starts below it.
    LabCard = new QLabel(this);
    LabCard->setObjectName(QStringLiteral("LabCard"));
    ui::look::styleLabel(LabCard, ui::look::kBlue, ui::look::song(9, true));
    LabCard->setGeometry(twips(120, 2520, 3600, 300));
    TxtPrview->setGeometry(twips(120, 2835, 3600, 5340));
    ui::look::styleInput(TxtPrview);
}

// ---- The doses given ----

void SchedulePage::buildDoses()
{
    const QColor heading = ui::look::kTitleOrange;
    ui::caption(this, {}, QStringLiteral("填写已接种疫苗的接种日期：")).heading(heading).at(3960, 150);
    ui::caption(this, {}, QStringLiteral("疫苗名称：")).at(3960, 555);
    CmbName = new QComboBox(this);
    CmbName->setObjectName(QStringLiteral("CmbName"));
    CmbName->setGeometry(twips(4920, 480, 2775, 345));
    ui::look::styleInput(CmbName);
    ui::caption(this, {}, QStringLiteral("接种日期：")).at(3960, 975);
    TxtDid = ui::textBox(this, QStringLiteral("TxtDid")).maxLength(10).at(4920, 900, 1455, 345);
    ui::caption(this, {}, QStringLiteral("已接种疫苗接种日期表：")).at(3960, 1380);
    LstSee = new QListWidget(this);
    LstSee->setObjectName(QStringLiteral("LstSee"));
    // Shorter than the form's, to leave room for the dose's site below it.
    LstSee->setGeometry(twips(3960, 1620, 2640, 1005));
    ui::look::styleInput(LstSee);
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("确定"), twips(6720, 1620, 975, 375));
    Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("清除"), twips(6720, 2100, 975, 375));
    doseScan = new DoseScan(m_context, this, CmbName);
    doseScreening = new DoseScreening(m_context, this);
    observation = new FrmObservation(m_context, this);
    // 留观 and the reaction reports open from here at any time, not only after a dose; the button
    // stands above 预览, clear of the date table.
    auto* watching = button(this, QStringLiteral("CmdObservation"), QStringLiteral("留观与反应"),
                            twips(2640, 1140, 1080, 375));
    connect(watching, &QPushButton::clicked, observation, [this] {
        observation->show();
        observation->raise();
    });
    // A scanned pack records its dose today, as a date typed in 接种日期 does.
    connect(doseScan, &DoseScan::scanned, this, [this](int k, const QDate& given) {
        CmbName->setCurrentIndex(k);
        TxtDid->clear();
        TxtDid->setText(platform::Formats::shortDate(given));
    });
}

// ---- The card ----

void SchedulePage::buildCard()
{
    const QColor heading = ui::look::kTitleOrange;
    ui::caption(this, {}, QStringLiteral("金卡号输入及查询：")).heading(kCardOrange).at(3960, 3300);
    TxtSR[4] = ui::textBox(this, QStringLiteral("TxtSR(4)")).maxLength(10).at(3960, 3600, 2640, 375);
    ui::look::styleInput(TxtSR[4], kCardOrange);
    TxtSR[4]->setFont(ui::look::song(10.5, true));
    Command4 = button(this, QStringLiteral("Command4"), QStringLiteral("查询"), twips(6720, 3600, 975, 375));
    Command4->setEnabled(false);
    ui::caption(this, {}, QStringLiteral("数据库保存填写项目：")).heading(heading).at(3960, 4170);
    const struct
    {
        const char16_t* label;
        int box; // TxtSR index, or -1 for the address and -2 for the sex
    } rows[] = {{u"编号：", 0},  {u"父名：", 1},  {u"母名：", 2}, {u"姓名：", 3},
                {u"地址：", -1}, {u"性别：", -2}, {u"电话：", 5}};
    for (int i = 0; i < 7; ++i) {
        const int y = 4500 + i * 420;
        ui::caption(this, {}, QString::fromUtf16(rows[i].label)).at(3960, y + 75);
        const QRect place = twips(4920, y, 2775, 345);
        if (rows[i].box >= 0) {
            const int k = rows[i].box;
            TxtSR[k] = ui::textBox(this, QStringLiteral("TxtSR(%1)").arg(k))
                           .maxLength(k == 5 ? 15 : 10)
                           .at(4920, y, 2775, 345);
        } else if (rows[i].box == -1) {
            CmbDiZi = new QComboBox(this);
            CmbDiZi->setObjectName(QStringLiteral("CmbDiZi"));
            ui::proposeFromList(CmbDiZi);
            CmbDiZi->setGeometry(place);
            ui::look::styleInput(CmbDiZi);
        } else {
            CmbSex = new QComboBox(this);
            CmbSex->setObjectName(QStringLiteral("CmbSex"));
            CmbSex->addItems({QStringLiteral("男"), QStringLiteral("女")});
            CmbSex->setCurrentIndex(-1);
            CmbSex->setGeometry(place);
            ui::look::styleInput(CmbSex);
        }
    }
    CmdIn = button(this, QStringLiteral("CmdIn"), QStringLiteral("输入数据库"), twips(5640, 7500, 2055, 495));
    CmdIn->setFont(ui::look::song(10.5, true));
    CmdIn->setEnabled(false);
}

void SchedulePage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

bool SchedulePage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == CmbDiZi || watched == CmbSex) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextBox(static_cast<QWidget*>(watched));
            return true;
        }
    }
    if (watched == Image3) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_imageDown = true;
            Image3->setFrameStyle(QFrame::Box | QFrame::Plain);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            Image3->setFrameStyle(QFrame::NoFrame);
            const bool inside =
                Image3->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
            if (m_imageDown && inside)
                Image3_Click();
            m_imageDown = false;
            return true;
        }
        return false;
    }
    if (watched == VScroll1 && event->type() == QEvent::MouseButtonPress && !PicCtoE->isVisible()) {
        // The scroll bar may hold the focus already, given to it while the window was inactive:
        // the click asks for the panel all the same.
        VScroll1_GotFocus();
        return false;
    }
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const auto& focus = *static_cast<QFocusEvent*>(event);
        if (watched != VScroll1)
            platform::followFocus(m_context.layouts, focus);
        else if (focus.gotFocus() && platform::movesBetweenFields(focus))
            VScroll1_GotFocus();
    }
    return false;
}

// ---- The schedule preview ----

void SchedulePage::updatePreviewButton()
{
    CmdPrview->setEnabled(m_context.formats.isDate(Txtborn->text()) &&
                          m_context.formats.isDate(Txtjk->text()));
}

void SchedulePage::Txtborn_Change()
{
    updatePreviewButton();
}

void SchedulePage::Txtjk_Change()
{
    updatePreviewButton();
}

void SchedulePage::TxtPrview_Change()
{
    CmdPrint->setEnabled(!TxtPrview->toPlainText().isEmpty());
}

void SchedulePage::setPreview(const QString& text)
{
    TxtPrview->setPlainText(toDisplay(text));
}

QString SchedulePage::previewText() const
{
    return TxtPrview->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QList<schedule::ScheduleRow> SchedulePage::scheduleRows()
{
    if (!m_start)
        return {};
    return schedule::readSchedule(*m_start);
}

void SchedulePage::DateOut()
{
    const schedule::ClinicDays days = m_links.clinicDays ? m_links.clinicDays() : schedule::ClinicDays{};
    // Before the sex is chosen a dose for one sex is shown; the card is saved with the chosen one.
    const schedule::DueDateEngine engine(scheduleRows(), m_birth, m_card, m_given, days,
                                         CmbSex->currentText());
    m_due = engine.DateOut();
    m_scheduleComputed = true;
}

void SchedulePage::CmdPrview_Click()
{
    // Doses recorded for a stored card are not this new child's: they go with that card.
    if (m_givenCard && !m_givenCard->isEmpty())
        clearGivenDates();
    TxtPrview->clear();
    TxtSR[4]->clear();
    showsNewCard(false);
    const std::optional<QDate> birth = m_context.formats.parseDate(Txtborn->text());
    const std::optional<QDate> card = m_context.formats.parseDate(Txtjk->text());
    if (birth && card) {
        if (schedule::cardDateInRange(*birth, *card)) {
            m_birth = *birth;
            m_card = *card;
            showNewSchedule();
        } else {
            m_context.dialogs.message(schedule::outOfRangeWarning(), platform::Dialogs::Icon::Warning);
            Txtborn->clear();
            TxtPrview->clear();
            Txtborn->setFocus();
        }
    }
}

void SchedulePage::showNewSchedule()
{
    try {
        DateOut();
        QString header;
        QString footer;
        if (m_start) {
            const store::Row texts = m_start->first(store::table::kScheduleText);
            header = texts.value(0).toString();
            footer = texts.value(1).toString();
        }
        setPreview(schedule::previewText(header, footer, m_birth, m_card, m_due));
        showsNewCard(true);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
    }
}

void SchedulePage::givenDatesChanged()
{
    rebuildGivenList();
    // The new child's schedule follows the doses recorded for it, so what is printed is what is saved.
    if (m_showsNewCard && (!m_givenCard || m_givenCard->isEmpty()))
        showNewSchedule();
}

void SchedulePage::CmdPrint_Click()
{
    QWidget* w = window();
    w->setEnabled(false);
    const int points = schedule::noticeFontSize(m_links.printSize ? m_links.printSize() : QString());
    // The print face of 宋体, so that a PDF of the schedule holds 月, not the radical ⽉ drawn alike.
    QFont face(QStringLiteral("宋体"));
    face.setPointSize(points);
    m_context.printer.print(print::printFamily(face), points, previewText().split(QStringLiteral("\r\n")));
    w->setEnabled(true);
}

// ---- The doses given ----

void SchedulePage::loadSchedule()
{
    // The clerk starts with the birth date. Left to itself, the window gives its first focus to
    // the first field in the tab order, the date area's scroll bar, which then cannot open the
    // lunar panel when it is clicked.
    Txtborn->setFocus();
    fitBoxesToColumns();
    CmbName->clear();
    m_given.clear();
    if (!m_start)
        return;
    try {
        for (const schedule::ScheduleRow& r : scheduleRows()) {
            CmbName->addItem(r.name);
            m_given.append(QDate());
        }
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
    }
    CmbName->setCurrentIndex(-1);
}

void SchedulePage::CmbName_Click()
{
    TxtDid->clear();
    TxtDid->setText(platform::Formats::shortDate(m_context.clock.today()));
}

void SchedulePage::TxtDid_Change()
{
    const int k = CmbName->currentIndex();
    if (k < 0 || k >= m_given.size()) {
        TxtDid->clear();
        return;
    }
    const QString text = TxtDid->text();
    if (const std::optional<QDate> date = m_context.formats.parseDate(text)) {
        // The list belongs to the card on screen when its first dose is recorded.
        if (!m_givenCard)
            m_givenCard = m_shownCard;
        m_given[k] = *date;
        givenDatesChanged();
    } else if (text == QStringLiteral(" ")) {
        m_given[k] = QDate();
        givenDatesChanged();
    }
}

void SchedulePage::rebuildGivenList()
{
    LstSee->clear();
    for (int k = 0; k < m_given.size(); ++k) {
        if (m_given.at(k).isValid())
            LstSee->addItem(CmbName->itemText(k) + QStringLiteral("：") +
                            platform::Formats::shortDate(m_given.at(k)));
    }
}

void SchedulePage::clearGivenDates()
{
    for (QDate& d : m_given)
        d = QDate();
    m_givenCard.reset();
    LstSee->clear();
    TxtDid->clear();
    doseScan->clear();
}

QList<schedule::GivenDose> SchedulePage::givenDoses() const
{
    QList<schedule::GivenDose> doses;
    for (int k = 0; k < m_given.size(); ++k) {
        if (m_given.at(k).isValid())
            doses.append(schedule::GivenDose{CmbName->itemText(k), m_given.at(k)});
    }
    return doses;
}

void SchedulePage::Command3_Click()
{
    const bool ownsPreview = m_showsNewCard && (!m_givenCard || m_givenCard->isEmpty());
    clearGivenDates();
    if (ownsPreview)
        showNewSchedule();
}

QList<QDate> SchedulePage::recordedFor(const QList<schedule::ScheduleRow>& rows) const
{
    QList<QDate> recorded;
    for (const schedule::ScheduleRow& row : rows) {
        const int k = CmbName->findText(row.name, Qt::MatchExactly);
        recorded.append(k >= 0 ? m_given.value(k) : QDate());
    }
    return recorded;
}

void SchedulePage::Command2_Click()
{
    if (!m_context.session.may(clinic::Action::RecordDoses)) {
        m_context.dialogs.message(m_context.session.refusal(clinic::Action::RecordDoses),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (!platform::Formats::isNumber(TxtSR[4]->text())) {
        m_context.dialogs.message(
            QStringLiteral("您没有输入金卡号或您的金卡号有误！\r\n请正确输入金卡号后再填写接种日期！"));
        return;
    }
    // Showing the card to write on must not forget the doses about to be written on it.
    const QScopedValueRollback keep(m_keepGiven, true);
    try {
        const std::optional<qlonglong> number = wholeCardNumber();
        const bool found = number && m_links.selectCard && m_links.selectCard(*number);
        if (m_links.showSelectedCard)
            m_links.showSelectedCard();
        if (givenDoses().isEmpty()) {
            m_context.dialogs.message(QStringLiteral("你没有填写任何疫苗的接种日期！"));
            return;
        }
        if (!found) {
            throw store::Error(store::Error::Generic,
                               QStringLiteral("查询结果：没有此金卡号的数据！接种日期没有记入数据库。"));
        }
        // The dates and the due dates they move go in one write: a refused date leaves the card unchanged.
        const QList<schedule::ScheduleRow> rows = scheduleRows();
        const schedule::ClinicDays days = m_links.clinicDays ? m_links.clinicDays() : schedule::ClinicDays{};
        const QStringList names = m_sjk.columnNames();
        const QVariantList card = m_sjk.currentValues();
        const auto field = [&](const QString& column) { return card.value(names.indexOf(column)); };
        // Screening and consent come before the needle; a clinic without the register has no place for them.
        const std::optional<ScreenedVisit> visit =
            doseScan->registerReady()
                ? doseScreening->screen(doseScan->rowsFor(givenPairs(), *number,
                                                          field(store::cardColumn::kName).toString(),
                                                          field(store::cardColumn::kBirthDate).toDate()),
                                        field(store::cardColumn::kMother).toString())
                : std::optional<ScreenedVisit>(ScreenedVisit{});
        if (!visit)
            return;
        const VisitWrite write = visitWrite(*visit, rows, names, card, recordedFor(rows), givenPairs(), days,
                                            m_context.clock.today());
        const QList<QPair<QString, QDate>>& doses = write.doses;
        const store::Values& update = write.update;
        writeWithRegister(*number, update, doses, *visit);
        watchAfterDoses(*observation, *number, field(store::cardColumn::kName).toString(), doses,
                        m_context.clock.today());
        // Written: the list is this card's no longer, so the next card cannot get these doses.
        clearGivenDates();
        if (m_links.showSelectedCard)
            m_links.showSelectedCard();
        m_context.dialogs.message(visitMessage(*visit, !doses.isEmpty()));
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
    }
}

QList<QPair<QString, QDate>> SchedulePage::givenPairs() const
{
    QList<QPair<QString, QDate>> doses;
    for (const schedule::GivenDose& d : givenDoses())
        doses.append({d.name, d.date});
    return doses;
}

void SchedulePage::writeWithRegister(qlonglong goldCard, const store::Values& update,
                                     const QList<QPair<QString, QDate>>& doses, const ScreenedVisit& visit)
{
    // A clinic on a server that has not been given the register yet still records its doses.
    if (!doseScan->registerReady()) {
        m_sjk.updateCurrent(update);
        return;
    }
    const QStringList names = m_sjk.columnNames();
    const QVariantList card = m_sjk.currentValues();
    const QList<clinic::DoseRecord> registerRows =
        doseScan->rowsFor(doses, goldCard, card.value(names.indexOf(store::cardColumn::kName)).toString(),
                          card.value(names.indexOf(store::cardColumn::kBirthDate)).toDate());
    if (const QString why = doseScan->refusal(registerRows); !why.isEmpty())
        throw store::Error(store::Error::Generic, why + QStringLiteral("接种日期没有记入数据库。"));
    store::attachRecords(m_sjk.database(), m_context.folder);
    m_sjk.updateCurrent(update, [&registerRows, &visit](store::Database& through) {
        for (const clinic::DoseRecord& d : registerRows)
            store::appendRecordThrough(through, store::table::kDoseRegister, clinic::doseValues(d));
        appendScreenings(through, visit);
    });
}

// ---- The card ----

void SchedulePage::proposeRunningNumber()
{
    try {
        TxtSR[0]->setText(
            schedule::nextRunningNumber(m_sjk.lastRunningNumber(), m_context.clock.today().year()));
    } catch (const store::Error&) {
        // Without a proposal the clerk types the number.
    }
}

void SchedulePage::setAddresses(const QStringList& addresses)
{
    const QString typed = CmbDiZi->currentText();
    CmbDiZi->clear();
    CmbDiZi->addItems(addresses);
    CmbDiZi->setCurrentIndex(-1);
    CmbDiZi->setEditText(typed);
}

std::optional<qlonglong> SchedulePage::wholeCardNumber() const
{
    const QVariant n = schedule::cardNumberValue(TxtSR[4]->text());
    if (n.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return n.toLongLong();
}

void SchedulePage::updateCardButtons()
{
    using platform::Formats;
    Command4->setEnabled(Formats::isNumber(TxtSR[4]->text()));
    CmdIn->setEnabled(!TxtSR[1]->text().isEmpty() && Formats::isNumber(TxtSR[4]->text()) &&
                      Formats::isNumber(TxtSR[0]->text()) && !CmbDiZi->currentText().isEmpty() &&
                      !CmbSex->currentText().isEmpty() && m_scheduleComputed);
}

void SchedulePage::TxtSR_Change()
{
    updateCardButtons();
}

void SchedulePage::afterListChoice()
{
    updateCardButtons();
    if (CmdIn->isEnabled())
        CmdIn->setFocus();
}

void SchedulePage::CmbSex_Click()
{
    // A dose for one sex only leaves or joins the new child's schedule: what is printed is what is
    // saved. A schedule without such a dose keeps the text, hand edits and all.
    if (m_showsNewCard && (!m_givenCard || m_givenCard->isEmpty())) {
        const schedule::DueList before = m_due;
        try {
            DateOut();
        } catch (const store::Error&) {
            m_due = before; // the preview shows the trouble when it is made again
        }
        if (m_due != before)
            showNewSchedule();
    }
    afterListChoice();
}

void SchedulePage::CmbDiZi_Click()
{
    afterListChoice();
}

bool SchedulePage::previewMatchesBoxes()
{
    const std::optional<QDate> birth = m_context.formats.parseDate(Txtborn->text());
    const std::optional<QDate> card = m_context.formats.parseDate(Txtjk->text());
    if (!birth || !card) {
        m_context.dialogs.message(
            QStringLiteral("出生日期或建卡日期不是日期。请改正后先按“预览”，再输入数据库。"),
            platform::Dialogs::Icon::Warning);
        return false;
    }
    if (!m_showsNewCard || *birth != m_birth || *card != m_card) {
        m_context.dialogs.message(
            QStringLiteral(
                "预览框中不是这个孩子的接种时间表：出生日期或建卡日期改过了，或者显示的是另一张卡片。"
                "\r\n请先按“预览”，再输入数据库。"),
            platform::Dialogs::Icon::Warning);
        return false;
    }
    return true;
}

void SchedulePage::CmdIn_Click()
{
    for (const clinic::Action action : {clinic::Action::EditCards, clinic::Action::RecordDoses}) {
        const bool needed = action == clinic::Action::EditCards || !givenDoses().isEmpty();
        if (needed && !m_context.session.may(action)) {
            m_context.dialogs.message(m_context.session.refusal(action) +
                                          QStringLiteral("卡片没有存入数据库。"),
                                      platform::Dialogs::Icon::Warning);
            return;
        }
    }
    // The card holds the schedule of the dates in the boxes, as the preview on screen shows it.
    if (!previewMatchesBoxes())
        return;
    try {
        const schedule::CardFields fields{TxtSR[4]->text(),      TxtSR[0]->text(), TxtSR[1]->text(),
                                          TxtSR[2]->text(),      TxtSR[3]->text(), CmbDiZi->currentText(),
                                          CmbSex->currentText(), TxtSR[5]->text()};
        const QList<schedule::ScheduleRow> rows = scheduleRows();
        const QList<QDate> given = recordedFor(rows);
        if (const std::optional<QString> problem =
                schedule::givenDateProblem(rows, m_birth, given, m_context.clock.today())) {
            m_context.dialogs.message(*problem + QStringLiteral("卡片没有存入数据库。"),
                                      platform::Dialogs::Icon::Warning);
            return;
        }
        // Computed again now: doses given since the preview move the doses that count from them.
        DateOut();
        if (const std::optional<QString> question =
                schedule::duplicateQuestion(m_sjk.database(), fields.child, m_birth, fields.mother)) {
            if (!m_context.dialogs.ask(*question, platform::Dialogs::Icon::Question, {},
                                       platform::Dialogs::Answer::No))
                return;
        }
        const store::Values record =
            schedule::cardRecord(fields, m_birth, m_due, givenDoses(), m_sjk.columnNames());
        // One statement writes the card with every due and given date: a refused card leaves nothing
        // behind; the register rows of its doses go in the same transaction.
        const QList<clinic::DoseRecord> registerRows =
            givenDoses().isEmpty() || !doseScan->registerReady()
                ? QList<clinic::DoseRecord>{}
                : doseScan->rowsFor(givenPairs(), schedule::cardNumberValue(fields.goldCard).toLongLong(),
                                    fields.child, m_birth);
        if (registerRows.isEmpty()) {
            m_sjk.appendCard(record);
        } else {
            if (const QString why = doseScan->refusal(registerRows); !why.isEmpty())
                throw store::Error(store::Error::Generic, why);
            // A dose given today on a new card is screened as one given on a stored card.
            const std::optional<ScreenedVisit> visit = doseScreening->screen(registerRows, fields.mother);
            if (!visit)
                return;
            if (!visit->withheld.isEmpty()) {
                m_context.dialogs.message(newCardWithheldMessage(visit->withheld),
                                          platform::Dialogs::Icon::Warning);
                return;
            }
            store::attachRecords(m_sjk.database(), m_context.folder);
            m_sjk.appendCard(record, [&registerRows, &visit](store::Database& through) {
                for (const clinic::DoseRecord& d : registerRows)
                    store::appendRecordThrough(through, store::table::kDoseRegister, clinic::doseValues(d));
                appendScreenings(through, *visit);
            });
            watchAfterDoses(*observation, registerRows.first().goldCard, fields.child, givenPairs(),
                            m_context.clock.today());
        }
        const qlonglong saved = schedule::cardNumberValue(fields.number).toLongLong();
        clearGivenDates();
        // The card just saved is shown; the boxes keep the address and sex for the next child.
        const QScopedValueRollback keep(m_keepBoxes, true);
        if (const std::optional<qlonglong> number = wholeCardNumber(); number && m_links.selectCard) {
            m_links.selectCard(*number);
            if (m_links.showSelectedCard)
                m_links.showSelectedCard();
        }
        if (m_links.cardsChanged)
            m_links.cardsChanged();
        m_context.dialogs.message(QStringLiteral("数据输入成功。"));
        TxtSR[0]->setText(platform::Formats::blankNumber(saved + 1));
        for (int k : {1, 2, 3, 5})
            TxtSR[k]->clear();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::work({}, QStringLiteral("\r\n卡片没有存入数据库。")));
    }
}

void SchedulePage::Command4_Click()
{
    try {
        const std::optional<qlonglong> number = wholeCardNumber();
        const bool found = number && m_links.selectCard && m_links.selectCard(*number);
        if (!found) {
            const QString text = QStringLiteral("查询结果：没有此金卡号的数据！");
            setPreview(text);
            showsNewCard(false);
            m_context.dialogs.message(text);
        } else {
            m_context.dialogs.message(QStringLiteral("查询结果：此金卡号的数据查询成功！"));
        }
        if (m_links.showSelectedCard)
            m_links.showSelectedCard();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work());
    }
}

void SchedulePage::showRecordPreview(const QString& text, const QString& goldCard)
{
    // Another card takes the page: the doses recorded for the last one and the last child's
    // boxes go, so the page never shows two children at once.
    if (!m_keepGiven && m_givenCard && *m_givenCard != goldCard)
        clearGivenDates();
    if (!m_keepBoxes)
        clearChildBoxes();
    setPreview(text);
    TxtSR[4]->setText(goldCard);
    showsNewCard(false, goldCard);
}

void SchedulePage::clearChildBoxes()
{
    Txtborn->clear();
    for (int k : {1, 2, 3, 5})
        TxtSR[k]->clear();
    CmbDiZi->setCurrentIndex(-1);
    CmbDiZi->setEditText(QString());
    CmbSex->setCurrentIndex(-1);
}

void SchedulePage::showsNewCard(bool shown, const QString& goldCard)
{
    m_showsNewCard = shown;
    m_shownCard = shown ? QString() : goldCard;
    if (shown)
        LabCard->setText(QStringLiteral("新卡：尚未存入数据库"));
    else if (!goldCard.isEmpty())
        LabCard->setText(QStringLiteral("金卡号 %1 的卡片（数据库中的记录）").arg(goldCard));
    else
        LabCard->clear();
}

void SchedulePage::fitBoxesToColumns()
{
    // A box takes no more than its column holds, so what is typed is never refused for its length.
    const char16_t* const columns[6] = {u"编号", u"父名", u"母名", u"姓名", u"金卡号", u"电话"};
    QList<store::Column> cardColumns;
    try {
        cardColumns = m_sjk.columns();
    } catch (const store::Error&) {
        return; // the window has said why the card file cannot be read; the boxes keep their limits
    }
    const auto widthOf = [&cardColumns](const QString& name) {
        for (const store::Column& c : cardColumns) {
            if (c.name == name && c.type == store::ColumnType::Text && c.width > 0)
                return c.width;
        }
        return 0;
    };
    for (int k = 0; k < 6; ++k) {
        if (const int width = widthOf(QString::fromUtf16(columns[k])))
            TxtSR[k]->setMaxLength(std::min(TxtSR[k]->maxLength(), width));
    }
    if (const int width = widthOf(store::cardColumn::kAddress))
        CmbDiZi->lineEdit()->setMaxLength(width);
}

void SchedulePage::focusNextBox(QWidget* from)
{
    QWidget* const order[] = {TxtSR[0], TxtSR[1], TxtSR[2], TxtSR[3], CmbDiZi, CmbSex, TxtSR[5], CmdIn};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
        if (order[i] == from) {
            order[i + 1]->setFocus();
            return;
        }
    }
}

// ---- The date area ----

void SchedulePage::Image3_Click()
{
    if (!m_start)
        return;
    try {
        m_context.shell.open(m_start->first(store::table::kWeb).value(0).toString());
    } catch (const store::Error&) {
        // The link is a courtesy: nothing to say when it cannot be read.
    }
}

void SchedulePage::VScroll1_GotFocus()
{
    PicCtoE->openPanel();
}
