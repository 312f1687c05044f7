/*
 * Shows the setup window, in which the vaccine schedule and the two texts put around the printed
 * text are edited. The current row of m_schedule is the position that the grid, the navigator and
 * the editor boxes all follow, through Data1_Reposition. Adding, changing or deleting a dose
 * raises m_changes, and renames are gathered in m_renamedTo. Closing the window goes through
 * leave, which saves the texts and, after a change, asks, makes backups and rebuilds the card file
 * from the new schedule. When that rebuild is declined or does not succeed, the window stays open.
 */
#include "FrmStart.h"

#include "CardRebuild.h"
#include "FrmBackup.h"
#include "FrmProducts.h"
#include "Schedule.h"
#include "ScheduleModel.h"
#include "platform/Failure.h"
#include "store/Backup.h"

#include "clinic/ScheduleTable.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Formats.h"
#include "store/ScheduleEligibility.h"
#include "store/Tables.h"
#include "store/Trouble.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

using ui::look::px;
using ui::look::twips;

namespace {

const QString kSchedule = store::table::kSchedule;
const QString kName = store::scheduleColumn::kName;
const QString kReference = store::scheduleColumn::kReference;
const QString kInterval = store::scheduleColumn::kInterval;
const QString kDayRule = store::scheduleColumn::kDayRule;
const QString kForSex = store::scheduleColumn::kForSex;
const QString kBornFrom = store::scheduleColumn::kBornFrom;
const QString kTexts = store::table::kScheduleText;
const QString kHead = QStringLiteral("文本前加");
const QString kEnd = QStringLiteral("文本后加");

// Expects the bare line feeds a QPlainTextEdit gives. A text already holding "\r\n" would come out
// with "\r\r\n", so the conversion belongs only at the step into the database, with fromStored as
// its opposite on the way back.
QString toStored(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString fromStored(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Measures a shown text as toStored would write it, each line feed counting as two characters:
// "a\nb" has 3 characters on screen and counts 4. The typing limit is compared with this length.
int storedLength(const QString& shown)
{
    return int(shown.size() + shown.count(QLatin1Char('\n')));
}

/// Chooses the entry that reads as the value; a value the list lacks keeps the previous choice.
void choose(QComboBox* combo, const QString& value)
{
    const int index = combo->findText(value, Qt::MatchExactly);
    // findText gives -1 for a missing value, and setting that index would leave the box blank,
    // with an empty text for editorValues to write.
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

// The order of the body matters: the build methods create the controls, the connections need them,
// and openSchedule then fills or disables them. Opening the schedule earlier would work on
// controls that do not exist yet.
FrmStart::FrmStart(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                   QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_folder(folder), m_dialogs(dialogs), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmStart"));
    setWindowTitle(QStringLiteral("初始设定"));
    setFixedSize(px(7830), px(6870));
    QPalette background = palette();
    background.setColor(QPalette::Window, ui::look::kButton);
    setPalette(background);

    buildScheduleEditor();
    buildScheduleGrid();
    buildButtons();
    buildEligibility();
    buildPrintTexts();
    // Connected before openSchedule, so the name that Data1_Reposition puts into the box already
    // enables CodAdd.
    connect(TetName, &QLineEdit::textChanged, this, &FrmStart::TetName_Change);
    connect(CodAdd, &QPushButton::clicked, this, &FrmStart::CodAdd_Click);
    connect(CodRen, &QPushButton::clicked, this, &FrmStart::CodRen_Click);
    connect(CodDel, &QPushButton::clicked, this, &FrmStart::CodDel_Click);
    connect(CodExit, &QPushButton::clicked, this, &FrmStart::CodExit_Click);
    connect(CodBackup, &QPushButton::clicked, this, &FrmStart::CodBackup_Click);
    connect(productsButton, &QPushButton::clicked, this, &FrmStart::productsButton_Click);
    // The texts are kept even when the program is ended without this window being closed.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { savePrintTexts(); });

    // loadPrintTexts reads through the m_start opened here and returns at once when the opening
    // failed.
    openSchedule();
    loadPrintTexts();

    ui::centreOnScreen(this);
}

QLabel* FrmStart::caption(const QString& name, const QString& text, int x, int y)
{
    return ui::caption(this, name, text).at(x, y);
}

void FrmStart::buildScheduleEditor()
{
    const QFont editorFont = ui::look::song(9);
    const QString captions[4] = {QStringLiteral("疫苗名称："), QStringLiteral("参照时间："),
                                 QStringLiteral("间隔时间："), QStringLiteral("特定时间：")};
    // The captions stand 1560 apart, at 120, 1680, 3240 and 4800, which are also the left edges of
    // the four boxes below them. Moving one means moving the other.
    for (int i = 0; i < 4; ++i)
        Label1[i] = caption(QStringLiteral("Label1(%1)").arg(i), captions[i], 120 + 1560 * i, 120);

    TetName =
        ui::textBox(this, QStringLiteral("TetName")).maxLength(setup::kNameWidth).at(120, 360, 1455, 300);

    const auto list = [&](const QString& name, const QStringList& entries, int x, int w) {
        QComboBox* c = ui::dropDown(this, name).at(x, 360, w, 300);
        c->addItems(entries); // the editor starts on the first entry of each list
        return c;
    };
    // Offers birth alone for now. The dose names are added in Form_Activate and, after a change or
    // deletion, by repairReferences, so a row that refers to another dose cannot be matched here
    // before the first showing.
    CmbGether = list(QStringLiteral("CmbGether"), {store::kBirth}, 1680, 1455);
    CmbDate = list(QStringLiteral("CmbDate"), intervalWords(), 3240, 1455);
    CmbSum = list(QStringLiteral("CmbSum"), dayRules(), 4800, 1500);
    for (QWidget* editor : {static_cast<QWidget*>(TetName), static_cast<QWidget*>(CmbGether),
                            static_cast<QWidget*>(CmbDate), static_cast<QWidget*>(CmbSum)}) {
        editor->setFont(editorFont);
        ui::look::styleInput(editor, ui::look::kSetupInput);
    }
}

void FrmStart::buildScheduleGrid()
{
    const QFont editorFont = ui::look::song(9);
    LabName = new QLabel(this);
    LabName->setObjectName(QStringLiteral("LabName"));
    ui::look::styleLabel(LabName, ui::look::kBlue, ui::look::song(15.75, true));
    LabName->setAlignment(Qt::AlignCenter);
    LabName->setFrameStyle(QFrame::Box | QFrame::Plain);
    LabName->setGeometry(twips(0, 720, 6300, 375));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(twips(0, 1065, 6300, 4290));
    DBGrid1->setFont(editorFont);
    // The grid only shows and selects. Changes are made through the boxes above it, so each one
    // passes the checks and the question of its button handler.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->verticalHeader()->setDefaultSectionSize(px(300));
    DBGrid1->verticalHeader()->setFixedWidth(px(270));
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    ui::look::styleInput(DBGrid1, ui::look::kSetupInput);

    Data1 = new QWidget(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data1->setGeometry(twips(6840, 0, 960, 345));
    auto* navigation = new QHBoxLayout(Data1);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(0);
    // The last argument is an index into the table of steps in navigatorButton: 0 first, 1
    // previous, 2 next, 3 last.
    navigation->addWidget(navigatorButton(QStringLiteral("MoveFirst"), QStringLiteral("|◀"), 0));
    navigation->addWidget(navigatorButton(QStringLiteral("MovePrevious"), QStringLiteral("◀"), 1));
    navigation->addWidget(navigatorButton(QStringLiteral("MoveNext"), QStringLiteral("▶"), 2));
    navigation->addWidget(navigatorButton(QStringLiteral("MoveLast"), QStringLiteral("▶|"), 3));
}

void FrmStart::buildButtons()
{
    const auto button = [&](const QString& name, const QString& text, int y) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(twips(6480, y, 1215, 495));
        b->setFont(ui::look::song(10.5));
        ui::look::styleButton(b);
        return b;
    };
    CodAdd = button(QStringLiteral("CodAdd"), QStringLiteral("添加"), 480);
    // The name box starts empty, and TetName_Change turns the button on once it holds text.
    CodAdd->setEnabled(false);
    CodRen = button(QStringLiteral("CodRen"), QStringLiteral("变更"), 1320);
    CodDel = button(QStringLiteral("CodDel"), QStringLiteral("删除"), 2160);
    CodExit = button(QStringLiteral("CodExit"), QStringLiteral("确定"), 6120);
    CodBackup = button(QStringLiteral("CodBackup"), QStringLiteral("备份与恢复"), 3000);
    productsButton = button(QStringLiteral("productsButton"), QStringLiteral("疫苗产品"), 5040);
}

void FrmStart::buildEligibility()
{
    const QFont editorFont = ui::look::song(9);
    // Who the dose is for, between the buttons: a dose for girls only, or from a birth date on.
    LabForSex = caption(QStringLiteral("LabForSex"), QStringLiteral("适用性别："), 6480, 3660);
    CmbForSex = ui::dropDown(this, QStringLiteral("CmbForSex")).at(6480, 3900, 1215, 300);
    CmbForSex->addItems({store::kEveryChild, QStringLiteral("男"), QStringLiteral("女")}); // 全部 chosen
    LabBornFrom = caption(QStringLiteral("LabBornFrom"), QStringLiteral("出生不早于："), 6480, 4320);
    // Ten characters are just enough for a date written as 2011-11-10.
    TxtBornFrom = ui::textBox(this, QStringLiteral("TxtBornFrom")).maxLength(10).at(6480, 4560, 1215, 300);
    for (QWidget* editor : {static_cast<QWidget*>(CmbForSex), static_cast<QWidget*>(TxtBornFrom)}) {
        editor->setFont(editorFont);
        ui::look::styleInput(editor, ui::look::kSetupInput);
    }
}

void FrmStart::buildPrintTexts()
{
    const QFont editorFont = ui::look::song(9);
    Label2 = caption(QStringLiteral("Label2"), QStringLiteral("添加在打印文本前："), 150, 5385);
    Label3 = caption(QStringLiteral("Label3"), QStringLiteral("添加在打印文本后："), 3360, 5385);
    const auto textArea = [&](const QString& name, int x, int w) {
        auto* t = new QPlainTextEdit(this);
        t->setObjectName(name);
        // Inside the window with a margin below, so the last line is never under its frame.
        t->setGeometry(twips(x, 5595, w, 1155));
        t->setFont(editorFont);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        ui::look::styleInput(t, ui::look::kSetupInput);
        // The signal tells where the text changed and how many characters came in, which
        // keepWithinLimit needs to cut the new characters rather than the end of the whole text.
        // It also fires for changes made by code, hence the m_trimming flag.
        connect(t->document(), &QTextDocument::contentsChange, this,
                [this, t](int position, int, int added) { keepWithinLimit(t, position, added); });
        return t;
    };
    THead = textArea(QStringLiteral("THead"), 0, 3030);
    TEnd = textArea(QStringLiteral("TEnd"), 3240, 3060);
}

// Failure to open is told once and leaves m_schedule and m_start null, which the other methods
// test before they use them. The window still opens then, with the schedule and text controls
// disabled.
void FrmStart::openSchedule()
{
    try {
        try {
            store::ensureEligibilityColumns(m_folder);
        } catch (const store::Error&) {
            // A schedule that cannot take the columns (a desk's role on a server) is for every
            // child; the file's own trouble, if any, is told just below.
        }
        m_start = std::make_unique<store::Database>(m_folder, store::DbFile::Start);
        const QStringList columns = m_start->columnNames(kSchedule);
        // Both columns must be there. With only one of them the two boxes stay disabled, and
        // editorValues leaves both out of what it writes, so a change does not name a column the
        // table lacks.
        m_eligibility = columns.contains(kForSex) && columns.contains(kBornFrom);
        m_schedule = std::make_unique<store::RecordSource>(*m_start, kSchedule);
        // Handed over as a function, not a value, so the stamp takes its time from the clock when
        // it is asked for and not from when the window was opened.
        m_schedule->setAuditStamp([this] { return stamp(); });
    } catch (const store::Error& e) {
        // The record source was built on the database object, so it is released first.
        m_schedule.reset();
        m_start.reset();
        platform::tellFailure(
            m_dialogs, e,
            platform::Failure::window(m_folder, QStringLiteral("\r\n疫苗名称表和打印文本不能修改。")));
    }
    if (m_schedule) {
        m_model = new setup::ScheduleModel(*m_schedule, this);
        DBGrid1->setModel(m_model);
        // The names take what the two short columns leave.
        QHeaderView* columns = DBGrid1->horizontalHeader();
        for (int i = 0; i < m_model->columnCount(); ++i) {
            // Columns 0 and 1 share the free width, columns 2 and 3 are 1080 wide and those after
            // them 840.
            columns->setSectionResizeMode(i, i < 2 ? QHeaderView::Stretch : QHeaderView::Fixed);
            if (i >= 2)
                columns->resizeSection(i, px(i < 4 ? 1080 : 840));
        }
        // Has to follow setModel, because a view gets a new selection model with each model and a
        // connection to the earlier one would never fire.
        connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &FrmStart::DBGrid1_RowColChange);
        Data1_Reposition();
    } else {
        // CodAdd needs no place in this list: it started disabled, and with the name box empty and
        // disabled nothing turns it on. CodBackup and productsButton stay enabled, so the backup
        // window can be reached even when the schedule cannot be opened.
        for (QWidget* w :
             {static_cast<QWidget*>(TetName), static_cast<QWidget*>(CmbGether),
              static_cast<QWidget*>(CmbDate), static_cast<QWidget*>(CmbSum), static_cast<QWidget*>(Data1),
              static_cast<QWidget*>(CodRen), static_cast<QWidget*>(CodDel), static_cast<QWidget*>(THead),
              static_cast<QWidget*>(TEnd)})
            w->setEnabled(false);
    }
    CmbForSex->setEnabled(m_schedule && m_eligibility);
    TxtBornFrom->setEnabled(m_schedule && m_eligibility);
}

store::AuditStamp FrmStart::stamp() const
{
    return m_session.stamp(m_clock.now());
}

// The text is saved first, while m_start still exists. There is no one to ask at this point, so a
// failure is not told. After an earlier save by leave or at the end of the program, the call finds
// nothing changed and writes nothing.
FrmStart::~FrmStart()
{
    savePrintTexts();
    // The grid must not ask the model for rows once the schedule below it is gone.
    DBGrid1->setModel(nullptr);
    // As a child of the window the model would be deleted by the base class, which runs after the
    // members are gone, and it would then outlive the record source it refers to.
    delete m_model;
}

QStringList FrmStart::intervalWords()
{
    return store::intervalNames();
}

QStringList FrmStart::dayRules()
{
    return store::dayRuleNames();
}

QString FrmStart::leaveQuestion()
{
    return QStringLiteral(
        "数据库数据已经改变，\r\n点击“是”将会删除以前的数据库，\r\n"
        "建立最新的空数据库，旧数据将存储为“*.old”文件。\r\n\r\n点击“否”将返回“初始设定”。");
}

QToolButton* FrmStart::navigatorButton(const QString& name, const QString& text, int index)
{
    // Being a child of Data1, the button is disabled together with it when there is no schedule.
    // Data1 must therefore exist before this is called.
    auto* b = new QToolButton(Data1);
    b->setObjectName(name);
    b->setText(text);
    b->setFont(ui::look::song(7));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    ui::look::styleButton(b);
    // The order must match the indexes passed by buildScheduleGrid. Static storage lets the click
    // handler use the table long after this method has returned.
    static constexpr void (store::RecordSource::*steps[])() = {
        &store::RecordSource::moveFirst, &store::RecordSource::movePrevious, &store::RecordSource::moveNext,
        &store::RecordSource::moveLast};
    connect(b, &QToolButton::clicked, this, [this, index] { navigate(steps[index]); });
    return b;
}

void FrmStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

void FrmStart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event comes again each time a hidden window is shown, and a second Form_Activate
    // would add the dose names to CmbGether twice.
    if (!m_activated) {
        m_activated = true;
        Form_Activate();
    }
}

void FrmStart::Form_Activate()
{
    if (!m_schedule)
        return;
    if (m_schedule->isEmpty()) {
        updateEditButtons();
        return;
    }
    updateEditButtons();
    // Column 0 is taken for the dose name, as in namesExcept, so a changed column order in the
    // record source would affect both.
    for (int i = 0; i < m_schedule->recordCount(); ++i)
        CmbGether->addItem(m_schedule->row(i).value(0).toString());
    // Runs after the names are in the list, so that Data1_Reposition can now select a reference to
    // another dose, which it could not find when the schedule was opened.
    reloadSchedule();
}

// Takes the step as a pointer to a member of RecordSource, so the four buttons share the checks
// and the redraw. With 5 rows the last position is 4, and a next step from there returns before it
// is carried out.
void FrmStart::navigate(void (store::RecordSource::*step)())
{
    if (!m_schedule || m_schedule->isEmpty())
        return;
    // Next on the last row stays there, as previous on the first does.
    if (step == &store::RecordSource::moveNext && m_schedule->position() >= m_schedule->recordCount() - 1)
        return;
    ((*m_schedule).*step)();
    Data1_Reposition();
}

// Brings the screen in line with the current row, and is to be called after every move of the
// position or reload of the rows. Without a current row the editor boxes keep their contents; only
// the heading and the grid selection are cleared.
void FrmStart::Data1_Reposition()
{
    if (!m_schedule)
        return;
    if (m_schedule->hasCurrent()) {
        const QString name = m_schedule->value(kName).toString();
        TetName->setText(name);
        choose(CmbGether, m_schedule->value(kReference).toString());
        choose(CmbDate, m_schedule->value(kInterval).toString());
        choose(CmbSum, m_schedule->value(kDayRule).toString());
        if (m_eligibility) {
            const QString sex = schedule::forSexOf(m_schedule->value(kForSex));
            CmbForSex->setCurrentText(sex.isEmpty() ? store::kEveryChild : sex);
            const QDate from = m_schedule->value(kBornFrom).toDate();
            TxtBornFrom->setText(from.isValid() ? platform::Formats::isoDate(from) : QString());
        }
        LabName->setText(name);
    } else {
        LabName->clear();
    }
    m_model->currentMoved();
    // Setting the grid's current index fires currentRowChanged, which leads to
    // DBGrid1_RowColChange. The flag makes that handler ignore moves that came from here, so only
    // the user's own selection sets the position.
    m_showingGrid = true;
    if (m_schedule->hasCurrent()) {
        const QModelIndex index = m_model->index(m_schedule->position(), 0);
        DBGrid1->setCurrentIndex(index);
        DBGrid1->scrollTo(index);
    } else {
        DBGrid1->clearSelection();
    }
    m_showingGrid = false;
}

void FrmStart::DBGrid1_RowColChange(const QModelIndex& current)
{
    if (m_showingGrid || !m_schedule || !current.isValid() || current.row() == m_schedule->position())
        return;
    m_schedule->setPosition(current.row());
    Data1_Reposition();
}

void FrmStart::TetName_Change()
{
    CodAdd->setEnabled(!TetName->text().isEmpty());
}

void FrmStart::updateEditButtons()
{
    const bool rows = m_schedule && !m_schedule->isEmpty();
    CodRen->setEnabled(rows);
    CodDel->setEnabled(rows);
}

// Leaves out the row at the given index; -1 matches no row and gives all the names. A new dose is
// checked against every name, while a changed one is checked without its own row, so its present
// name does not count as taken by another.
QStringList FrmStart::namesExcept(int row) const
{
    QStringList names;
    for (int i = 0; i < m_schedule->recordCount(); ++i) {
        if (i != row)
            names.append(m_schedule->row(i).value(0).toString());
    }
    return names;
}

// A dose for every child is written as null for the sex, not as the word shown in the box. A date
// that cannot be read becomes null as well, the same as an empty box, so the handlers must call
// eligibilityReadable first or a mistyped date would silently lift the limit.
store::Values FrmStart::editorValues() const
{
    store::Values values{{kName, TetName->text()},
                         {kReference, CmbGether->currentText()},
                         {kInterval, CmbDate->currentText()},
                         {kDayRule, CmbSum->currentText()}};
    if (m_eligibility) {
        const QString sex = CmbForSex->currentText();
        values.append({kForSex, sex == store::kEveryChild ? QVariant() : QVariant(sex)});
        const std::optional<QDate> from = platform::Formats(m_clock).parseDate(TxtBornFrom->text());
        values.append({kBornFrom, from ? QVariant(*from) : QVariant()});
    }
    return values;
}

bool FrmStart::eligibilityReadable()
{
    // Spaces alone count as empty, which means no limit on the birth date. Without the eligibility
    // columns the box is not written at all, so its text does not matter.
    const QString typed = TxtBornFrom->text().trimmed();
    if (!m_eligibility || typed.isEmpty() || platform::Formats(m_clock).isDate(typed))
        return true;
    m_dialogs.message(QStringLiteral("“出生不早于”不是日期：%1\r\n请输入日期，如 2011-11-10；"
                                     "对所有出生日期的儿童都适用时，请留空。")
                          .arg(typed),
                      platform::Dialogs::Icon::Warning);
    TxtBornFrom->setFocus();
    return false;
}

void FrmStart::showError(const store::Error& error)
{
    platform::tellFailure(m_dialogs, error, platform::Failure::work());
}

// After a reload that fails, the trouble is told and the grid, buttons and boxes are still redrawn
// from m_schedule. The redraw of the boxes comes last, since it needs the refreshed model to find
// the row's index.
void FrmStart::reloadSchedule()
{
    try {
        m_schedule->reload();
    } catch (const store::Error& e) {
        showError(e);
    }
    m_model->refresh();
    updateEditButtons();
    Data1_Reposition();
}

bool FrmStart::allowed(clinic::Action action)
{
    // The login lets in administrators only; the handlers ask all the same.
    if (m_session.may(action))
        return true;
    m_dialogs.message(m_session.refusal(action), platform::Dialogs::Icon::Warning);
    return false;
}

void FrmStart::CodAdd_Click()
{
    if (!m_schedule || !allowed(clinic::Action::Schedule))
        return;
    const QString name = TetName->text();
    // Refused before the question, so a name that would break the card table is never counted.
    if (auto problem = setup::nameProblem(name, namesExcept(-1))) {
        m_dialogs.message(*problem, platform::Dialogs::Icon::Warning);
        TetName->setFocus();
        return;
    }
    if (!eligibilityReadable())
        return;
    if (!m_dialogs.ask(QStringLiteral("确实要添加此项吗？")))
        return;
    // Counted once the question is answered with yes and before the write, so leave also offers
    // the rebuild when the write then fails.
    ++m_changes;
    try {
        m_schedule->addNew(editorValues());
        // The new dose can be chosen as a reference straight away; reloadSchedule redraws the rows
        // but does not add to this list.
        CmbGether->addItem(name);
    } catch (const store::Error& e) {
        showError(e);
    }
    reloadSchedule();
}

void FrmStart::CodRen_Click()
{
    if (!m_schedule || !allowed(clinic::Action::Schedule))
        return;
    if (m_schedule->hasCurrent()) {
        if (auto problem = setup::nameProblem(TetName->text(), namesExcept(m_schedule->position()))) {
            m_dialogs.message(*problem, platform::Dialogs::Icon::Warning);
            TetName->setFocus();
            return;
        }
    }
    if (!eligibilityReadable())
        return;
    if (!m_dialogs.ask(QStringLiteral("确实要更改此项吗？")))
        return;
    ++m_changes;
    if (m_schedule->isEmpty())
        return;
    try {
        // Read before the update, since afterwards the row holds the new name and the rename could
        // no longer be noticed.
        const QString before = m_schedule->value(kName).toString();
        m_schedule->update(editorValues());
        const QString after = TetName->text();
        if (after != before) {
            // The rebuild carries the dates of the card file's dose under its newest name.
            QString first = before;
            // Keeps one entry for each dose, keyed by the name the card file knows. Renaming A to
            // B stores A→B; renaming B to C then finds B as the value under A, and the insert
            // replaces it with A→C. An entry B→C would name a dose the card file does not have. An
            // update that throws never gets here.
            for (auto it = m_renamedTo.cbegin(); it != m_renamedTo.cend(); ++it) {
                if (it.value() == before)
                    first = it.key();
            }
            m_renamedTo.insert(first, after);
        }
    } catch (const store::Error& e) {
        showError(e);
    }
    // Called after a failed update too, so the list of references and the grid are rebuilt from
    // what is stored.
    repairReferences();
}

void FrmStart::CodDel_Click()
{
    if (!m_schedule || !allowed(clinic::Action::Schedule))
        return;
    if (!m_dialogs.ask(QStringLiteral("确实要删除此项吗？")))
        return;
    ++m_changes;
    if (!m_schedule->isEmpty()) {
        try {
            m_schedule->deleteCurrent();
        } catch (const store::Error& e) {
            showError(e);
        }
        repairReferences();
    }
    updateEditButtons();
}

// Refills the list of references after a name has changed or gone. When the repair fails, the
// names come from the rows m_schedule holds at that moment, so the list is not left empty.
void FrmStart::repairReferences()
{
    QStringList names;
    try {
        names = setup::repairReferences(*m_start);
    } catch (const store::Error& e) {
        showError(e);
        names = namesExcept(-1);
    }
    CmbGether->clear();
    CmbGether->addItem(store::kBirth);
    CmbGether->addItems(names);
    // Birth is the fallback selection. reloadSchedule comes after it, because Data1_Reposition
    // then picks the current row's own reference out of the refilled list.
    CmbGether->setCurrentIndex(0);
    reloadSchedule();
}

// An empty table is thrown as an error of its own, so it ends in the same place as a failed read:
// the trouble is told, both boxes are disabled and m_textsLoaded is not set.
void FrmStart::loadPrintTexts()
{
    if (!m_start)
        return;
    try {
        const store::Row row = m_start->first(kTexts);
        if (row.isNull())
            throw store::Error(store::Error::Generic,
                               QStringLiteral("数据库文件 %1 的数据表 %2 是空的，打印文本无法保存。")
                                   .arg(m_start->displayName(), kTexts));
        const QStringList columns = m_start->columnNames(kTexts);
        m_savedHead = row.value(int(columns.indexOf(kHead))).toString();
        m_savedEnd = row.value(int(columns.indexOf(kEnd))).toString();
    } catch (const store::Error& e) {
        showError(e);
        THead->setEnabled(false);
        TEnd->setEnabled(false);
        return;
    }
    // A stored text is shown whole, even one longer than the limit of typing.
    m_trimming = true;
    THead->setPlainText(fromStored(m_savedHead));
    TEnd->setPlainText(fromStored(m_savedEnd));
    m_trimming = false;
    // keepWithinLimit returned early while the texts were put in, so their lengths are recorded
    // here. They are what permits a text longer than the limit to stay.
    m_textLength[THead] = storedLength(THead->toPlainText());
    m_textLength[TEnd] = storedLength(TEnd->toPlainText());
    // Set last. Until then savePrintTexts does nothing, so boxes that were never filled cannot
    // overwrite the stored texts with empty ones.
    m_textsLoaded = true;
}

// Runs after each change of a text box and takes back what goes beyond the limit. Deleting is
// never cut, because only characters just added are removed.
void FrmStart::keepWithinLimit(QPlainTextEdit* edit, int position, int added)
{
    if (m_trimming)
        return;
    const QString text = edit->toPlainText();
    // A text that was already too long may keep its length but not grow. Were the limit 100 and
    // the loaded text 120, typing would be cut at 120; after deleting down to 110, the bound is
    // 110, and it never falls below 100.
    const int allowed = qMax(kTextLimit, m_textLength.value(edit));
    int over = storedLength(text) - allowed;
    if (over > 0 && added > 0) {
        // What was just typed or pasted is cut from its end until the text fits, as a text box
        // with a length limit takes only the part of a paste that fits.
        const int end = qMin(position + added, int(text.size()));
        // The number of added characters can include the document's closing paragraph mark, which
        // the plain text does not contain, so the end was held to the size of the text.
        int start = end;
        // Walks back from the end of the new characters, never past their start. A line feed gives
        // back 2, as it is stored as two characters, so with 1 too many the text ends 1 below the
        // bound. A surrogate pair is taken as a whole and also gives back 2, since half of one is
        // not a valid character.
        while (over > 0 && start > position) {
            --start;
            if (text.at(start).isLowSurrogate() && start > position)
                --start;
            over -= text.at(start) == QLatin1Char('\n') ? 2 : (text.at(start).isHighSurrogate() ? 2 : 1);
        }
        // Removing the characters changes the document and fires the same signal again; the flag
        // stops that inner call.
        m_trimming = true;
        QTextCursor cursor(edit->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        m_trimming = false;
    }
    m_textLength[edit] = storedLength(edit->toPlainText());
}

// Gives true when there is nothing to save as well as after a save. On failure the reason is left
// in m_textError for leave to show, while the calls at the end of the program and in the
// destructor pass over the result.
bool FrmStart::savePrintTexts()
{
    if (!m_textsLoaded)
        return true;
    const QString head = toStored(THead->toPlainText());
    const QString end = toStored(TEnd->toPlainText());
    // Both sides are in the stored form with "\r\n", so an untouched text compares equal and no
    // logged update is made for it.
    if (head == m_savedHead && end == m_savedEnd)
        return true;
    try {
        store::updateFirstLogged(*m_start, stamp(), kTexts, {{kHead, head}, {kEnd, end}});
    } catch (const store::Error& e) {
        m_textError = platform::failureMessage(e).text;
        return false;
    }
    // Taken over only after the write succeeded, so a failed save still counts as a change and is
    // tried again at the next call.
    m_savedHead = head;
    m_savedEnd = end;
    return true;
}

void FrmStart::CodExit_Click()
{
    close();
}

// Both the CodExit button and the title bar come through here. m_ended records that leaving was
// agreed, so a further close event does not ask the questions or start the rebuild again.
void FrmStart::closeEvent(QCloseEvent* event)
{
    if (!m_ended && !leave()) {
        event->ignore();
        return;
    }
    m_ended = true;
    event->accept();
}

// Gives true when the window may close. What can fail or be refused is gone through before the
// rebuild starts, so a false up to that point leaves the card file as it was.
bool FrmStart::leave()
{
    if (!savePrintTexts()) {
        const QString question =
            QStringLiteral("打印文本无法保存：%1\r\n\r\n点击“是”不保存打印文本，继续退出；"
                           "点击“否”将返回“初始设定”。")
                .arg(m_textError);
        if (!m_dialogs.ask(question, platform::Dialogs::Icon::Warning))
            return false;
    }
    if (m_changes == 0)
        return true;
    if (!allowed(clinic::Action::Rebuild))
        return false;
    // Enter keeps the card file: emptying it takes a deliberate "是".
    if (m_dialogs.message(leaveQuestion(), platform::Dialogs::Icon::Warning,
                          platform::Dialogs::Buttons::YesNoDefaultNo) != platform::Dialogs::Answer::Yes)
        return false;

    QStringList names;
    try {
        // Read ahead of the backups, so a schedule that cannot be read ends the attempt before any
        // copy is made.
        names = store::scheduleNames(*m_start);
    } catch (const store::Error& e) {
        showError(e);
        return false;
    }
    // The day's copy of all the files, if there is none yet, before the card file is replaced.
    if (const QString problem = store::backupAtStart(m_folder, m_clock.today()); !problem.isEmpty())
        m_dialogs.message(problem, platform::Dialogs::Icon::Warning);
    // And a copy of the files as they are now, whatever the day's copy holds: the cards saved
    // since the morning are about to leave the card file.
    if (!m_folder.onServer()) {
        try {
            store::Backups backups(m_folder);
            const QString stem = m_clock.now().toString(QStringLiteral("yyyy-MM-dd 重建前 HHmmss"));
            QString name = stem;
            // The stem goes down to the second, so a second attempt within that second would meet
            // the same folder. The loop then tries the stem with (2), (3) and so on until a name
            // is free.
            for (int n = 2; QFileInfo::exists(QDir(backups.root()).filePath(name)); ++n)
                name = stem + QStringLiteral(" (%1)").arg(n);
            backups.make(name);
        } catch (const store::Error& e) {
            const platform::FailureMessage failed = platform::failureMessage(
                e, platform::Failure::step(QStringLiteral("重建前的备份未能完成："),
                                           QStringLiteral("\r\n\r\n仍然重建数据库吗？")));
            if (!m_dialogs.ask(failed.text, failed.icon, {}, platform::Dialogs::Answer::No))
                return false;
        }
    }
    // Carrying the children over is the rule; an empty card file is a choice made on purpose.
    const bool carry = m_dialogs.ask(setup::CardRebuild::carryQuestion());
    // Stays empty when the children are not carried over, and setCarry is then not called, so the
    // rebuild gets the dose names alone.
    setup::CardRebuild::Carry carried;
    if (carry) {
        try {
            carried.rows = schedule::readSchedule(*m_start);
            carried.renamedTo = m_renamedTo;
            // Lives only in this block, so it is gone before the rebuild starts on the files.
            store::Database adjust(m_folder, store::DbFile::Adjust);
            carried.days = schedule::readClinicDays(adjust);
        } catch (const store::Error& e) {
            showError(e);
            return false;
        }
    }
    // A county's file takes a while: each step is shown, and none can be stopped, since stopping
    // half-way would only leave a partial file to clean up; the old file stays until the last step.
    QProgressDialog progress(this);
    progress.setWindowTitle(QStringLiteral("重建数据库"));
    progress.setCancelButton(nullptr);
    progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint);
    progress.setWindowModality(Qt::WindowModal);
    // One more than the value of the Replacing step. QProgressDialog resets and hides itself on
    // reaching its maximum, which would otherwise happen at the start of that step while its work
    // is still to be done.
    progress.setRange(0, int(setup::CardRebuild::Step::Replacing) + 1);
    progress.setMinimumDuration(0);
    m_progressShown.clear();
    const auto onStep = [&](setup::CardRebuild::Step step) {
        const QString text = setup::CardRebuild::stepText(step);
        m_progressShown.append(text);
        progress.setLabelText(text);
        progress.setValue(int(step));
        // Lets the dialog repaint between steps, as the rebuild runs in this same thread. Mouse
        // and keyboard events are held back, so no handler of this window can run in the middle of
        // the rebuild.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    setup::CardRebuild rebuild(m_folder, onStep);
    rebuild.setWho(m_session.login);
    if (carry)
        rebuild.setCarry(carried);
    const setup::CardRebuild::Result result = rebuild.run(names, m_clock.now());
    progress.reset();
    // Only a finished rebuild lets the window close. In the other cases m_changes and m_renamedTo
    // are kept, so the next attempt to leave asks again and still knows every rename.
    switch (result.outcome) {
    case setup::CardRebuild::Outcome::Rebuilt: {
        QString text = result.message;
        if (!result.copyPath.isEmpty())
            text += QStringLiteral("\r\n旧数据保存在：%1").arg(QDir::toNativeSeparators(result.copyPath));
        if (!result.notCarried.isEmpty())
            text += QStringLiteral("\r\n\r\n") + result.notCarried;
        m_dialogs.message(text);
        return true;
    }
    case setup::CardRebuild::Outcome::Busy:
    case setup::CardRebuild::Outcome::Refused:
        m_dialogs.message(result.message, platform::Dialogs::Icon::Warning);
        return false;
    case setup::CardRebuild::Outcome::Failed:
        m_dialogs.message(result.message, platform::Dialogs::Icon::Critical);
        return false;
    }
    return false;
}

// Asks for the right to restore before the window opens. That window deletes itself when closed
// and blocks this one while it is open.
void FrmStart::CodBackup_Click()
{
    if (!allowed(clinic::Action::Restore))
        return;
    auto* window = new FrmBackup(m_folder, m_dialogs, m_clock, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->show();
    ui::centreOnScreen(window);
}

void FrmStart::productsButton_Click()
{
    // The button stays enabled without a schedule, so m_start is tested here before the dose names
    // are read from it.
    if (!allowed(clinic::Action::Schedule) || !m_start)
        return;
    QStringList doses;
    try {
        doses = store::scheduleNames(*m_start);
    } catch (const store::Error& e) {
        showError(e);
        return;
    }
    // The products window gets the list of doses as it is now. Being modal to this window, it
    // keeps the schedule from being edited here while that list is in use.
    auto* window = new FrmProducts(m_folder, m_dialogs, m_clock, m_session, doses, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->show();
    ui::centreOnScreen(window);
}
