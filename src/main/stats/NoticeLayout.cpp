#include "NoticeLayout.h"

#include "platform/Formats.h"

namespace stats {

namespace {

const QString kCurrentFace = QStringLiteral(" ");
const QString kTitleFace = QStringLiteral("黑体");

void text(print::PrintSurface& surface, int x, int y, const QString& face, double points, const QString& s)
{
    surface.PrintText(x, y, face, points, 0, 0, 0, 0, 0, s);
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
    text(surface, 4000, o + 900, kTitleFace, 20, title(m_kind));
    text(surface, 500, o + 1400, kCurrentFace, 12, QStringLiteral("尊敬的家长："));
    text(surface, 1000, o + 1850, kCurrentFace, 12, introduction(m_kind));
    text(surface, 500, o + 2300, kCurrentFace, 12, line);
    text(surface, 500, o + 2750, kCurrentFace, 12, closing(m_kind, single));
    text(surface, 6000, o + 3100 + low, kCurrentFace, 16, m_signature);
    text(surface, 6000, o + 3550 + low, kCurrentFace, 12, m_date);
    text(surface, 200, o + 4000, kCurrentFace, 12, QString(95, QLatin1Char('-')));
}

void NoticeLayout::drawSingle(print::PrintSurface& surface, const QString& line) const
{
    drawNotice(surface, line, 0, true);
}

void NoticeLayout::drawEveryLine(print::PrintSurface& surface, const QStringList& lines) const
{
    int o = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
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
    text(surface, 4000, 900, kTitleFace, 20, summaryTitle(kind));
    text(surface, 3600, 1300, kCurrentFace, 12, periodLine);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int onSheet = int(i % kSummaryLinesPerSheet);
        text(surface, 500, kSummaryTop + onSheet * kSummaryStep, kCurrentFace, 12, lines.at(i));
        if (onSheet == kSummaryLinesPerSheet - 1 && i + 1 < lines.size())
            surface.NewPage();
    }
}

} // namespace stats
