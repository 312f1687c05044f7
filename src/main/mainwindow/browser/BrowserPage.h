#pragma once
// The database page (the main window's second page). For now it holds the card count and what
// the main page's lookups need: pointing the card source at one card, the column display rule
// and the record preview, which it hands to the window to show on the main page.

#include "CardSource.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace store {
class Database;
}

class BrowserPage : public QWidget
{
    Q_OBJECT

public:
    /// start holds the print header and footer (null when its file is missing); sjk is the window's card
    /// source.
    BrowserPage(store::Database* start, browser::CardSource& sjk, QWidget* parent = nullptr);

    QLabel* LabAll;

    /// Where the column display list is read: one mark per card column, true to show it.
    void setColumnMarks(std::function<QList<bool>()> marks) { m_marks = std::move(marks); }
    /// The columns the grid shows after the last application of the display rule.
    const QList<bool>& shownColumns() const { return m_shown; }

    /// The window has become active for the first time.
    void loadLists();
    void applyColumnDisplayRule();

    /// Points the card source at the card with this number; whether there is one. Throws store::Error.
    bool selectCard(qlonglong goldCard);
    /// Applies the display rule and shows the selected card through the record preview.
    void showSelectedCard();
    /// selectCard and showSelectedCard together: what a lookup of the main page does.
    bool showCard(qlonglong goldCard);

public slots:
    /// The current card changed: write its preview, when there is a card.
    void Sjk_RowChange();

signals:
    void recordPreview(const QString& text, const QString& goldCard);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    store::Database* m_start;
    browser::CardSource& m_sjk;
    std::function<QList<bool>()> m_marks;
    QList<bool> m_shown;
};
