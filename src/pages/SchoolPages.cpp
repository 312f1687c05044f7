#include "SchoolPages.h"

#include "platform/Formats.h"
#include "print/Fit.h"

namespace school {

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kHei = QStringLiteral("黑体");
constexpr int kStep = 400;

QString childOf(const SchoolCheck& check, const ChildResult& r)
{
    const CheckCard& card = check.clinic().cards.at(r.match.cards.first());
    QString sex = r.child.sex.isEmpty() ? card.sex : r.child.sex;
    return QStringLiteral("%1（%2%3出生）")
        .arg(r.child.name, sex.isEmpty() ? QString() : sex + QStringLiteral("，"),
             platform::Formats::longDate(r.child.birth));
}

void wrapped(print::PrintSurface& surface, int x, int& y, int width, double points, const QString& face,
             const QString& text)
{
    // A line and a half apart, so that a wrapped sentence reads as one.
    for (const QString& line : print::wrapToCells(text, int(width / (points * 10)))) {
        surface.PrintText(x, y, face, points, 0, 0, 0, 0, 0, line);
        y += int(points * 30);
    }
}

} // namespace

void SchoolPages::begin(print::PrintSurface& surface)
{
    surface.SetupPage(9, 1, 20, 20, 20, 20, 0, 0);
    surface.StartDocument();
}

QStringList SchoolPages::certificateLines(const SchoolCheck& check, const ChildResult& r)
{
    // A child who has had every missing dose since gets the certificate, saying so.
    if (r.catchUp.caughtUp())
        return {QStringLiteral("儿童预防接种证查验证明"),
                QStringLiteral(
                    "儿童%1的预防接种证已于%2查验，所缺的%3已补种，按免疫程序到该日应种的疫苗均已接种。")
                    .arg(childOf(check, r), platform::Formats::longDate(check.checkDate()),
                         r.catchUp.givenSince.join(QStringLiteral("、")))};
    return {QStringLiteral("儿童预防接种证查验证明"),
            QStringLiteral("儿童%1的预防接种证已于%2查验，按免疫程序到该日应种的疫苗均已接种。")
                .arg(childOf(check, r), platform::Formats::longDate(check.checkDate()))};
}

QStringList SchoolPages::noticeLines(const SchoolCheck& check, const ChildResult& r)
{
    QStringList lines{
        QStringLiteral("预防接种补种通知"),
        QStringLiteral("%1家长：经%2查验，儿童%3尚有下列疫苗未接种，请带预防接种证到本门诊补种。")
            .arg(r.child.guardian.isEmpty() ? QString() : r.child.guardian,
                 platform::Formats::longDate(check.checkDate()), childOf(check, r))};
    for (const schedule::Due& due : r.catchUp.missing) {
        QString line =
            QStringLiteral("    %1（%2起应种）").arg(due.name, platform::Formats::longDate(due.date));
        if (r.catchUp.givenSince.contains(due.name))
            line += QStringLiteral("，已补种");
        lines << line;
    }
    lines << QStringLiteral("接种时间：%1").arg(clinicDaysText(check.clinic().days));
    return lines;
}

void SchoolPages::drawSlip(print::PrintSurface& surface, const SchoolCheck& check, const ChildResult& r,
                           int slot) const
{
    const int width = surface.pageWidth() - 2 * kLeft;
    int y = 1134 + slot * kSlipHeight;
    const QStringList lines =
        r.catchUp.complete() || r.catchUp.caughtUp() ? certificateLines(check, r) : noticeLines(check, r);
    const double titlePoints = 16;
    surface.PrintText(int((surface.pageWidth() - print::twipsWide(lines.first(), titlePoints)) / 2), y, kHei,
                      titlePoints, 1, 0, 0, 0, 0, lines.first());
    y += 700;
    for (qsizetype i = 1; i < lines.size(); ++i)
        wrapped(surface, kLeft, y, width, kPoints, kSong, lines.at(i));
    y += kStep;
    const QString signature = m_clinic + QStringLiteral("（盖章）");
    surface.PrintText(int(surface.pageWidth() - kLeft - print::twipsWide(signature, kPoints)), y, kSong,
                      kPoints, 0, 0, 0, 0, 0, signature);
    const QString day = platform::Formats::longDate(m_printed);
    surface.PrintText(int(surface.pageWidth() - kLeft - print::twipsWide(day, kPoints)), y + kStep, kSong,
                      kPoints, 0, 0, 0, 0, 0, day);
    if (slot == 0)
        surface.DrawLine(kLeft, kSlipHeight + 600, surface.pageWidth() - kLeft, kSlipHeight + 600, Qt::black,
                         10, 2, 13);
}

void SchoolPages::drawSlips(print::PrintSurface& surface, const SchoolCheck& check) const
{
    int slot = 0;
    for (const ChildResult& r : check.results()) {
        if (!r.match.matched())
            continue;
        if (slot == 0)
            surface.NewPage();
        drawSlip(surface, check, r, slot);
        slot = 1 - slot;
    }
}

QStringList SchoolPages::summaryLines(const SchoolCheck& check, const QString& school,
                                      const QStringList& problems)
{
    const Summary s = check.summary();
    QStringList lines{
        QStringLiteral("%1入托、入学儿童预防接种证查验汇总").arg(school),
        QStringLiteral("查验日期：%1").arg(platform::Formats::longDate(check.checkDate())),
        QStringLiteral("名单人数：%1　已查验：%2　全程接种：%3　需补种：%4　已补种完成：%5　待人工确定：%6")
            .arg(s.listed)
            .arg(s.checked)
            .arg(s.complete)
            .arg(s.toCatchUp)
            .arg(s.caughtUp)
            .arg(s.undecided),
        QStringLiteral("需补种的疫苗（人数 / 其中已补种）："),
    };
    for (qsizetype i = 0; i < s.byVaccine.size(); ++i)
        lines << QStringLiteral("    %1：%2 / %3")
                     .arg(s.byVaccine.at(i).first)
                     .arg(s.byVaccine.at(i).second)
                     .arg(s.givenSinceByVaccine.at(i).second);
    lines << QStringLiteral("尚待补种的儿童：");
    for (const ChildResult& r : check.results()) {
        const QStringList still = r.catchUp.stillMissing();
        if (r.match.matched() && !still.isEmpty())
            lines << QStringLiteral("    %1（%2）：%3")
                         .arg(r.child.name, platform::Formats::longDate(r.child.birth),
                              still.join(QStringLiteral("、")));
    }
    lines << QStringLiteral("待人工确定的儿童：");
    for (const ChildResult& r : check.results()) {
        if (!r.match.matched())
            lines << QStringLiteral("    第%1行 %2（%3）：%4")
                         .arg(r.child.line)
                         .arg(r.child.name, platform::Formats::longDate(r.child.birth), matchText(r.match));
    }
    if (!problems.isEmpty()) {
        lines << QStringLiteral("名单中的问题：");
        for (const QString& problem : problems)
            lines << QStringLiteral("    ") + problem;
    }
    return lines;
}

void SchoolPages::drawSummary(print::PrintSurface& surface, const SchoolCheck& check, const QString& school,
                              const QStringList& problems) const
{
    const QStringList lines = summaryLines(check, school, problems);
    const int width = surface.pageWidth() - 2 * kLeft;
    const int bottom = surface.pageHeight() - 1134;
    surface.NewPage();
    const double titlePoints = 16;
    surface.PrintText(int((surface.pageWidth() - print::twipsWide(lines.first(), titlePoints)) / 2), 1134,
                      kHei, titlePoints, 1, 0, 0, 0, 0, lines.first());
    int y = 1134 + 700;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (y + kStep > bottom) {
            surface.NewPage();
            y = 1134;
        }
        wrapped(surface, kLeft, y, width, 10.5, lines.at(i).startsWith(QLatin1Char(' ')) ? kSong : kHei,
                lines.at(i));
    }
    y += kStep;
    surface.PrintText(kLeft, y, kSong, 10.5, 0, 0, 0, 0, 0,
                      m_clinic + QStringLiteral("　") + platform::Formats::longDate(m_printed));
}

} // namespace school
