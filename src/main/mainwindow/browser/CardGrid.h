#pragma once
// The grid view of the database page. Beyond a plain table view it reports the right mouse button
// (which makes the row under the pointer current and opens the page's menu) and Esc outside a cell
// editor, and it can hand a cell being edited to the model before the row is stored. It never
// searches its rows as the user types, which would read a whole clinic's cards.

#include <QTableView>

namespace browser {

class CardGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CardGrid(QWidget* parent = nullptr);

    /// Writes the text of an open cell editor into the model and closes the editor.
    void commitOpenEditor();
    /// Typing on a card does not search the grid: a search would read every card of the result.
    void keyboardSearch(const QString&) override {}

signals:
    void rightButtonPressed(const QPoint& globalPos);
    void escapePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace browser
