#pragma once
// The database page's grid data: one row per card of the card source's result and one column per
// card column, captions the column names, dates in the short form. Rows are read from the source
// only when the grid shows them, so a clinic of any size opens at once. The new card added by
// hand is the one editable row, after the last card, marked "*" in the row header.

#include <QAbstractTableModel>
#include <QStringList>

namespace store {
class CardSource;
}

namespace browser {

class CardTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit CardTableModel(store::CardSource& source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    /// The most characters a cell of the column may hold, as the card table takes them.
    static constexpr int MaxLengthRole = Qt::UserRole + 1;

    /// Whether column i holds whole numbers (shown right-aligned).
    bool isNumberColumn(int column) const { return m_numbers.value(column); }
    bool isDateColumn(int column) const { return m_dates.value(column); }

private:
    void readColumns();

    store::CardSource& m_source;
    QStringList m_captions;
    QList<bool> m_numbers;
    QList<bool> m_dates;
    QList<int> m_maxLengths;
};

} // namespace browser
