/*
 * Runs the statistics window: counts of due and given doses on the left, lists of appointments or
 * missed doses on the right, with chart, export and printing for both results. The card database
 * is opened on demand by openCards and then kept, together with a shared lock and the vaccine
 * names. Each query stores its result in members that the chart and the exports read later, while
 * printing takes the lines on show. All drawing goes to the document of vbnprn1; the other three
 * surfaces share it, and three of them start the drawing through RenderPages.
 */
#include "Form1.h"

#include "clinic/Screening.h"

#include "CountsChart.h"
#include "pages/NoticeLayout.h"
#include "platform/Failure.h"
#include "sheet/Sheet.h"

#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "print/PrintSurface.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Trouble.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringListModel>

using platform::Dialogs;
using ui::look::px;
using ui::look::twips;

namespace {

using ui::button;

// x and y are in twips and converted here, whereas option() expects a finished rectangle.
QDateEdit* picker(QWidget* parent, const QString& name, int x, int y, const QDate& today)
{
    auto* p = new QDateEdit(today, parent);
    p->setObjectName(name);
    p->setCalendarPopup(true);
    p->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    p->setGeometry(twips(x, y, 1335, 255));
    return p;
}

QRadioButton* option(QWidget* parent, const QString& name, const QString& text, const QRect& place,
                     const QColor& background)
{
    auto* o = new QRadioButton(text, parent);
    o->setObjectName(name);
    o->setFont(ui::look::song(9));
    QPalette p = o->palette();
    // Buttons fill with the Button role, so both roles carry the option's own blue.
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::Button, background);
    o->setPalette(p);
    // Without this the background colour set in the palette would not be painted.
    o->setAutoFillBackground(true);
    o->setGeometry(place);
    return o;
}

// Changes the text role alone, so the blue background an option was given stays.
void setTextColour(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    w->setPalette(p);
}

} // namespace

// The widgets must exist before the signals are connected, and the cards are opened last, when the
// lists that receive the vaccine names are there. If opening fails the window still comes up, and
// the buttons try again.
Form1::Form1(const AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("统计"));
    setFixedSize(px(12750), px(9615));
    setFont(ui::look::song(9));
    buildCounts();
    buildLists();

    // Holds the header text for signature() and is not shown.
    Text1 = new QPlainTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->hide();

    // Every surface shows the first one's document, and every handler draws through the first.
    vbnprn1 = new print::PrintSurface(m_context.preview, this);
    vbnprn2 = new print::PrintSurface(m_context.preview, this);
    vbnprn3 = new print::PrintSurface(m_context.preview, this);
    vbnprn4 = new print::PrintSurface(m_context.preview, this);
    for (print::PrintSurface* s : {vbnprn2, vbnprn3, vbnprn4})
        s->shareDocumentOf(*vbnprn1);

    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(CmdChart, &QPushButton::clicked, this, &Form1::CmdChart_Click);
    connect(CmdExportCounts, &QPushButton::clicked, this, &Form1::CmdExportCounts_Click);
    connect(CmdExportList, &QPushButton::clicked, this, &Form1::CmdExportList_Click);
    // toggled comes for the button switched off as well as for the one switched on; reacting to
    // "on" alone runs the change once.
    connect(Option3, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option3_Click();
    });
    connect(Option4, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option4_Click();
    });
    connect(Command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form1::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form1::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form1::Command5_Click);
    connect(vbnprn2, &print::PrintSurface::RenderPages, this, &Form1::vbnprn2_RenderPages);
    connect(vbnprn3, &print::PrintSurface::RenderPages, this, &Form1::vbnprn3_RenderPages);
    connect(vbnprn4, &print::PrintSurface::RenderPages, this, &Form1::vbnprn4_RenderPages);

    // Until the first count the lists show the bare vaccine names.
    if (openCards()) {
        for (const QString& v : std::as_const(m_vaccines)) {
            List1->addItem(v);
            List2->addItem(v);
        }
    }
    readHeader();

    ui::centreOnScreen(this);
}
// ---- The counts ----

void Form1::buildCounts()
{
    const QDate today = m_context.clock.today();
    Label3 = ui::caption(this, QStringLiteral("Label3"), QStringLiteral("统计时间从:")).at(360, 480);
    DTPicker1 = picker(this, QStringLiteral("DTPicker1"), 1320, 360, today);
    Label1[1] = ui::caption(this, QStringLiteral("Label1(1)"), QStringLiteral("到")).at(2640, 480);
    DTPicker2 = picker(this, QStringLiteral("DTPicker2"), 3000, 360, today);
    Label2[0] = ui::caption(this, QStringLiteral("Label2(0)"), QStringLiteral("预约应种人数:")).at(120, 960);
    Label2[1] = ui::caption(this, QStringLiteral("Label2(1)"), QStringLiteral("实际接种人数:")).at(2520, 960);
    // Fixed sizes keep the two headings within the width of the lists below them.
    for (QLabel* l : Label2)
        l->resize(px(1455), px(255));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twips(0, 1200, 2295, 6720));
    List2 = new QListWidget(this);
    List2->setObjectName(QStringLiteral("List2"));
    List2->setGeometry(twips(2400, 1200, 2295, 6720));
    for (QListWidget* l : {List1, List2}) {
        l->setFont(ui::look::song(9));
        ui::look::styleInput(l);
    }
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("统计"), twips(3480, 8160, 1215, 495));
    // Beside "统计", in the free room left of it under the count lists.
    CmdChart = button(this, QStringLiteral("CmdChart"), QStringLiteral("图表"), twips(2520, 8235, 855, 345));
    // Stays off until a count has succeeded, because the chart is drawn from m_counts.
    CmdChart->setEnabled(false);
    // Export of what the lists show: the counts left of "图表", the list under its own list.
    CmdExportCounts =
        button(this, QStringLiteral("CmdExportCounts"), QStringLiteral("导出"), twips(1560, 8235, 855, 345));
    CmdExportCounts->setEnabled(false);
}

// ---- The appointment and missed lists ----

void Form1::buildLists()
{
    const QDate today = m_context.clock.today();
    Option3 = option(this, QStringLiteral("Option3"), QStringLiteral("儿童预约查询:"),
                     twips(5040, 240, 1695, 195), QColor(64, 64, 255));
    Option4 = option(this, QStringLiteral("Option4"), QStringLiteral("儿童漏种查询:"),
                     twips(5040, 600, 1695, 255), QColor(70, 70, 255));
    // Checked before the constructor connects toggled, so Option3_Click does not run here and the
    // red text is set by hand.
    Option3->setChecked(true);
    setTextColour(Option3, ui::look::kDeepRed);
    Label1[2] = ui::caption(this, QStringLiteral("Label1(2)"), QStringLiteral("从")).at(6840, 480);
    DTPicker5 = picker(this, QStringLiteral("DTPicker5"), 7080, 360, today);
    Label1[3] = ui::caption(this, QStringLiteral("Label1(3)"), QStringLiteral("到")).at(8520, 480);
    DTPicker6 = picker(this, QStringLiteral("DTPicker6"), 8760, 360, today);
    Command2 = button(this, QStringLiteral("Command2"), QStringLiteral("查询"), twips(10320, 360, 1215, 495));
    Label4 = ui::caption(this, QStringLiteral("Label4"), QStringLiteral("总计：")).at(5040, 960);
    // The list is a plain model of strings; a query replaces all lines in one call, and the
    // printing code reads them back from it.
    m_lines = new QStringListModel(this);
    List3 = new QListView(this);
    List3->setObjectName(QStringLiteral("List3"));
    List3->setModel(m_lines);
    List3->setGeometry(twips(4920, 1200, 7815, 6720));
    List3->setFont(ui::look::song(9));
    List3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List3->setSelectionMode(QAbstractItemView::SingleSelection);
    List3->setUniformItemSizes(true); // tens of thousands of lines lay out at once
    ui::look::styleInput(List3);
    Command3 = button(this, QStringLiteral("Command3"), QStringLiteral("选择打印通知单"),
                      twips(8400, 8160, 1455, 495));
    Command4 = button(this, QStringLiteral("Command4"), QStringLiteral("逐项打印通知单"),
                      twips(9960, 8160, 1455, 495));
    Command5 =
        button(this, QStringLiteral("Command5"), QStringLiteral("打印总表"), twips(11520, 8160, 1215, 495));
    CmdExportList = button(this, QStringLiteral("CmdExportList"), QStringLiteral("导出名单"),
                           twips(6840, 8160, 1215, 495));
}

Form1::~Form1() = default;

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

// Opens the cards on first use and does nothing once they are open. It returns false after telling
// the user why, so callers just stop.
bool Form1::openCards()
{
    if (m_cards)
        return true;
    // The lock is taken before the database is touched. It is kept when opening fails afterwards,
    // so the next attempt goes straight to the database.
    if (!m_lock) {
        QString why;
        m_lock = store::CardLock::tryAcquire(m_context.folder, store::CardLock::Mode::Shared, &why);
        if (!m_lock) {
            m_context.dialogs.message(store::cardLockTrouble(why, QStringLiteral("现在不能统计。"),
                                                             QStringLiteral("请等重建完成后再按一次。")),
                                      Dialogs::Icon::Warning);
            return false;
        }
    }
    try {
        // The database is held in a local until the vaccine names are read. If either step throws,
        // m_cards stays empty and the next call starts over instead of working without names.
        auto cards = std::make_unique<store::Database>(m_context.folder, store::DbFile::New);
        m_vaccines = stats::vaccineNames(*cards);
        m_cards = std::move(cards);
        return true;
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::window(m_context.folder));
        return false;
    }
}

// Reads the header text from a database that is open just for this call. A failure is reported,
// but the window stays usable and signature() is then empty.
void Form1::readHeader()
{
    try {
        store::Database start(m_context.folder, store::DbFile::Start);
        QString header = start.first(store::table::kScheduleText).value(0).toString();
        // signature() cuts at a bare line feed, so a carriage return would otherwise be left to
        // deal with.
        header.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        Text1->setPlainText(header);
    } catch (const store::Error& e) {
        platform::tellFailure(
            m_context.dialogs, e,
            platform::Failure::part(m_context.folder, QStringLiteral("\r\n通知单上暂时不能印出落款。")));
    }
}

QString Form1::signature() const
{
    // The header's first line: its line breaks would print as blanks and run the rest off the sheet.
    return Text1->toPlainText().section(QLatin1Char('\n'), 0, 0);
}

// Old results are cleared and both buttons switched off before anything can fail, so a failed
// count leaves neither numbers on show nor a way to export them.
void Form1::Command1_Click()
{
    List1->clear();
    List2->clear();
    CmdChart->setEnabled(false);
    CmdExportCounts->setEnabled(false);
    if (!openCards())
        return;
    stats::PeriodCounts counts;
    try {
        // Counted into a local: if this throws, m_counts and its dates still belong together.
        counts = stats::countPeriod(*m_cards, m_vaccines, DTPicker1->date(), DTPicker2->date());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return;
    }
    for (int k = 0; k < m_vaccines.size(); ++k) {
        List1->addItem(stats::countLine(m_vaccines.at(k), counts.due.at(k)));
        List2->addItem(stats::countLine(m_vaccines.at(k), counts.given.at(k)));
    }
    // The dates are stored with the counts, so chart and export name the period that was counted
    // even after the pickers have been moved.
    m_counts = counts;
    m_countFrom = DTPicker1->date();
    m_countTo = DTPicker2->date();
    CmdChart->setEnabled(!m_vaccines.isEmpty());
    CmdExportCounts->setEnabled(!m_vaccines.isEmpty());
    // A chart window created earlier takes over the new count at once, whether it is visible or
    // hidden.
    if (m_chart)
        m_chart->setChart(stats::CountsChart(m_vaccines, m_counts, m_countFrom, m_countTo));
}

void Form1::CmdChart_Click()
{
    // Created at the first press and reused afterwards; later counts reach it through
    // Command1_Click, so it is filled here just once.
    if (!m_chart) {
        m_chart = new stats::ChartDialog(this);
        m_chart->setChart(stats::CountsChart(m_vaccines, m_counts, m_countFrom, m_countTo));
    }
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

// Read from the buttons at the moment of the call. Switching options empties the list, so while
// lines are on show this is the kind they were queried with; export and printing rely on that.
stats::ListKind Form1::listKind() const
{
    return Option4->isChecked() ? stats::ListKind::Missed : stats::ListKind::Appointment;
}

void Form1::chooseOption(QRadioButton* chosen, QRadioButton* other)
{
    setTextColour(chosen, ui::look::kDeepRed);
    setTextColour(other, QApplication::palette().color(QPalette::ButtonText));
    // The old lines belong to the other kind and would be printed under the wrong one.
    m_lines->setStringList({});
}

void Form1::Option3_Click()
{
    chooseOption(Option3, Option4);
}

void Form1::Option4_Click()
{
    chooseOption(Option4, Option3);
}

// Empties the list first, so that after a failure no lines of an earlier query remain on show.
void Form1::Command2_Click()
{
    m_lines->setStringList({});
    if (!openCards())
        return;
    stats::DueListing listing;
    try {
        // Stays empty for an appointment query, where refusals are not looked up.
        QSet<QString> refused;
        // A refusal is kept in the register; a clinic whose register is not there yet has none.
        if (listKind() == stats::ListKind::Missed && m_context.folder.exists(store::DbFile::Records)) {
            // The register is open just for this block and is closed again before the cards are
            // searched.
            store::Database records(m_context.folder, store::DbFile::Records);
            refused = clinic::refusedDoses(records);
        }
        listing = stats::dueListing(*m_cards, m_vaccines, DTPicker5->date(), DTPicker6->date(), listKind(),
                                    m_context.clock.today(), refused);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return;
    }
    m_lines->setStringList(listing.lines);
    Label4->setText(stats::listTotal(listing));
    // m_lines holds the finished text for screen and print, m_listing the same result for the
    // export; both have to be replaced together.
    m_listing = listing;
    // The total changes in length, and a label does not grow with its text by itself.
    Label4->adjustSize();
}

// Exports the stored result of the last count, not the text of the lists. The button is enabled
// only after a successful count, so m_counts and both dates are set by then.
void Form1::CmdExportCounts_Click()
{
    if (!allowed(m_context, clinic::Action::Export))
        return;
    exporting::Sheet sheet;
    sheet.name = QStringLiteral("统计");
    sheet.headers = {{QStringLiteral("疫苗"), QStringLiteral("应种人数"), QStringLiteral("实种人数")}};
    for (int k = 0; k < m_vaccines.size(); ++k)
        sheet.rows << QVariantList{m_vaccines.at(k), qlonglong(m_counts.due.value(k)),
                                   qlonglong(m_counts.given.value(k))};
    // The period goes into the suggested name in ISO form, as in "统计 2024-01-01 至 2024-01-31.csv".
    exporting::exportWithDialogs(
        m_context.dialogs, sheet,
        QStringLiteral("统计 %1 至 %2.csv")
            .arg(m_countFrom.toString(Qt::ISODate), m_countTo.toString(Qt::ISODate)));
}

void Form1::CmdExportList_Click()
{
    if (!allowed(m_context, clinic::Action::Export))
        return;
    exporting::Sheet sheet;
    sheet.name =
        listKind() == stats::ListKind::Missed ? QStringLiteral("漏种名单") : QStringLiteral("预约名单");
    // The headings are set whether or not there are rows, so an empty list yields a sheet of
    // headings alone.
    sheet.headers = {stats::listColumns()};
    // The list on show: one option's list is gone when the other is chosen.
    if (!m_lines->stringList().isEmpty())
        sheet.rows = stats::listRows(m_listing);
    exporting::exportWithDialogs(m_context.dialogs, sheet, sheet.name + QStringLiteral(".csv"));
}

QStringList Form1::list3Lines() const
{
    return m_lines->stringList();
}

// The list allows a single selection, so there is at most one row; without one the result is an
// empty string.
QString Form1::selectedLine() const
{
    const QModelIndexList rows = List3->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : rows.first().data().toString();
}

// Shared by the three print buttons. Whichever surface is passed, the pages lie in the document of
// vbnprn1, so a new document is started there, and only after the preview call.
void Form1::preview(print::PrintSurface* surface)
{
    surface->ShowPreview();
    // The document can be large; it is drawn again for every preview anyway.
    vbnprn1->StartDocument();
}

void Form1::Command3_Click()
{
    // An empty list is tested first, so the user hears that there is no data rather than that
    // nothing is selected.
    if (m_lines->rowCount() == 0) {
        m_context.dialogs.message(QStringLiteral("没有数据，不能打印。"), Dialogs::Icon::Information);
        return;
    }
    if (List3->selectionModel()->selectedRows().isEmpty()) {
        m_context.dialogs.message(QStringLiteral("没有选择数据，不能打印。"), Dialogs::Icon::Information);
        return;
    }
    // The surface chosen decides which handler draws: vbnprn2 the selected line, vbnprn3 a notice
    // for every line, vbnprn4 the summary.
    preview(vbnprn2);
}

// Prints from the whole list, so unlike Command3_Click it asks for no selection.
void Form1::Command4_Click()
{
    if (m_lines->rowCount() == 0) {
        m_context.dialogs.message(QStringLiteral("没有数据，不能打印。"), Dialogs::Icon::Information);
        return;
    }
    preview(vbnprn3);
}

void Form1::Command5_Click()
{
    if (m_lines->rowCount() == 0) {
        m_context.dialogs.message(QStringLiteral("没有数据，不能打印。"), Dialogs::Icon::Information);
        return;
    }
    preview(vbnprn4);
}

// Drawing goes to vbnprn1, although vbnprn2 sent the signal. begin comes before any drawing, and
// the selection is read at this moment rather than handed over by the button.
void Form1::vbnprn2_RenderPages(int reason)
{
    stats::NoticeLayout::begin(*vbnprn1, reason);
    const QString line = selectedLine();
    // With nothing selected the document is begun but no notice is drawn.
    if (!line.isEmpty())
        stats::NoticeLayout(listKind(), signature(), platform::Formats::longDate(m_context.clock.today()))
            .drawSingle(*vbnprn1, line);
}

void Form1::vbnprn3_RenderPages(int reason)
{
    stats::NoticeLayout::begin(*vbnprn1, reason);
    // The kind, signature and today's date are fetched anew for each rendering and are the same
    // for all notices of the run.
    stats::NoticeLayout(listKind(), signature(), platform::Formats::longDate(m_context.clock.today()))
        .drawEveryLine(*vbnprn1, m_lines->stringList());
}

void Form1::vbnprn4_RenderPages(int reason)
{
    stats::NoticeLayout::begin(*vbnprn1, reason);
    // The total is taken over as the text of Label4, which Command2_Click has filled, and is not
    // counted again here.
    const QString period =
        stats::NoticeLayout::periodLine(DTPicker5->date(), DTPicker6->date(), Label4->text());
    stats::NoticeLayout::drawSummary(*vbnprn1, listKind(), period, m_lines->stringList());
}
