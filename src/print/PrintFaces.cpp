#include "PrintFaces.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QMutex>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace print {

namespace {

using CodeMap = std::map<char32_t, quint32>;

quint16 u16(const QByteArray& d, qsizetype at)
{
    return at + 2 <= d.size() ? qFromBigEndian<quint16>(d.constData() + at) : 0;
}

quint32 u32(const QByteArray& d, qsizetype at)
{
    return at + 4 <= d.size() ? qFromBigEndian<quint32>(d.constData() + at) : 0;
}

void put16(QByteArray& d, quint32 v)
{
    const char b[2] = {char(v >> 8), char(v)};
    d.append(b, 2);
}

void put32(QByteArray& d, quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    d.append(b, 4);
}

CodeMap readFormat12(const QByteArray& d, qsizetype at)
{
    CodeMap map;
    const quint32 groups = u32(d, at + 12);
    for (quint32 g = 0; g < groups; ++g) {
        const qsizetype r = at + 16 + qsizetype(g) * 12;
        if (r + 12 > d.size())
            break;
        const quint32 first = u32(d, r), last = std::min<quint32>(u32(d, r + 4), 0x10FFFF);
        const quint32 glyph = u32(d, r + 8);
        for (quint32 c = first; c <= last && c >= first; ++c)
            map[c] = glyph + (c - first);
    }
    return map;
}

CodeMap readFormat4(const QByteArray& d, qsizetype at)
{
    CodeMap map;
    const int segments = u16(d, at + 6) / 2;
    const qsizetype ends = at + 14, starts = ends + 2 * segments + 2;
    const qsizetype deltas = starts + 2 * segments, offsets = deltas + 2 * segments;
    for (int s = 0; s < segments; ++s) {
        const quint32 end = u16(d, ends + 2 * s), start = u16(d, starts + 2 * s);
        const quint16 delta = u16(d, deltas + 2 * s);
        const quint16 offset = u16(d, offsets + 2 * s);
        for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
            quint32 glyph = 0;
            if (offset == 0) {
                glyph = quint16(c + delta);
            } else {
                const quint16 raw = u16(d, offsets + 2 * s + offset + 2 * (c - start));
                glyph = raw == 0 ? 0 : quint16(raw + delta);
            }
            if (glyph != 0)
                map[c] = glyph;
        }
    }
    return map;
}

QByteArray format12(const CodeMap& map)
{
    QByteArray groups;
    quint32 count = 0, first = 0, last = 0, glyph = 0;
    bool open = false;
    for (const auto& [c, g] : map) {
        if (open && c == last + 1 && g == glyph + (c - first)) {
            last = c;
            continue;
        }
        if (open) {
            put32(groups, first), put32(groups, last), put32(groups, glyph), ++count;
        }
        first = last = c, glyph = g, open = true;
    }
    if (open) {
        put32(groups, first), put32(groups, last), put32(groups, glyph), ++count;
    }
    QByteArray table;
    // One subtable under two names, Unicode full repertoire and Windows full Unicode: with the
    // first, FreeType adds no map of its own made from the glyph names.
    put16(table, 0), put16(table, 2);
    put16(table, 0), put16(table, 4), put32(table, 20);
    put16(table, 3), put16(table, 10), put32(table, 20);
    put16(table, 12), put16(table, 0), put32(table, quint32(16 + groups.size())), put32(table, 0);
    put32(table, count);
    table += groups;
    return table;
}

// An OpenType file of the given tables (tag → data), tags in ascending order.
QByteArray sfnt(const std::map<QByteArray, QByteArray>& tables)
{
    const quint16 n = quint16(tables.size());
    quint16 power = 1, log2 = 0;
    while (power * 2 <= n)
        power *= 2, ++log2;
    QByteArray out;
    put32(out, tables.count("CFF ") ? 0x4F54544F : 0x00010000);
    put16(out, n), put16(out, power * 16), put16(out, log2), put16(out, n * 16 - power * 16);
    quint32 offset = 12 + 16 * n;
    QByteArray body;
    for (const auto& [tag, data] : tables) {
        QByteArray padded = data;
        padded.append((4 - padded.size() % 4) % 4, '\0');
        quint32 sum = 0;
        for (qsizetype i = 0; i < padded.size(); i += 4)
            sum += u32(padded, i);
        out += tag;
        put32(out, sum), put32(out, offset), put32(out, quint32(data.size()));
        offset += quint32(padded.size());
        body += padded;
    }
    return out + body;
}

// A name table that calls the face by a family of its own, so that it never stands in for, nor
// is mistaken for, the installed face it was made from.
QByteArray nameTable(const QString& family, bool bold, bool italic)
{
    const QString style = bold && italic ? u"Bold Italic"_s
                          : bold         ? u"Bold"_s
                          : italic       ? u"Italic"_s
                                         : u"Regular"_s;
    const QString postscript = QString(family + u'-' + style).remove(u' ');
    const std::vector<std::pair<int, QString>> names{
        {1, family}, {2, style}, {4, family + u' ' + style}, {6, postscript}};
    QByteArray strings;
    QByteArray table;
    put16(table, 0), put16(table, quint32(names.size())), put16(table, quint32(6 + 12 * names.size()));
    for (const auto& [id, text] : names) {
        QByteArray utf16;
        for (QChar c : text)
            put16(utf16, c.unicode());
        put16(table, 3), put16(table, 1), put16(table, 0x409), put16(table, quint32(id));
        put16(table, quint32(utf16.size())), put16(table, quint32(strings.size()));
        strings += utf16;
    }
    return table + strings;
}

// The print face's file data, or empty when the installed face needs none (no radical shares a
// glyph) or cannot be read.
QByteArray printFaceData(const QRawFont& installed, const QString& family, bool bold, bool italic)
{
    std::map<QByteArray, QByteArray> tables;
    for (const char* tag :
         {"BASE", "CFF ", "CFF2", "GDEF", "GPOS", "GSUB", "OS/2", "VORG", "cvt ", "fpgm", "gasp",
          "glyf", "head", "hhea", "hmtx", "kern", "loca", "maxp", "post", "prep", "vhea", "vmtx"}) {
        const QByteArray data = installed.fontTable(tag);
        if (!data.isEmpty())
            tables[QByteArray(tag)] = data;
    }
    const QByteArray cmap = installed.fontTable("cmap");
    const QByteArray kept = cmapWithoutSharedRadicals(cmap);
    if (kept.isEmpty() || !tables.count("head") || !tables.count("maxp"))
        return {};
    tables["cmap"] = kept;
    tables["name"] = nameTable(family, bold, italic);
    return sfnt(tables);
}

} // namespace

QByteArray cmapWithoutSharedRadicals(const QByteArray& cmap)
{
    // The fullest Unicode map the table has: format 12 over format 4.
    qsizetype best = -1;
    int bestFormat = 0;
    const int subtables = u16(cmap, 2);
    for (int i = 0; i < subtables; ++i) {
        const quint16 platform = u16(cmap, 4 + 8 * i), encoding = u16(cmap, 6 + 8 * i);
        const qsizetype at = u32(cmap, 8 + 8 * i);
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        const int format = u16(cmap, at);
        if (unicode && (format == 12 || format == 4) && format > bestFormat)
            best = at, bestFormat = format;
    }
    if (best < 0)
        return {};
    CodeMap map = bestFormat == 12 ? readFormat12(cmap, best) : readFormat4(cmap, best);
    if (map.empty())
        return {};
    QSet<quint32> elsewhere;
    for (const auto& [c, g] : map) {
        if (c < 0x2E80 || c > 0x2FDF)
            elsewhere.insert(g);
    }
    const std::size_t before = map.size();
    for (auto it = map.lower_bound(0x2E80); it != map.end() && it->first <= 0x2FDF;)
        it = elsewhere.contains(it->second) ? map.erase(it) : std::next(it);
    return map.size() == before ? QByteArray() : format12(map);
}

void installChineseFaces()
{
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("黑体"),
                               {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
}

QString printFamily(const QFont& font)
{
    // Each face is built once a run and registered from a file, since only a face read from a
    // file is embedded in a PDF as text; the files live in a private folder removed at exit.
    static QMutex mutex;
    static QHash<QString, QString> families;
    static QTemporaryDir folder;
    const QRawFont installed = QRawFont::fromFont(font);
    if (!installed.isValid())
        return font.family();
    const bool bold = font.weight() >= QFont::DemiBold;
    const bool italic = font.style() != QFont::StyleNormal;
    const QString key = installed.familyName() + u'|' + installed.styleName() + u'|' + QString::number(bold) +
                        QString::number(italic);
    QMutexLocker lock(&mutex);
    if (auto it = families.constFind(key); it != families.constEnd())
        return it->isEmpty() ? font.family() : *it;
    const QString family = u"Pelvarinostrum Print "_s + QString::number(families.size() + 1);
    const QByteArray data = printFaceData(installed, family, bold, italic);
    QString registered;
    if (!data.isEmpty() && folder.isValid()) {
        QFile file(folder.filePath(family + u".otf"_s));
        if (file.open(QIODevice::WriteOnly) &&
            file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write(data) == data.size()) {
            file.close();
            const int id = QFontDatabase::addApplicationFont(file.fileName());
            if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(family))
                registered = family;
        }
    }
    families.insert(key, registered);
    return registered.isEmpty() ? font.family() : registered;
}

} // namespace print
