#include "Painter.h"

#include "Fit.h"
#include "Paper.h"
#include "PrintFaces.h"

#include <QFontMetricsF>
#include <QList>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace print {

namespace {

constexpr double kTwipsPerPoint = 20;
// Where the baseline lies below the top of a text's em box: the ideographic em box of the CJK
// faces, so a Chinese character fills y to y + size exactly, as on the clinic's old printers.
constexpr double kBaseline = 0.88;

Qt::PenStyle penStyle(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

Qt::BrushStyle brushStyle(int fillStyle)
{
    switch (fillStyle) {
    case 0:
        return Qt::SolidPattern;
    case 2:
        return Qt::HorPattern;
    case 3:
        return Qt::VerPattern;
    case 4:
        return Qt::BDiagPattern;
    case 5:
        return Qt::FDiagPattern;
    case 6:
        return Qt::CrossPattern;
    case 7:
        return Qt::DiagCrossPattern;
    default:
        return Qt::NoBrush;
    }
}

QPen pen(const QColor& colour, int width, int style)
{
    QPen p(colour.isValid() ? colour : QColor(Qt::black), std::max(width, 0), penStyle(style));
    p.setCapStyle(Qt::SquareCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QFont fontFor(const QString& family, const Text& text)
{
    QFont f(family);
    f.setPixelSize(std::max(1, int(std::lround(text.points * kTwipsPerPoint))));
    // Unhinted, so that widths in twips do not depend on the device's resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(text.bold());
    f.setItalic(text.italic());
    f.setUnderline(text.underline());
    f.setStrikeOut(text.strikeout());
    return f;
}

void drawRun(QPainter& painter, const QFont& font, const QString& run, double x, double baseline,
             double width)
{
    painter.setFont(font);
    const double natural = QFontMetricsF(font).horizontalAdvance(run);
    if (natural <= width + 0.5 || natural <= 0) {
        painter.drawText(QPointF(x, baseline), run);
        return;
    }
    painter.save();
    painter.translate(x, baseline);
    painter.scale(width / natural, 1);
    painter.drawText(QPointF(0, 0), run);
    painter.restore();
}

void paintText(QPainter& painter, const Text& text)
{
    const double em = text.points * kTwipsPerPoint;
    const double cell = em / 2;
    const double baseline = text.y + kBaseline * em;
    // Wide characters in the print face, so that a PDF's text names the very characters drawn.
    QFont wideFont = fontFor(text.face, text);
    wideFont.setFamily(printFamily(wideFont));
    const QFont narrowFont = fontFor(narrowFace(), text);
    painter.setPen(Qt::black);

    double x = text.x;
    QString run;
    int runCells = 0;
    bool runWide = false;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        drawRun(painter, runWide ? wideFont : narrowFont, run, x, baseline, runCells * cell);
        x += runCells * cell;
        run.clear();
        runCells = 0;
    };
    for (char32_t c : text.text.toUcs4()) {
        const int cells = cellsOf(c);
        if (c < 0x20 || c == 0x7F)
            c = u' '; // a control character prints as the blank it takes the cell of
        if ((cells == 2) != runWide)
            flush();
        runWide = cells == 2;
        run += QString::fromUcs4(&c, 1);
        runCells += cells;
    }
    flush();
}

} // namespace

QString narrowFace()
{
    return QStringLiteral("Noto Sans Mono CJK SC");
}

void useTwips(QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    painter.scale(device->logicalDpiX() / 1440.0, device->logicalDpiY() / 1440.0);
}

void paintPage(QPainter& painter, const Page& page)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    for (const Item& item : page.items) {
        if (const Text* t = std::get_if<Text>(&item)) {
            paintText(painter, *t);
        } else if (const Line* l = std::get_if<Line>(&item)) {
            painter.setPen(pen(l->colour, l->width, l->style));
            painter.drawLine(QPointF(l->x1, l->y1), QPointF(l->x2, l->y2));
        } else if (const Box* b = std::get_if<Box>(&item)) {
            painter.setPen(pen(b->colour, b->width, b->style));
            const QColor fill = b->fillColour.isValid() ? b->fillColour : QColor(Qt::black);
            QBrush brush(fill, brushStyle(b->fillStyle));
            // Hatches as a screen at 96 dots per inch shows them, not at the device's resolution.
            brush.setTransform(QTransform::fromScale(15, 15));
            painter.setBrush(brush);
            painter.drawRect(QRectF(QPointF(b->x1, b->y1), QPointF(b->x2, b->y2)).normalized());
            painter.setBrush(Qt::NoBrush);
        }
    }
}

bool paintDocument(const Document& document, QPagedPaintDevice& device)
{
    device.setPageLayout(pageLayout(document.setup.paper, document.setup.orientation));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    useTwips(painter);
    for (std::size_t i = 0; i < document.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, document.pages[i]);
    }
    return painter.end();
}

QImage renderPage(const Document& document, int page, int dotsPerInch)
{
    if (page < 0 || std::size_t(page) >= document.pages.size() || dotsPerInch <= 0)
        return {};
    const QSize twips = paperSizeTwips(document.setup.paper, document.setup.orientation);
    QImage image(int(std::lround(twips.width() * dotsPerInch / 1440.0)),
                 int(std::lround(twips.height() * dotsPerInch / 1440.0)), QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    QPainter painter(&image);
    useTwips(painter);
    paintPage(painter, document.pages[std::size_t(page)]);
    return image;
}

} // namespace print
