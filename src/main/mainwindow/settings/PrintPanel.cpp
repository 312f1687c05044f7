#include "PrintPanel.h"

#include "print/Paper.h"
#include "store/Audit.h"
#include "store/Tables.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using ui::look::twips;

namespace settings {

/// A box bound to one column of a settings row: it shows the stored text, and the text is written
/// back when it differs. A choice-only list with nothing chosen was never touched by the user and
/// writes nothing.
struct PrintPanel::Bound
{
    store::Database* db = nullptr;
    QString table;
    QString column;
    std::function<std::optional<QString>()> text;
    /// What is wrong with the text, said when it is typed rather than when the page is printed;
    /// empty when it may be stored.
    std::function<QString()> problem;
    /// Puts the stored text back into a box whose text was refused (a margin): what the box shows
    /// is then what prints.
    std::function<void()> revert;
    std::function<store::AuditStamp()> stamp;
    QString stored;
    /// The text last refused: an editable box says Return twice (edited, then chosen), and a
    /// refusal is said once.
    std::optional<QString> refused;

    /// Writes the text where it differs from the stored one. Throws store::Error.
    void write();
};

PrintPanel::PrintPanel(const AppContext& context, store::Database* start, store::Database* adjust,
                       QWidget* page)
    : Panel(context, page)
{
    Captions[1] = ui::caption(page, QStringLiteral("LabSjkP(1)"), QStringLiteral("数据库打印调整："))
                      .heading()
                      .at(120, 5880);
    Captions[2] = ui::caption(page, QStringLiteral("LabSjkP(2)"), QStringLiteral("纸张大小：")).at(120, 6240);
    Combpsize = ui::dropDown(page, QStringLiteral("Combpsize"))
                    .items(print::paperItems())
                    .visibleItems(12)
                    .at(1200, 6120, 3255, 330);
    Captions[3] = ui::caption(page, QStringLiteral("LabSjkP(3)"), QStringLiteral("纸张方向：")).at(120, 6600);
    Combpfanx = ui::dropDown(page, QStringLiteral("Combpfanx"))
                    .items(print::orientationItems())
                    .visibleItems(12)
                    .at(1200, 6480, 1215, 330);

    const char16_t* const margins[4] = {u"上边距(mm)：", u"下边距(mm)：", u"左边距(mm)：", u"右边距(mm)："};
    QLineEdit** boxes[4] = {&TxtTop, &TxtDown, &TxtLeft, &TxtRight};
    const char* const names[4] = {"TxtTop", "TxtDown", "TxtLeft", "TxtRight"};
    for (int i = 0; i < 4; ++i) {
        Captions[4 + i] =
            ui::caption(page, QStringLiteral("LabSjkP(%1)").arg(4 + i), QString::fromUtf16(margins[i]))
                .at(120, 6960 + 360 * i);
        // Clear of the longest caption, 右边距(mm)：, at every 界面大小.
        *boxes[i] = ui::textBox(page, QString::fromLatin1(names[i])).at(1380, 6840 + 360 * i, 975, 270);
    }

    Captions[8] = ui::caption(page, QStringLiteral("LabSjkP(8)"), QStringLiteral("打印字体大小调整："))
                      .heading()
                      .at(2760, 6960);
    ComboSize = ui::dropDown(page, QStringLiteral("ComboSize"))
                    .editable()
                    .items({QStringLiteral("8 "), QStringLiteral("9 "), QStringLiteral("10"),
                            QStringLiteral("11"), QStringLiteral("12")})
                    .visibleItems(12)
                    .at(3360, 7200, 975, 330);
    Captions[11] = ui::caption(page, QStringLiteral("LabSjkP(11)"), QStringLiteral("号")).at(4320, 7320);

    loadBound(start, adjust);
}

PrintPanel::~PrintPanel() = default;

browser::GridPrintSettings PrintPanel::gridPrintSettings() const
{
    return {Combpsize->currentText(), Combpfanx->currentText(), TxtTop->text(),
            TxtDown->text(),          TxtLeft->text(),          TxtRight->text()};
}

QString PrintPanel::printSize() const
{
    return ComboSize->currentText();
}

PrintPanel::Bound* PrintPanel::bind(store::Database* db, const QString& table, const QString& column,
                                    std::function<std::optional<QString>()> text)
{
    auto bound = std::make_unique<Bound>();
    bound->db = db;
    bound->table = table;
    bound->column = column;
    bound->text = std::move(text);
    bound->stamp = [this] { return m_context.session.stamp(m_context.clock.now()); };
    bound->stored = bound->text().value_or(QString());
    m_bound.push_back(std::move(bound));
    return m_bound.back().get();
}

void PrintPanel::loadBound(store::Database* start, store::Database* adjust)
{
    const QString printdoTable = store::table::kPrintSetup;
    const QString sizeTable = store::table::kPrintSize;
    const auto writeOn = [this](auto* sender, auto signal, Bound* bound) {
        connect(sender, signal, this, [this, bound] { writeBound(*bound); });
    };

    store::Row printdo;
    if (adjust) {
        try {
            printdo = adjust->first(printdoTable);
        } catch (const store::Error&) {
            // An unreadable page setup leaves the boxes empty, and nothing is written over it.
        }
    }
    if (!printdo.isNull()) {
        QComboBox* const choices[2] = {Combpsize, Combpfanx};
        const char* const choiceColumns[2] = {"ThePaper", "TheFacan"};
        for (int i = 0; i < 2; ++i) {
            QComboBox* box = choices[i];
            showChoice(box, printdo.value(i).toString());
            Bound* bound = bind(adjust, printdoTable, QString::fromLatin1(choiceColumns[i]),
                                [box]() -> std::optional<QString> {
                                    if (box->currentIndex() < 0)
                                        return std::nullopt;
                                    return box->currentText();
                                });
            // A stored entry the list does not offer stays as it is until the user chooses one.
            bound->stored = printdo.value(i).toString();
            writeOn(box, &QComboBox::activated, bound);
        }
        QLineEdit* const margins[4] = {TxtTop, TxtDown, TxtLeft, TxtRight};
        const auto margin = std::make_shared<std::array<Bound*, 4>>();
        const char* const marginColumns[4] = {"TheTop", "TheDown", "TheLeft", "TheRight"};
        for (int i = 0; i < 4; ++i) {
            QLineEdit* box = margins[i];
            box->setText(printdo.value(2 + i).toString());
            Bound* bound = bind(adjust, printdoTable, QString::fromLatin1(marginColumns[i]),
                                [box] { return std::optional<QString>(box->text()); });
            (*margin)[i] = bound;
            // This box's text against the margins stored for the others: a box still holding a
            // refused text never makes its neighbours refused too.
            bound->problem = [this, margin, i] {
                QString texts[4];
                for (int j = 0; j < 4; ++j)
                    texts[j] = j == i ? (*margin)[j]->text().value_or(QString()) : (*margin)[j]->stored;
                return browser::marginProblem({Combpsize->currentText(), Combpfanx->currentText(), texts[0],
                                               texts[1], texts[2], texts[3]},
                                              QStringLiteral("请改正。"));
            };
            bound->revert = [box, bound] { box->setText(bound->stored); };
            writeOn(box, &QLineEdit::editingFinished, bound);
        }
    }

    store::Row size;
    if (start) {
        try {
            size = start->first(sizeTable);
        } catch (const store::Error&) {
            // As the page setup: the box stays empty and nothing is bound to write over the row.
        }
    }
    if (!size.isNull()) {
        ComboSize->setEditText(size.value(0).toString());
        Bound* bound = bind(start, sizeTable, QStringLiteral("Wsize"),
                            [this] { return std::optional<QString>(ComboSize->currentText()); });
        writeOn(ComboSize, &QComboBox::activated, bound);
        writeOn(ComboSize->lineEdit(), &QLineEdit::editingFinished, bound);
    }
}

void PrintPanel::Bound::write()
{
    const std::optional<QString> now = text();
    if (!now || *now == stored)
        return;
    if (problem) {
        if (const QString why = problem(); !why.isEmpty())
            throw store::Error(store::Error::CheckFailed, why);
    }
    store::updateFirstLogged(*db, stamp(), table, {{column, *now}});
    stored = *now;
}

void PrintPanel::writeBound(Bound& bound)
{
    if (!m_context.session.may(clinic::Action::Settings))
        return; // the boxes are read-only for this account; nothing is written
    try {
        bound.write();
        bound.refused.reset();
    } catch (const store::Error& e) {
        const std::optional<QString> text = bound.text();
        if (bound.refused && text == bound.refused)
            return;
        bound.refused = text;
        refused(e);
        if (bound.revert)
            bound.revert();
    }
}

void PrintPanel::storeBoundSettings()
{
    if (!m_context.session.may(clinic::Action::Settings))
        return;
    std::optional<store::Error> first;
    for (const auto& bound : m_bound) {
        try {
            bound->write();
        } catch (const store::Error& e) {
            if (!first)
                first = e;
        }
    }
    if (first)
        throw *first;
}

} // namespace settings
