#pragma once
// The main window's 查验 page: a class list is read and its columns shown before it is taken, the
// children are matched to the cards, a person decides those with several cards or none, and the
// check certificates, catch-up notices and the school's summary are printed. What a child is owed
// is the clinic library's (school::SchoolCheck); the page only shows it and asks.

#include "AppContext.h"

#include "clinic/SchoolCheck.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace print {
class PrintSurface;
}

class SchoolResultsModel;

class SchoolPage : public QWidget
{
    Q_OBJECT

public:
    explicit SchoolPage(const AppContext& context, QWidget* parent = nullptr);
    ~SchoolPage() override;

    const school::SchoolCheck* check() const { return m_check.get(); }

    QLineEdit* listPath;
    QPushButton* readList;
    QLineEdit* checkDate;
    QTableWidget* listPreview;
    QLabel* columnsChosen;
    QPushButton* importList;
    QPlainTextEdit* listProblems;
    QTableView* checkResults;
    QComboBox* cardChoice;
    QPushButton* decideCard;
    QPushButton* printSlips;
    QPushButton* printSummary;

public slots:
    void readList_Click();
    void importList_Click();
    void checkResults_RowChanged();
    void decideCard_Click();
    void printSlips_Click();
    void printSummary_Click();

private:
    void surface_RenderPages(int reason);
    int selectedChild() const;

    AppContext m_context;
    std::optional<school::ClassList> m_list;
    std::unique_ptr<school::SchoolCheck> m_check;
    SchoolResultsModel* m_model = nullptr;
    print::PrintSurface* m_surface = nullptr;
    bool m_printSummary = false;
};
