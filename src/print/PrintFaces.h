#pragma once
// The faces that Chinese text is painted in on paper and in PDF files. The Noto CJK faces give
// a CJK radical (⽉ U+2F49, ⻩ U+2EE9) the very glyph of its ideograph (月, 黄), and a PDF writer
// that names each glyph by the first character mapped to it writes the radical into the file's
// text: the page looks right but searching and copying give the look-alike. A print face is the
// installed face with those radicals taken out of its character map, so the only character left
// for such a glyph is the ideograph itself.

#include <QFont>

namespace print {

/// The clinic's faces 宋体 and 黑体 are the Noto CJK SC faces, whatever the locale says: under
/// C or en_US the fallback would be the Japanese face, with other shapes for the same characters.
void installChineseFaces();

/// The family of the print face for a font's face (its family, weight and slant), to paint in
/// its place; the font's own family when its face needs no print face or one cannot be made.
QString printFamily(const QFont& font);

/// The character map of a face's `cmap` table rebuilt without the CJK radicals
/// (U+2E80 to U+2FDF) whose glyph also stands for another character; the rest is kept. Empty
/// when the table holds no Unicode map this understands.
QByteArray cmapWithoutSharedRadicals(const QByteArray& cmap);

} // namespace print
