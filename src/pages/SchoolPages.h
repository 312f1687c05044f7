#pragma once
// The school-entry check on paper: per child the check certificate (查验证明) of a child whose
// doses are complete or have all been caught up since, or the catch-up notice (补种通知) with the missing
// doses and the clinic's vaccination days, two to an A4 sheet with a cut line between; and for the school the
// summary with its counts by vaccine and the children still to catch up.

#include "clinic/SchoolCheck.h"

#include "print/PrintSurface.h"

namespace school {

class SchoolPages
{
public:
    static constexpr int kSlipHeight = 8400;
    static constexpr int kLeft = 1134;
    static constexpr double kPoints = 12;

    /// clinic: the name the clinic signs with; printed: the day of the print.
    SchoolPages(QString clinic, QDate printed) : m_clinic(std::move(clinic)), m_printed(printed) {}

    /// A4 portrait, an empty document.
    static void begin(print::PrintSurface& surface);

    /// One slip per matched child, in list order, two to a sheet; children not matched get none.
    void drawSlips(print::PrintSurface& surface, const SchoolCheck& check) const;
    /// The slip of one child at the top (slot 0) or bottom (slot 1) half of the current sheet.
    void drawSlip(print::PrintSurface& surface, const SchoolCheck& check, const ChildResult& child,
                  int slot) const;
    /// The school's summary, then the children still to catch up, those waiting for a person and the
    /// rows of the list not taken.
    void drawSummary(print::PrintSurface& surface, const SchoolCheck& check, const QString& school,
                     const QStringList& problems = {}) const;

    static QStringList certificateLines(const SchoolCheck& check, const ChildResult& child);
    static QStringList noticeLines(const SchoolCheck& check, const ChildResult& child);
    static QStringList summaryLines(const SchoolCheck& check, const QString& school,
                                    const QStringList& problems = {});

private:
    QString m_clinic;
    QDate m_printed;
};

} // namespace school
