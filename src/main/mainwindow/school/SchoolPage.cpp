/*
 * Builds the school check page and drives it from reading a class list to printing. readList_Click
 * fills m_list, importList_Click turns its children into m_check, and the results table shows that
 * check through SchoolResultsModel, which only borrows the pointer. Choosing a row offers cards,
 * decideCard_Click records the choice in the check, and the model then repaints that row. Both
 * print buttons set m_printSummary and show the surface, whose RenderPages signal brings control
 * back to surface_RenderPages to draw. The steps build on each other in that order, and handlers
 * return early when the state they need is not there.
 */
#include "SchoolPage.h"

#include "clinic/ClassList.h"
#include "pages/SchoolPages.h"
#include "print/PrintSurface.h"
#include "store/Error.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

using ui::look::twips;

/// One row a child: the list's row, name, birth date, how the card was found, the card, the result.
class SchoolResultsModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model does not own the check: whoever replaces or destroys it must first call this with
    // nullptr, since a view may read through the pointer at any repaint. Null gives an empty
    // table.
    void setCheck(const school::SchoolCheck* check)
    {
        beginResetModel();
        m_check = check;
        endResetModel();
    }
    // Repaints the whole row, columns 0 to 5, because a decision can change the colour, the cards
    // and the result text together.
    void childChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }

    int rowCount(const QModelIndex& parent) const override
    {
        return parent.isValid() || !m_check ? 0 : int(m_check->results().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const QStringList headers{QStringLiteral("行"),       QStringLiteral("姓名"),
                                         QStringLiteral("出生日期"), QStringLiteral("查找"),
                                         QStringLiteral("卡片"),     QStringLiteral("结果")};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return headers.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!m_check || !index.isValid())
            return {};
        const school::ChildResult& r = m_check->results().at(index.row());
        if (role == Qt::ForegroundRole && !r.match.matched())
            return ui::look::kDeepRed;
        if (role != Qt::DisplayRole)
            return {};
        switch (index.column()) {
        case 0:
            return r.child.line;
        case 1:
            return r.child.name;
        case 2:
            return platform::Formats::shortDate(r.child.birth);
        case 3:
            return school::matchText(r.match);
        case 4: {
            QStringList cards;
            // match.cards holds positions in the clinic's card list, not card numbers, so each is
            // looked up; several candidates are joined in one cell.
            for (int c : r.match.cards)
                cards << m_check->clinic().cards.at(c).goldCard;
            return cards.join(QStringLiteral("、"));
        }
        default:
            if (!r.match.matched())
                return QStringLiteral("待人工确定");
            if (r.catchUp.complete())
                return QStringLiteral("全程接种");
            // With doses A and B missing and C given since, the cell reads “需补种：A、B（已补种：C）”; with
            // nothing given since, the bracket is left out.
            return QStringLiteral("需补种：") + r.catchUp.stillMissing().join(QStringLiteral("、")) +
                   (r.catchUp.givenSince.isEmpty()
                        ? QString()
                        : QStringLiteral("（已补种：") + r.catchUp.givenSince.join(QStringLiteral("、")) +
                              QStringLiteral("）"));
        }
    }

private:
    const school::SchoolCheck* m_check = nullptr;
};

namespace {

QLabel* label(QWidget* page, const QString& text, const QRect& place, bool heading = false)
{
    auto* l = new QLabel(text, page);
    ui::look::styleLabel(l, heading ? ui::look::kTitleOrange : QColor(Qt::black),
                         heading ? ui::look::hei(12) : ui::look::song(9));
    l->setGeometry(place);
    return l;
}

template <typename W> W* input(QWidget* page, const QString& name, const QRect& place)
{
    auto* w = new W(page);
    w->setObjectName(name);
    w->setFont(ui::look::song(9));
    ui::look::styleInput(w);
    w->setGeometry(place);
    return w;
}

} // namespace

SchoolPage::SchoolPage(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("Picture1(3)"));
    label(this, QStringLiteral("入托、入学查验"), twips(120, 120, 3000, 360), true);
    label(this, QStringLiteral("班级名单（CSV 或 XLSX）："), twips(120, 600, 2400, 300));
    listPath = input<QLineEdit>(this, QStringLiteral("listPath"), twips(2520, 570, 3600, 330));
    readList =
        ui::button(this, QStringLiteral("readList"), QStringLiteral("读取"), twips(6240, 555, 1095, 375));
    label(this, QStringLiteral("查验日期："), twips(120, 1020, 1200, 300));
    checkDate = input<QLineEdit>(this, QStringLiteral("checkDate"), twips(1320, 990, 1500, 330));
    checkDate->setMaxLength(10);
    checkDate->setText(platform::Formats::shortDate(m_context.clock.today()));
    importList =
        ui::button(this, QStringLiteral("importList"), QStringLiteral("导入"), twips(6240, 975, 1095, 375));
    importList->setEnabled(false);

    listPreview = input<QTableWidget>(this, QStringLiteral("listPreview"), twips(120, 1440, 7215, 1360));
    listPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    columnsChosen = label(this, QString(), twips(120, 2820, 7215, 460));
    columnsChosen->setObjectName(QStringLiteral("columnsChosen"));
    columnsChosen->setWordWrap(true);
    listProblems = input<QPlainTextEdit>(this, QStringLiteral("listProblems"), twips(120, 3300, 7215, 700));
    listProblems->setReadOnly(true);

    checkResults = input<QTableView>(this, QStringLiteral("checkResults"), twips(120, 4080, 7215, 2700));
    m_model = new SchoolResultsModel(this);
    checkResults->setModel(m_model);
    checkResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    checkResults->setSelectionMode(QAbstractItemView::SingleSelection);
    checkResults->horizontalHeader()->setStretchLastSection(true);
    checkResults->verticalHeader()->hide();

    label(this, QStringLiteral("这个儿童的卡片："), twips(120, 6900, 1800, 300));
    cardChoice = input<QComboBox>(this, QStringLiteral("cardChoice"), twips(1920, 6870, 3600, 330));
    decideCard =
        ui::button(this, QStringLiteral("decideCard"), QStringLiteral("确定"), twips(5640, 6855, 1095, 375));
    decideCard->setEnabled(false);
    printSlips = ui::button(this, QStringLiteral("printSlips"), QStringLiteral("打印查验证明和补种通知"),
                            twips(120, 7440, 3000, 435));
    printSummary = ui::button(this, QStringLiteral("printSummary"), QStringLiteral("打印汇总"),
                              twips(3240, 7440, 1500, 435));
    // Printing opens after the first successful import. The print handlers still test m_check,
    // because a later failed import drops the check while the buttons stay enabled.
    printSlips->setEnabled(false);
    printSummary->setEnabled(false);

    m_surface = new print::PrintSurface(m_context.preview, this);
    connect(m_surface, &print::PrintSurface::RenderPages, this, &SchoolPage::surface_RenderPages);
    connect(readList, &QPushButton::clicked, this, &SchoolPage::readList_Click);
    connect(importList, &QPushButton::clicked, this, &SchoolPage::importList_Click);
    // selectionModel() is null until setModel has run, so this connection must come after it.
    connect(checkResults->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SchoolPage::checkResults_RowChanged);
    connect(decideCard, &QPushButton::clicked, this, &SchoolPage::decideCard_Click);
    connect(printSlips, &QPushButton::clicked, this, &SchoolPage::printSlips_Click);
    connect(printSummary, &QPushButton::clicked, this, &SchoolPage::printSummary_Click);
}

SchoolPage::~SchoolPage() = default;

void SchoolPage::readList_Click()
{
    const std::optional<QDate> date = m_context.formats.parseDate(checkDate->text());
    if (!date) {
        m_context.dialogs.message(QStringLiteral("查验日期不是日期，请重新输入。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    // The old list goes before the new one is read: if readTable or classList throws, m_list stays
    // empty and the import button off, so the former list cannot be taken by mistake.
    m_list.reset();
    importList->setEnabled(false);
    listPreview->clear();
    listProblems->clear();
    columnsChosen->clear();
    try {
        m_list = school::classList(school::readTable(listPath->text().trimmed()), m_context.formats, *date);
    } catch (const store::Error& e) {
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Warning);
        return;
    }
    // The first rows as the school wrote them, so the clerk sees the columns before taking them.
    const int shown = int(qMin<qsizetype>(m_list->rows.size(), 20));
    listPreview->setColumnCount(int(m_list->headers.size()));
    listPreview->setRowCount(shown);
    listPreview->setHorizontalHeaderLabels(m_list->headers);
    // Both bounds on c are needed: a row may be shorter than the header line, leaving its last
    // cells blank, or longer, and then the extra cells are not shown. Of 35 rows the first 20
    // appear.
    for (int r = 0; r < shown; ++r)
        for (int c = 0; c < m_list->rows.at(r).size() && c < m_list->headers.size(); ++c)
            listPreview->setItem(r, c, new QTableWidgetItem(m_list->rows.at(r).at(c)));
    const school::ListColumns& k = m_list->columns;
    const auto chosen = [](const QString& field, const QString& header) {
        return field + QStringLiteral("：") + (header.isEmpty() ? QStringLiteral("（无）") : header);
    };
    columnsChosen->setText(
        QStringList{chosen(QStringLiteral("姓名"), k.name), chosen(QStringLiteral("性别"), k.sex),
                    chosen(QStringLiteral("出生日期"), k.birth), chosen(QStringLiteral("监护人"), k.guardian),
                    chosen(QStringLiteral("电话"), k.phone), chosen(QStringLiteral("金卡号"), k.goldCard)}
            .join(QStringLiteral("  ")));
    // The count is of children that can be imported, not of rows, and the newline is added only
    // when problems follow. 28 children and two one-line problems give three lines.
    listProblems->setPlainText(QStringLiteral("可导入%1人。").arg(m_list->children.size()) +
                               (m_list->problems.isEmpty() ? QString() : QStringLiteral("\n")) +
                               m_list->problems.join(QLatin1Char('\n')));
    importList->setEnabled(!m_list->children.isEmpty());
}

void SchoolPage::importList_Click()
{
    if (!m_list)
        return;
    const std::optional<QDate> date = m_context.formats.parseDate(checkDate->text());
    if (!date) {
        m_context.dialogs.message(QStringLiteral("查验日期不是日期，请重新输入。"),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    try {
        // The model lets go of the old check before the assignment below destroys it; otherwise it
        // would hold a dangling pointer until the next setCheck. The table is also left empty if
        // loading the clinic fails.
        m_model->setCheck(nullptr);
        m_check = std::make_unique<school::SchoolCheck>(school::loadClinic(m_context.folder),
                                                        m_list->children, *date);
    } catch (const store::Error& e) {
        // A throw leaves the old check in m_check, since the assignment never ran; it is dropped
        // so that no slips are printed for the former list.
        m_check.reset();
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Critical);
        return;
    }
    m_model->setCheck(m_check.get());
    checkResults->resizeColumnsToContents();
    printSlips->setEnabled(true);
    printSummary->setEnabled(true);
}

// The table row is also the child's position in results(), because the model lists the results in
// their own order and no sorting proxy stands between. Returns -1 when no check is loaded or no
// row is current.
int SchoolPage::selectedChild() const
{
    const QModelIndex current = checkResults->currentIndex();
    return m_check && current.isValid() ? current.row() : -1;
}

void SchoolPage::checkResults_RowChanged()
{
    cardChoice->clear();
    const int child = selectedChild();
    decideCard->setEnabled(child >= 0);
    if (child < 0)
        return;
    const school::ChildResult& r = m_check->results().at(child);
    // The cards the rules found, then every card of the same birth date, for a person to choose.
    QList<int> offered = r.match.cards;
    // offered holds card positions, and contains() keeps a card found both ways from appearing
    // twice: with match {7} and cards 2, 7 and 9 sharing the birth date, it becomes {7, 2, 9}.
    for (int c = 0; c < m_check->clinic().cards.size(); ++c)
        if (m_check->clinic().cards.at(c).birth == r.child.birth && !offered.contains(c))
            offered.append(c);
    for (int c : offered) {
        const school::CheckCard& card = m_check->clinic().cards.at(c);
        cardChoice->addItem(QStringLiteral("%1 %2 父:%3 母:%4 %5")
                                .arg(card.goldCard, card.child, card.father, card.mother,
                                     platform::Formats::shortDate(card.birth)),
                            c);
    }
    // -1 is no card position, so it can stand for “no card here”. Being added last, this entry is
    // found below at count() - 1.
    cardChoice->addItem(QStringLiteral("本门诊没有这个儿童的卡片"), -1);
    // An undecided child starts on its first candidate, or on the no-card entry when the rules
    // found none, even if cards of the same birth date are listed. For a matched child the combo
    // box stays on its first entry, which became current by itself when it was added.
    if (!r.match.matched())
        cardChoice->setCurrentIndex(r.match.cards.isEmpty() ? cardChoice->count() - 1 : 0);
}

void SchoolPage::decideCard_Click()
{
    const int child = selectedChild();
    if (child < 0 || cardChoice->currentIndex() < 0)
        return;
    m_check->decide(child, cardChoice->currentData().toInt());
    m_model->childChanged(child);
}

void SchoolPage::printSlips_Click()
{
    if (!m_check)
        return;
    // Set before ShowPreview, because surface_RenderPages reads the flag to choose what to draw.
    m_printSummary = false;
    m_surface->ShowPreview();
}

void SchoolPage::printSummary_Click()
{
    if (!m_check)
        return;
    m_printSummary = true;
    m_surface->ShowPreview();
}

void SchoolPage::surface_RenderPages(int reason)
{
    if (!m_check)
        return;
    if (reason == 0)
        school::SchoolPages::begin(*m_surface);
    else
        m_surface->StartDocument();
    const school::SchoolPages pages(m_check->clinic().signature, m_context.clock.today());
    // The summary is given the list's file name without its last suffix: “class1.2.xlsx” gives
    // “class1.2”. m_list may be empty here, since a failed read resets it while the imported check
    // stays, and then no problems are passed.
    if (m_printSummary)
        pages.drawSummary(*m_surface, *m_check, QFileInfo(listPath->text().trimmed()).completeBaseName(),
                          m_list ? m_list->problems : QStringList());
    else
        pages.drawSlips(*m_surface, *m_check);
}
