#include "SettingsPage.h"

#include "platform/Look.h"
#include "store/Database.h"
#include "store/Tables.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>

using platform::look::px;
using platform::look::twips;

namespace {

QListWidget* checkList(QWidget* parent, const QString& name, const QRect& place)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    list->setFont(platform::look::song(9));
    platform::look::styleInput(list);
    return list;
}

void addCheckItem(QListWidget* list, const QString& text, bool checked)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

} // namespace

SettingsPage::SettingsPage(store::Database* start, store::Database* adjust, QWidget* parent)
    : QWidget(parent), m_start(start), m_adjust(adjust)
{
    setObjectName(QStringLiteral("Picture1(2)"));
    setFont(platform::look::song(9));

    const struct
    {
        int index;
        const char16_t* text;
        int x, y;
    } headings[] = {
        {0, u"数据库显示调整：", 4800, 2400},
        {8, u"打印字体大小调整：", 2760, 6960},
        {10, u"特定接种日期设置(如果每天接种就不要选取）：", 120, 3360},
        {12, u"儿童建卡住址设置：", 4800, 4920},
    };
    for (const auto& h : headings) {
        QLabel* label = new QLabel(QString::fromUtf16(h.text), this);
        label->setObjectName(QStringLiteral("LabSjkP(%1)").arg(h.index));
        platform::look::styleLabel(label, platform::look::kOrange, platform::look::song(9, true));
        label->move(px(h.x), px(h.y));
        label->adjustSize();
        LabSjkP[h.index] = label;
    }
    LabSjkP[11] = new QLabel(QStringLiteral("号"), this);
    LabSjkP[11]->setObjectName(QStringLiteral("LabSjkP(11)"));
    platform::look::styleLabel(LabSjkP[11], Qt::black, platform::look::song(9));
    LabSjkP[11]->move(px(4320), px(7320));

    ListOne = checkList(this, QStringLiteral("ListOne"), twips(120, 3600, 2175, 1530));
    for (const char16_t* day : {u"星期一", u"星期二", u"星期三", u"星期四", u"星期五", u"星期六", u"星期天"})
        addCheckItem(ListOne, QString::fromUtf16(day), false);
    ListTwo = checkList(this, QStringLiteral("ListTwo"), twips(2400, 3600, 2175, 1530));
    for (int d = 1; d <= 31; ++d)
        addCheckItem(ListTwo, QStringLiteral("%1日").arg(d), false);
    ListDiZi = checkList(this, QStringLiteral("ListDiZi"), twips(6120, 5160, 1455, 2040));
    ListSjkP = checkList(this, QStringLiteral("ListSjkP"), twips(4800, 2640, 2775, 1530));

    ComboSize = new QComboBox(this);
    ComboSize->setObjectName(QStringLiteral("ComboSize"));
    ComboSize->setEditable(true);
    ComboSize->setInsertPolicy(QComboBox::NoInsert);
    ComboSize->addItems({QStringLiteral("8 "), QStringLiteral("9 "), QStringLiteral("10"),
                         QStringLiteral("11"), QStringLiteral("12")});
    ComboSize->setGeometry(twips(3360, 7200, 975, 330));
    platform::look::styleInput(ComboSize);
    ComboSize->setCurrentIndex(-1);

    connect(ListOne, &QListWidget::itemChanged, this, &SettingsPage::ListOne_ItemCheck);
    connect(ListTwo, &QListWidget::itemChanged, this, &SettingsPage::ListTwo_ItemCheck);
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}

void SettingsPage::fillChecks(QListWidget* list, const QString& table)
{
    const QSignalBlocker block(list);
    try {
        const store::Rows rows = m_adjust->selectColumns(table, {QStringLiteral("TheCheck")});
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(rows.rows.value(i).value(0).toBool() ? Qt::Checked : Qt::Unchecked);
    } catch (const store::Error&) {
        // An unreadable table leaves its list unticked: every day counts.
    }
    list->setCurrentRow(0);
}

void SettingsPage::load(const QStringList& cardColumns)
{
    QList<bool> shown;
    if (m_adjust) {
        fillChecks(ListOne, QStringLiteral("OnlyDate"));
        fillChecks(ListTwo, QStringLiteral("TwoDate"));
        try {
            // A rebuilt schedule may have more card columns than DBview has rows; they are shown.
            store::ensureDbviewRows(*m_adjust, cardColumns);
            for (const store::Row& r :
                 m_adjust->selectColumns(QStringLiteral("DBview"), {QStringLiteral("TheCheck")}).rows)
                shown.append(r.value(0).toBool());
        } catch (const store::Error&) {
        }
    }
    ListSjkP->clear();
    for (int i = 0; i < cardColumns.size(); ++i)
        addCheckItem(ListSjkP, cardColumns.at(i), shown.value(i, true));
    ListSjkP->setCurrentRow(0);

    if (!m_start)
        return;
    QStringList addresses;
    try {
        for (const store::Row& r : m_start->select(QStringLiteral("DiZi")).rows)
            addresses.append(r.value(0).toString());
    } catch (const store::Error&) {
    }
    ListDiZi->clear();
    ListDiZi->addItems(addresses);
    emit addressesChanged(addresses);
    try {
        m_storedSize = m_start->first(QStringLiteral("PrintSize")).value(0).toString();
    } catch (const store::Error&) {
    }
    ComboSize->setEditText(m_storedSize);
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

void SettingsPage::storeBoundSettings()
{
    if (!m_start)
        return;
    const QString size = ComboSize->currentText();
    if (size == m_storedSize)
        return;
    m_start->updateFirst(QStringLiteral("PrintSize"), {{QStringLiteral("Wsize"), size}});
    m_storedSize = size;
}
