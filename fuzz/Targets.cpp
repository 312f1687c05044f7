#include "Targets.h"

#include "Input.h"

#include "clinic/TraceCode.h"
#include "platform/Formats.h"
#include "print/Fit.h"
#include "print/PrintSurface.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Statements.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

void require(bool holds, const char* promise, const QString& input)
{
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\ninput: %s\n", promise, input.toUtf8().toHex(' ').constData());
    std::abort();
}

namespace {

class FixedClock : public platform::Clock
{
public:
    explicit FixedClock(QDate today) : m_today(today) {}
    QDate today() const override { return m_today; }
    QDateTime now() const override { return QDateTime(m_today, QTime(9, 30)); }

private:
    QDate m_today;
};

} // namespace

int dateParser(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // Today anywhere from 1900 to 2155: the two-digit years follow it.
    const FixedClock clock(QDate(1900 + in.byte(), 1 + in.byte() % 12, 1 + in.byte() % 28));
    const platform::Formats formats(clock);

    // A date made of the input reads back from each of its forms.
    const QDate made(1000 + in.value<uint16_t>() % 9000, 1 + in.byte() % 12, 1 + in.byte() % 31);
    if (made.isValid()) {
        require(formats.parseDate(platform::Formats::isoDate(made)) == made, "iso form reads back",
                made.toString());
        require(formats.parseDate(platform::Formats::longDate(made)) == made, "long form reads back",
                made.toString());
        // The short form drops the century: it reads as the year with the same last two digits
        // within the hundred years that end twenty years after today, when that year has the day.
        const int last = clock.today().year() + 20;
        int year = last - (last - made.year()) % 100;
        if (year > last)
            year -= 100;
        const QDate expected(year, made.month(), made.day());
        const std::optional<QDate> shortForm = formats.parseDate(platform::Formats::shortDate(made));
        require(expected.isValid() ? shortForm == expected : !shortForm,
                "the short form reads back within the window", made.toString());
    }

    // Whatever the text, a date read from it is a real one; blanks around it change nothing.
    const QString text = in.rest();
    const std::optional<QDate> date = formats.parseDate(text);
    if (date) {
        require(date->isValid() && date->year() >= 100 && date->year() <= 9999, "a date read is a real date",
                text);
        require(formats.parseDate(QStringLiteral("  ") + text + QStringLiteral(" ")) == date,
                "blanks around a date change nothing", text);
    }
    require(formats.isDate(text) == date.has_value(), "the date test agrees with the parser", text);
    return 0;
}

int numberTest(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // A whole number reads back from both of its forms.
    const qint64 n = in.value<qint64>();
    require(platform::Formats::number(platform::Formats::plainNumber(n)) == double(n),
            "plain form reads back", platform::Formats::plainNumber(n));
    require(platform::Formats::number(platform::Formats::blankNumber(n)) == double(n),
            "blank form reads back", platform::Formats::blankNumber(n));

    const QString text = in.rest();
    const std::optional<double> number = platform::Formats::number(text);
    require(platform::Formats::isNumber(text) == number.has_value(),
            "the number test agrees with the reading", text);
    if (number) {
        require(std::isfinite(*number), "a number read is finite", text);
        require(platform::Formats::leadingNumber(text) == *number, "a number is its own leading number",
                text);
    }
    const double leading = platform::Formats::leadingNumber(text);
    require(!std::isnan(leading), "a leading number is never NaN", text);
    require(platform::Formats::leadingNumber(text + QStringLiteral("年")) == leading ||
                !std::isfinite(leading),
            "text after the number does not change it", text);
    return 0;
}

int fitting(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const int n = int(in.byte()) - 8; // fields of -8 to 247 cells
    const QString text = in.text(400);
    const int cells = std::max(n, 0);

    const QString cut = print::cutToCells(text, n);
    require(text.startsWith(cut), "the cut is a start of the text", text);
    require(print::cellWidth(cut) <= cells, "the cut fits the field", text);
    require(cut.isEmpty() || cut.size() == text.size() || !cut.back().isHighSurrogate() ||
                !text.at(cut.size()).isLowSurrogate(),
            "the cut never splits a surrogate pair", text);
    if (print::cellWidth(text) <= cells)
        require(cut == text, "a text that fits is kept whole", text);

    const QString left = print::PrintSurface::FitLeft(text, n);
    const QString right = print::PrintSurface::FitRight(text, n);
    const QString centre = print::PrintSurface::FitCentre(text, n);
    for (const QString& fitted : {left, right, centre})
        require(print::cellWidth(fitted) == cells, "a fitted text fills its field exactly", text);
    require(left.startsWith(cut) && right.endsWith(cut) && centre.contains(cut),
            "the fitted text holds the cut", text);
    const int pad = cells - print::cellWidth(cut);
    require(centre == QString(pad / 2, u' ') + cut + QString(pad - pad / 2, u' '),
            "centring gives the odd blank to the right", text);
    return 0;
}

namespace {

/// A card file with vaccine names that are awkward as SQL identifiers, made once.
struct CardFile
{
    CardFile()
    {
        const QString path = dir.filePath(QStringLiteral("New.mdb"));
        store::createCardFile(path, names);
        db = std::make_unique<store::Database>(path);
        columns = db->columnNames(store::kCardTable);
        db->append(store::kCardTable, {{QStringLiteral("金卡号"), 1},
                                       {QStringLiteral("编号"), 2},
                                       {QStringLiteral("父名"), QStringLiteral("王'五")},
                                       {QStringLiteral("出生日期"), QDate(2004, 3, 1)},
                                       {names.at(1), QDate(2004, 5, 3)}});
    }

    QTemporaryDir dir;
    const QStringList names{QStringLiteral("卡介苗"), QStringLiteral("a\"b"), QStringLiteral("x?y"),
                            QStringLiteral("[乙肝] 1"), QStringLiteral("'; --")};
    std::unique_ptr<store::Database> db;
    QStringList columns;
};

CardFile& cardFile()
{
    static CardFile file;
    return file;
}

/// The question marks of a statement outside its quoted identifiers and text literals.
int placeholders(const QString& sql)
{
    int marks = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'?') {
            ++marks;
        }
    }
    return marks;
}

QVariant valueOf(Input& in, const QString& input)
{
    switch (in.byte() % 5) {
    case 0:
        return QVariant(qlonglong(in.value<qint64>()));
    case 1: {
        const double d = in.value<double>();
        return std::isnan(d) ? QVariant(0.5) : QVariant(d);
    }
    case 2:
        return QVariant(QDate(int(in.value<uint16_t>() % 10000), 1 + in.byte() % 13, in.byte() % 32));
    case 3:
        return QVariant(in.text());
    default:
        return QVariant(input.left(3));
    }
}

} // namespace

int conditionBuilder(const uint8_t* data, size_t size)
{
    CardFile& file = cardFile();
    Input in(data, size);
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto column = [&] {
        const uint8_t pick = in.byte();
        // Now and then a name the table does not have, which must be refused, never used.
        return pick < 240 ? file.columns.at(pick % file.columns.size()) : in.text(16);
    };

    store::Filter filter;
    const int terms = 1 + in.byte() % 4;
    for (int i = 0; i < terms; ++i) {
        store::Condition c;
        c.column = column();
        c.op = store::Op(in.byte() % 7);
        if (in.byte() % 8 == 0)
            c.otherColumn = column();
        else
            c.value = valueOf(in, input);
        filter.add(in.byte() & 1 ? store::Conj::Or : store::Conj::And, c);

        // The same value written into the column is checked as a write checks it.
        if (file.columns.contains(c.column) && c.otherColumn.isEmpty()) {
            const store::Column target = file.db->column(store::kCardTable, c.column);
            try {
                const QVariant stored = file.db->toStored(target, c.value);
                if (target.type == store::ColumnType::Integer && !stored.isNull())
                    require(stored.toLongLong() >= -2147483648LL && stored.toLongLong() <= 2147483647LL,
                            "an integer written fits 32 bits", c.column);
            } catch (const store::Error& e) {
                require(e.description().contains(c.column), "a refused write names its column", c.column);
            }
        }
    }

    QVariantList binds;
    QString where;
    try {
        where = store::Statements::where(*file.db, store::kCardTable, filter, binds);
    } catch (const store::Error& e) {
        require(!e.description().isEmpty(), "a refused condition says why", input);
        return 0;
    }
    require(placeholders(where) == binds.size(), "every value is bound, none written into the SQL", where);
    for (const QVariant& b : binds) {
        const int type = b.typeId();
        require(type == QMetaType::LongLong || type == QMetaType::Double || type == QMetaType::QString,
                "a bound value is a number or a text", where);
    }
    try {
        QSqlQuery q = store::Statements::run(*file.db,
                                             QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                                                 .arg(store::quoteIdent(store::kCardTable), where),
                                             binds);
        require(q.next(), "the condition's SQL runs", where);
        require(q.value(0).toLongLong() == file.db->count(store::kCardTable, filter), "the count agrees",
                where);
    } catch (const store::Error& e) {
        require(false, "the condition's SQL runs", where + QStringLiteral(" : ") + e.description());
    }
    return 0;
}

int traceCode(const uint8_t* data, size_t size)
{
    Input in(data, size);
    // The group separator is rare in random text: '|' stands for it.
    QString scanned = in.rest();
    scanned.replace(QLatin1Char('|'), QChar(0x1d));
    const clinic::TraceCodeReading r = clinic::readTraceCode(scanned);
    require(r.code.has_value() != !r.problem.isEmpty(), "a code reads or has a reason", scanned);
    if (!r.code)
        return 0;
    const clinic::TraceCode& code = *r.code;
    const clinic::TraceCodeReading again = clinic::readTraceCode(code.canonical);
    require(again.code.has_value() && again.code->canonical == code.canonical, "the stored form reads back",
            scanned);
    if (code.form == clinic::TraceCode::Form::Gs1) {
        require(clinic::gs1CheckDigitHolds(code.gtin), "a GTIN read has its check digit", scanned);
        require(code.lot.size() <= 20 && code.serial.size() <= 20, "lot and serial fit", scanned);
    } else {
        require(code.canonical.size() == 20 && code.productId == code.canonical.left(7), "twenty digits",
                scanned);
    }
    return 0;
}

} // namespace fuzz
