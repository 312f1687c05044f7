/*
 * Builds a repeatable clinic for the export tests, computes the report that clinic should give,
 * and reads exported files back into rows of texts. fillClinic stores the units and then the
 * cards; expectedReport later counts those same cards through the clinic and export code, without
 * running the export program. parseCsv and readXlsx turn either file format into the same
 * list-of-rows shape, so a test can compare an export with the expected rows directly. Dates come
 * back as ISO texts and numbers as plain digits, and expected values must be written the same way.
 * Reading a workbook needs the unzip command on the machine.
 */
#pragma once
// What the export tests share: a clinic with awkward unit texts, the windows' own expected
// report table, and readers of CSV and XLSX.

#include "clinic/ReportColumns.h"
#include "clinic/UnitCounts.h"
#include "export/Exports.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace exporttest {

using namespace store;

// The comma and the double quotes force a CSV writer to quote this field and double its inner
// quotes; the apostrophe would break SQL text pasted together by hand.
inline const QString kOdd = QStringLiteral("O'Brien, \"东\"村");
inline const QDate kFrom(2025, 3, 1);
inline const QDate kTo(2025, 6, 30);

// Reads CSV one character at a time, with a flag for being inside quotes, because commas and line
// ends inside a quoted field belong to the text. Splitting on commas would cut kOdd in two.
inline QList<QStringList> parseCsv(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // The byte order mark decodes to one character. Left in place it would become part of the
    // first heading and make that comparison fail.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one quote character, so the second is
            // skipped. This must be tested before the closing quote: the field "a""b" reads as
            // a"b.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            // A row is finished by its line feed, and the carriage return before it is dropped.
            // Inside quotes both are kept as text.
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// Lets unzip -p write one member of the workbook to its standard output. With no output, the XML
// readers built on it stop with an error and their loops end.
inline QByteArray unzipped(const QString& xlsx, const QString& member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
    p.waitForFinished();
    return p.readAllStandardOutput();
}

/// The first worksheet of a workbook as rows of cell texts, and its merged ranges.
inline QList<QStringList> readXlsx(const QString& path, int* merges, int* dateCells = nullptr)
{
    // Cells of type s hold an index into this list, so the entries must stay in file order, empty
    // ones included.
    QStringList shared;
    QXmlStreamReader s(unzipped(path, QStringLiteral("xl/sharedStrings.xml")));
    while (!s.atEnd()) {
        // One si element is one entry, even when its text is split over several t elements. The
        // entry is started empty at si and each t is added to it.
        if (s.readNext() == QXmlStreamReader::StartElement && s.name() == u"si")
            shared << QString();
        else if (s.isStartElement() && s.name() == u"t")
            shared.last() += s.readElementText();
    }
    // The cell styles that show a number as a date: a date cell reads back as its ISO date.
    QMap<int, QString> formats;
    // A cell's s attribute is a position in cellXfs, so this list gets one entry for each xf
    // there, date or not.
    QList<bool> dateStyles;
    QXmlStreamReader st(unzipped(path, QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        // The number formats stand before cellXfs in the styles part, so the map is filled by the
        // time the xf elements look up their format.
        if (st.isStartElement() && st.name() == u"numFmt")
            formats.insert(st.attributes().value(QStringLiteral("numFmtId")).toInt(),
                           st.attributes().value(QStringLiteral("formatCode")).toString());
        else if (st.isStartElement() && st.name() == u"cellXfs")
            inCellXfs = true;
        else if (st.isEndElement() && st.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && st.isStartElement() && st.name() == u"xf")
            dateStyles
                << formats.value(st.attributes().value(QStringLiteral("numFmtId")).toInt()).contains(u"yyyy");
    }
    QList<QStringList> rows;
    *merges = 0;
    // The caller may leave out dateCells, but merges is written without a test and must point to
    // an int.
    if (dateCells)
        *dateCells = 0;
    QXmlStreamReader x(unzipped(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref, type;
    int style = 0;
    static const QRegularExpression cellRef(QStringLiteral("^([A-Z]+)([0-9]+)$"));
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"mergeCell") {
            ++*merges;
        } else if (x.name() == u"c") {
            // Position, type and style sit on the c element while the value comes in a child
            // element, so they are kept until that child is read.
            ref = x.attributes().value(QStringLiteral("r")).toString();
            type = x.attributes().value(QStringLiteral("t")).toString();
            style = x.attributes().value(QStringLiteral("s")).toInt();
        } else if (x.name() == u"v" || (x.name() == u"t" && type == u"inlineStr")) {
            // A workbook written row by row holds its texts in the cells (inline), not shared.
            const QString v = x.readElementText();
            // The letters are a number in base 26 with A as 1. AB gives 1, then 1 * 26 + 2 = 28,
            // stored at index 27.
            const auto m = cellRef.match(ref);
            int column = 0;
            for (QChar ch : m.captured(1))
                column = column * 26 + (ch.unicode() - 'A' + 1);
            const int row = m.captured(2).toInt() - 1;
            // Empty rows and cells may be absent from the sheet, so rows and columns are padded up
            // to the position named by the cell. Without this, later values would move left or up.
            while (rows.size() <= row)
                rows << QStringList();
            while (rows[row].size() < column)
                rows[row] << QString();
            if (dateCells && type != u"s" && dateStyles.value(style, false))
                ++*dateCells;
            // A date is stored as days counted from 30 December 1899: 45717 reads back as
            // 2025-03-01. Numbers without a date style keep the text they have in the file.
            rows[row][column - 1] = type == u"inlineStr" ? v
                                    : type == u"s"       ? shared.value(v.toInt())
                                    : dateStyles.value(style, false)
                                        ? QDate(1899, 12, 30).addDays(v.toInt()).toString(Qt::ISODate)
                                        : v;
        }
    }
    return rows;
}

// 东村 is listed twice on purpose: a report must keep both rows, so a count that merges units by
// name would be noticed.
inline const QStringList kUnits{QStringLiteral("东村"), kOdd, QStringLiteral("西村"), QStringLiteral("东村")};

/// A clinic with cards due and given across 2025, over units that include an awkward text,
/// one of them listed twice; the cards live at the units' addresses or elsewhere ("外地").
inline void fillClinic(const AppFolder& folder, quint32 seed = 17, const QStringList& units = kUnits)
{
    // The units keep their order and their repeats here, because the report has one row for each
    // stored unit.
    Database baobiao(folder, DbFile::Baobiao);
    for (const QString& u : units)
        baobiao.append(QStringLiteral("baobiao2danwei"), {{QStringLiteral("DanWei"), u}});
    Database cards(folder, DbFile::New);
    const QStringList columns = cards.columnNames(kCardTable);
    const int vaccines = vaccineCount(int(columns.size()));
    // A fixed formula in place of a random source, so a given seed makes the same cards on every
    // run. The low eight bits are dropped because they repeat soonest. Seed 17 first gives 493 for
    // next(500), a birth on 2025-05-08. Adding or reordering calls changes every later card.
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(n));
    };
    // Repeats are removed so that a unit listed twice does not draw twice as many cards.
    QStringList addresses = units;
    addresses.removeDuplicates();
    addresses << QStringLiteral("外地");
    Database::Transaction tx(cards);
    // 120 cards for each clinic; badCallsExit2WithOneLine checks that this number is still there.
    for (int i = 1; i <= 120; ++i) {
        const QDate birth = QDate(2024, 1, 1).addDays(next(500));
        Values v{{QStringLiteral("金卡号"), i},
                 {QStringLiteral("编号"), 20250000 + i},
                 {QStringLiteral("父名"), QStringLiteral("父%1").arg(i)},
                 {QStringLiteral("姓名"), QStringLiteral("儿%1").arg(i)},
                 {QStringLiteral("住址"), addresses.at(next(int(addresses.size())))},
                 {QStringLiteral("出生日期"), birth}};
        // The vaccine columns start at index 9 in pairs, the due date and then the date given. For
        // k = 2 they are columns 13 and 14.
        for (int k = 0; k < vaccines; ++k) {
            const QDate due = birth.addDays(next(400));
            v.append({columns.at(9 + 2 * k), due});
            // About two doses in three are given. Of those, about a quarter carry the birth date
            // and the others a day 0 to 19 days after the due date.
            if (next(3) > 0)
                v.append({columns.at(10 + 2 * k), next(4) == 0 ? birth : due.addDays(next(20))});
        }
        cards.append(kCardTable, v);
    }
    tx.commit();
}

// The total row comes last, under 合计, after one row for each stored unit. Headings are left out,
// so callers must drop them from an export before comparing.
inline QList<QStringList> expectedReport(const AppFolder& folder, reports::Kind kind,
                                         const std::array<reports::Period, 2>& periods)
{
    // The report window's way: its units, its mapping choices and its count table.
    Database baobiao(folder, DbFile::Baobiao);
    QStringList units;
    for (const Row& r :
         baobiao.selectColumns(QStringLiteral("baobiao2danwei"), {QStringLiteral("DanWei")}).rows)
        units << r.value(0).toString();
    Database cards(folder, DbFile::New);
    // The mapping choices are resolved against the column names of this clinic's own card file, so
    // a clinic with another schedule is counted by its own vaccines.
    const reports::ResolvedColumns resolved = reports::resolveColumns(
        kind, exporting::reportChoices(folder, kind), cards.columnNames(kCardTable), periods);
    const reports::CountTable counts = reports::countUnits(cards, units, resolved.columns);
    QList<QStringList> rows;
    // The count rows are matched to the units by position, not by name, which keeps two units of
    // the same name apart.
    for (int u = 0; u < units.size(); ++u) {
        QStringList row{units.at(u)};
        for (int n : counts.rows.at(u))
            row << QString::number(n);
        rows << row;
    }
    QStringList totals{QStringLiteral("合计")};
    for (int n : counts.totals)
        totals << QString::number(n);
    rows << totals;
    return rows;
}

} // namespace exporttest
