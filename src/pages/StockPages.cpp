#include "StockPages.h"

#include "platform/Formats.h"
#include "print/Fit.h"

#include <QHash>

namespace stockpages {

namespace {

const QString kSong = QStringLiteral("宋体");
const QString kHei = QStringLiteral("黑体");
constexpr int kLeft = 850;
constexpr int kTop = 1000;
constexpr int kRow = 360;
constexpr double kPoints = 10;

struct Table
{
    QString title;
    QString subtitle;
    QStringList header;
    QList<int> widths; // twips
    QList<QStringList> rows;
    QStringList footer;
};

void drawHeader(print::PrintSurface& surface, const Table& t, int& y)
{
    const double titlePoints = 16;
    surface.PrintText(int((surface.pageWidth() - print::twipsWide(t.title, titlePoints)) / 2), y, kHei,
                      titlePoints, 1, 0, 0, 0, 0, t.title);
    y += 600;
    surface.PrintText(kLeft, y, kSong, kPoints, 0, 0, 0, 0, 0, t.subtitle);
    y += 420;
}

void drawRow(print::PrintSurface& surface, const Table& t, const QStringList& cells, int y, bool bold)
{
    int x = kLeft;
    int right = kLeft;
    for (int w : t.widths)
        right += w;
    surface.DrawLine(kLeft, y, right, y, Qt::black, 1, 0, 0);
    surface.DrawLine(kLeft, y + kRow, right, y + kRow, Qt::black, 1, 0, 0);
    for (int i = 0; i < t.widths.size(); ++i) {
        surface.DrawLine(x, y, x, y + kRow, Qt::black, 1, 0, 0);
        const int cellsWide = int((t.widths.at(i) - 60) / (kPoints * 10));
        surface.PrintText(x + 40, y + 60, bold ? kHei : kSong, kPoints, bold ? 1 : 0, 0, 0, 0, 0,
                          print::PrintSurface::FitLeft(cells.value(i), cellsWide).trimmed());
        x += t.widths.at(i);
    }
    surface.DrawLine(x, y, x, y + kRow, Qt::black, 1, 0, 0);
}

void drawTable(print::PrintSurface& surface, const Table& t)
{
    const int bottom = surface.pageHeight() - 1000;
    surface.NewPage();
    int y = kTop;
    drawHeader(surface, t, y);
    drawRow(surface, t, t.header, y, true);
    y += kRow;
    for (const QStringList& row : t.rows) {
        if (y + kRow > bottom) {
            surface.NewPage();
            y = kTop;
            drawRow(surface, t, t.header, y, true);
            y += kRow;
        }
        drawRow(surface, t, row, y, false);
        y += kRow;
    }
    y += 300;
    for (const QString& line : t.footer) {
        if (y + kRow > bottom) {
            surface.NewPage();
            y = kTop;
        }
        for (const QString& part :
             print::wrapToCells(line, int((surface.pageWidth() - 2 * kLeft) / (kPoints * 10)))) {
            surface.PrintText(kLeft, y, kSong, kPoints, 0, 0, 0, 0, 0, part);
            y += kRow;
        }
    }
}

QString day(const QDate& d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QString celsius(double c)
{
    return QString::number(c, 'f', 1);
}

} // namespace

void begin(print::PrintSurface& surface)
{
    surface.SetupPage(9, 1, 20, 20, 15, 15, 0, 0);
    surface.StartDocument();
}

void drawLedger(print::PrintSurface& surface, const QList<clinic::stock::LedgerLine>& lines,
                const QDate& from, const QDate& to, const QDate& printed)
{
    Table t;
    t.title = QStringLiteral("疫苗出入库台账");
    t.subtitle = QStringLiteral("期间：%1 至 %2（单位：剂）").arg(day(from), day(to));
    t.header = clinic::stocktables::ledgerHeader();
    t.widths = {2700, 1500, 1350, 900, 900, 900, 1000, 900};
    t.rows = clinic::stocktables::ledgerRows(lines);
    qint64 sums[5] = {0, 0, 0, 0, 0};
    for (const clinic::stock::LedgerLine& l : lines) {
        sums[0] += l.opening;
        sums[1] += l.received;
        sums[2] += l.used;
        sums[3] += l.moved;
        sums[4] += l.closing;
    }
    t.rows << QStringList{QStringLiteral("合计"),
                          {},
                          {},
                          QString::number(sums[0]),
                          QString::number(sums[1]),
                          QString::number(sums[2]),
                          QString::number(sums[3]),
                          QString::number(sums[4])};
    t.footer << QStringLiteral("期末 = 期初 + 入库 − 接种 − 其他出库。接种为接种登记中现行的扫码剂次。")
             << QStringLiteral("打印日期：%1　　　　制表人：____________　　　　审核人：____________")
                    .arg(platform::Formats::longDate(printed));
    drawTable(surface, t);
}

void drawCount(print::PrintSurface& surface, const QList<clinic::stock::CountLine>& lines, const QDate& date,
               int count)
{
    Table t;
    t.title = QStringLiteral("疫苗库存盘点表");
    t.subtitle = QStringLiteral("盘点号：%1　　盘点日期：%2（单位：剂）").arg(count).arg(day(date));
    t.header = {QStringLiteral("疫苗"),    QStringLiteral("批号"),   QStringLiteral("有效期"),
                QStringLiteral("账面数"),  QStringLiteral("实盘数"), QStringLiteral("差异"),
                QStringLiteral("差异原因")};
    t.widths = {2400, 1400, 1300, 900, 900, 700, 2550};
    for (const clinic::stock::CountLine& l : lines)
        t.rows << QStringList{l.productName,
                              l.lot,
                              day(l.expiry),
                              QString::number(l.computed),
                              QString::number(l.counted),
                              QString::number(l.counted - l.computed),
                              l.reason};
    t.footer << QStringLiteral("盘点人：____________　　　　复核人：____________　　　　日期：____________");
    drawTable(surface, t);
}

void drawFridgeLog(print::PrintSurface& surface, const QList<clinic::coldchain::Fridge>& fridges,
                   const QList<clinic::coldchain::Reading>& readings, const QDate& month)
{
    const QDate from(month.year(), month.month(), 1);
    const QDate to = from.addMonths(1).addDays(-1);
    Table t;
    t.title = QStringLiteral("冷链设备温度记录表");
    QStringList places;
    for (const clinic::coldchain::Fridge& f : fridges)
        places << (f.place.isEmpty() ? f.name
                                     : f.name + QStringLiteral("（") + f.place + QStringLiteral("）"));
    t.subtitle = QStringLiteral("%1年%2月　　%3")
                     .arg(from.year())
                     .arg(from.month())
                     .arg(places.join(QStringLiteral("、")));
    t.header = clinic::stocktables::fridgeHeader();
    t.widths = {1400, 1800, 1000, 900, 1400, 1000, 900, 1400};
    t.rows = clinic::stocktables::fridgeRows(fridges, readings, from, to);
    QHash<int, QString> names;
    for (const clinic::coldchain::Fridge& f : fridges)
        names.insert(f.id, f.name);
    t.footer << QStringLiteral("冷藏温度应在 2–8 ℃；标 * 的读数超出范围，处理如下：");
    for (const clinic::coldchain::Reading& r : readings) {
        if (clinic::coldchain::outOfRange(r.celsius))
            t.footer << QStringLiteral("%1 %2 %3 ℃：%4")
                            .arg(r.time.toString(QStringLiteral("yyyy-MM-dd HH:mm")), names.value(r.fridge),
                                 celsius(r.celsius), r.action);
    }
    drawTable(surface, t);
}

} // namespace stockpages
