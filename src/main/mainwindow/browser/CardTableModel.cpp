#include "CardTableModel.h"

#include "RecordPreview.h"
#include "store/CardSource.h"

namespace browser {

CardTableModel::CardTableModel(store::CardSource& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
    readColumns();
    connect(&source, &store::CardSource::aboutToReset, this, [this] { beginResetModel(); });
    connect(&source, &store::CardSource::reset, this, [this] {
        readColumns();
        endResetModel();
    });
    connect(&source, &store::CardSource::rowChanged, this, [this](int row) {
        if (m_captions.isEmpty())
            return;
        emit dataChanged(index(row, 0), index(row, int(m_captions.size()) - 1));
        emit headerDataChanged(Qt::Vertical, row, row);
    });
    connect(&source, &store::CardSource::aboutToInsertRow, this,
            [this](int row) { beginInsertRows({}, row, row); });
    connect(&source, &store::CardSource::rowInserted, this, [this] { endInsertRows(); });
    connect(&source, &store::CardSource::aboutToAppendRows, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&source, &store::CardSource::rowsAppended, this, [this] { endInsertRows(); });
    connect(&source, &store::CardSource::aboutToRemoveRow, this,
            [this](int row) { beginRemoveRows({}, row, row); });
    connect(&source, &store::CardSource::rowRemoved, this, [this] { endRemoveRows(); });
}

void CardTableModel::readColumns()
{
    m_captions.clear();
    m_numbers.clear();
    m_dates.clear();
    m_maxLengths.clear();
    try {
        for (const store::Column& c : m_source.columns()) {
            m_captions.append(c.name);
            m_numbers.append(c.type == store::ColumnType::Integer);
            m_dates.append(c.type == store::ColumnType::Date);
            // A 32-bit integer with its sign; a date as 2004-12-31.
            switch (c.type) {
            case store::ColumnType::Text:
                m_maxLengths.append(c.width > 0 ? c.width : 32767);
                break;
            case store::ColumnType::Integer:
                m_maxLengths.append(11);
                break;
            case store::ColumnType::Date:
                m_maxLengths.append(10);
                break;
            case store::ColumnType::YesNo:
                m_maxLengths.append(5);
                break;
            }
        }
    } catch (const store::Error&) {
        // Without the card file the grid has no columns; the window has said why.
    }
}

int CardTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_source.recordCount() + (m_source.hasNewRow() ? 1 : 0);
}

int CardTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_captions.size());
}

QVariant CardTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (isNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft));
    if (role == MaxLengthRole)
        return m_maxLengths.value(column, 32767);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (row == m_source.newRow())
        return m_source.newText(column);
    try {
        return valueText(m_source.values(row).value(column));
    } catch (const store::Error&) {
        // A card that cannot be read shows empty; the grid keeps working.
        return {};
    }
}

QVariant CardTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_captions.value(section);
    return section == m_source.newRow() ? QStringLiteral("*") : QString();
}

Qt::ItemFlags CardTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.row() == m_source.newRow())
        f |= Qt::ItemIsEditable;
    return f;
}

bool CardTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || index.row() != m_source.newRow())
        return false;
    m_source.setNewText(index.column(), value.toString());
    // The one cell: a row-wide change would reset an editor open in another cell of the row.
    emit dataChanged(index, index);
    return true;
}

} // namespace browser
