/*
 * Draws a consent sheet and a reaction's case card at twips positions. A running y passes by
 * reference through the title and wrapping helpers, which leave it below what they drew, so blocks
 * stack in call order. The card's wording is built apart from its drawing, as a list of lines.
 * begin comes before any drawing; no function here calls NewPage, so starting a page is left to
 * the caller.
 */
#include "ReactionPages.h"

#include "platform/Formats.h"
#include "print/Fit.h"

namespace reactions {

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kHei = QStringLiteral("黑体");
constexpr int kLeft = 1134;
constexpr double kPoints = 12;

// Wraps each paragraph to the width counted in half-width cells of points * 10 twips: 9600 twips
// at 12 points give 80 cells. Each row moves y down by points * 30, here 360.
void wrapped(print::PrintSurface& surface, int x, int& y, int width, double points, const QString& face,
             const QString& text)
{
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        for (const QString& line : print::wrapToCells(paragraph, int(width / (points * 10)))) {
            surface.PrintText(x, y, face, points, 0, 0, 0, 0, 0, line);
            y += int(points * 30);
        }
    }
}

// The width is estimated with every character full width, points * 20 twips: nine characters take
// 9 * 320 = 2880. Half-width letters would push the title left of centre.
void title(print::PrintSurface& surface, int& y, const QString& text)
{
    const double points = 16;
    const int width = surface.pageWidth();
    const int textWidth = int(text.size() * points * 20);
    surface.PrintText((width - textWidth) / 2, y, kHei, points, 1, 0, 0, 0, 0, text);
    y += int(points * 40);
}

// An invalid time gives an empty string, so the label before it still prints.
QString timeText(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy年M月d日 HH:mm")) : QString();
}

} // namespace

void begin(print::PrintSurface& surface)
{
    surface.SetupPage(9, 1, 20, 20, 20, 20, 0, 0);
    surface.StartDocument();
}

void drawConsent(print::PrintSurface& surface, const QString& product, const QString& text,
                 const QString& clinic)
{
    const int width = surface.pageWidth() - 2 * kLeft;
    int y = 1134;
    title(surface, y, QStringLiteral("预防接种知情告知书"));
    wrapped(surface, kLeft, y, width, kPoints, kSong, QStringLiteral("疫苗：%1").arg(product));
    y += 200;
    wrapped(surface, kLeft, y, width, kPoints, kSong, text);
    y += 600;
    const QStringList blanks{QStringLiteral("儿童姓名：________________　　出生日期：______年____月____日"),
                             QStringLiteral("监护人签字：______________　　与儿童关系：______________"),
                             QStringLiteral("日期：______年____月____日"),
                             QStringLiteral("接种单位：%1").arg(clinic)};
    for (const QString& line : blanks) {
        surface.PrintText(kLeft, y, kSong, kPoints, 0, 0, 0, 0, 0, line);
        y += int(kPoints * 50);
    }
}

// drawCaseCard prints the first entry as the centred title and wraps the rest, so the title must
// stay first. inCluster adds the cluster remark and also goes into the reporting deadline.
QStringList caseCardLines(const clinic::Reaction& r, bool inCluster)
{
    QStringList lines{QStringLiteral("疑似预防接种异常反应个案报告卡")};
    lines << QStringLiteral("报告编号：%1　　金卡号：%2").arg(r.report).arg(r.goldCard);
    lines << QStringLiteral("受种者：%1　　出生日期：%2")
                 .arg(r.child, r.birthDate.isValid() ? platform::Formats::longDate(r.birthDate) : QString());
    lines << QStringLiteral("接种的疫苗：");
    // The multi-argument arg fills all markers in one pass, so a percent sign inside a product or
    // lot is not taken for a marker.
    for (const clinic::ReactionDose& d : r.doses)
        lines << QStringLiteral("    %1　%2　批号 %3　追溯码 %4　接种日期 %5")
                     .arg(d.dose, d.product, d.lot, d.code,
                          d.given.isValid() ? platform::Formats::longDate(d.given) : QString());
    lines << QStringLiteral("反应发生时间：%1").arg(timeText(r.onset));
    lines << QStringLiteral("发现/报告时间：%1").arg(timeText(r.found));
    lines << QStringLiteral("主要症状：%1").arg(r.symptoms.join(QStringLiteral("、")));
    lines << QStringLiteral("症状描述：%1").arg(r.description);
    lines << QStringLiteral("是否严重：%1%2")
                 .arg(r.serious ? QStringLiteral("是") : QStringLiteral("否"),
                      inCluster ? QStringLiteral("　　可能为群体性反应（同批号一周内多例）") : QString());
    lines << QStringLiteral("处理情况：%1").arg(r.treatment);
    lines << QStringLiteral("转归：%1").arg(r.outcome);
    lines << QStringLiteral("上报时限：%1前").arg(timeText(clinic::reportDeadline(r, inCluster)));
    lines << QStringLiteral("上报时间：%1")
                 .arg(r.sentAt.isValid() ? timeText(r.sentAt) : QStringLiteral("未上报"));
    lines << QStringLiteral("报告人：%1").arg(r.reporter);
    return lines;
}

void drawCaseCard(print::PrintSurface& surface, const clinic::Reaction& r, bool inCluster,
                  const QString& clinic)
{
    const int width = surface.pageWidth() - 2 * kLeft;
    int y = 1134;
    const QStringList lines = caseCardLines(r, inCluster);
    title(surface, y, lines.first());
    // The title has moved y to 1134 + 640 = 1774, so this rule lies at 1654, between the title and
    // the first line.
    surface.DrawLine(kLeft, y - 120, kLeft + width, y - 120, Qt::black, 15, 0, 13);
    for (int i = 1; i < lines.size(); ++i) {
        // A line break inside the description or treatment starts a new row here; the extra 120
        // follows the whole entry, not each row.
        wrapped(surface, kLeft, y, width, kPoints, kSong, lines.at(i));
        y += 120;
    }
    y += 400;
    surface.DrawLine(kLeft, y, kLeft + width, y, Qt::black, 15, 0, 13);
    y += 200;
    surface.PrintText(kLeft, y, kSong, kPoints, 0, 0, 0, 0, 0,
                      QStringLiteral("报告单位：%1　　　　报告人签字：______________").arg(clinic));
}

} // namespace reactions
