#include "CardGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace browser {

CardGrid::CardGrid(QWidget* parent) : QTableView(parent) {}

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
