#pragma once
// 数据库打印调整 and 打印字体大小调整: the page setup of the grid print (Printdo of Adjust.mdb) and
// the print size (PrintSize of Start.sjk). Each box is written when the user has chosen or left
// it, the rest at the latest when the window closes.

#include "Panel.h"

#include "browser/GridTable.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace settings {

class PrintPanel : public Panel
{
    Q_OBJECT

public:
    PrintPanel(const AppContext& context, store::Database* start, store::Database* adjust, QWidget* page);
    ~PrintPanel() override;

    QLabel* Captions[12] = {}; ///< "LabSjkP(1)" … "LabSjkP(8)" and "LabSjkP(11)", by that number
    QComboBox* Combpsize;
    QComboBox* Combpfanx;
    QLineEdit* TxtTop;
    QLineEdit* TxtDown;
    QLineEdit* TxtLeft;
    QLineEdit* TxtRight;
    QComboBox* ComboSize;

    /// The page setup as the boxes stand, saved or not.
    browser::GridPrintSettings gridPrintSettings() const;
    /// The print size as typed or chosen, saved or not.
    QString printSize() const;

    /// Writes the page setup and the print size where they differ from the stored rows.
    /// Throws store::Error (the first refusal) after trying every row.
    void storeBoundSettings();

private:
    struct Bound; // a box bound to a column of a settings row

    void loadBound(store::Database* start, store::Database* adjust);
    Bound* bind(store::Database* db, const QString& table, const QString& column,
                std::function<std::optional<QString>()> text);
    void writeBound(Bound& bound);

    std::vector<std::unique_ptr<Bound>> m_bound;
};

} // namespace settings
