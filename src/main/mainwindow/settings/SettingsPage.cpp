#include "SettingsPage.h"

#include "Reminders.h"

#include "print/Paper.h"
#include "store/Backup.h"
#include "store/Database.h"
#include "store/Password.h"
#include "store/RecordSource.h"
#include "store/Tables.h"
#include "store/Vocabulary.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>

using ui::look::px;
using ui::look::twips;

namespace {

const QString kTell = store::table::kReminders;
const QString kDiZi = store::table::kAddresses;
const QString kPrintdo = store::table::kPrintSetup;
const QString kPrintSize = store::table::kPrintSize;
const QString kTheCheck = QStringLiteral("TheCheck");

QLabel* caption(QWidget* parent, const QString& name, const QString& text, int x, int y, bool heading)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    if (heading)
        ui::look::styleLabel(label, ui::look::kOrange, ui::look::song(9, true));
    else
        ui::look::styleLabel(label, Qt::black, ui::look::song(9));
    label->move(px(x), px(y));
    label->adjustSize();
    return label;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(place);
    ui::look::styleButton(b);
    b->setFont(ui::look::song(9));
    return b;
}

QLineEdit* textBox(QWidget* parent, const QString& name, const QRect& place)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(place);
    ui::look::styleInput(box);
    return box;
}

QComboBox* comboBox(QWidget* parent, const QString& name, const QStringList& items, bool editable,
                    const QRect& place)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(editable);
    if (editable)
        box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setMaxVisibleItems(12);
    box->setGeometry(place);
    ui::look::styleInput(box);
    return box;
}

QListWidget* list(QWidget* parent, const QString& name, const QRect& place)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setGeometry(place);
    l->setFont(ui::look::song(9));
    ui::look::styleInput(l);
    return l;
}

void addCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

/// Shows a stored text in a choice-only list; a text the list does not offer leaves it blank.
void showChoice(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

int selectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

} // namespace

/// A box bound to one column of a settings row: it shows the stored text, and the text is written
/// back when it differs. A choice-only list with nothing chosen was never touched by the user and
/// writes nothing.
struct SettingsPage::Bound
{
    store::Database* db = nullptr;
    QString table;
    QString column;
    std::function<std::optional<QString>()> text;
    QString stored;

    /// Writes the text where it differs from the stored one. Throws store::Error.
    void write();
};

SettingsPage::SettingsPage(const AppContext& context, store::Database* start, store::Database* adjust,
                           QWidget* parent)
    : QWidget(parent), m_context(context), m_start(start), m_adjust(adjust)
{
    setObjectName(QStringLiteral("Picture1(2)"));
    setFont(ui::look::song(9));

    buildReminders();
    buildInputMethods();
    buildDisplay();
    buildDays();
    buildPrint();
    buildBackup();
    buildInterfaceSize();
    loadBound();

    // The fields for Chinese text switch to the clinic's input method while they have the focus.
    for (QWidget* w : {static_cast<QWidget*>(Txtell), static_cast<QWidget*>(TxtDiZi)})
        w->installEventFilter(this);
}

SettingsPage::~SettingsPage() = default;

// ---- Building the page ----

void SettingsPage::buildReminders()
{
    Labtell[6] =
        caption(this, QStringLiteral("Labtell(6)"), QStringLiteral("事件提醒设置："), 120, 240, true);
    Labtell[0] =
        caption(this, QStringLiteral("Labtell(0)"), QStringLiteral("需要提醒事件日期："), 120, 540, false);
    Cmbtelly = comboBox(this, QStringLiteral("Cmbtelly"), settings::yearItems(m_context.clock.today().year()),
                        false, twips(1800, 480, 855, 330));
    Cmbtellm =
        comboBox(this, QStringLiteral("Cmbtellm"), settings::monthItems(), false, twips(2760, 480, 855, 330));
    Cmbtelld =
        comboBox(this, QStringLiteral("Cmbtelld"), settings::dayItems(), false, twips(3720, 480, 855, 330));
    Labtell[1] = caption(this, QStringLiteral("Labtell(1)"), QStringLiteral("事件描述："), 120, 900, false);
    Txtell = textBox(this, QStringLiteral("Txtell"), twips(960, 840, 3615, 330));
    Labtell[5] = caption(this, QStringLiteral("Labtell(5)"), QStringLiteral("距事件日期几天开始提醒您："),
                         120, 1260, false);
    Cmbtellf = comboBox(this, QStringLiteral("Cmbtellf"), settings::daysAheadItems(), true,
                        twips(2520, 1200, 855, 330));
    Cmbtellf->setCurrentIndex(0);
    ListTell = list(this, QStringLiteral("ListTell"), twips(120, 1620, 3255, 1500));
    CmdNewt = button(this, QStringLiteral("CmdNewt"), QStringLiteral("新增"), twips(3480, 1440, 1095, 495));
    CmdRent = button(this, QStringLiteral("CmdRent"), QStringLiteral("修改"), twips(3480, 2040, 1095, 495));
    CmdDelt = button(this, QStringLiteral("CmdDelt"), QStringLiteral("删除"), twips(3480, 2640, 1095, 495));
    for (QPushButton* b : {CmdNewt, CmdRent, CmdDelt})
        b->setEnabled(false);
    // The date lists are narrow: a slim margin leaves "2000年" room beside the arrow.
    for (QComboBox* box : {Cmbtelly, Cmbtellm, Cmbtelld, Cmbtellf})
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; padding: 0px 0px 0px 2px; }"));

    for (QComboBox* box : {Cmbtelly, Cmbtellm, Cmbtelld})
        connect(box, &QComboBox::currentIndexChanged, this, &SettingsPage::Cmbtell_Change);
    connect(Cmbtellf, &QComboBox::editTextChanged, this, &SettingsPage::Cmbtell_Change);
    connect(Txtell, &QLineEdit::textChanged, this, &SettingsPage::Cmbtell_Change);
    connect(ListTell, &QListWidget::itemSelectionChanged, this, &SettingsPage::ListTell_Click);
    connect(CmdNewt, &QPushButton::clicked, this, &SettingsPage::CmdNewt_Click);
    connect(CmdRent, &QPushButton::clicked, this, &SettingsPage::CmdRent_Click);
    connect(CmdDelt, &QPushButton::clicked, this, &SettingsPage::CmdDelt_Click);
}

void SettingsPage::buildInputMethods()
{
    Labsrf = caption(this, QStringLiteral("Labsrf"), QStringLiteral("输入法调整："), 4800, 240, true);
    LstSrf = list(this, QStringLiteral("LstSrf"), twips(4800, 480, 2295, 1140));
    LstSrH = list(this, QStringLiteral("LstSrH"), twips(4800, 480, 2295, 1140));
    LstSrH->hide();
    // Arrows that every CJK face of the desktop draws.
    CmdUp1 = button(this, QStringLiteral("CmdUp1"), QStringLiteral("▲"), twips(7200, 600, 375, 375));
    CmdDn1 = button(this, QStringLiteral("CmdDn1"), QStringLiteral("▼"), twips(7200, 1080, 375, 375));
    for (QPushButton* b : {CmdUp1, CmdDn1})
        b->setFont(ui::look::song(10.5));
    CmdChSrf = button(this, QStringLiteral("CmdChSrf"), QStringLiteral("确定"), twips(6480, 1680, 1095, 495));

    connect(LstSrf, &QListWidget::itemSelectionChanged, this, &SettingsPage::LstSrf_Click);
    connect(CmdUp1, &QPushButton::clicked, this, &SettingsPage::CmdUp1_Click);
    connect(CmdDn1, &QPushButton::clicked, this, &SettingsPage::CmdDn1_Click);
    connect(CmdChSrf, &QPushButton::clicked, this, &SettingsPage::CmdChSrf_Click);
}

void SettingsPage::buildDisplay()
{
    LabSjkP[0] =
        caption(this, QStringLiteral("LabSjkP(0)"), QStringLiteral("数据库显示调整："), 4800, 2400, true);
    ListSjkP = list(this, QStringLiteral("ListSjkP"), twips(4800, 2640, 2775, 1530));
    CmdSjkP = button(this, QStringLiteral("CmdSjkP"), QStringLiteral("确定"), twips(6480, 4200, 1095, 495));
    connect(CmdSjkP, &QPushButton::clicked, this, &SettingsPage::CmdSjkP_Click);
    // Marking many of the 53 columns at once; like single checks they change only the list.
    CmdSjkAll =
        button(this, QStringLiteral("CmdSjkAll"), QStringLiteral("全选"), twips(4800, 4200, 795, 495));
    CmdSjkNone =
        button(this, QStringLiteral("CmdSjkNone"), QStringLiteral("全不选"), twips(5640, 4200, 795, 495));
    const auto markAll = [this](Qt::CheckState state) {
        for (int i = 0; i < ListSjkP->count(); ++i)
            ListSjkP->item(i)->setCheckState(state);
    };
    connect(CmdSjkAll, &QPushButton::clicked, this, [markAll] { markAll(Qt::Checked); });
    connect(CmdSjkNone, &QPushButton::clicked, this, [markAll] { markAll(Qt::Unchecked); });
}

void SettingsPage::buildDays()
{
    LabSjkP[10] = caption(this, QStringLiteral("LabSjkP(10)"),
                          QStringLiteral("特定接种日期设置(如果每天接种就不要选取）："), 120, 3360, true);
    ListOne = list(this, QStringLiteral("ListOne"), twips(120, 3600, 2175, 1530));
    for (const QString& day : store::weekdayNames())
        addCheckItem(ListOne, day, false);
    ListTwo = list(this, QStringLiteral("ListTwo"), twips(2400, 3600, 2175, 1530));
    for (int d = 1; d <= 31; ++d)
        addCheckItem(ListTwo, QStringLiteral("%1日").arg(d), false);
    CmdOne = button(this, QStringLiteral("CmdOne"), QStringLiteral("确定"), twips(3480, 5160, 1095, 495));

    LabSjkP[12] =
        caption(this, QStringLiteral("LabSjkP(12)"), QStringLiteral("儿童建卡住址设置："), 4800, 4920, true);
    TxtDiZi = textBox(this, QStringLiteral("TxtDiZi"), twips(4800, 5160, 1215, 375));
    CmdDiZiIn = button(this, QStringLiteral("CmdDiZiIn"), QStringLiteral(">>"), twips(5520, 5640, 495, 375));
    CmdDiZiOut =
        button(this, QStringLiteral("CmdDiZiOut"), QStringLiteral("<<"), twips(5520, 6120, 495, 375));
    CmdDiZiOut->setEnabled(false);
    ListDiZi = list(this, QStringLiteral("ListDiZi"), twips(6120, 5160, 1455, 2040));

    connect(ListOne, &QListWidget::itemChanged, this, &SettingsPage::ListOne_ItemCheck);
    connect(ListTwo, &QListWidget::itemChanged, this, &SettingsPage::ListTwo_ItemCheck);
    connect(CmdOne, &QPushButton::clicked, this, &SettingsPage::CmdOne_Click);
    connect(ListDiZi, &QListWidget::itemSelectionChanged, this, &SettingsPage::ListDiZi_Click);
    connect(CmdDiZiIn, &QPushButton::clicked, this, &SettingsPage::CmdDiZiIn_Click);
    connect(CmdDiZiOut, &QPushButton::clicked, this, &SettingsPage::CmdDiZiOut_Click);
}

void SettingsPage::buildPrint()
{
    LabSjkP[1] =
        caption(this, QStringLiteral("LabSjkP(1)"), QStringLiteral("数据库打印调整："), 120, 5880, true);
    LabSjkP[2] = caption(this, QStringLiteral("LabSjkP(2)"), QStringLiteral("纸张大小："), 120, 6240, false);
    Combpsize =
        comboBox(this, QStringLiteral("Combpsize"), print::paperItems(), false, twips(1200, 6120, 3255, 330));
    LabSjkP[3] = caption(this, QStringLiteral("LabSjkP(3)"), QStringLiteral("纸张方向："), 120, 6600, false);
    Combpfanx = comboBox(this, QStringLiteral("Combpfanx"), print::orientationItems(), false,
                         twips(1200, 6480, 1215, 330));

    const char16_t* const margins[4] = {u"上边距(mm)：", u"下边距(mm)：", u"左边距(mm)：", u"右边距(mm)："};
    QLineEdit** boxes[4] = {&TxtTop, &TxtDown, &TxtLeft, &TxtRight};
    const char* const names[4] = {"TxtTop", "TxtDown", "TxtLeft", "TxtRight"};
    for (int i = 0; i < 4; ++i) {
        LabSjkP[4 + i] = caption(this, QStringLiteral("LabSjkP(%1)").arg(4 + i),
                                 QString::fromUtf16(margins[i]), 120, 6960 + 360 * i, false);
        *boxes[i] = textBox(this, QString::fromLatin1(names[i]), twips(1200, 6840 + 360 * i, 975, 270));
    }

    LabSjkP[8] =
        caption(this, QStringLiteral("LabSjkP(8)"), QStringLiteral("打印字体大小调整："), 2760, 6960, true);
    ComboSize = comboBox(this, QStringLiteral("ComboSize"),
                         {QStringLiteral("8 "), QStringLiteral("9 "), QStringLiteral("10"),
                          QStringLiteral("11"), QStringLiteral("12")},
                         true, twips(3360, 7200, 975, 330));
    LabSjkP[11] = caption(this, QStringLiteral("LabSjkP(11)"), QStringLiteral("号"), 4320, 7320, false);

    LabSjkP[9] = caption(this, QStringLiteral("LabSjkP(9)"), QStringLiteral("修改密码："), 4800, 7680, true);
    CmdReSN =
        button(this, QStringLiteral("CmdReSN"), QStringLiteral("修改密码"), twips(5880, 7560, 1095, 495));
    connect(CmdReSN, &QPushButton::clicked, this, &SettingsPage::CmdReSN_Click);
}

void SettingsPage::buildBackup()
{
    LabBackup = caption(this, QStringLiteral("LabBackup"), QStringLiteral("备份位置："), 4800, 6600, true);
    CmdBackup =
        button(this, QStringLiteral("CmdBackup"), QStringLiteral("选择…"), twips(4800, 6840, 615, 345));
    CmdBackupDefault =
        button(this, QStringLiteral("CmdBackupDefault"), QStringLiteral("默认"), twips(5460, 6840, 555, 345));
    TxtBackup = textBox(this, QStringLiteral("TxtBackup"), twips(4800, 7245, 2775, 285));
    TxtBackup->setReadOnly(true);
    TxtBackup->setFont(ui::look::song(9));
    connect(CmdBackup, &QPushButton::clicked, this, &SettingsPage::CmdBackup_Click);
    connect(CmdBackupDefault, &QPushButton::clicked, this, &SettingsPage::CmdBackupDefault_Click);
    showBackupFolder();
}

// ---- 界面大小 ----

void SettingsPage::buildInterfaceSize()
{
    LabJieMian = caption(this, QStringLiteral("LabJieMian"), QStringLiteral("界面大小："), 2760, 7680, true);
    QStringList items;
    for (int percent : store::interfaceSizes())
        items.append(QStringLiteral("%1 %").arg(percent));
    CmbJieMian = comboBox(this, QStringLiteral("CmbJieMian"), items, false, twips(3600, 7620, 855, 330));
    LabJieMianNote = caption(this, QStringLiteral("LabJieMianNote"), QStringLiteral("下次打开窗口时生效"),
                             2760, 8010, false);
    int percent = 100;
    if (m_adjust) {
        try {
            percent = store::interfaceSize(*m_adjust);
        } catch (const store::Error&) {
            // Shown as the plain size, as the windows are then drawn.
        }
    }
    CmbJieMian->setCurrentIndex(int(store::interfaceSizes().indexOf(percent)));
    connect(CmbJieMian, &QComboBox::activated, this, &SettingsPage::CmbJieMian_Click);
}

void SettingsPage::CmbJieMian_Click(int index)
{
    if (index < 0 || index >= store::interfaceSizes().size() || !available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        store::setInterfaceSize(*m_adjust, store::interfaceSizes().at(index));
    } catch (const store::Error& e) {
        refused(e);
        // The box shows what the windows will be drawn at.
        CmbJieMian->setCurrentIndex(
            int(store::interfaceSizes().indexOf(store::interfaceSize(m_context.folder))));
    }
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

// ---- Bound boxes: the page setup and the print size ----

SettingsPage::Bound* SettingsPage::bind(store::Database* db, const QString& table, const QString& column,
                                        std::function<std::optional<QString>()> text)
{
    auto bound = std::make_unique<Bound>();
    bound->db = db;
    bound->table = table;
    bound->column = column;
    bound->text = std::move(text);
    bound->stored = bound->text().value_or(QString());
    m_bound.push_back(std::move(bound));
    return m_bound.back().get();
}

void SettingsPage::loadBound()
{
    // Each box is written when the user has chosen or left it; the window's closing writes the rest.
    const auto writeOn = [this](auto* sender, auto signal, Bound* bound) {
        connect(sender, signal, this, [this, bound] { writeBound(*bound); });
    };

    store::Row printdo;
    if (m_adjust) {
        try {
            printdo = m_adjust->first(kPrintdo);
        } catch (const store::Error&) {
            // An unreadable page setup leaves the boxes empty, and nothing is written over it.
        }
    }
    if (!printdo.isNull()) {
        QComboBox* const choices[2] = {Combpsize, Combpfanx};
        const char* const choiceColumns[2] = {"ThePaper", "TheFacan"};
        for (int i = 0; i < 2; ++i) {
            QComboBox* box = choices[i];
            showChoice(box, printdo.value(i).toString());
            Bound* bound = bind(m_adjust, kPrintdo, QString::fromLatin1(choiceColumns[i]),
                                [box]() -> std::optional<QString> {
                                    if (box->currentIndex() < 0)
                                        return std::nullopt;
                                    return box->currentText();
                                });
            // A stored entry the list does not offer stays as it is until the user chooses one.
            bound->stored = printdo.value(i).toString();
            writeOn(box, &QComboBox::activated, bound);
        }
        QLineEdit* const margins[4] = {TxtTop, TxtDown, TxtLeft, TxtRight};
        const char* const marginColumns[4] = {"TheTop", "TheDown", "TheLeft", "TheRight"};
        for (int i = 0; i < 4; ++i) {
            QLineEdit* box = margins[i];
            box->setText(printdo.value(2 + i).toString());
            Bound* bound = bind(m_adjust, kPrintdo, QString::fromLatin1(marginColumns[i]),
                                [box] { return std::optional<QString>(box->text()); });
            writeOn(box, &QLineEdit::editingFinished, bound);
        }
    }

    store::Row size;
    if (m_start) {
        try {
            size = m_start->first(kPrintSize);
        } catch (const store::Error&) {
            // As the page setup: the box stays empty and nothing is bound to write over the row.
        }
    }
    if (!size.isNull()) {
        ComboSize->setEditText(size.value(0).toString());
        Bound* bound = bind(m_start, kPrintSize, QStringLiteral("Wsize"),
                            [this] { return std::optional<QString>(ComboSize->currentText()); });
        writeOn(ComboSize, &QComboBox::activated, bound);
        writeOn(ComboSize->lineEdit(), &QLineEdit::editingFinished, bound);
    }
}

void SettingsPage::Bound::write()
{
    const std::optional<QString> now = text();
    if (!now || *now == stored)
        return;
    db->updateFirst(table, {{column, *now}});
    stored = *now;
}

void SettingsPage::writeBound(Bound& bound)
{
    try {
        bound.write();
    } catch (const store::Error& e) {
        refused(e);
    }
}

void SettingsPage::storeBoundSettings()
{
    std::optional<store::Error> first;
    for (const auto& bound : m_bound) {
        try {
            bound->write();
        } catch (const store::Error& e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

// ---- Shared lists, filled when the window first becomes active ----

void SettingsPage::fillChecks(QListWidget* list, const QString& table)
{
    const QSignalBlocker block(list);
    try {
        const store::Rows rows = m_adjust->selectColumns(table, {kTheCheck});
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(rows.rows.value(i).value(0).toBool() ? Qt::Checked : Qt::Unchecked);
    } catch (const store::Error& e) {
        // The list stays unticked, so every day counts until the file is mended.
        marksUnread(table, QStringLiteral("特定接种日期"), e);
    }
    list->setCurrentRow(0);
}

void SettingsPage::marksUnread(const QString& table, const QString& what, const store::Error& error)
{
    m_unreadMarks.insert(table);
    m_context.dialogs.message(QStringLiteral("%1设置读不出来：%2\r\n这次先按默认显示，原来的设置不会被改写。")
                                  .arg(what, error.description()),
                              platform::Dialogs::Icon::Warning);
}

void SettingsPage::load(const QStringList& cardColumns)
{
    QList<bool> shown;
    if (m_adjust) {
        fillChecks(ListOne, store::table::kClinicWeekdays);
        fillChecks(ListTwo, store::table::kClinicDays);
        const QString dbview = store::table::kColumnMarks;
        std::optional<store::Error> notRepaired;
        try {
            // A rebuilt schedule may have more card columns than DBview has rows; they are shown.
            store::ensureDbviewRows(*m_adjust, cardColumns);
        } catch (const store::Error& e) {
            notRepaired = e;
        }
        try {
            for (const store::Row& r : m_adjust->selectColumns(dbview, {kTheCheck}).rows)
                shown.append(r.value(0).toBool());
            // The rows that are there still hold the clinic's marks; the missing ones show ticked.
            if (notRepaired) {
                m_context.dialogs.message(
                    QStringLiteral("数据库显示设置无法补上新的列：%1").arg(notRepaired->description()),
                    platform::Dialogs::Icon::Warning);
            }
        } catch (const store::Error& e) {
            shown.clear();
            marksUnread(dbview, QStringLiteral("数据库显示"), e);
        }
    }
    ListSjkP->clear();
    for (int i = 0; i < cardColumns.size(); ++i)
        addCheckItem(ListSjkP, cardColumns.at(i), shown.value(i, true));
    ListSjkP->setCurrentRow(0);

    if (m_start) {
        try {
            m_diZi = std::make_unique<store::RecordSource>(*m_start, kDiZi);
        } catch (const store::Error&) {
            // The list stays empty; ">>" and "<<" say why the address table cannot be used.
        }
    }
    reloadAddresses();
}

QList<bool> SettingsPage::marks(const QListWidget* list)
{
    QList<bool> checks;
    for (int i = 0; i < list->count(); ++i)
        checks.append(list->item(i)->checkState() == Qt::Checked);
    return checks;
}

QStringList SettingsPage::addresses() const
{
    QStringList texts;
    for (int i = 0; i < ListDiZi->count(); ++i)
        texts.append(ListDiZi->item(i)->text());
    return texts;
}

// ---- Messages ----

void SettingsPage::refused(const store::Error& error)
{
    m_context.dialogs.message(error.description(), platform::Dialogs::Icon::Warning);
}

bool SettingsPage::available(store::Database* db, store::DbFile file)
{
    if (db)
        return true;
    m_context.dialogs.message(store::whyUnavailable(m_context.folder, file) +
                                  QStringLiteral("\r\n这项设置没有保存。"),
                              platform::Dialogs::Icon::Warning);
    return false;
}

// ---- The first showing of the page ----

void SettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (LstSrf->count() == 0)
        loadOnFirstShowing();
}

void SettingsPage::loadOnFirstShowing()
{
    // The layouts' identifiers are known directly, so the list is built without switching the
    // keyboard through every layout.
    m_startLayout = m_context.layouts.active();
    LstSrf->clear();
    LstSrH->clear();
    for (const platform::KeyboardLayout& layout : m_context.layouts.installed().mid(0, 25)) {
        LstSrf->addItem(layout.isInputMethod ? layout.description : QStringLiteral("English (American)"));
        LstSrH->addItem(layout.id);
    }

    if (m_adjust) {
        try {
            m_tell = std::make_unique<store::RecordSource>(*m_adjust, kTell);
        } catch (const store::Error& e) {
            refused(e);
        }
    }
    reloadReminders();
    if (m_tell && m_tell->hasCurrent())
        showReminderRow();
}

// ---- Reminders ----

void SettingsPage::showReminderRow()
{
    showChoice(Cmbtelly, m_tell->value(1).toString());
    showChoice(Cmbtellm, m_tell->value(2).toString());
    showChoice(Cmbtelld, m_tell->value(3).toString());
    Cmbtellf->setEditText(m_tell->value(4).toString());
    Txtell->setText(m_tell->value(0).toString());
}

void SettingsPage::reloadReminders()
{
    {
        const QSignalBlocker block(ListTell);
        ListTell->clear();
        if (m_tell) {
            try {
                m_tell->reload();
            } catch (const store::Error& e) {
                refused(e);
            }
            for (const store::Row& r : m_tell->rows().rows) {
                ListTell->addItem(settings::reminderLine({r.value(0).toString(), r.value(1).toString(),
                                                          r.value(2).toString(), r.value(3).toString(),
                                                          r.value(4).toString()}));
            }
        }
    }
    const bool selected = selectedRow(ListTell) >= 0;
    CmdRent->setEnabled(selected);
    CmdDelt->setEnabled(selected);
}

void SettingsPage::Cmbtell_Change()
{
    const bool complete = !Cmbtelly->currentText().isEmpty() && !Cmbtellm->currentText().isEmpty() &&
                          !Cmbtelld->currentText().isEmpty() && !Cmbtellf->currentText().isEmpty() &&
                          !Txtell->text().isEmpty();
    CmdNewt->setEnabled(complete);
    CmdRent->setEnabled(complete && selectedRow(ListTell) >= 0);
}

void SettingsPage::ListTell_Click()
{
    const int row = selectedRow(ListTell);
    if (row < 0 || !m_tell)
        return;
    m_tell->setPosition(row);
    if (!m_tell->hasCurrent())
        return;
    showReminderRow();
    CmdRent->setEnabled(true);
    CmdDelt->setEnabled(true);
}

store::Values SettingsPage::reminderFields() const
{
    return {{QStringLiteral("年"), Cmbtelly->currentText()},
            {QStringLiteral("月"), Cmbtellm->currentText()},
            {QStringLiteral("日"), Cmbtelld->currentText()},
            {QStringLiteral("事件"), Txtell->text()},
            {QStringLiteral("几天前"), Cmbtellf->currentText()}};
}

void SettingsPage::CmdNewt_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust))
        return;
    try {
        m_tell->addNew(reminderFields());
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reloadReminders();
}

void SettingsPage::CmdRent_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust) || !m_tell->hasCurrent())
        return;
    try {
        m_tell->update(reminderFields());
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reloadReminders();
}

void SettingsPage::CmdDelt_Click()
{
    if (!available(m_tell ? m_adjust : nullptr, store::DbFile::Adjust) || !m_tell->hasCurrent())
        return;
    try {
        m_tell->deleteCurrent();
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reloadReminders();
}

// ---- Vaccination days ----

void SettingsPage::uncheckAll(QListWidget* list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

void SettingsPage::ListOne_ItemCheck(QListWidgetItem* item)
{
    if (item->checkState() == Qt::Checked)
        uncheckAll(ListTwo);
}

void SettingsPage::ListTwo_ItemCheck(QListWidgetItem* item)
{
    if (item->checkState() == Qt::Checked)
        uncheckAll(ListOne);
}

/// Writes the check marks of each list into TheCheck of its table, row i for item i, all or none.
void SettingsPage::storeChecks(const QList<QPair<QString, QListWidget*>>& lists)
{
    for (const auto& list : lists) {
        if (m_unreadMarks.contains(list.first)) {
            throw store::Error(store::Error::Generic,
                               QStringLiteral("原来的设置没有读出来，为了不改写它，这项设置没有保存。"));
        }
    }
    store::Database::Transaction transaction(*m_adjust);
    for (const auto& [table, box] : lists) {
        const store::Rows rows = m_adjust->selectColumns(table, {kTheCheck});
        const QList<bool> checks = marks(box);
        for (int i = 0; i < checks.size() && i < rows.rows.size(); ++i)
            m_adjust->update(table, rows.rows.at(i).rowid, {{kTheCheck, checks.at(i)}});
    }
    transaction.commit();
}

void SettingsPage::CmdOne_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        storeChecks({{store::table::kClinicWeekdays, ListOne}, {store::table::kClinicDays, ListTwo}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    m_context.dialogs.message(QStringLiteral("特定接种日期设置成功！"));
}

// ---- Addresses ----

void SettingsPage::reloadAddresses()
{
    QStringList texts;
    if (m_diZi) {
        try {
            m_diZi->reload();
        } catch (const store::Error& e) {
            refused(e);
        }
        for (const store::Row& r : m_diZi->rows().rows)
            texts.append(r.value(0).toString());
    }
    {
        const QSignalBlocker block(ListDiZi);
        ListDiZi->clear();
        ListDiZi->addItems(texts);
    }
    emit addressesChanged(texts);
    CmdDiZiOut->setEnabled(selectedRow(ListDiZi) >= 0);
}

void SettingsPage::ListDiZi_Click()
{
    const int row = selectedRow(ListDiZi);
    if (m_diZi && row >= 0)
        m_diZi->setPosition(row);
    CmdDiZiOut->setEnabled(row >= 0);
}

void SettingsPage::CmdDiZiIn_Click()
{
    if (!available(m_diZi ? m_start : nullptr, store::DbFile::Start))
        return;
    try {
        m_diZi->addNew({{kDiZi, TxtDiZi->text()}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reloadAddresses();
}

void SettingsPage::CmdDiZiOut_Click()
{
    if (!available(m_diZi ? m_start : nullptr, store::DbFile::Start) || !m_diZi->hasCurrent())
        return;
    try {
        m_diZi->deleteCurrent();
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    reloadAddresses();
}

// ---- Input methods ----

void SettingsPage::LstSrf_Click()
{
    const int row = selectedRow(LstSrf);
    if (row < 0)
        return;
    CmdUp1->setEnabled(row != 0);
    CmdDn1->setEnabled(row != LstSrf->count() - 1);
}

void SettingsPage::swapLayouts(int row, int other)
{
    for (QListWidget* l : {LstSrf, LstSrH}) {
        const QString text = l->item(row)->text();
        l->item(row)->setText(l->item(other)->text());
        l->item(other)->setText(text);
    }
    LstSrf->setCurrentRow(other, QItemSelectionModel::ClearAndSelect);
}

void SettingsPage::CmdUp1_Click()
{
    const int row = selectedRow(LstSrf);
    if (row <= 0)
        return;
    swapLayouts(row, row - 1);
}

void SettingsPage::CmdDn1_Click()
{
    const int row = selectedRow(LstSrf);
    if (row < 0 || row >= LstSrf->count() - 1)
        return;
    swapLayouts(row, row + 1);
}

void SettingsPage::CmdChSrf_Click()
{
    // Moving each to the front, from the last to the first, leaves the system in the list's order.
    for (int i = LstSrH->count() - 1; i >= 0; --i)
        m_context.layouts.moveToFront(LstSrH->item(i)->text());
    m_context.layouts.activate(m_startLayout);
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == Txtell || watched == TxtDiZi) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        platform::followFocus(m_context.layouts, *static_cast<QFocusEvent*>(event));
    return false;
}

// ---- Column display ----

void SettingsPage::CmdSjkP_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    try {
        storeChecks({{store::table::kColumnMarks, ListSjkP}});
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    m_context.dialogs.message(QStringLiteral("数据库显示调整成功！"));
}

// ---- Password ----

void SettingsPage::CmdReSN_Click()
{
    if (!available(m_start, store::DbFile::Start))
        return;
    platform::Dialogs& dialogs = m_context.dialogs;
    // A cancelled box cancels the whole change: the stored password stays as it is.
    const std::optional<QString> old =
        dialogs.input(QStringLiteral("请输入旧密码！"), QStringLiteral("旧密码输入"), {}, true);
    if (!old)
        return;
    try {
        if (!store::checkPassword(*m_start, *old)) {
            dialogs.message(QStringLiteral("密码错误，您无权修改密码！"));
            return;
        }
        dialogs.message(QStringLiteral("密码正确，您可以修改密码了！"));
        const std::optional<QString> first =
            dialogs.input(QStringLiteral("请输入新密码！"), QStringLiteral("新密码输入"), {}, true);
        if (!first)
            return;
        const std::optional<QString> second =
            dialogs.input(QStringLiteral("再次输入新密码！"), QStringLiteral("新密码输入"), {}, true);
        if (!second)
            return;
        if (*first != *second) {
            dialogs.message(QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！"));
            return;
        }
        store::setPassword(*m_start, *first);
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    dialogs.message(QStringLiteral("密码修改成功！"));
}

// ---- The folder for the daily copies ----

void SettingsPage::showBackupFolder()
{
    const QString root = QDir::toNativeSeparators(store::backupRoot(m_context.folder));
    TxtBackup->setText(root);
    TxtBackup->setToolTip(root);
    TxtBackup->setCursorPosition(0);
    CmdBackupDefault->setEnabled(!store::chosenBackupFolder(m_context.folder).isEmpty());
}

void SettingsPage::storeBackupFolder(const QString& dir)
{
    try {
        store::setChosenBackupFolder(*m_adjust, dir);
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    showBackupFolder();
    m_context.dialogs.message(
        QStringLiteral("备份位置设置成功！以后每天的备份存到：\r\n%1").arg(TxtBackup->text()));
}

void SettingsPage::CmdBackup_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    const QString chosen = store::chosenBackupFolder(m_context.folder);
    const std::optional<QString> typed = m_context.dialogs.folder(
        QStringLiteral("选择备份位置"), chosen.isEmpty() ? QDir::homePath() : chosen);
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QFileInfo info(typed->trimmed());
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.isDir()) {
        m_context.dialogs.message(QStringLiteral("找不到文件夹 %1，备份位置没有改变。").arg(shown),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (!info.isWritable()) {
        m_context.dialogs.message(
            QStringLiteral("文件夹 %1 不能写入，备份位置没有改变。请选择别的文件夹。").arg(shown),
            platform::Dialogs::Icon::Warning);
        return;
    }
    const QString dir = QDir::cleanPath(info.absoluteFilePath());
    // The data folder itself is the default; kept as such, it follows the data folder if it moves.
    storeBackupFolder(dir == QDir::cleanPath(QFileInfo(m_context.folder.dir()).absoluteFilePath()) ? QString()
                                                                                                   : dir);
}

void SettingsPage::CmdBackupDefault_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    storeBackupFolder({});
}
