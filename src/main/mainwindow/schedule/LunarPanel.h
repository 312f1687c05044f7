#pragma once
// The lunar–solar panel of the main page (PicCtoE): parents often know a birthday only in the
// lunar calendar, and the panel looks it up in the conversion table, either way. It opens when the
// small scroll bar beside the date picker gets the focus and closes as soon as the focus moves to
// another field; an input box or another window coming up does not close it. It keeps nothing:
// every opening reads the table afresh.

#include "clinic/LunarTable.h"
#include "clinic/LunarText.h"

#include "AppContext.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace store {
class Database;
}

class LunarPanel : public QWidget
{
    Q_OBJECT

public:
    /// start is Start.sjk, null when its file is missing (the panel then says so).
    LunarPanel(const AppContext& context, store::Database* start, QWidget* parent = nullptr);

    QLabel* Labhead;
    QLabel* LabCtoE;
    QLabel* LabEtoC;
    QLabel* LabCh;

    /// What is printed on the panel, lines joined with CR LF.
    QString text() const { return m_lines.join(QStringLiteral("\r\n")); }
    /// Whether a clickable label shows its hover look (blue and underlined).
    static bool isHovered(const QLabel* label);

public slots:
    /// Shows the panel with today's lunar date and the help, and gives it the focus.
    void openPanel();
    void LabCtoE_Click();
    void LabEtoC_Click();
    void LabCtoE_MouseMove();
    void LabEtoC_MouseMove();
    void PicCtoE_MouseMove();
    void PicCtoE_LostFocus();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Clears the panel and prints the text.
    void print(const QString& text);
    void OutDate(const schedule::CalendarDay& day);
    /// Asks for a date and prints the day the table finds for it, or why it finds none.
    void lookUp(const QString& prompt,
                std::optional<schedule::CalendarDay> (schedule::LunarTable::*byText)(const QString&));
    void setHovered(QLabel* label, bool hovered);

    AppContext m_context;
    store::Database* m_start;
    QStringList m_lines;
};
