#include "BrowserPage.h"

#include "RecordPreview.h"

#include "platform/Look.h"
#include "store/Database.h"

#include <QLabel>
#include <QPainter>

using platform::look::px;

BrowserPage::BrowserPage(store::Database* start, browser::CardSource& sjk, QWidget* parent)
    : QWidget(parent), m_start(start), m_sjk(sjk)
{
    setObjectName(QStringLiteral("Picture1(1)"));
    LabAll = new QLabel(this);
    LabAll->setObjectName(QStringLiteral("LabAll"));
    platform::look::styleLabel(LabAll, Qt::black, platform::look::song(9));
    LabAll->move(px(120), px(1080));
}

void BrowserPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}

void BrowserPage::loadLists()
{
    try {
        const qint64 n = m_sjk.tableCount();
        if (n > 0) {
            LabAll->setText(browser::countText(n));
            LabAll->adjustSize();
        }
    } catch (const store::Error&) {
        // The count is a courtesy; the window has said already why the card file cannot be read.
    }
}

void BrowserPage::applyColumnDisplayRule()
{
    const QList<bool> marks = m_marks ? m_marks() : QList<bool>();
    QStringList columns;
    try {
        columns = m_sjk.columnNames();
    } catch (const store::Error&) {
    }
    m_shown.clear();
    for (int i = 0; i < columns.size(); ++i)
        m_shown.append(i < marks.size() ? marks.at(i) : true);
}

bool BrowserPage::selectCard(qlonglong goldCard)
{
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

void BrowserPage::Sjk_RowChange()
{
    if (!m_sjk.hasCurrent())
        return;
    QString header;
    QString footer;
    QStringList columns;
    try {
        columns = m_sjk.columnNames();
        if (m_start) {
            const store::Row texts = m_start->first(QStringLiteral("添加文本表"));
            header = texts.value(0).toString();
            footer = texts.value(1).toString();
        }
    } catch (const store::Error&) {
        // A preview without its header and footer is still worth showing.
    }
    const QVariantList values = m_sjk.currentValues();
    emit recordPreview(browser::recordPreview(columns, values, header, footer),
                       browser::valueText(values.value(0)));
}
