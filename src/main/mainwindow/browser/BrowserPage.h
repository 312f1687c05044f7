#pragma once
// The database page (the main window's second page): the card grid over the window's card source,
// narrowed by one condition or two joined by AND or OR; the counts of the whole table and of the
// last query; the column display rule of the settings page's list; and the record preview of the
// current card, which the window shows on the main page. The grid's right-button menu adds a card
// by hand, deletes the current card and prints the result as a ruled table; "导出" writes the
// result, in the columns shown, to a CSV or XLSX file.
//
// A card added by hand is stored when the clerk leaves its row; while it cannot be stored (no
// 金卡号, a duplicate) the row stays for correction and nothing that would replace the result runs.

#include "GridTable.h"
#include "store/CardSource.h"

#include "AppContext.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;

namespace browser {
class CardGrid;
class CardTableModel;
} // namespace browser
namespace print {
class PrintSurface;
}
namespace store {
class Database;
}

class BrowserPage : public QWidget
{
    Q_OBJECT

public:
    /// start holds the print header and footer (null when its file is missing); sjk is the window's card
    /// source.
    BrowserPage(const AppContext& context, store::Database* start, store::CardSource& sjk,
                QWidget* parent = nullptr);
    ~BrowserPage() override;

    QLabel* LabFind[3];
    QComboBox* CobFind;
    QComboBox* CobBj;
    QLineEdit* TxtFind;
    QComboBox* CobFind2;
    QComboBox* CobBj2;
    QLineEdit* TxtFind2;
    QComboBox* CobZh;
    QPushButton* CmdFind;
    QPushButton* Cmdallot;
    QPushButton* Command1;
    QPushButton* CmdExport; ///< "导出": the result in the shown columns, as CSV or XLSX
    QLabel* LabAll;
    QLabel* LabCx;
    browser::CardGrid* DBGView;
    QMenu* Pop1;
    QAction* PopAdd;
    QAction* PopDel;
    QAction* popPrint;
    print::PrintSurface* vbnprn1;

    browser::CardTableModel* model() const { return m_model; }

    /// Where the column display list is read: one mark per card column, true to show it.
    void setColumnMarks(std::function<QList<bool>()> marks) { m_marks = std::move(marks); }
    /// Where the grid table print reads its page setup, as the settings page shows it.
    void setPrintSettings(std::function<browser::GridPrintSettings()> settings)
    {
        m_printSettings = std::move(settings);
    }
    /// What a card added by hand goes through before it is stored: completed with the values that
    /// follow from what was typed (the due dates; throws store::Error for what cannot be), and the
    /// question to ask when the child may have a card already.
    struct NewCardRules
    {
        std::function<store::Values(const store::Values&)> complete;
        std::function<std::optional<QString>(const store::Values&)> duplicate;
    };
    void setNewCardRules(NewCardRules rules) { m_rules = std::move(rules); }
    /// Which grid columns show, one mark per card column.
    QList<bool> shownColumns() const;

    /// The window has become active for the first time: the field lists and the card count.
    void loadLists();
    void applyColumnDisplayRule();
    /// "共有 N个记录。" for the card table as it stands now; out of sight, when the page next shows.
    void refreshTableCount();

    /// Points the card source at the card with this number; whether there is one. Throws store::Error.
    bool selectCard(qlonglong goldCard);
    /// Applies the display rule and shows the selected card through the record preview.
    void showSelectedCard();
    /// selectCard and showSelectedCard together: what a lookup of the main page does.
    bool showCard(qlonglong goldCard);

    /// Stores a card added by hand before the window closes; one that cannot be stored is given up
    /// after saying why.
    void finishNewRow();

public slots:
    void TxtFind_Change();
    void TxtFind2_Change();
    void CobZh_Click();
    void CmdFind_Click();
    void Cmdallot_Click();
    void Command1_Click();
    void CmdExport_Click();
    void DBGView_RowColChange(const QModelIndex& current, const QModelIndex& previous);
    void DBGView_MouseDown(const QPoint& globalPos);
    void PopAdd_Click();
    void PopDel_Click();
    void popPrint_Click();
    void vbnprn1_RenderPages(int reason);
    /// The current card changed: "删除(&D)" follows it, and its preview is written when there is one.
    void Sjk_RowChange();

signals:
    void recordPreview(const QString& text, const QString& goldCard);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The constructor's parts, in the order the controls are made (it is the tab order).
    void buildQuery();
    void buildGrid();
    void buildMenu();

    /// Deletes the current card; when it has register rows, with the register's note that the card
    /// is gone, in the same transaction. Throws store::Error.
    void removeWithRegisterNote(qlonglong goldCard, const QString& name, const QDate& birthDate);
    /// Cards read before the grid first paints a result; the rest follow at once.
    static constexpr int kFirstRows = store::CardSource::kBlockRows;
    /// Paints the first rows of a result read in steps, then reads the rest; false (after saying
    /// why) when the rest could not be read.
    bool readRestAfterPaint();
    /// "共有 N个记录。"; at opening an empty table leaves the label as the form has it.
    void showTableCount(bool whenEmpty);
    void updateFindButton();
    void fitColumns();
    /// Puts the grid's current row where the card source's is, without a row change.
    void followSource();
    /// Stores the card added by hand, if there is one; false (after saying why) when it cannot be.
    bool storeNewRow();
    /// Completes, checks and stores the card added by hand; throws store::Error, and returns false
    /// when the clerk would rather not store a possible duplicate.
    bool storeNewCard();
    QList<browser::GridColumn> gridColumns() const;

    AppContext m_context;
    store::Database* m_start;
    store::CardSource& m_sjk;
    browser::CardTableModel* m_model;
    std::function<QList<bool>()> m_marks;
    std::function<browser::GridPrintSettings()> m_printSettings;
    NewCardRules m_rules;
    QHash<QString, int> m_widths; // column widths the clerk set, by column name
    QList<browser::GridColumn> m_printColumns;
    browser::WideTable m_printWide = browser::WideTable::Continue;
    bool m_quiet = false;
    bool m_countStale = false; // the cards changed while the page was out of sight
};
