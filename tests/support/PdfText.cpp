#include "PdfText.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>

namespace testsupport {

namespace {

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Radical → ideograph for every radical whose glyph in one of the faces is an ideograph's.
QHash<char32_t, char32_t> radicalMap()
{
    QHash<char32_t, char32_t> map;
    for (const char* family : {"Noto Sans CJK SC", "Noto Serif CJK SC", "Noto Sans Mono CJK SC"}) {
        QFont font(QString::fromLatin1(family));
        font.setPixelSize(100);
        const QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid())
            continue;
        QHash<quint32, char32_t> ideographOfGlyph;
        for (char32_t c = 0x3400; c <= 0x9FFF; ++c) {
            if (c > 0x4DBF && c < 0x4E00)
                continue;
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            if (glyphs.size() == 1 && glyphs.first() != 0 && !ideographOfGlyph.contains(glyphs.first()))
                ideographOfGlyph.insert(glyphs.first(), c);
        }
        for (char32_t c = 0x2E80; c <= 0x2FDF; ++c) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
            if (glyphs.size() == 1 && ideographOfGlyph.contains(glyphs.first()) && !map.contains(c))
                map.insert(c, ideographOfGlyph.value(glyphs.first()));
        }
    }
    return map;
}

} // namespace

QString withIdeographs(const QString& text)
{
    static const QHash<char32_t, char32_t> map = radicalMap();
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        const char32_t mapped = map.value(c, c);
        out += QString::fromUcs4(&mapped, 1);
    }
    return out;
}

QString pdfText(const QString& pdfPath, int page)
{
    QStringList arguments{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    arguments << pdfPath << QStringLiteral("-");
    return withIdeographs(run(QStringLiteral("pdftotext"), arguments));
}

int pdfPageCount(const QString& pdfPath)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdfPath}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString& pdfPath)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                           QRegularExpression::MultilineOption)
            .match(run(QStringLiteral("pdfinfo"), {pdfPath}));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

} // namespace testsupport
