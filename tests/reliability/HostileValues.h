#pragma once
// The hostile values every writing or querying field is tried with: what a clerk might type or
// paste by mistake, what a bad copy from another program brings along, and what an attacker
// would try. Each is a row of a Qt Test _data table with the column "value".

#include <QString>
#include <QTest>

namespace reliability {

inline void addHostileValues()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks only") << QStringLiteral("   ");
    QTest::newRow("apostrophe and quotes") << QStringLiteral("O'Brien \"小\"");
    QTest::newRow("brackets") << QStringLiteral("[a](b){c}<d>#");
    QTest::newRow("sql fragment") << QStringLiteral("'; DROP TABLE x; --");
    QTest::newRow("quoted identifier") << QStringLiteral("\"]) OR 1=1 --");
    QTest::newRow("wildcards") << QStringLiteral("%_%");
    QTest::newRow("1000 characters") << QString(1000, QChar(0x738B)); // 王
    QTest::newRow("4-byte characters") << QStringLiteral("婴儿👶🏻💉𠀀");
    QTest::newRow("4-byte cut by a limit") << QStringLiteral("x👶💉👶💉👶💉👶");
    QTest::newRow("control characters") << (QStringLiteral("a\tb\x01"
                                                           "c\r\nd") +
                                            QChar(0) + QStringLiteral("e\x7f"));
    QTest::newRow("impossible date") << QStringLiteral("2005-2-30");
    QTest::newRow("zero date") << QStringLiteral("0-0-0");
    QTest::newRow("beyond 32 bits") << QStringLiteral("4294967296");
    QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999");
    QTest::newRow("huge exponent") << QStringLiteral("1e308");
    QTest::newRow("negative") << QStringLiteral("-5");
    QTest::newRow("fraction") << QStringLiteral("2.5");
}

/// Whether no SQL text of the program could hold this value by chance, so that finding it in a
/// statement means the statement was built from it.
inline bool distinctive(const QString& value)
{
    const QString t = value.trimmed();
    bool digitsOnly = true;
    for (const QChar c : t) {
        if (!c.isDigit() && c != u'-' && c != u'.' && c != u'e')
            digitsOnly = false;
    }
    return t.size() >= 3 && !digitsOnly;
}

/// Whether a text holds half of a surrogate pair, as a length limit leaves when it cuts a pair.
inline bool hasBrokenPair(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (text.at(i).isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace reliability
