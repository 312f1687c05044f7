/*
 * Reads a school's class list from a CSV or XLSX file and turns it into children with checked
 * birth dates. readTable() chooses the reader by the first bytes, and both readers give the same
 * plain table of rows and cells. classList() then finds the columns by their headers and goes
 * through the rows, collecting children and, for the user, a line on each row refused or changed.
 * A file that cannot be used as a whole throws store::Error; a bad row only adds a problem, and
 * the import goes on.
 */
#include "ClassList.h"

#include "store/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <array>

#include <zlib.h>

namespace school {

namespace {

// A class list is a few thousand rows; anything far larger is not a class list, and is refused
// before it fills the memory.
constexpr qint64 kMaxFile = 64 << 20;
// Bounds the unpacked size a workbook part declares. The file limit alone is not enough, since a
// small compressed part can unpack to far more.
constexpr qint64 kMaxMember = 128 << 20;

store::Error unreadable(const QString& why)
{
    return store::Error(store::Error::Generic, QStringLiteral("无法读取班级名单：%1").arg(why));
}

// Tries the encodings from the surest sign to the weakest: a byte order mark, then strict UTF-8,
// then the Chinese code page. GB18030 must come after UTF-8, because it would also accept many
// UTF-8 texts and turn them into wrong characters.
QString decoded(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The decoder takes the byte order from the mark itself, so one branch serves both orders.
        QStringDecoder utf16(QStringDecoder::Utf16);
        return utf16.decode(bytes);
    }
    // Stateless makes a character cut off at the end count as an error instead of being kept for a
    // next call. hasError() tells something only once the text has been built.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Older spreadsheets save CSV in the Chinese code page; GB18030 reads GBK and GB2312 too.
    QStringDecoder gb("GB18030");
    if (gb.isValid())
        return gb.decode(bytes);
    return text;
}

// Judges by the first line only, or by the whole text when it has no line break. Ties go to the
// comma, so a list of one column gets it too; three tabs against one comma choose the tab.
QChar separatorOf(const QString& text)
{
    const QString first = text.left(text.indexOf(QLatin1Char('\n')));
    const auto count = [&first](QChar c) { return first.count(c); };
    if (count(QLatin1Char('\t')) > count(QLatin1Char(',')) &&
        count(QLatin1Char('\t')) >= count(QLatin1Char(';')))
        return QLatin1Char('\t');
    if (count(QLatin1Char(';')) > count(QLatin1Char(',')))
        return QLatin1Char(';');
    // A list saved by a Chinese spreadsheet may separate with the full-width comma.
    if (count(QChar(0xFF0C)) > count(QLatin1Char(',')))
        return QChar(0xFF0C);
    return QLatin1Char(',');
}

// --- the workbook: a zip of XML parts ---------------------------------------------------------

quint32 le(const QByteArray& b, qsizetype at, int size)
{
    // Reads a little-endian number of up to four bytes, starting at the highest: 50 4B 05 06
    // becomes 0x06054b50. The caller must have checked that the bytes lie within the array.
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// One entry of the zip's central directory. The sizes are taken from here, and local is the offset
// of the entry's own header, where extract() starts.
struct Member
{
    QString name;
    quint16 method = 0;
    quint32 compressed = 0;
    quint32 size = 0;
    quint32 local = 0;
};

QList<Member> members(const QByteArray& zip)
{
    // The end record lies in the last 64 KiB (its comment is at most that long).
    qsizetype end = -1;
    // Searches backwards from the last place where the 22-byte end record fits. A file shorter
    // than that skips the loop and is refused below.
    for (qsizetype i = zip.size() - 22; i >= 0 && i >= zip.size() - 22 - 65535; --i) {
        if (le(zip, i, 4) == 0x06054b50) {
            end = i;
            break;
        }
    }
    if (end < 0)
        throw unreadable(QStringLiteral("文件不是 XLSX 工作簿"));
    const quint32 entries = le(zip, end + 10, 2);
    qsizetype at = le(zip, end + 16, 4);
    QList<Member> list;
    for (quint32 e = 0; e < entries; ++e) {
        // The fixed part of an entry is 46 bytes and must lie inside the file before any of its
        // fields are read.
        if (at + 46 > zip.size() || le(zip, at, 4) != 0x02014b50)
            throw unreadable(QStringLiteral("工作簿已损坏"));
        Member m;
        m.method = quint16(le(zip, at + 10, 2));
        m.compressed = le(zip, at + 20, 4);
        m.size = le(zip, at + 24, 4);
        const quint32 nameLength = le(zip, at + 28, 2);
        const quint32 extra = le(zip, at + 30, 2);
        const quint32 comment = le(zip, at + 32, 2);
        m.local = le(zip, at + 42, 4);
        if (at + 46 + nameLength > zip.size())
            throw unreadable(QStringLiteral("工作簿已损坏"));
        m.name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        list.append(m);
        // The name, extra field and comment follow the fixed part: a 20-byte name with neither of
        // the others moves on by 66. A length that leads past the end is caught by the next
        // round's check.
        at += 46 + nameLength + extra + comment;
    }
    return list;
}

QByteArray extract(const QByteArray& zip, const Member& m)
{
    const qsizetype local = m.local;
    if (local + 30 > zip.size() || le(zip, local, 4) != 0x04034b50)
        throw unreadable(QStringLiteral("工作簿已损坏"));
    // The name and extra lengths are read again from the local header, because its extra field may
    // differ in length from the one in the directory.
    const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    if (data + qsizetype(m.compressed) > zip.size() || m.size > kMaxMember)
        throw unreadable(QStringLiteral("工作簿已损坏或太大"));
    const QByteArray packed = zip.mid(data, m.compressed);
    if (m.method == 0)
        return packed;
    if (m.method != 8)
        throw unreadable(QStringLiteral("工作簿的压缩方式不认识"));
    // The buffer has exactly the declared size, which was held against kMaxMember above, so
    // unpacking cannot write more than that.
    QByteArray out(qsizetype(m.size), Qt::Uninitialized);
    z_stream z{};
    // Negative window bits mean raw deflate data: a zip entry carries no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw unreadable(QStringLiteral("工作簿无法解压"));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // Data longer than declared runs out of room before the end of the stream, and shorter data
    // fails the size comparison; both count as damage.
    if (rc != Z_STREAM_END || z.total_out != m.size)
        throw unreadable(QStringLiteral("工作簿已损坏"));
    return out;
}

// The zero-based column of a cell reference, from its leading capital letters: "AB12" gives 1,
// then 1 * 26 + 2 = 28, and returns 27. Without such letters, or beyond 16384 columns, it returns
// -1, and readXlsx() passes the cell over.
int columnOf(QStringView ref)
{
    int column = 0;
    for (QChar c : ref) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (column > 16384)
            return -1;
    }
    return column - 1;
}

// Full-width forms lie 0xFEE0 above their ASCII counterparts, so U+FF12 becomes the digit 2; the
// ideographic space is outside that range and is handled apart.
QString fullWidthToPlain(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(c.unicode() - 0xFEE0);
        else if (c.unicode() == 0x3000)
            c = QLatin1Char(' ');
    }
    return text;
}

// The headers schools use for each field, compared without blanks and letter case.
const QList<QStringList>& headerWords()
{
    // The place of each list is the field number classList() uses: 0 name, 1 sex, 2 birth date, 3
    // guardian, 4 phone, 5 card number. A new word must be written as headerKey() returns it, in
    // lower case without blanks, stars or colons, or it will not match.
    static const QList<QStringList> words{
        {QStringLiteral("姓名"), QStringLiteral("儿童姓名"), QStringLiteral("学生姓名"),
         QStringLiteral("幼儿姓名"), QStringLiteral("名字"), QStringLiteral("name")},
        {QStringLiteral("性别"), QStringLiteral("sex")},
        {QStringLiteral("出生日期"), QStringLiteral("出生年月日"), QStringLiteral("出生年月"),
         QStringLiteral("生日"), QStringLiteral("出生时间"), QStringLiteral("birth"),
         QStringLiteral("birthdate")},
        {QStringLiteral("监护人"), QStringLiteral("监护人姓名"), QStringLiteral("家长"),
         QStringLiteral("家长姓名"), QStringLiteral("父母"), QStringLiteral("父亲/母亲"),
         QStringLiteral("guardian")},
        {QStringLiteral("电话"), QStringLiteral("联系电话"), QStringLiteral("手机"), QStringLiteral("手机号"),
         QStringLiteral("家长电话"), QStringLiteral("phone")},
        {QStringLiteral("金卡号"), QStringLiteral("卡号"), QStringLiteral("接种证号"),
         QStringLiteral("接种证编号")},
    };
    return words;
}

// Brings a header to the form of the word lists, so that "* Name：" becomes "name".
QString headerKey(const QString& header)
{
    QString key = fullWidthToPlain(header).toLower();
    key.remove(QRegularExpression(QStringLiteral("[\\s*＊:：]")));
    return key;
}

} // namespace

// Walks the text once, character by character. Inside quotes, separators and line breaks belong to
// the field and a doubled quote stands for one, so a,"b,c" gives the two fields a and b,c.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    const QString text = decoded(bytes);
    const QChar separator = separatorOf(text);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    // Tells whether the current row has begun, so that a line break at the very end of the text
    // does not add an empty row.
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            // A quote opens a quoted field only at its start; further in, it is kept as an
            // ordinary character.
            quoted = true;
            any = true;
        } else if (c == separator) {
            row << field;
            field.clear();
            any = true;
        } else if (c == QLatin1Char('\r')) {
        } else if (c == QLatin1Char('\n')) {
            // A carriage return outside quotes has been passed over, so CRLF ends a row once. An
            // empty line still gives a row with one empty field, which keeps the row numbers
            // right.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            any = false;
        } else {
            field += c;
            any = true;
        }
    }
    // The last row may lack a line break and is stored here.
    if (any || !field.isEmpty()) {
        row << field;
        rows << row;
    }
    return rows;
}

QList<QStringList> readXlsx(const QByteArray& bytes)
{
    const QList<Member> parts = members(bytes);
    const auto find = [&parts](const QString& name) -> const Member* {
        for (const Member& m : parts)
            if (m.name == name)
                return &m;
        return nullptr;
    };
    // Cells refer to these texts by position, so each si element adds one entry, even an empty
    // one. A text in several formatted runs has several t elements, which are joined.
    QStringList shared;
    if (const Member* m = find(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(extract(bytes, *m));
        int depth = 0;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"si") {
                shared << QString();
                depth = 1;
            } else if (x.isEndElement() && x.name() == u"si") {
                depth = 0;
            } else if (depth && x.isStartElement() && x.name() == u"rPh") {
                x.skipCurrentElement(); // the phonetic guide is not the text
            } else if (depth && x.isStartElement() && x.name() == u"t") {
                shared.last() += x.readElementText();
            }
        }
    }
    const Member* sheet = find(QStringLiteral("xl/worksheets/sheet1.xml"));
    // Without a sheet1.xml, the first worksheet in the order of the zip directory is taken.
    for (const Member& m : parts)
        if (!sheet && m.name.startsWith(QStringLiteral("xl/worksheets/")) &&
            m.name.endsWith(QStringLiteral(".xml")))
            sheet = &m;
    if (!sheet)
        throw unreadable(QStringLiteral("工作簿里没有工作表"));
    QList<QStringList> rows;
    QXmlStreamReader x(extract(bytes, *sheet));
    // The row and c elements set the place and type that the value elements after them use, so
    // these three live across rounds of the loop.
    int rowNumber = 0;
    int column = 0;
    QString type;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"row") {
            const int r = x.attributes().value(QStringLiteral("r")).toInt();
            // The row number may be left out, and the row then follows the one before; the same
            // goes for cells without a reference below.
            rowNumber = r > 0 ? r : rowNumber + 1;
            column = -1;
            // Rows are padded up to this number further down, so without the limit a single huge
            // row number would fill the memory.
            if (rowNumber > 100000)
                throw unreadable(QStringLiteral("工作表的行太多"));
        } else if (x.name() == u"c") {
            const QStringView ref = x.attributes().value(QStringLiteral("r"));
            column = ref.isEmpty() ? column + 1 : columnOf(ref);
            type = x.attributes().value(QStringLiteral("t")).toString();
        } else if ((x.name() == u"v" || x.name() == u"t" || x.name() == u"is") && column >= 0 &&
                   rowNumber > 0) {
            QString value;
            // An inline string may consist of several t elements; they are joined here up to the
            // closing tag, so the outer loop does not meet them again.
            if (x.name() == u"is") {
                while (!(x.isEndElement() && x.name() == u"is") && !x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement() && x.name() == u"t")
                        value += x.readElementText();
                }
            } else {
                value = x.readElementText();
            }
            if (type == u"s")
                value = shared.value(value.toInt());
            // Empty rows and cells may be missing from the sheet, so the gaps are filled: a value
            // in C5 needs five rows and, in the fifth, three cells. This keeps columns under their
            // headers and row numbers as the user sees them.
            while (rows.size() < rowNumber)
                rows.append(QStringList());
            QStringList& row = rows[rowNumber - 1];
            while (row.size() <= column)
                row.append(QString());
            row[column] = value;
        }
    }
    // The loop also ends when the XML is broken, so only this check tells a complete sheet from
    // one cut short.
    if (x.hasError())
        throw unreadable(QStringLiteral("工作表已损坏"));
    return rows;
}

QList<QStringList> readTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw store::Error(store::Error::CantOpen, QStringLiteral("无法打开班级名单 %1").arg(path));
    if (file.size() > kMaxFile)
        throw unreadable(QStringLiteral("文件太大，不像一份班级名单"));
    const QByteArray bytes = file.readAll();
    // The content goes before the file name: a workbook named .xls but holding a zip is still
    // read.
    if (bytes.startsWith("PK\x03\x04"))
        return readXlsx(bytes);
    if (QFileInfo(path).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) == 0 ||
        bytes.startsWith("\xD0\xCF\x11\xE0"))
        throw unreadable(QStringLiteral("这是旧的 XLS 格式，请在表格程序里另存为 XLSX 或 CSV"));
    return readCsv(bytes);
}

// Tries the forms a date takes in such lists, after full-width digits, dots and a time of day have
// been dealt with. Returns nothing when none fits.
std::optional<QDate> listDate(const QString& written, const platform::Formats& formats)
{
    QString text = fullWidthToPlain(written).trimmed();
    text.replace(QLatin1Char('.'), QLatin1Char('-'));
    text.remove(QRegularExpression(QStringLiteral("\\s.*$"))); // "2019-3-5 0:00:00" from a spreadsheet
    if (const auto date = formats.parseDate(text))
        return date;
    // Eight digits are year, month and day: 20190305 is 5 March 2019. An impossible day such as
    // 20190230 ends the search here.
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    if (const auto m = compact.match(text); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    // A date cell of a workbook holds the number of days since 30 December 1899.
    static const QRegularExpression serial(QStringLiteral("^(\\d{4,5})(\\.0+)?$"));
    if (const auto m = serial.match(text); m.hasMatch()) {
        const int days = m.captured(1).toInt();
        // 43529 gives 5 March 2019. The lower bound keeps a bare year out: 2019 is below 3000 and
        // is not taken for a day count.
        if (days >= 3000 && days < 80000)
            return QDate(1899, 12, 30).addDays(days);
    }
    return std::nullopt;
}

// The first row that is not blank is the header row. Name and birth date columns are required; the
// other four may be missing, and their cells then read as empty.
ClassList classList(const QList<QStringList>& table, const platform::Formats& formats, const QDate& checkDate)
{
    ClassList list;
    qsizetype headerRow = 0;
    const auto blank = [](const QStringList& row) {
        for (const QString& cell : row)
            if (!cell.trimmed().isEmpty())
                return false;
        return true;
    };
    while (headerRow < table.size() && blank(table.at(headerRow)))
        ++headerRow;
    if (headerRow == table.size())
        throw unreadable(QStringLiteral("名单是空的"));
    list.headers = table.at(headerRow);
    list.rows = table.mid(headerRow + 1);

    // The column of each field in the order of headerWords(), -1 where absent; the size must match
    // the number of word lists.
    std::array<int, 6> at{-1, -1, -1, -1, -1, -1};
    for (qsizetype c = 0; c < list.headers.size(); ++c) {
        const QString key = headerKey(list.headers.at(c));
        for (qsizetype f = 0; f < headerWords().size(); ++f) {
            // When two headers fit the same field, the first column keeps it.
            if (at[size_t(f)] < 0 && headerWords().at(f).contains(key))
                at[size_t(f)] = int(c);
        }
    }
    const auto header = [&](int f) {
        return at[size_t(f)] < 0 ? QString() : list.headers.at(at[size_t(f)]).trimmed();
    };
    list.columns = {header(0), header(1), header(2), header(3), header(4), header(5)};
    if (at[0] < 0)
        throw unreadable(QStringLiteral("名单第一行没有“姓名”这一列"));
    if (at[2] < 0)
        throw unreadable(QStringLiteral("名单第一行没有“出生日期”这一列"));

    QHash<QString, int> seen;
    for (qsizetype r = 0; r < list.rows.size(); ++r) {
        const QStringList& row = list.rows.at(r);
        // The row number as a spreadsheet shows it, counted from 1: with the header in the first
        // row, r = 0 is row 2.
        const int line = int(headerRow + r + 2);
        if (blank(row))
            continue;
        const auto cell = [&row, &at](int f) {
            return at[size_t(f)] < 0 ? QString() : fullWidthToPlain(row.value(at[size_t(f)])).simplified();
        };
        ClassChild child;
        child.line = line;
        // Blanks inside a name are often only there to align it, and would keep equal names from
        // matching in the duplicate check.
        child.name = cell(0).remove(QLatin1Char(' '));
        child.sex = cell(1);
        child.guardian = cell(3).remove(QLatin1Char(' '));
        child.phone = cell(4);
        child.goldCard = cell(5);
        const QString birthText = cell(2);
        if (child.name.isEmpty()) {
            list.problems << QStringLiteral("第%1行：没有姓名，未导入。").arg(line);
            continue;
        }
        if (birthText.isEmpty()) {
            list.problems << QStringLiteral("第%1行（%2）：没有出生日期，未导入。").arg(line).arg(child.name);
            continue;
        }
        const auto birth = listDate(birthText, formats);
        if (!birth) {
            list.problems << QStringLiteral("第%1行（%2）：出生日期“%3”不是日期，未导入。")
                                 .arg(line)
                                 .arg(child.name, birthText);
            continue;
        }
        // A birth on the check date itself is accepted.
        if (*birth > checkDate) {
            list.problems << QStringLiteral("第%1行（%2）：出生日期%3晚于查验日期，未导入。")
                                 .arg(line)
                                 .arg(child.name, platform::Formats::longDate(*birth));
            continue;
        }
        child.birth = *birth;
        // The problem is recorded before the value is cleared, because the message quotes it; the
        // child is still imported.
        if (!child.sex.isEmpty() && child.sex != QStringLiteral("男") && child.sex != QStringLiteral("女"))
            list.problems << QStringLiteral("第%1行（%2）：性别“%3”不是男或女，已导入，性别空着。")
                                 .arg(line)
                                 .arg(child.name, child.sex);
        if (child.sex != QStringLiteral("男") && child.sex != QStringLiteral("女"))
            child.sex.clear();
        // Up to 18 digits always fit a signed 64-bit number.
        if (!child.goldCard.isEmpty() &&
            !QRegularExpression(QStringLiteral("^\\d{1,18}$")).match(child.goldCard).hasMatch()) {
            list.problems << QStringLiteral("第%1行（%2）：金卡号“%3”不是数字，已导入，按姓名查找。")
                                 .arg(line)
                                 .arg(child.name, child.goldCard);
            child.goldCard.clear();
        }
        // The guardian is part of the key, so two children with the same name and birth date but
        // different guardians are both kept.
        const QString key = child.name + QLatin1Char('\t') + platform::Formats::isoDate(child.birth) +
                            QLatin1Char('\t') + child.guardian;
        if (const auto earlier = seen.constFind(key); earlier != seen.constEnd()) {
            list.problems << QStringLiteral("第%1行（%2）与第%3行重复，只导入一次。")
                                 .arg(line)
                                 .arg(child.name)
                                 .arg(*earlier);
            continue;
        }
        // Only rows that are imported are remembered, so a refused row does not make a later
        // correct one a duplicate.
        seen.insert(key, line);
        list.children.append(child);
    }
    return list;
}

} // namespace school
