/*
 * Draws a child's vaccination record on a print surface, either onto a pre-printed booklet or as a
 * ruled sheet of its own. Both prints take the child's data from childLines and shorten values to
 * their column with cellsIn before printing. For the booklet, draw sorts doses into pages and
 * lines, and each position passes through x and y, which apply the clinic's placement; the test
 * page uses the same path, so it shows the shift a real print gets. The booklet methods only open
 * pages, while the plain certificate also sets up the paper and starts the document.
 */
#include "CertificatePages.h"

#include "platform/Formats.h"
#include "print/Fit.h"

#include <QtMath>

namespace certificate {

namespace {

// An inch is 1440 twips or 25.4 mm, so a millimetre is about 56.69 twips and 20 mm comes to 1134.
constexpr double kTwipsPerMm = 1440.0 / 25.4;
const QString kSong = QStringLiteral("宋体");
const QString kHei = QStringLiteral("黑体");

// Cells of a field that ends at `room` twips, at a size, one cell kept free before the next field.
int cellsIn(int room, double points)
{
    // A cell is half the type size wide: a point is 20 twips, so a cell takes points * 10. At 10.5
    // points a room of 2000 twips gives 2000 / 105 = 19 whole cells, less the free one, 18.
    return int(room / (points * 10.0)) - 1;
}

// Finds a dose's place in the whole certificate by name and date together, since the same vaccine
// can recur on other dates. The first match wins; -1 means the certificate does not hold the dose.
// The place decides the booklet line, so the order of certificate.doses must stay the same between
// prints, with new doses at the end.
int indexOf(const Certificate& certificate, const PrintedDose& dose)
{
    for (int i = 0; i < certificate.doses.size(); ++i)
        if (certificate.doses.at(i).name == dose.name && certificate.doses.at(i).given == dose.given)
            return i;
    return -1;
}

} // namespace

// Returns eight lines in a fixed order that the layouts rely on: the booklet puts the first four
// left and the last four right, and the plain certificate pairs neighbours. A missing value keeps
// its label, so later lines do not move up. A parent stored as exactly "No" and an invalid birth
// date print as blank.
QStringList childLines(const Certificate& c)
{
    return {QStringLiteral("姓名：") + c.child,
            QStringLiteral("性别：") + c.sex,
            QStringLiteral("出生日期：") +
                (c.birth.isValid() ? platform::Formats::longDate(c.birth) : QString()),
            QStringLiteral("金卡号：") + c.goldCard,
            QStringLiteral("父亲：") + (c.father == QStringLiteral("No") ? QString() : c.father),
            QStringLiteral("母亲：") + (c.mother == QStringLiteral("No") ? QString() : c.mother),
            QStringLiteral("住址：") + c.address,
            QStringLiteral("电话：") + c.phone};
}

int BookletLayout::x(int twips) const
{
    // The scale works from the sheet's corner and the offset is added afterwards, unscaled, so a
    // millimetre in the settings stays a millimetre on paper. With 98 % and 2 mm, 567 becomes
    // 555.66 + 113.39, rounded to 669.
    return qRound(twips * m_placement.scalePercent / 100.0 + m_placement.rightMm * kTwipsPerMm);
}

int BookletLayout::y(int twips) const
{
    return qRound(twips * m_placement.scalePercent / 100.0 + m_placement.downMm * kTwipsPerMm);
}

void BookletLayout::text(print::PrintSurface& surface, int tx, int ty, const QString& t) const
{
    // The type shrinks or grows with the positions, which is why callers can count cells from the
    // unscaled room and kPoints at any scale.
    surface.PrintText(x(tx), y(ty), kSong, kPoints * m_placement.scalePercent / 100.0, 0, 0, 0, 0, 0, t);
}

void BookletLayout::draw(print::PrintSurface& surface, const Certificate& certificate,
                         const QList<PrintedDose>& doses, bool withChild) const
{
    // Sheet k of the output is page k of the booklet; the booklet goes in again for each sheet.
    QMap<int, QList<QPair<int, PrintedDose>>> sheets;
    for (const PrintedDose& dose : doses) {
        const int k = indexOf(certificate, dose);
        if (k >= 0)
            sheets[k / kDosesPerPage].append({k % kDosesPerPage, dose});
    }
    // The child's data sits on page 0, so that page is needed even when none of the given doses
    // falls on it.
    if (withChild && !sheets.contains(0))
        sheets.insert(0, {});
    // QMap iterates in key order, so sheets come out by rising booklet page whatever the order of
    // the doses.
    for (auto sheet = sheets.cbegin(); sheet != sheets.cend(); ++sheet) {
        surface.NewPage();
        if (sheet.key() == 0 && withChild) {
            const QStringList lines = childLines(certificate);
            // Two columns of four: the left one from the name, the right one beside it.
            for (int i = 0; i < lines.size(); ++i) {
                const int column = i / 4 == 0 ? kNameX : kSecondX;
                // The left column may run up to the right one, 3200 twips or 29 cells; the right
                // one ends at the clinic column's edge, 5300 twips or 49 cells.
                const int room = i / 4 == 0 ? kSecondX - kNameX : kClinicX + 2000 - kSecondX;
                text(surface, column, kDataTop + (i % 4) * kDataStep,
                     print::cutToCells(lines.at(i), cellsIn(room, kPoints)));
            }
        }
        for (const auto& [line, dose] : sheet.value()) {
            const int top = kDoseTop + line * kDoseStep;
            text(surface, kDoseX, top, print::cutToCells(dose.name, cellsIn(kDateX - kDoseX, kPoints)));
            text(surface, kDateX, top, platform::Formats::isoDate(dose.given));
            // A dose without details still prints its name and date; the other columns stay empty.
            if (!dose.details)
                continue;
            text(surface, kProductX, top,
                 print::cutToCells(dose.details->product, cellsIn(kLotX - kProductX, kPoints)));
            text(surface, kLotX, top,
                 print::cutToCells(dose.details->lot, cellsIn(kMakerX - kLotX, kPoints)));
            text(surface, kMakerX, top,
                 print::cutToCells(dose.details->maker, cellsIn(kClinicX - kMakerX, kPoints)));
            text(surface, kClinicX, top, print::cutToCells(dose.details->clinic, cellsIn(2000, kPoints)));
        }
    }
}

void BookletLayout::drawTestPage(print::PrintSurface& surface) const
{
    surface.NewPage();
    // The clinic column is taken as 2000 twips wide, the same width draw uses to cut the clinic's
    // name.
    const int right = kClinicX + 2000;
    const int bottom = kDoseTop + kDosesPerPage * kDoseStep;
    // Corner marks of the booklet's printed area.
    for (const auto& [cx, cy] : {std::pair{kFrame, kFrame}, std::pair{right, kFrame},
                                 std::pair{kFrame, bottom}, std::pair{right, bottom}}) {
        surface.DrawLine(x(cx - 200), y(cy), x(cx + 200), y(cy), Qt::black, 10, 0, 13);
        surface.DrawLine(x(cx), y(cy - 200), x(cx), y(cy + 200), Qt::black, 10, 0, 13);
    }
    text(surface, kFrame + 300, kFrame + 300,
         QStringLiteral("对位测试页：右移%1毫米，下移%2毫米，缩放%3%")
             .arg(m_placement.rightMm)
             .arg(m_placement.downMm)
             .arg(m_placement.scalePercent));
    // Same order as childLines, so each name lands where draw prints that value.
    const QStringList names{QStringLiteral("姓名"),   QStringLiteral("性别"), QStringLiteral("出生日期"),
                            QStringLiteral("金卡号"), QStringLiteral("父亲"), QStringLiteral("母亲"),
                            QStringLiteral("住址"),   QStringLiteral("电话")};
    for (int i = 0; i < names.size(); ++i) {
        const int column = i / 4 == 0 ? kNameX : kSecondX;
        const int top = kDataTop + (i % 4) * kDataStep;
        surface.DrawBox(x(column), y(top), x(column + 2400), y(top + 300), Qt::black, 5, 2, 13, 1, Qt::white);
        text(surface, column + 60, top + 30, names.at(i));
    }
    const QList<QPair<int, QString>> columns{
        {kDoseX, QStringLiteral("疫苗")},        {kDateX, QStringLiteral("接种日期")},
        {kProductX, QStringLiteral("疫苗名称")}, {kLotX, QStringLiteral("批号")},
        {kMakerX, QStringLiteral("生产企业")},   {kClinicX, QStringLiteral("接种单位")}};
    for (int line = 0; line < kDosesPerPage; ++line) {
        const int top = kDoseTop + line * kDoseStep;
        // The rule lies 40 twips above the next line's top, clear of the text there.
        surface.DrawLine(x(kDoseX), y(top + kDoseStep - 40), x(right), y(top + kDoseStep - 40), Qt::gray, 5,
                         2, 13);
        if (line == 0)
            for (const auto& [cx, name] : columns)
                text(surface, cx, top, name);
    }
}

void drawPlainCertificate(print::PrintSurface& surface, const Certificate& certificate, int paper)
{
    // Any paper value other than 11 is laid out as A4.
    const bool a5 = paper == 11;
    // The page must be set up before its width and height are read, as the whole layout is
    // computed from them. The margins here are in millimetres, the later ones in twips.
    surface.SetupPage(a5 ? 11 : 9, 1, 20, 20, 20, 20, 0, 0);
    const int width = surface.pageWidth();
    const int height = surface.pageHeight();
    const int margin = 1134; // 20 mm
    const double points = a5 ? 9 : 10.5;
    const int step = a5 ? 330 : 380;
    const int inner = width - 2 * margin;
    // Column starts as parts of the inner width: dose, date, product, lot, maker, clinic.
    const std::array<double, 7> share{0, 0.16, 0.35, 0.52, 0.64, 0.82, 1.0};
    const auto columnX = [&](int i) { return margin + int(inner * share.at(size_t(i))); };

    surface.StartDocument();
    surface.NewPage();
    const QString title = QStringLiteral("预防接种证");
    const double titlePoints = a5 ? 16 : 20;
    surface.PrintText(int((width - print::twipsWide(title, titlePoints)) / 2), margin, kHei, titlePoints, 1,
                      0, 0, 0, 0, title);
    // Points times 20 gives the title's height in twips: on A4, 1134 + 400 + 300 = 1834.
    int top = margin + int(titlePoints * 20) + 300;
    const QStringList lines = childLines(certificate);
    for (int i = 0; i < lines.size(); i += 2) {
        surface.PrintText(margin, top, kSong, points, 0, 0, 0, 0, 0,
                          print::cutToCells(lines.at(i), cellsIn(inner / 2, points)));
        // value() yields an empty string past the end, so an odd number of lines would still
        // print.
        surface.PrintText(margin + inner / 2, top, kSong, points, 0, 0, 0, 0, 0,
                          print::cutToCells(lines.value(i + 1), cellsIn(inner / 2, points)));
        top += step;
    }
    top += step / 2;
    const QStringList headings{QStringLiteral("疫苗"),     QStringLiteral("接种日期"),
                               QStringLiteral("疫苗名称"), QStringLiteral("批号"),
                               QStringLiteral("生产企业"), QStringLiteral("接种单位")};
    // Captures top by reference and moves it down one step, so the caller continues right below
    // the headings.
    const auto heading = [&]() {
        surface.DrawLine(margin, top, width - margin, top, Qt::black, 15, 0, 13);
        for (int i = 0; i < headings.size(); ++i)
            surface.PrintText(columnX(i) + 40, top + 60, kHei, points, 0, 0, 0, 0, 0, headings.at(i));
        top += step;
        surface.DrawLine(margin, top, width - margin, top, Qt::black, 10, 0, 13);
    };
    heading();
    for (const PrintedDose& dose : certificate.doses) {
        // A row starts only if its full height fits above the bottom margin; otherwise a new sheet
        // begins with the headings repeated.
        if (top + step > height - margin) {
            surface.NewPage();
            top = margin;
            heading();
        }
        QStringList cells{dose.name, platform::Formats::isoDate(dose.given)};
        if (dose.details)
            cells << dose.details->product << dose.details->lot << dose.details->maker
                  << dose.details->clinic;
        // Only the cells present are printed, two without details and six with them. The 40 twips
        // of indent are taken off the room so that text stays inside its column.
        for (int i = 0; i < cells.size(); ++i)
            surface.PrintText(
                columnX(i) + 40, top + 60, kSong, points, 0, 0, 0, 0, 0,
                print::cutToCells(cells.at(i), cellsIn(columnX(i + 1) - columnX(i) - 40, points)));
        top += step;
        surface.DrawLine(margin, top, width - margin, top, Qt::black, 5, 0, 13);
    }
    // With no doses the headings still stand, and this line fills the place of the first row.
    if (certificate.doses.isEmpty()) {
        surface.PrintText(margin + 40, top + 60, kSong, points, 0, 0, 0, 0, 0,
                          QStringLiteral("尚无接种记录"));
        top += step;
    }
    surface.PrintText(margin, top + step, kSong, points, 0, 0, 0, 0, 0,
                      QStringLiteral("本证明按本门诊的接种记录打印，原接种证遗失时使用。"));
}

} // namespace certificate
