#include "CardGrid.h"

#include "CardTableModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace browser {

namespace {

/// A cell editor takes no more characters than the card table's column holds.
class LimitedDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        const QVariant limit = index.data(CardTableModel::MaxLengthRole);
        if (auto* line = qobject_cast<QLineEdit*>(editor); line && limit.isValid())
            line->setMaxLength(limit.toInt());
        return editor;
    }
};

} // namespace

CardGrid::CardGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new LimitedDelegate(this));
}

void CardGrid::commitOpenEditor()
{
    if (state() != EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    if (!editor || !viewport()->isAncestorOf(editor))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void CardGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu acts on the row under the pointer: it becomes current first (a row change,
        // which stores a card being added by hand before another row is touched).
        const QModelIndex under = indexAt(event->position().toPoint());
        if (under.isValid() && under.row() != currentIndex().row())
            setCurrentIndex(under);
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CardGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && state() != EditingState) {
        emit escapePressed();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace browser
