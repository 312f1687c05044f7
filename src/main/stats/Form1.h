#pragma once
// The statistics window. Its left half counts, for a period, the cards due for each vaccine and
// the doses given; its right half lists the cards due (or due and not given) in a period and
// prints notices and a summary table from that list. The card lock is held shared while the
// window is open, so the setup program cannot rebuild the card file under it.

#include "AppContext.h"
#include "clinic/DueList.h"
#include "clinic/PeriodCounts.h"

#include <QWidget>

#include <memory>

class QDateEdit;
class QLabel;
class QListView;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStringListModel;

namespace print {
class PrintSurface;
}
namespace store {
class CardLock;
class Database;
} // namespace store
namespace stats {
class ChartDialog;
}

class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(const AppContext& context, QWidget* parent = nullptr);
    ~Form1() override;

    /// The lines of List3, in the order shown.
    QStringList list3Lines() const;
    /// The kind of list the chosen option asks for.
    stats::ListKind listKind() const;
    stats::ChartDialog* chart() const { return m_chart; }

    QLabel* Label3;
    QDateEdit* DTPicker1;
    QDateEdit* DTPicker2;
    QLabel* Label1[4] = {}; // Label1(1) to Label1(3); there is no Label1(0)
    QLabel* Label2[2];
    QListWidget* List1;
    QListWidget* List2;
    QPushButton* Command1; // 统计: counts the due and given doses of the period
    QPushButton* CmdChart;
    QPushButton* CmdExportCounts;
    QPushButton* CmdExportList;
    QRadioButton* Option3;
    QRadioButton* Option4;
    QDateEdit* DTPicker5;
    QDateEdit* DTPicker6;
    QPushButton* Command2; // 查询: fills the appointment or missed list
    QLabel* Label4;
    QListView* List3;
    QPushButton* Command3; // 选择打印通知单: prints the notices of the chosen lines
    QPushButton* Command4; // 逐项打印通知单: prints a notice for every line
    QPushButton* Command5; // 打印总表: prints the summary of the list
    QPlainTextEdit* Text1;
    print::PrintSurface* vbnprn1;
    print::PrintSurface* vbnprn2;
    print::PrintSurface* vbnprn3;
    print::PrintSurface* vbnprn4;

public slots:
    void Command1_Click();
    void CmdChart_Click();
    void CmdExportCounts_Click();
    void CmdExportList_Click();
    void Option3_Click();
    void Option4_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void vbnprn2_RenderPages(int reason);
    void vbnprn3_RenderPages(int reason);
    void vbnprn4_RenderPages(int reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The constructor's parts, in the order the controls are made (it is the tab order).
    void buildCounts();
    void buildLists();

    bool openCards();
    void readHeader();
    void chooseOption(QRadioButton* chosen, QRadioButton* other);
    QString selectedLine() const;
    QString signature() const;
    void preview(print::PrintSurface* surface);

    AppContext m_context;
    std::unique_ptr<store::CardLock> m_lock;
    std::unique_ptr<store::Database> m_cards;
    QStringList m_vaccines;
    QStringListModel* m_lines;
    stats::ChartDialog* m_chart = nullptr;
    // The last counts, for the chart.
    stats::PeriodCounts m_counts;
    QDate m_countFrom;
    QDate m_countTo;
    stats::DueListing m_listing; // the list on show, for its export
};
