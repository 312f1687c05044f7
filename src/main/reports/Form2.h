#pragma once
// The report window "报表": the settings of the three report forms and their print buttons. The
// vaccine mapping lists are filled with the card table's vaccines and show the stored mapping; a
// stored name that is no longer a vaccine shows as no choice and stays stored until a new choice.
// Mapping and address are written when the window closes (or the program ends), units at once.
// The reports read every setting from the screen when they render. While the window is open it
// holds the card lock, so the setup program cannot rebuild the card file under it.

#include "AppContext.h"
#include "clinic/ReportColumns.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace print {
class PrintSurface;
}

namespace store {
class CardLock;
class Database;
} // namespace store

class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(const AppContext& context, QWidget* parent = nullptr);
    ~Form2() override;

    static constexpr int kMappingLists = 15;

    QDateEdit* DTPicker1;
    QDateEdit* DTPicker2;
    QDateEdit* DTPicker3;
    QDateEdit* DTPicker4;
    QDateEdit* DTPicker5;
    QDateEdit* DTPicker6;
    // The mapping lists and their hidden fields: Combo1 … Combo11 (Text1 … Text11) for the
    // bimonthly and annual forms, Combo31 … Combo34 (Text31 … Text34) for the booster form.
    QComboBox *Combo1, *Combo2, *Combo3, *Combo4, *Combo5, *Combo6, *Combo7, *Combo8, *Combo9, *Combo10,
        *Combo11, *Combo31, *Combo32, *Combo33, *Combo34;
    QLineEdit *Text1, *Text2, *Text3, *Text4, *Text5, *Text6, *Text7, *Text8, *Text9, *Text10, *Text11,
        *Text31, *Text32, *Text33, *Text34;
    QLineEdit* Text111;
    QLineEdit* Text112;
    QLineEdit* Text113;
    QLineEdit* Text114;
    QComboBox* Combodanwei;
    QListWidget* List1;
    QPushButton* Command1; // 双月报表: the bimonthly report (表3--1)
    QPushButton* Command2; // >>: adds the address above as a reporting unit
    QPushButton* Command3; // <<: removes the chosen reporting unit
    QPushButton* Command4; // 年报表: the annual report (表3--2)
    QPushButton* Command5; // 加强报表: the booster report (表3--3)
    QPushButton* CmdExport1;
    QPushButton* CmdExport4;
    QPushButton* CmdExport5;
    // One print surface per form; all three draw on the first one's document.
    print::PrintSurface* vbnprn1;
    print::PrintSurface* vbnprn2;
    print::PrintSurface* vbnprn3;

    /// Mapping list i in the order Combo1 … Combo11, Combo31 … Combo34, and its hidden field.
    QComboBox* mappingList(int i) const { return m_lists.at(i); }
    QLineEdit* mappingField(int i) const { return m_fields.at(i); }
    /// The count table of the form's last rendering.
    const reports::CountTable& counts(reports::Kind kind) const { return m_counts.at(int(kind)); }
    /// Whether the window holds the card lock.
    bool holdsCardLock() const { return m_lock != nullptr; }
    /// Writes the mapping and the address into baobiao.mdb; false (with the reason) on failure.
    bool saveSettings(QString* error = nullptr);

public slots:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void exportReport(reports::Kind kind);
    void List1_Click();
    /// A choice in mapping list i (Combo1 is 0, Combo34 is 14): the name goes into its field.
    void MappingList_Click(int i);
    void vbnprn1_RenderPages(int reason);
    void vbnprn2_RenderPages(int reason);
    void vbnprn3_RenderPages(int reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void openFiles();
    bool openCards();
    void loadSettings();
    void fillMappingLists();
    void reloadUnits();
    void showReport(reports::Kind kind, print::PrintSurface& surface);
    /// The report's columns when it can be made: reporting units set and the card table open and
    /// readable. Otherwise it tells why and gives nothing.
    std::optional<reports::ResolvedColumns> readyToReport(reports::Kind kind);
    void render(reports::Kind kind, int reason);
    QStringList choices(reports::Kind kind) const;
    std::array<reports::Period, 2> periods(reports::Kind kind) const;

    AppContext m_context;
    std::array<QComboBox*, kMappingLists> m_lists{};
    std::array<QLineEdit*, kMappingLists> m_fields{};
    std::unique_ptr<store::CardLock> m_lock;
    std::unique_ptr<store::Database> m_baobiao;
    std::unique_ptr<store::Database> m_start;
    std::unique_ptr<store::Database> m_cards;
    QList<qint64> m_unitRowids;
    std::array<reports::CountTable, 3> m_counts;
    QStringList m_savedMapping; // as last read or written, so closing writes only a change
    QStringList m_savedAddress;
};
