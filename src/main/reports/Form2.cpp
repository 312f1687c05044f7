/*
 * Runs the report window, where the user assigns vaccines to the forms' columns, sets dates,
 * address and reporting units, and previews or exports one of three reports. A report button
 * passes through readyToReport(), which checks the units and the card file; the surface's
 * RenderPages signal then leads to render(), which reads the controls again and counts afresh.
 * Mapping and address edits stay on the screen until saveSettings() writes what differs from the
 * saved copies, while units go to their table at once. openCards() takes the shared card lock
 * before it opens the card file, and each report tries it again if it failed earlier.
 */
#include "Form2.h"

#include "clinic/UnitCounts.h"
#include "export/ReportSheet.h"
#include "pages/ReportPages.h"
#include "platform/Failure.h"

#include "print/PrintSurface.h"
#include "store/Audit.h"
#include "store/CardLock.h"
#include "store/Database.h"
#include "store/Trouble.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

using reports::Kind;
using ui::look::px;
using ui::look::twips;

namespace {

const QString kMappingTable = store::table::kReportVaccines;
const QString kBoosterTable = store::table::kBoosterVaccines;
const QString kAddressTable = store::table::kReportPlace;
const QString kUnitTable = store::table::kReportUnits;
const QString kUnitColumn = QStringLiteral("DanWei");
const QString kAddressBook = store::table::kAddresses;

// Splits the mapping lists by index: 0 to 10 serve the bimonthly and annual forms, 11 to 14 the
// booster form. With kMappingLists at 15, the booster form has 15 - 11 = 4 lists.
constexpr int kPrimaryLists = 11;
// 住址 and DanWei hold at most 20 characters, so a longer unit could never match a card.
constexpr int kUnitWidth = 20;

// Ties one combo box to its hidden field, its caption and the settings column that stores its
// choice. The row's position is the list index i used throughout the window.
struct MappingRow
{
    const char* list;
    const char* field;
    const char16_t* caption;
    const char* column;
};

// The order matters: the first kPrimaryLists rows belong to the primary table and the rest to the
// booster table, and the named members are assigned in this same order.
const MappingRow kMappingRows[Form2::kMappingLists] = {
    {"Combo1", "Text1", u"BCG卡介苗：", "BCG"},       {"Combo2", "Text2", u"OPV糖丸（1）", "OPV1"},
    {"Combo3", "Text3", u"OPV糖丸（2）", "OPV2"},     {"Combo4", "Text4", u"OPV糖丸（3）", "OPV3"},
    {"Combo5", "Text5", u"DPT三联（1）", "DPT1"},     {"Combo6", "Text6", u"DPT三联（2）", "DPT2"},
    {"Combo7", "Text7", u"DPT三联（3）", "DPT3"},     {"Combo8", "Text8", u"MV麻疹：", "MV"},
    {"Combo9", "Text9", u"HepB乙肝（1）", "HepB1"},   {"Combo10", "Text10", u"HepB乙肝（2）", "HepB2"},
    {"Combo11", "Text11", u"HepB乙肝（3）", "HepB3"}, {"Combo31", "Text31", u"OPV糖丸加强", "OPV"},
    {"Combo32", "Text32", u"DPT三联加强", "DPT"},     {"Combo33", "Text33", u"MV麻疹加强：", "MV"},
    {"Combo34", "Text34", u"DT二联加强：", "DT"},
};

const char* const kAddressColumns[4] = {"shen", "shi", "xian", "xiang"};

// Column names alone do not identify a list. Index 7 (Combo8) and index 13 (Combo33) both use the
// column MV, and only the table chosen here keeps the two choices apart.
QString mappingTable(int i)
{
    return i < kPrimaryLists ? kMappingTable : kBoosterTable;
}

// QString::size() counts UTF-16 units, so a rare character outside the basic plane would count as
// 2. Converting to UCS-4 first counts it as 1.
int codePoints(const QString& s)
{
    return int(s.toUcs4().size());
}

} // namespace

Form2::Form2(const AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("报表"));
    setFixedSize(px(9945), px(8370));
    // The controls must exist before the steps below, which write dates, units and stored settings
    // straight into them.
    buildControls();

    vbnprn1 = new print::PrintSurface(m_context.preview, this);
    vbnprn2 = new print::PrintSurface(m_context.preview, this);
    vbnprn3 = new print::PrintSurface(m_context.preview, this);
    vbnprn2->shareDocumentOf(*vbnprn1);
    vbnprn3->shareDocumentOf(*vbnprn1);
    connect(vbnprn1, &print::PrintSurface::RenderPages, this, &Form2::vbnprn1_RenderPages);
    connect(vbnprn2, &print::PrintSurface::RenderPages, this, &Form2::vbnprn2_RenderPages);
    connect(vbnprn3, &print::PrintSurface::RenderPages, this, &Form2::vbnprn3_RenderPages);

    // The settings are kept also when the program ends without this window being closed.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveSettings(); });

    // Comes before the loading steps, which read through the databases opened here and skip their
    // work where a pointer is null.
    openFiles();
    const QDate today = m_context.clock.today();
    for (QDateEdit* picker : {DTPicker1, DTPicker2, DTPicker3, DTPicker4, DTPicker5, DTPicker6})
        picker->setDate(today);
    reloadUnits();
    if (m_start) {
        try {
            // The address book's only column read here bears the same name as its table, hence the
            // constant twice.
            const store::Rows rows = m_start->selectColumns(kAddressBook, {kAddressBook});
            for (const store::Row& r : rows.rows)
                Combodanwei->addItem(r.value(0).toString());
        } catch (const store::Error&) {
            // The address book only offers choices; a unit can still be typed.
        }
    }
    // A combo box makes its first added item current by itself. Without this reset, pressing ">>"
    // at once would add the first address of the book as a unit.
    Combodanwei->setCurrentIndex(-1);
    // Must run before fillMappingLists(), which picks each list's entry by the text of its hidden
    // field. The other way round, the fields would still be empty and the stored choices would not
    // show.
    loadSettings();
    fillMappingLists();

    ui::centreOnScreen(this);
}

// The child widgets and databases still exist while this body runs, so the fields can be read.
// After a close that saved or gave up the changes, the saved copies match the screen and nothing
// is written. An error has nowhere to go here and is dropped.
Form2::~Form2()
{
    saveSettings();
}

void Form2::buildControls()
{
    const QFont captionFont = ui::look::song(10.5);
    const auto label = [this, &captionFont](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        ui::look::styleLabel(l, Qt::black, captionFont);
        l->setGeometry(twips(x, y, w, 285));
        return l;
    };
    const auto groupTitle = [this](const QString& text, int x, int y) {
        auto* l = new QLabel(text, this);
        ui::look::styleLabel(l, ui::look::kDeepRed, ui::look::song(12, true));
        l->setGeometry(twips(x, y, 4200, 330));
        return l;
    };
    const auto picker = [this](const char* name, int x, int y) {
        auto* d = new QDateEdit(this);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setFont(ui::look::song(10.5));
        d->setGeometry(twips(x, y, 1620, 330));
        ui::look::styleInput(d);
        return d;
    };
    const auto button = [this](const char* name, const QString& text, int x, int y, int w, int h) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(twips(x, y, w, h));
        ui::look::styleButton(b);
        return b;
    };

    // The bimonthly and annual forms (upper left).
    groupTitle(QStringLiteral("双月报表及年报表填写项目："), 240, 120);
    label(QStringLiteral("报表月份选择："), 240, 600, 1500);
    DTPicker1 = picker("DTPicker1", 1740, 555);
    label(QStringLiteral("到"), 3420, 600, 300);
    DTPicker2 = picker("DTPicker2", 3720, 555);

    // The booster form (lower left).
    groupTitle(QStringLiteral("加强免疫报表填写项目："), 240, 5100);
    label(QStringLiteral("报表月份选择："), 240, 5580, 1500);
    DTPicker3 = picker("DTPicker3", 1740, 5535);
    label(QStringLiteral("到"), 3420, 5580, 300);
    DTPicker4 = picker("DTPicker4", 3720, 5535);
    label(QStringLiteral("累计月份选择："), 240, 6000, 1500);
    DTPicker5 = picker("DTPicker5", 1740, 5955);
    label(QStringLiteral("到"), 3420, 6000, 300);
    DTPicker6 = picker("DTPicker6", 3720, 5955);

    // Both groups use steps of 345 twips. Index 10 stands at 1080 + 345 * 10 = 4530, above the
    // booster title at 5100; index 11 starts again at 6480 and index 14 ends up at 7515.
    for (int i = 0; i < kMappingLists; ++i) {
        const MappingRow& row = kMappingRows[i];
        const int y = i < kPrimaryLists ? 1080 + 345 * i : 6480 + 345 * (i - kPrimaryLists);
        label(QString::fromUtf16(row.caption), 240, y + 30, 1500);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(row.list));
        list->setEditable(false);
        list->setFont(ui::look::song(10.5));
        list->setGeometry(twips(1740, y, 2100, 315));
        ui::look::styleInput(list);
        // The hidden field, not the list, holds the name that is saved. That lets a stored name
        // survive when the list has no such entry to show.
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(row.field));
        field->hide();
        m_lists[i] = list;
        m_fields[i] = field;
        // The index is captured by value, since i is gone when the signal arrives. The signal also
        // comes when code changes the index, which is why fillMappingLists() blocks it.
        connect(list, &QComboBox::currentIndexChanged, this, [this, i] { MappingList_Click(i); });
    }
    // The named members receive the same pointers as the arrays, position by position, so Combo31
    // takes index 11. A new row in kMappingRows needs its name at the same place here and in the
    // fields below.
    std::tie(Combo1, Combo2, Combo3, Combo4, Combo5, Combo6, Combo7, Combo8, Combo9, Combo10, Combo11,
             Combo31, Combo32, Combo33, Combo34) = std::tuple_cat(m_lists);
    std::tie(Text1, Text2, Text3, Text4, Text5, Text6, Text7, Text8, Text9, Text10, Text11, Text31, Text32,
             Text33, Text34) = std::tuple_cat(m_fields);

    Command1 = button("Command1", QStringLiteral("双月报表"), 4020, 1530, 1320, 450);
    Command4 = button("Command4", QStringLiteral("年报表"), 4020, 2220, 1320, 450);
    Command5 = button("Command5", QStringLiteral("加强报表"), 4020, 6825, 1320, 450);
    // Each report's counts as a spreadsheet, under the report buttons.
    CmdExport1 = button("CmdExport1", QStringLiteral("导出双月报表"), 4020, 2910, 1320, 450);
    CmdExport4 = button("CmdExport4", QStringLiteral("导出年报表"), 4020, 3600, 1320, 450);
    CmdExport5 = button("CmdExport5", QStringLiteral("导出加强报表"), 4020, 7440, 1320, 450);

    // The reporting body and its units (right). Each box shows a name of its column's full 20
    // characters, so the four places stand one under another and the panel's text is a little
    // smaller than the rest of the window.
    groupTitle(QStringLiteral("报告单位设定："), 5640, 120);
    const double panelSize = 9;
    // Holds the addresses of the member pointers, so the loop can set Text111 to Text114
    // themselves. Their object names follow the same count, 111 + i.
    QLineEdit** boxes[4] = {&Text111, &Text112, &Text113, &Text114};
    const QString places[4] = {QStringLiteral("省"), QStringLiteral("市"), QStringLiteral("县"),
                               QStringLiteral("镇")};
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text%1").arg(111 + i));
        box->setFont(ui::look::song(panelSize));
        box->setGeometry(twips(5640, 480 + 390 * i, 3840, 330));
        ui::look::styleInput(box);
        *boxes[i] = box;
        label(places[i], 9540, 525 + 390 * i, 240);
    }
    Combodanwei = new QComboBox(this);
    Combodanwei->setObjectName(QStringLiteral("Combodanwei"));
    ui::proposeFromList(Combodanwei);
    Combodanwei->setFont(ui::look::song(panelSize));
    Combodanwei->setGeometry(twips(5640, 2085, 4200, 330));
    ui::look::styleInput(Combodanwei);
    Command2 = button("Command2", QStringLiteral(">>"), 5640, 2520, 1200, 420);
    Command2->setToolTip(QStringLiteral("把上面的地址加为报告单位"));
    Command3 = button("Command3", QStringLiteral("<<"), 6960, 2520, 1200, 420);
    Command3->setToolTip(QStringLiteral("删除选中的报告单位"));
    Command3->setEnabled(false);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFont(ui::look::song(panelSize));
    List1->setGeometry(twips(5640, 3060, 4200, 4770));
    ui::look::styleInput(List1);

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &Form2::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &Form2::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &Form2::Command5_Click);
    connect(CmdExport1, &QPushButton::clicked, this, [this] { exportReport(Kind::Bimonthly); });
    connect(CmdExport4, &QPushButton::clicked, this, [this] { exportReport(Kind::Annual); });
    connect(CmdExport5, &QPushButton::clicked, this, [this] { exportReport(Kind::Booster); });
    connect(List1, &QListWidget::itemSelectionChanged, this, &Form2::List1_Click);
}

// Opens the two settings files and joins their failures into a single message. A file that cannot
// be opened leaves its pointer null and the window still opens. The card file comes last and
// reports its own trouble.
void Form2::openFiles()
{
    QStringList problems;
    const auto open = [this, &problems](store::DbFile file) -> std::unique_ptr<store::Database> {
        try {
            return std::make_unique<store::Database>(m_context.folder, file);
        } catch (const store::Error& e) {
            problems.append(platform::failureMessage(e, platform::Failure::window(m_context.folder)).text);
            return nullptr;
        }
    };
    m_baobiao = open(store::DbFile::Baobiao);
    m_start = open(store::DbFile::Start);
    if (!problems.isEmpty()) {
        m_context.dialogs.message(problems.join(QStringLiteral("\r\n")), platform::Dialogs::Icon::Critical);
    }
    openCards();
}

// Returns true at once when the card file is already open, so it can be called before every
// report. The lock is taken before the file is opened and stays in m_lock even if the opening
// fails; the next attempt then goes straight on to the file.
bool Form2::openCards()
{
    if (m_cards)
        return true;
    QString why;
    if (!m_lock)
        m_lock = store::CardLock::tryAcquire(m_context.folder, store::CardLock::Mode::Shared, &why);
    if (!m_lock) {
        m_context.dialogs.message(store::cardLockTrouble(why, QStringLiteral("现在不能生成报表。")),
                                  platform::Dialogs::Icon::Warning);
        return false;
    }
    try {
        m_cards = std::make_unique<store::Database>(m_context.folder, store::DbFile::New);
        // The names are not used. Reading them shows that the card table can be read, and a
        // failure here drops the database again, so m_cards is set only after this test has
        // passed.
        m_cards->columnNames(store::kCardTable);
    } catch (const store::Error& e) {
        m_cards.reset();
        platform::tellFailure(
            m_context.dialogs, e,
            platform::Failure::window(m_context.folder, QStringLiteral("\r\n现在不能生成报表。")));
        return false;
    }
    return true;
}

void Form2::loadSettings()
{
    // Both copies get their full length first, so that saveSettings() can index them even when a
    // table below cannot be read. An entry left empty makes any text in its field count as a
    // change.
    m_savedMapping = QStringList(kMappingLists, QString());
    m_savedAddress = QStringList(4, QString());
    if (!m_baobiao)
        return;
    // Each table is read in its own try block, so trouble with the booster table does not cost the
    // primary lists their stored choices, nor the reverse.
    for (const QString& table : {kMappingTable, kBoosterTable}) {
        try {
            const store::Row row = m_baobiao->first(table);
            const QStringList columns = m_baobiao->columnNames(table);
            for (int i = 0; i < kMappingLists; ++i) {
                if (mappingTable(i) != table)
                    continue;
                // The position is looked up by column name, so the order of the columns in the
                // file does not matter.
                const QString value =
                    row.value(int(columns.indexOf(QString::fromLatin1(kMappingRows[i].column)))).toString();
                m_fields[i]->setText(value);
                // The field and its saved copy start out equal, so this entry is written only once
                // the user has changed it.
                m_savedMapping[i] = value;
            }
        } catch (const store::Error&) {
            // A table that cannot be read leaves its lists without a choice.
        }
    }
    try {
        const store::Row row = m_baobiao->first(kAddressTable);
        const QStringList columns = m_baobiao->columnNames(kAddressTable);
        QLineEdit* boxes[4] = {Text111, Text112, Text113, Text114};
        for (int i = 0; i < 4; ++i) {
            const QString value =
                row.value(int(columns.indexOf(QString::fromLatin1(kAddressColumns[i])))).toString();
            boxes[i]->setText(value);
            m_savedAddress[i] = value;
        }
    } catch (const store::Error&) {
        // The boxes stay empty and so does the saved copy: closing writes only what is typed.
    }
}

// Offers the card file's vaccines in every mapping list and shows the choice kept in the hidden
// field. Without an open card file the lists end up empty; readyToReport() calls this again once
// the file can be opened.
void Form2::fillMappingLists()
{
    QStringList vaccines;
    if (m_cards) {
        try {
            vaccines = store::vaccineNames(*m_cards);
        } catch (const store::Error&) {
            // The lists offer nothing; the stored choices stay in their fields and are kept.
        }
    }
    for (int i = 0; i < kMappingLists; ++i) {
        // Filling must not count as a choice: the stored name stays in the field even when it
        // is no longer one of the vaccines.
        const QSignalBlocker blocker(m_lists[i]);
        m_lists[i]->clear();
        m_lists[i]->addItems(vaccines);
        // indexOf() gives -1 for a name that is not among the vaccines, and the list then shows no
        // choice. choices() passes such a list on as an empty name although its field still holds
        // the old one.
        m_lists[i]->setCurrentIndex(int(vaccines.indexOf(m_fields[i]->text())));
    }
}

// Fills the list and m_unitRowids side by side: row n of List1 is the record whose id is
// m_unitRowids[n]. Command3_Click() deletes by that id, so the list must not be sorted or changed
// without the ids.
void Form2::reloadUnits()
{
    List1->clear();
    m_unitRowids.clear();
    if (m_baobiao) {
        try {
            const store::Rows rows = m_baobiao->selectColumns(kUnitTable, {kUnitColumn});
            for (const store::Row& r : rows.rows) {
                List1->addItem(r.value(0).toString());
                m_unitRowids.append(r.rowid);
            }
        } catch (const store::Error& e) {
            platform::tellFailure(m_context.dialogs, e);
        }
    }
    List1->clearSelection();
    List1->setCurrentRow(-1);
    // Emptying a list can drop its selection without a signal, and List1_Click() would then not
    // run. The button is therefore switched off directly.
    Command3->setEnabled(false);
}

void Form2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

// Saves before the window goes. If that fails, the user either leaves without saving or returns to
// the window, in which case the event is ignored and the edits remain on the screen.
void Form2::closeEvent(QCloseEvent* event)
{
    QString error;
    if (!saveSettings(&error)) {
        const QString question =
            QStringLiteral("报表设定无法保存：%1\r\n\r\n点击“是”不保存报表设定，继续退出；"
                           "点击“否”将返回“报表”。")
                .arg(error);
        if (!m_context.dialogs.ask(question, platform::Dialogs::Icon::Warning)) {
            event->ignore();
            return;
        }
        // The user chose to leave without them; do not ask again when the window goes.
        for (int i = 0; i < kMappingLists; ++i)
            m_savedMapping[i] = m_fields[i]->text();
        // saveSettings() compares with these copies, so its later calls, from the destructor or at
        // the end of the program, find no difference and return without trying again.
        m_savedAddress = {Text111->text(), Text112->text(), Text113->text(), Text114->text()};
    }
    event->accept();
}

// Compares the screen with the saved copies and writes only the columns that differ. Without the
// settings file there is nowhere to write, and it returns true so that closing is not held up.
bool Form2::saveSettings(QString* error)
{
    if (!m_baobiao)
        return true;
    const QStringList address{Text111->text(), Text112->text(), Text113->text(), Text114->text()};
    // Groups the changed columns by table, so each table is updated once. A new choice in Combo8
    // gives the pair MV and its name under the primary table; one in Combo33 gives MV under the
    // booster table.
    QHash<QString, store::Values> changes;
    for (int i = 0; i < kMappingLists; ++i) {
        if (m_fields[i]->text() != m_savedMapping.at(i))
            changes[mappingTable(i)].append(
                {QString::fromLatin1(kMappingRows[i].column), m_fields[i]->text()});
    }
    for (int i = 0; i < 4; ++i) {
        if (address.at(i) != m_savedAddress.at(i))
            changes[kAddressTable].append({QString::fromLatin1(kAddressColumns[i]), address.at(i)});
    }
    // Comes before the permission check, so a user who may not change report settings can still
    // close the window as long as nothing was altered.
    if (changes.isEmpty())
        return true;
    if (!m_context.session.may(clinic::Action::ReportSettings)) {
        if (error)
            *error = m_context.session.refusal(clinic::Action::ReportSettings);
        return false;
    }
    try {
        // One transaction spans the changed tables, at most three of them, and the audit entries.
        // The commit comes last, after every update and the log have gone through.
        store::Database::Transaction tx(*m_baobiao);
        QList<store::Change> logged;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
            // The audit entries are built before updateFirst() runs, while the table still holds
            // the old values. An empty table has no first row to compare with and adds no entries.
            const store::Row first = m_baobiao->first(it.key());
            if (!first.isNull())
                logged += store::updateChanges(*m_baobiao, it.key(), first.rowid, it.value(),
                                               QStringLiteral("设置"));
            m_baobiao->updateFirst(it.key(), it.value());
        }
        store::appendAudit(*m_baobiao, m_context.session.stamp(m_context.clock.now()), logged);
        store::commitWrite(*m_baobiao, tx);
    } catch (const store::Error& e) {
        if (error)
            *error = platform::failureMessage(e).text;
        return false;
    }
    // The copies move on only after the commit. A write that failed leaves them as they were, so
    // the next call sees the same differences and tries again.
    for (int i = 0; i < kMappingLists; ++i)
        m_savedMapping[i] = m_fields[i]->text();
    m_savedAddress = address;
    return true;
}

// An index of -1 means no choice and leaves the field alone; otherwise clearing a list would wipe
// the stored name.
void Form2::MappingList_Click(int i)
{
    if (m_lists[i]->currentIndex() >= 0)
        m_fields[i]->setText(m_lists[i]->currentText());
}

// Checks permission, then the text, then the file, and writes the unit to its table at once. The
// messages about the text return the focus to the box, so it can be corrected straight away.
void Form2::Command2_Click()
{
    if (!allowed(m_context, clinic::Action::ReportSettings))
        return;
    const QString unit = Combodanwei->currentText();
    if (unit.isEmpty()) {
        m_context.dialogs.message(QStringLiteral("请先选择或输入报告单位，再按“>>”。"),
                                  platform::Dialogs::Icon::Warning);
        Combodanwei->setFocus();
        return;
    }
    // Counts characters, not bytes: a unit of exactly 20 passes and one of 21 is refused.
    if (codePoints(unit) > kUnitWidth) {
        m_context.dialogs.message(QStringLiteral("报告单位最多 %1 个字，请改短一些。").arg(kUnitWidth),
                                  platform::Dialogs::Icon::Warning);
        Combodanwei->setFocus();
        return;
    }
    if (!m_baobiao) {
        m_context.dialogs.message(store::whyUnavailable(m_context.folder, store::DbFile::Baobiao) +
                                      QStringLiteral("\r\n报告单位没有保存。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        store::appendLogged(*m_baobiao, m_context.session.stamp(m_context.clock.now()), kUnitTable,
                            {{kUnitColumn, unit}});
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("报告单位不能保存：")));
        return;
    }
    // Reading the table again, instead of adding the text to the list, also brings in the new
    // record's id, which a later deletion needs.
    reloadUnits();
}

void Form2::List1_Click()
{
    Command3->setEnabled(!List1->selectedItems().isEmpty());
}

void Form2::Command3_Click()
{
    const int n = List1->currentRow();
    // Qt keeps the current row apart from the selection, so both are tested. The bounds check
    // guards the index into m_unitRowids, and deleting by id picks the right record even when two
    // units have the same text.
    if (n < 0 || n >= m_unitRowids.size() || List1->selectedItems().isEmpty() || !m_baobiao)
        return;
    if (!allowed(m_context, clinic::Action::ReportSettings))
        return;
    try {
        store::removeLogged(*m_baobiao, m_context.session.stamp(m_context.clock.now()), kUnitTable,
                            m_unitRowids.at(n));
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("报告单位不能删除：")));
        return;
    }
    reloadUnits();
}

// Gives one name per list of the form, in list order: 11 entries for the bimonthly and annual
// forms, 4 for the booster form. A list without a choice adds an empty string, which keeps the
// later names in their places.
QStringList Form2::choices(Kind kind) const
{
    QStringList out;
    const int first = kind == Kind::Booster ? kPrimaryLists : 0;
    const int n = kind == Kind::Booster ? kMappingLists - kPrimaryLists : kPrimaryLists;
    for (int i = first; i < first + n; ++i)
        out.append(m_lists[i]->currentIndex() >= 0 ? m_lists[i]->currentText() : QString());
    return out;
}

// Entry 0 is the period of the report itself and is used for the page and the file name. Only the
// booster form has a separate cumulative period in entry 1; the other two forms repeat the same
// one.
std::array<reports::Period, 2> Form2::periods(Kind kind) const
{
    if (kind == Kind::Booster)
        return {reports::Period{DTPicker3->date(), DTPicker4->date()},
                reports::Period{DTPicker5->date(), DTPicker6->date()}};
    const reports::Period period{DTPicker1->date(), DTPicker2->date()};
    return {period, period};
}

void Form2::Command1_Click()
{
    showReport(Kind::Bimonthly, *vbnprn1);
}

void Form2::Command4_Click()
{
    showReport(Kind::Annual, *vbnprn2);
}

void Form2::Command5_Click()
{
    showReport(Kind::Booster, *vbnprn3);
}

std::optional<reports::ResolvedColumns> Form2::readyToReport(Kind kind)
{
    if (List1->count() == 0) {
        m_context.dialogs.message(QStringLiteral("没有设定报告单位，不能生成报表。"),
                                  platform::Dialogs::Icon::Warning);
        return std::nullopt;
    }
    if (!openCards())
        return std::nullopt;
    QStringList columns;
    try {
        columns = m_cards->columnNames(store::kCardTable);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::work(QStringLiteral("报表不能生成：")));
        return std::nullopt;
    }
    // The lists are filled together, so the first one speaks for all. The refill must come before
    // choices() below, which would read only empty names from unfilled lists.
    if (m_lists[0]->count() == 0 && store::vaccineCount(int(columns.size())) > 0)
        fillMappingLists(); // the card file could not be opened when the window opened
    return reports::resolveColumns(kind, choices(kind), columns, periods(kind));
}

// Columns that could not be resolved bring a warning but do not stop the preview. The resolved
// columns are not handed on, because render() works them out again from what the screen shows at
// that moment.
void Form2::showReport(Kind kind, print::PrintSurface& surface)
{
    const std::optional<reports::ResolvedColumns> resolved = readyToReport(kind);
    if (!resolved)
        return;
    if (!resolved->missing.isEmpty())
        m_context.dialogs.message(reports::missingMessage(resolved->missing),
                                  platform::Dialogs::Icon::Warning);
    surface.ShowPreview();
}

void Form2::exportReport(Kind kind)
{
    if (!allowed(m_context, clinic::Action::Export))
        return;
    const std::optional<reports::ResolvedColumns> resolved = readyToReport(kind);
    if (!resolved)
        return;
    QStringList units;
    for (int i = 0; i < List1->count(); ++i)
        units.append(List1->item(i)->text());
    // Counted into a local table, so an export leaves m_counts, the result of the last rendering,
    // untouched.
    reports::CountTable counts;
    try {
        counts = reports::countUnits(*m_cards, units, resolved->columns);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::work(QStringLiteral("报表不能生成：")));
        return;
    }
    const exporting::Sheet sheet = reports::reportSheet(units, kind, counts);
    // The booster form names its file after the report period, not the cumulative one. For January
    // and February 2023 the name ends in "2023-01-01 至 2023-02-28.csv".
    const reports::Period period = periods(kind).at(0);
    exporting::exportWithDialogs(
        m_context.dialogs, sheet,
        QStringLiteral("%1 %2 至 %3.csv")
            .arg(sheet.name, period.start.toString(Qt::ISODate), period.end.toString(Qt::ISODate)));
}

void Form2::vbnprn1_RenderPages(int reason)
{
    render(Kind::Bimonthly, reason);
}

void Form2::vbnprn2_RenderPages(int reason)
{
    render(Kind::Annual, reason);
}

void Form2::vbnprn3_RenderPages(int reason)
{
    render(Kind::Booster, reason);
}

// Draws one form, reading units, mapping, dates and address from the controls each time, whether
// they have been saved or not.
void Form2::render(Kind kind, int reason)
{
    // Every form draws on the first surface, whose document the other two share.
    print::PrintSurface& s = *vbnprn1;
    // The page is set up for reason 0 only; with any other reason the drawing uses the page
    // settings already in place.
    if (reason == 0)
        s.SetupPage(9, 2, 25, 25, 25, 25, 0, 10);
    s.StartDocument();

    QStringList units;
    for (int i = 0; i < List1->count(); ++i)
        units.append(List1->item(i)->text());
    // The kind serves as index into three tables, so a further kind needs a larger array. The
    // entry is cleared before the checks, so that after an early return or a failed count counts()
    // does not give the numbers of an earlier rendering.
    reports::CountTable& counts = m_counts[int(kind)];
    counts = {};
    if (units.isEmpty() || !m_cards)
        return;
    try {
        const reports::ResolvedColumns resolved = reports::resolveColumns(
            kind, choices(kind), m_cards->columnNames(store::kCardTable), periods(kind));
        counts = reports::countUnits(*m_cards, units, resolved.columns);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::work(QStringLiteral("报表不能生成：")));
        return;
    }
    // The page is given the report period alone; the booster form's cumulative period has already
    // gone into the counts through the resolved columns.
    const reports::PageInput input{periods(kind).at(0),
                                   {Text111->text(), Text112->text(), Text113->text(), Text114->text()},
                                   m_context.clock.today()};
    reports::ReportPages(kind).drawPages(s, input, units, counts);
}
