#include "BrowserPage.h"

#include "CardGrid.h"
#include "CardTableModel.h"
#include "RecordPreview.h"
#include "clinic/DoseRegister.h"
#include "clinic/NewCard.h"
#include "clinic/Query.h"
#include "platform/Failure.h"

#include "print/PrintSurface.h"
#include "sheet/Sheet.h"
#include "store/Database.h"
#include "store/Records.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

using ui::look::px;
using ui::look::twips;

namespace {

using Icon = platform::Dialogs::Icon;

constexpr int kTwipsPerPixel = 15;

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int x)
{
    return ui::button(parent, name, caption, twips(x, 540, 975, 495));
}

} // namespace

BrowserPage::BrowserPage(const AppContext& context, store::Database* start, store::CardSource& sjk,
                         QWidget* parent)
    : QWidget(parent), m_context(context), m_start(start), m_sjk(sjk)
{
    setObjectName(QStringLiteral("Picture1(1)"));
    buildQuery();
    buildGrid();
    buildMenu();
    connect(TxtFind, &QLineEdit::textChanged, this, &BrowserPage::TxtFind_Change);
    connect(TxtFind2, &QLineEdit::textChanged, this, &BrowserPage::TxtFind2_Change);
    connect(CobZh, &QComboBox::activated, this, &BrowserPage::CobZh_Click);
    connect(CmdFind, &QPushButton::clicked, this, &BrowserPage::CmdFind_Click);
    connect(Cmdallot, &QPushButton::clicked, this, &BrowserPage::Cmdallot_Click);
    connect(Command1, &QPushButton::clicked, this, &BrowserPage::Command1_Click);
    connect(CmdExport, &QPushButton::clicked, this, &BrowserPage::CmdExport_Click);
    connect(PopAdd, &QAction::triggered, this, &BrowserPage::PopAdd_Click);
    connect(PopDel, &QAction::triggered, this, &BrowserPage::PopDel_Click);
    connect(popPrint, &QAction::triggered, this, &BrowserPage::popPrint_Click);
    connect(vbnprn1, &print::PrintSurface::RenderPages, this, &BrowserPage::vbnprn1_RenderPages);

    // The page opens on the whole card table; the first card becomes current without a preview.
    // Only the first screen is read here: the window opens at once on a million cards, and the
    // rest comes once the page has been shown.
    try {
        m_sjk.selectFirst({}, kFirstRows);
    } catch (const store::Error&) {
        // The window has said why the card file cannot be read; the grid stays empty.
    }
}

// ---- The query: one condition or two joined by AND or OR, and the buttons ----

void BrowserPage::buildQuery()
{
    const QFont font = ui::look::song(9);
    const char16_t* const headings[3] = {u"查询项目", u"比较符", u"查询数据"};
    const int headingX[3] = {480, 1600, 2640};
    for (int i = 0; i < 3; ++i) {
        LabFind[i] = new QLabel(QString::fromUtf16(headings[i]), this);
        LabFind[i]->setObjectName(QStringLiteral("LabFind(%1)").arg(i));
        ui::look::styleLabel(LabFind[i], Qt::black, font);
        LabFind[i]->adjustSize();
        LabFind[i]->move(px(headingX[i]), px(120));
    }

    const QStringList operators{QStringLiteral("="),   QStringLiteral("<"),  QStringLiteral("<="),
                                QStringLiteral(">"),   QStringLiteral(">="), QStringLiteral("<>"),
                                QStringLiteral("包含")};
    CobFind = ui::dropDown(this, QStringLiteral("CobFind")).font(ui::look::song(9)).at(120, 360, 1455, 315);
    // 比较符 wide enough for 包含 beside its arrow; the value box gives it the room.
    CobBj = ui::dropDown(this, QStringLiteral("CobBj")).font(ui::look::song(9)).at(1560, 360, 840, 315);
    CobBj->addItems(operators);
    TxtFind = ui::textBox(this, QStringLiteral("TxtFind")).font(ui::look::song(9)).at(2400, 360, 1215, 315);
    CobFind2 = ui::dropDown(this, QStringLiteral("CobFind2")).font(ui::look::song(9)).at(120, 720, 1455, 315);
    CobBj2 = ui::dropDown(this, QStringLiteral("CobBj2")).font(ui::look::song(9)).at(1560, 720, 840, 315);
    CobBj2->addItems(operators);
    TxtFind2 = ui::textBox(this, QStringLiteral("TxtFind2")).font(ui::look::song(9)).at(2400, 720, 1215, 315);
    for (QWidget* second :
         {static_cast<QWidget*>(CobFind2), static_cast<QWidget*>(CobBj2), static_cast<QWidget*>(TxtFind2)})
        second->setEnabled(false);
    CobZh = ui::dropDown(this, QStringLiteral("CobZh")).font(ui::look::song(9)).at(3610, 540, 855, 315);
    CobZh->addItems({QString(), QStringLiteral("AND"), QStringLiteral("OR")});
    CobZh->setCurrentIndex(-1);

    CmdFind = button(this, QStringLiteral("CmdFind"), QStringLiteral("查询"), 4560);
    CmdFind->setEnabled(false);
    Cmdallot = button(this, QStringLiteral("Cmdallot"), QStringLiteral("全部数据"), 5640);
    Command1 = button(this, QStringLiteral("Command1"), QStringLiteral("全部项目"), 6720);
    CmdExport = button(this, QStringLiteral("CmdExport"), QStringLiteral("导出"), 6720);
    CmdExport->setGeometry(twips(6720, 60, 975, 420));
}

// ---- The counts and the card grid ----

void BrowserPage::buildGrid()
{
    const QFont font = ui::look::song(9);
    LabAll = new QLabel(this);
    LabAll->setObjectName(QStringLiteral("LabAll"));
    ui::look::styleLabel(LabAll, Qt::black, font);
    LabAll->move(px(120), px(1080));
    LabCx = new QLabel(this);
    LabCx->setObjectName(QStringLiteral("LabCx"));
    ui::look::styleLabel(LabCx, Qt::black, font);
    LabCx->move(px(2160), px(1080));

    m_model = new browser::CardTableModel(m_sjk, this);
    DBGView = new browser::CardGrid(this);
    DBGView->setObjectName(QStringLiteral("DBGView"));
    DBGView->setGeometry(twips(120, 1320, 7575, 6855));
    DBGView->setFont(font);
    DBGView->setModel(m_model);
    DBGView->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGView->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGView->setWordWrap(false);
    DBGView->setStyleSheet(
        QStringLiteral("QTableView { background-color: #ffffff; gridline-color: #a0a0a0; }"
                       "QTableView::item:selected { background-color: #3c3cff; color: #ffffff; }"));
    // Every row is as high as the next, so the grid never measures rows it does not show.
    QHeaderView* rows = DBGView->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    rows->setFixedWidth(px(225));
    DBGView->horizontalHeader()->setHighlightSections(false);
    connect(DBGView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                if (!m_quiet && size > 0)
                    m_widths.insert(m_model->headerData(column, Qt::Horizontal).toString(), size);
            });
    connect(DBGView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &BrowserPage::DBGView_RowColChange);
    connect(DBGView, &browser::CardGrid::rightButtonPressed, this, &BrowserPage::DBGView_MouseDown);
    connect(DBGView, &browser::CardGrid::escapePressed, this, [this] {
        if (m_sjk.hasNewRow() && DBGView->currentIndex().row() == m_sjk.newRow()) {
            m_quiet = true;
            m_sjk.cancelNew();
            m_quiet = false;
            followSource();
            Sjk_RowChange();
        }
    });
    // A reload of the source, from this page or from a lookup of the main page, gives a new grid.
    connect(&m_sjk, &store::CardSource::reset, this, [this] {
        fitColumns();
        followSource();
    });
}

// ---- The grid's right-button menu and the table print ----

void BrowserPage::buildMenu()
{
    Pop1 = new QMenu(this);
    Pop1->setObjectName(QStringLiteral("Pop1"));
    PopAdd = Pop1->addAction(QStringLiteral("增加(&A)"));
    PopAdd->setObjectName(QStringLiteral("PopAdd"));
    PopDel = Pop1->addAction(QStringLiteral("删除(&D)"));
    PopDel->setObjectName(QStringLiteral("PopDel"));
    PopDel->setEnabled(false);
    popPrint = Pop1->addAction(QStringLiteral("打印(&O)"));
    popPrint->setObjectName(QStringLiteral("popPrint"));

    vbnprn1 = new print::PrintSurface(m_context.preview, this);
    vbnprn1->setObjectName(QStringLiteral("vbnprn1"));
}

BrowserPage::~BrowserPage() = default;

void BrowserPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    ui::look::paintGradient(painter, rect());
}

void BrowserPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_countStale)
        refreshTableCount();
    if (!m_sjk.isComplete())
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                readRestAfterPaint();
        });
}

void BrowserPage::loadLists()
{
    QStringList columns;
    try {
        columns = m_sjk.columnNames();
    } catch (const store::Error&) {
        // Without the card file there are no fields to offer.
    }
    const QStringList captions = browser::fieldCaptions(columns);
    for (QComboBox* box : {CobFind, CobFind2}) {
        box->clear();
        for (int i = 0; i < columns.size(); ++i)
            box->addItem(captions.at(i), columns.at(i));
        // A recall asks which children got a lot: the register's fields follow the card's.
        if (!columns.isEmpty()) {
            for (const browser::RegisterField& f : browser::registerFields())
                box->addItem(f.caption, browser::registerFieldKey(f.column));
        }
        box->setCurrentIndex(columns.isEmpty() ? -1 : 0);
    }
    CobBj->setCurrentIndex(0);
    CobBj2->setCurrentIndex(0);
    showTableCount(false);
}

void BrowserPage::showTableCount(bool whenEmpty)
{
    try {
        const qint64 n = m_sjk.tableCount();
        if (n > 0 || whenEmpty) {
            LabAll->setText(browser::countText(n));
            LabAll->adjustSize();
        }
    } catch (const store::Error&) {
        // The count is a courtesy; the window or the action has said why the cards cannot be read.
    }
}

void BrowserPage::refreshTableCount()
{
    // Counting every card is a scan of the table on a server, a tenth of a second at a million
    // cards: a save on another page does not wait for it, the page counts when it is shown.
    if (!isVisible()) {
        m_countStale = true;
        return;
    }
    m_countStale = false;
    showTableCount(true);
}

// ---- The query ----

void BrowserPage::updateFindButton()
{
    if (CobZh->currentText().isEmpty())
        CmdFind->setEnabled(!TxtFind->text().isEmpty());
    else
        CmdFind->setEnabled(!TxtFind->text().isEmpty() && !TxtFind2->text().isEmpty());
}

void BrowserPage::TxtFind_Change()
{
    updateFindButton();
}

void BrowserPage::TxtFind2_Change()
{
    updateFindButton();
}

void BrowserPage::CobZh_Click()
{
    const bool second = !CobZh->currentText().isEmpty();
    CobFind2->setEnabled(second);
    CobBj2->setEnabled(second);
    TxtFind2->setEnabled(second);
    updateFindButton();
}

void BrowserPage::CmdFind_Click()
{
    if (!storeNewRow())
        return;
    try {
        const store::Filter filter = browser::queryFilter(
            m_sjk.columns(), {CobFind->currentData().toString(), CobBj->currentText(), TxtFind->text()},
            CobZh->currentText(),
            {CobFind2->currentData().toString(), CobBj2->currentText(), TxtFind2->text()}, m_context.formats,
            [this](const store::Condition& c) {
                store::Database records(m_context.folder, store::DbFile::Records);
                return clinic::cardsWithDoses(records, c);
            });
        m_sjk.selectFirst(filter, kFirstRows);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return;
    }
    applyColumnDisplayRule();
    Sjk_RowChange();
    if (!readRestAfterPaint())
        return;
    LabCx->setText(browser::queryResultText(m_sjk.recordCount()));
    LabCx->adjustSize();
}

void BrowserPage::Cmdallot_Click()
{
    if (!storeNewRow())
        return;
    try {
        m_sjk.selectFirst({}, kFirstRows);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return;
    }
    LabCx->setText(QStringLiteral("全部数据库显示。"));
    LabCx->adjustSize();
    // The reload showed every column; the unticked ones go.
    applyColumnDisplayRule();
    Sjk_RowChange();
    readRestAfterPaint();
}

bool BrowserPage::readRestAfterPaint()
{
    if (m_sjk.isComplete())
        return true;
    // The first screen shows while the rest of the rowids come: from a server, a million of them
    // take a third of a second.
    if (DBGView->isVisible())
        DBGView->viewport()->repaint();
    try {
        m_sjk.readRest();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return false;
    }
    return true;
}

void BrowserPage::Command1_Click()
{
    for (int i = 0; i < m_model->columnCount(); ++i)
        DBGView->setColumnHidden(i, false);
}

void BrowserPage::CmdExport_Click()
{
    if (!allowed(m_context, clinic::Action::Export))
        return;
    // A card added by hand belongs to the result only once it is stored.
    if (!storeNewRow())
        return;
    exporting::Sheet sheet;
    sheet.name = store::kCardTable;
    QList<int> shown;
    QStringList header;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        if (DBGView->isColumnHidden(i))
            continue;
        shown << i;
        header << m_model->headerData(i, Qt::Horizontal).toString();
    }
    sheet.headers = {header};
    try {
        m_sjk.readRest(); // the whole result is exported, not the part read
        for (int row = 0; row < m_sjk.recordCount(); ++row) {
            const QVariantList values = m_sjk.values(row);
            QVariantList cells;
            for (int column : shown)
                cells << exporting::cell(values.value(column));
            sheet.rows << cells;
        }
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::step(QStringLiteral("导出失败：")),
                              QStringLiteral("导出"));
        return;
    }
    exporting::exportWithDialogs(
        m_context.dialogs, sheet,
        QStringLiteral("查询结果 %1.csv").arg(m_context.clock.today().toString(Qt::ISODate)));
}

// ---- The columns ----

void BrowserPage::applyColumnDisplayRule()
{
    const QList<bool> marks = m_marks ? m_marks() : QList<bool>();
    for (int i = 0; i < marks.size() && i < m_model->columnCount(); ++i)
        DBGView->setColumnHidden(i, !marks.at(i));
}

QList<bool> BrowserPage::shownColumns() const
{
    QList<bool> shown;
    for (int i = 0; i < m_model->columnCount(); ++i)
        shown.append(!DBGView->isColumnHidden(i));
    return shown;
}

void BrowserPage::fitColumns()
{
    // Wide enough for the caption and for a typical value of the column's kind.
    const QFontMetrics fm(DBGView->font());
    const QFontMetrics headFm(DBGView->horizontalHeader()->font());
    QList<store::Column> columns;
    try {
        columns = m_sjk.columns();
    } catch (const store::Error&) {
        return; // no columns to size; the page said why when it opened the card file
    }
    m_quiet = true;
    for (int i = 0; i < columns.size(); ++i) {
        const store::Column& c = columns.at(i);
        int width = m_widths.value(c.name);
        if (width == 0) {
            QString sample;
            switch (c.type) {
            case store::ColumnType::Integer:
                sample = QStringLiteral("20040001");
                break;
            case store::ColumnType::Date:
                sample = QStringLiteral("04-12-31");
                break;
            case store::ColumnType::YesNo:
                sample = QStringLiteral("1");
                break;
            case store::ColumnType::Text:
                sample = c.name == u"电话" ? QStringLiteral("13912345678")
                                           : QString(std::clamp(c.width / 2, 2, 8), QChar(0x4E2D));
                break;
            }
            // The margin grows with 界面大小 like the text, so the printed widths stay the same.
            width = std::max(fm.horizontalAdvance(sample), headFm.horizontalAdvance(c.name)) +
                    int(std::lround(14 * ui::look::windowScale(this)));
        }
        DBGView->setColumnWidth(i, width);
    }
    m_quiet = false;
}

// ---- The current card ----

void BrowserPage::followSource()
{
    m_quiet = true;
    const int row = m_sjk.position();
    if (row < 0 || row >= m_model->rowCount()) {
        DBGView->selectionModel()->clearCurrentIndex();
        DBGView->clearSelection();
    } else {
        int column = 0;
        while (column < m_model->columnCount() - 1 && DBGView->isColumnHidden(column))
            ++column;
        DBGView->selectionModel()->setCurrentIndex(
            m_model->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_quiet = false;
    PopDel->setEnabled(m_sjk.hasCurrent());
}

void BrowserPage::DBGView_RowColChange(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_quiet)
        return;
    const int newRow = m_sjk.newRow();
    if (newRow >= 0 && previous.isValid() && previous.row() == newRow && current.row() != newRow) {
        if (!storeNewRow()) {
            // The row stays for correction: the grid goes back to it once this move is over.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_sjk.hasNewRow()) {
                        m_sjk.setPosition(m_sjk.newRow());
                        followSource();
                    }
                },
                Qt::QueuedConnection);
            return;
        }
    }
    m_sjk.setPosition(current.isValid() ? current.row() : -1);
    Sjk_RowChange();
}

void BrowserPage::Sjk_RowChange()
{
    PopDel->setEnabled(m_sjk.hasCurrent());
    if (!m_sjk.hasCurrent())
        return;
    QString header;
    QString footer;
    QStringList columns;
    QVariantList values;
    try {
        columns = m_sjk.columnNames();
        values = m_sjk.currentValues();
    } catch (const store::Error&) {
        return; // the preview stays as it was: a box on every row change would stop the browsing
    }
    try {
        if (m_start) {
            const store::Row texts = m_start->first(store::table::kScheduleText);
            header = texts.value(0).toString();
            footer = texts.value(1).toString();
        }
    } catch (const store::Error&) {
        // A preview without its header and footer is still worth showing.
    }
    QHash<QString, QString> details;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        details = clinic::doseDetails(clinic::standingDoses(clinic::doseHistory(
            records, values.value(columns.indexOf(store::cardColumn::kGoldCard)).toLongLong())));
    } catch (const store::Error&) {
        // Without the register the preview is the card alone.
    }
    emit recordPreview(browser::recordPreview(columns, values, header, footer, details),
                       browser::valueText(values.value(0)));
}

bool BrowserPage::selectCard(qlonglong goldCard)
{
    if (m_sjk.hasNewRow()) {
        // The lookup replaces the result, and the card added by hand with it.
        try {
            storeNewCard();
        } catch (const store::Error& e) {
            platform::tellFailure(m_context.dialogs, e,
                                  platform::Failure::step(QStringLiteral("数据库页上新增的记录没有保存：")));
        }
    }
    m_sjk.selectCard(goldCard);
    return m_sjk.hasCurrent();
}

void BrowserPage::showSelectedCard()
{
    applyColumnDisplayRule();
    Sjk_RowChange();
}

bool BrowserPage::showCard(qlonglong goldCard)
{
    const bool found = selectCard(goldCard);
    showSelectedCard();
    return found;
}

// ---- The card added by hand ----

bool BrowserPage::storeNewRow()
{
    if (!m_sjk.hasNewRow())
        return true;
    DBGView->commitOpenEditor();
    const int row = m_sjk.newRow();
    try {
        if (!storeNewCard())
            return false;
    } catch (const store::Error& e) {
        platform::tellFailure(
            m_context.dialogs, e,
            platform::Failure::step(QStringLiteral("这条记录没有保存："),
                                    QStringLiteral("\r\n请改正后再离开这一行；不要这条记录时，按 Esc 键。")));
        return false;
    }
    // Stored while its row is current: it is now the current card.
    if (DBGView->currentIndex().row() == row) {
        m_sjk.setPosition(row);
        Sjk_RowChange();
    }
    return true;
}

bool BrowserPage::storeNewCard()
{
    store::Values values = browser::newCardValues(m_sjk.columns(), m_sjk.newTexts(), m_context.formats);
    if (m_rules.complete)
        values = m_rules.complete(values);
    bool given = false;
    for (const auto& [column, value] : values)
        given = given || (column.startsWith(QStringLiteral("接种(")) && !value.isNull() && value.isValid());
    for (const clinic::Action action : {clinic::Action::EditCards, clinic::Action::RecordDoses}) {
        if ((action == clinic::Action::EditCards || given) && !m_context.session.may(action)) {
            m_context.dialogs.message(m_context.session.refusal(action), Icon::Warning);
            return false;
        }
    }
    if (m_rules.duplicate) {
        if (const std::optional<QString> question = m_rules.duplicate(values);
            question && !m_context.dialogs.ask(*question, Icon::Question, {}, platform::Dialogs::Answer::No))
            return false;
    }
    m_sjk.storeNew(values);
    refreshTableCount();
    bool dated = false;
    for (const auto& [column, value] : values)
        dated = dated || (column == u"出生日期" && value.typeId() == QMetaType::QDate);
    LabCx->setText(dated ? QStringLiteral("新增的记录已经保存。")
                         : QStringLiteral("新增的记录已经保存；没有出生日期，没有计算各疫苗的应种日期。"));
    LabCx->adjustSize();
    return true;
}

void BrowserPage::finishNewRow()
{
    if (!m_sjk.hasNewRow())
        return;
    DBGView->commitOpenEditor();
    bool stored = false;
    try {
        stored = storeNewCard();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("数据库页上新增的记录没有保存：")));
    }
    if (!stored)
        m_sjk.cancelNew();
}

void BrowserPage::hideEvent(QHideEvent* event)
{
    // Leaving the page leaves the new row too; one that cannot be stored waits for the clerk's return.
    if (!event->spontaneous() && m_sjk.hasNewRow())
        storeNewRow();
    QWidget::hideEvent(event);
}

// ---- The menu ----

void BrowserPage::DBGView_MouseDown(const QPoint& globalPos)
{
    Pop1->popup(globalPos);
}

void BrowserPage::PopAdd_Click()
{
    if (!storeNewRow())
        return;
    if (!m_context.dialogs.ask(QStringLiteral("确实要人工添加一条数据吗？")))
        return;
    try {
        m_sjk.addNew();
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e);
        return;
    }
    int column = 0;
    while (column < m_model->columnCount() - 1 && DBGView->isColumnHidden(column))
        ++column;
    const QModelIndex cell = m_model->index(m_sjk.newRow(), column);
    DBGView->setCurrentIndex(cell);
    DBGView->scrollTo(cell);
    DBGView->setFocus();
    DBGView->edit(cell);
}

void BrowserPage::PopDel_Click()
{
    if (!m_sjk.hasCurrent())
        return;
    QStringList columns;
    QVariantList values;
    try {
        columns = m_sjk.columnNames();
        values = m_sjk.currentValues();
    } catch (const store::Error&) {
        // The question is asked with what could be read.
    }
    const auto field = [&](const char16_t* name) {
        return browser::valueText(values.value(columns.indexOf(QString::fromUtf16(name))));
    };
    // Named in full, so that two daughters of one father are told apart.
    const QString child = field(u"性别") == u"男" ? QStringLiteral("之子") : QStringLiteral("之女");
    const QString name = field(u"姓名").trimmed();
    QString who = field(u"父名") + child;
    const QVariant birth = values.value(columns.indexOf(store::cardColumn::kBirthDate));
    if (birth.toDate().isValid())
        who += QStringLiteral("，") + platform::Formats::longDate(birth.toDate()) + QStringLiteral("生");
    // A card with given doses is the clinic's record of them: only some roles may delete it.
    bool given = false;
    for (int k = 1; k <= store::vaccineCount(int(columns.size())); ++k)
        given = given || !browser::valueText(values.value(store::givenColumn(k))).isEmpty();
    const clinic::Action action = given ? clinic::Action::DeleteCardWithDoses : clinic::Action::DeleteCard;
    if (!m_context.session.may(action)) {
        m_context.dialogs.message(m_context.session.refusal(action), Icon::Warning);
        return;
    }
    const QString question = QStringLiteral("确实要删除 %1 号 %2（%3）的记录吗？")
                                 .arg(field(u"编号"), name == u"No" ? QString() : name, who)
                                 .replace(QStringLiteral(" 号 （"), QStringLiteral(" 号（"));
    if (!m_context.dialogs.ask(question, Icon::Question, {}, platform::Dialogs::Answer::No))
        return;
    m_quiet = true;
    try {
        removeWithRegisterNote(values.value(columns.indexOf(store::cardColumn::kGoldCard)).toLongLong(), name,
                               birth.toDate());
    } catch (const store::Error& e) {
        m_quiet = false;
        platform::tellFailure(m_context.dialogs, e,
                              platform::Failure::step(QStringLiteral("这条记录没有删除：")));
        return;
    }
    m_quiet = false;
    refreshTableCount();
    followSource();
    Sjk_RowChange();
}

void BrowserPage::removeWithRegisterNote(qlonglong goldCard, const QString& name, const QDate& birthDate)
{
    // The register's rows of the card stay; a note in the same transaction says the card is gone.
    bool registered = false;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        registered = !clinic::doseHistory(records, goldCard).isEmpty();
    } catch (const store::Error&) {
        registered = false; // a clinic without the register yet has no rows to keep
    }
    if (!registered) {
        m_sjk.removeRow(m_sjk.position());
        return;
    }
    store::attachRecords(m_sjk.database(), m_context.folder);
    const store::Values note =
        clinic::deletedCardValues(goldCard, name, birthDate, m_context.session.login, m_context.clock.now());
    m_sjk.removeRow(m_sjk.position(), [&note](store::Database& through) {
        store::appendRecordThrough(through, store::table::kDeletedCards, note);
    });
}

QList<browser::GridColumn> BrowserPage::gridColumns() const
{
    QList<browser::GridColumn> columns;
    // Widths as at the plain 界面大小, so the printed table does not grow with the window.
    const double scale = ui::look::windowScale(this);
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const bool shown = !DBGView->isColumnHidden(i);
        const int width = int(std::lround(DBGView->columnWidth(i) * kTwipsPerPixel / scale));
        columns.append({m_model->headerData(i, Qt::Horizontal).toString(), shown ? width : 0, shown,
                        browser::AlignGeneral, m_model->isDateColumn(i)});
    }
    return columns;
}

void BrowserPage::popPrint_Click()
{
    if (!storeNewRow())
        return;
    if (!m_context.dialogs.ask(QStringLiteral("确实要打印以上记录吗？")))
        return;
    if (!readRestAfterPaint()) // the whole result is printed, not the part read
        return;
    m_printColumns = gridColumns();
    if (m_printSettings) {
        if (const QString problem = browser::marginProblem(m_printSettings()); !problem.isEmpty()) {
            m_context.dialogs.message(problem, platform::Dialogs::Icon::Warning,
                                      platform::Dialogs::Buttons::Ok, QStringLiteral("警告！"));
            return;
        }
    }
    // The sheet and width questions come before the preview, so that 否 opens nothing.
    browser::GridTableJob job;
    job.columns = m_printColumns;
    job.storedSetup = m_printSettings ? browser::storedPageSetup(m_printSettings()) : print::PageSetup{};
    const std::optional<browser::WideTable> wide = browser::askGridTable(job, m_context.dialogs);
    if (!wide)
        return;
    m_printWide = *wide;
    vbnprn1->ShowPreview();
    vbnprn1->StartDocument();
}

void BrowserPage::vbnprn1_RenderPages(int reason)
{
    browser::GridTableJob job;
    job.columns = m_printColumns;
    job.storedSetup = m_printSettings ? browser::storedPageSetup(m_printSettings()) : print::PageSetup{};
    job.records = m_sjk.recordCount();
    job.row = [this](int i) { return m_sjk.values(i); };
    job.today = m_context.clock.today();
    job.wide = m_printWide;
    browser::renderGridTable(*vbnprn1, reason, job, m_context.dialogs);
}
