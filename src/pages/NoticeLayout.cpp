#include "pages/NoticeLayout.h"

#include "platform/Formats.h"
#include "print/Fit.h"
#include "print/Paper.h"

#include <algorithm>
#include <cmath>

namespace stats {

namespace {

const QString kCurrentFace = QStringLiteral(" ");
const QString kTitleFace = QStringLiteral("黑体");

void text(print::PrintSurface& surface, int x, int y, const QString& face, double points, const QString& s)
{
    surface.PrintText(x, y, face, points, 0, 0, 0, 0, 0, s);
}

// The right edge of what the sheet's setup leaves printable: the sheet less its right margin.
int printableRight(const print::PrintSurface& surface)
{
    const int right = surface.pageWidth() - int(std::lround(surface.PageSetting(5) * print::kTwipsPerMm));
    return right > 6000 ? right : surface.pageWidth();
}

// A one-line text at its place, set smaller when at its size it would pass the printable edge.
void fitted(print::PrintSurface& surface, int x, int y, const QString& face, double points, const QString& s)
{
    const double wide = print::twipsWide(s, points);
    const int room = printableRight(surface) - x;
    if (wide > room && room > 0)
        points = std::floor(points * room / wide * 10) / 10;
    text(surface, x, y, face, points, s);
}

} // namespace

NoticeLayout::NoticeLayout(ListKind kind, QString signature, QString date)
    : m_kind(kind), m_signature(std::move(signature)), m_date(std::move(date))
{
}

void NoticeLayout::begin(print::PrintSurface& surface, int reason)
{
    if (reason == 0)
        surface.SetupPage(9, 1, 25, 25, 25, 25, 0, 10);
    surface.StartDocument();
    surface.NewPage();
}

QString NoticeLayout::title(ListKind kind)
{
    return kind == ListKind::Missed ? QStringLiteral("儿童疫苗漏种通知单")
                                    : QStringLiteral("儿童预约接种通知单");
}

QString NoticeLayout::introduction(ListKind kind)
{
    return kind == ListKind::Missed ? QStringLiteral("您的儿童某些疫苗没有及时接种：")
                                    : QStringLiteral("您的儿童预约接种时间如下：");
}

QString NoticeLayout::summaryTitle(ListKind kind)
{
    return kind == ListKind::Missed ? QStringLiteral("儿童疫苗漏种通知总表")
                                    : QStringLiteral("儿童预约接种通知总表");
}

QString NoticeLayout::closing(ListKind kind, bool single)
{
    if (kind == ListKind::Missed && single)
        return QStringLiteral("请带您的儿童到规定的接种点及时补种疫苗，以预防相应的传染性疾病。");
    return QStringLiteral("请及时带您的儿童到规定的接种点接种疫苗，以预防相应的传染性疾病。");
}

void NoticeLayout::drawNotice(print::PrintSurface& surface, const QString& line, int o, bool single) const
{
    // On a single notice the signature and the date stand 100 twips lower than on a sheet of four.
    const int low = single ? 100 : 0;
    fitted(surface, 4000, o + 900, kTitleFace, 20, title(m_kind));
    fitted(surface, 500, o + 1400, kCurrentFace, 12, QStringLiteral("尊敬的家长："));
    fitted(surface, 1000, o + 1850, kCurrentFace, 12, introduction(m_kind));
    // The list line has the room up to the closing sentence: smaller, then on up to three lines.
    const print::FittedText list =
        print::fitIntoBox(line, printableRight(surface) - 500, kListLineRoom, 12, kMinPoints, 3);
    for (qsizetype i = 0; i < list.lines.size(); ++i)
        text(surface, 500, o + 2300 + int(i * list.pitch()), kCurrentFace, list.points, list.lines.at(i));
    fitted(surface, 500, o + 2750, kCurrentFace, 12, closing(m_kind, single));
    fitted(surface, 6000, o + 3100 + low, kCurrentFace, 16, m_signature);
    fitted(surface, 6000, o + 3550 + low, kCurrentFace, 12, m_date);
    fitted(surface, 200, o + 4000, kCurrentFace, 12, QString(95, QLatin1Char('-')));
}

void NoticeLayout::drawSingle(print::PrintSurface& surface, const QString& line) const
{
    drawNotice(surface, line, 0, true);
}

void NoticeLayout::drawEveryLine(print::PrintSurface& surface, const QStringList& lines) const
{
    int o = 0;
    surface.expectPages(
        int(std::max<qsizetype>(1, (lines.size() + kNoticesPerSheet - 1) / kNoticesPerSheet)));
    // A long list stops at the next notice once the user cancels the print.
    for (qsizetype i = 0; i < lines.size() && !surface.cancelled(); ++i) {
        drawNotice(surface, lines.at(i), o, false);
        o += kNoticeHeight;
        if (o >= kNoticeHeight * kNoticesPerSheet) {
            if (i + 1 < lines.size())
                surface.NewPage();
            o = 0;
        }
    }
}

QString NoticeLayout::periodLine(const QDate& from, const QDate& to, const QString& total)
{
    return QStringLiteral("从") + platform::Formats::longDate(from) + QStringLiteral("至") +
           platform::Formats::longDate(to) + QStringLiteral("  ") + total;
}

void NoticeLayout::drawSummary(print::PrintSurface& surface, ListKind kind, const QString& periodLine,
                               const QStringList& lines)
{
    fitted(surface, 4000, 900, kTitleFace, 20, summaryTitle(kind));
    fitted(surface, 3600, 1300, kCurrentFace, 12, periodLine);
    // A line too long for the sheet goes on in further rows, indented; a line never starts on one
    // sheet and ends on the next.
    const int right = printableRight(surface);
    int onSheet = 0;
    for (qsizetype i = 0; i < lines.size() && !surface.cancelled(); ++i) {
        const QString line = lines.at(i).trimmed();
        QStringList rows = print::wrapToCells(line, int((right - 500) / 120));
        if (rows.size() > 1) {
            // The first row is the start of the line; the rest goes on in the narrower rows.
            QString rest = line.mid(rows.at(0).size());
            while (rest.startsWith(u' '))
                rest.remove(0, 1);
            rows = rows.mid(0, 1) + print::wrapToCells(rest, int((right - 500 - kSummaryIndent) / 120));
        }
        if (onSheet > 0 && onSheet + rows.size() > kSummaryLinesPerSheet) {
            surface.NewPage();
            onSheet = 0;
        }
        for (qsizetype r = 0; r < rows.size(); ++r, ++onSheet) {
            const int x = r == 0 ? 500 : 500 + kSummaryIndent;
            fitted(surface, x, kSummaryTop + onSheet * kSummaryStep, kCurrentFace, 12, rows.at(r));
        }
        if (onSheet >= kSummaryLinesPerSheet && i + 1 < lines.size()) {
            surface.NewPage();
            onSheet = 0;
        }
    }
}

} // namespace stats
