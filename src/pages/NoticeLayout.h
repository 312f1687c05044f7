#pragma once
// The printed notices and summary tables of the statistics window, drawn on a print surface at
// fixed positions in twips. A single notice sits at the top of its sheet; notices for every line
// go four to a sheet, 4000 twips apart, each ending in its cut line; the summary table holds 37
// list lines to a sheet. The notices for every line close with the appointment sentence whatever
// the list, only the single missed notice asks for the make-up dose. Nothing passes the sheet's
// printable width: a notice's text is set smaller, a summary line goes on in indented rows.

#include "clinic/DueList.h"

#include "print/PrintSurface.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace stats {

class NoticeLayout
{
public:
    static constexpr int kNoticeHeight = 4000;
    static constexpr int kNoticesPerSheet = 4;
    static constexpr int kSummaryTop = 1700;
    static constexpr int kSummaryStep = 400;
    static constexpr int kSummaryLinesPerSheet = 37;
    /// Where the further rows of a summary line too long for the sheet start, right of its first.
    static constexpr int kSummaryIndent = 480;
    /// The room of a notice's list line, down to the closing sentence.
    static constexpr int kListLineRoom = 440;
    /// The smallest size a long list line on a notice is set in.
    static constexpr double kMinPoints = 8;

    /// signature: the print header text; date: the day printed under it, in the long form.
    NoticeLayout(ListKind kind, QString signature, QString date);

    /// How every rendering begins: A4 portrait with 25 mm margins on the first rendering (reason
    /// 0), the setup chosen in the preview on any other; then an empty document and its first page.
    static void begin(print::PrintSurface& surface, int reason);

    /// One notice for the selected line.
    void drawSingle(print::PrintSurface& surface, const QString& line) const;
    /// A notice for every line, four to a sheet, with no empty sheet at the end.
    void drawEveryLine(print::PrintSurface& surface, const QStringList& lines) const;

    /// "从" + from + "至" + to (long forms) + two blanks + the total as the window shows it.
    static QString periodLine(const QDate& from, const QDate& to, const QString& total);
    /// The summary: title and period line on the first sheet, then the lines 37 to a sheet.
    static void drawSummary(print::PrintSurface& surface, ListKind kind, const QString& periodLine,
                            const QStringList& lines);

    static QString title(ListKind kind);
    static QString introduction(ListKind kind);
    static QString summaryTitle(ListKind kind);
    static QString closing(ListKind kind, bool single);

private:
    void drawNotice(print::PrintSurface& surface, const QString& line, int offset, bool single) const;

    ListKind m_kind;
    QString m_signature;
    QString m_date;
};

} // namespace stats
