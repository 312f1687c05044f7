#pragma once
// The schedule as the editor's grid shows it: the rows of a record source with their column
// names as headings and a mark beside the current row, read-only. The window calls refresh() whenever the
// source was read again.

#include <QAbstractTableModel>

namespace store {
class RecordSource;
}

namespace setup {

class ScheduleModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ScheduleModel(const store::RecordSource& source, QObject* parent = nullptr);

    void refresh();
    /// The current row of the source changed: the record selector follows it.
    void currentMoved();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const store::RecordSource& m_source;
};

} // namespace setup
