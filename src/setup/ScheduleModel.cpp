#include "ScheduleModel.h"

#include "store/RecordSource.h"

namespace setup {

ScheduleModel::ScheduleModel(const store::RecordSource& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source)
{
}

void ScheduleModel::refresh()
{
    beginResetModel();
    endResetModel();
}

void ScheduleModel::currentMoved()
{
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

int ScheduleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.recordCount();
}

int ScheduleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_source.columnCount();
}

QVariant ScheduleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_source.recordCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_source.row(index.row()).value(index.column()).toString();
    return {};
}

QVariant ScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_source.columnNames().value(section);
    // The record selector: a mark beside the current row.
    return section == m_source.position() ? QStringLiteral("▶") : QString();
}

Qt::ItemFlags ScheduleModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace setup
