/*
 * Defines the tables of the program's database files as data and turns those definitions into SQL.
 * tablesOf() holds the fixed tables of each file, while cardTable() builds the card table from the
 * vaccine names it is given. createTableSql() writes a definition out through declaredType(),
 * checkOf() and quoteIdent(), so that SQLite itself refuses values of the wrong type, range or
 * length. columnFromDeclared() goes the other way, from a declared type back to a Column. A new
 * ColumnType therefore has to be handled in declaredType(), columnFromDeclared() and checkOf()
 * together.
 */
#include "Schema.h"

#include "ScheduleEligibility.h"

#include "RecordsVocabulary.h"
#include "Vocabulary.h"

#include <QRegularExpression>

namespace store {

namespace {

// Width counts characters and matters for text alone. 0 means no limit: declaredType() then writes
// plain TEXT and checkOf() adds no length test.
Column col(const QString& name, ColumnType type, int width = 0)
{
    return Column{name, type, width};
}
// The char16_t overloads let the lists below give a name as a plain u"..." literal; it is read up
// to its terminating zero.
Column col(const char16_t* name, ColumnType type, int width = 0)
{
    return col(QString::fromUtf16(name), type, width);
}
Column text(const QString& name, int width = 0)
{
    return col(name, ColumnType::Text, width);
}
Column text(const char16_t* name, int width = 0)
{
    return text(QString::fromUtf16(name), width);
}
Column yesno(const QString& name)
{
    return col(name, ColumnType::YesNo);
}
Column yesno(const char16_t* name)
{
    return yesno(QString::fromUtf16(name));
}

TableDef def(const QString& name, TableKind kind, QList<Column> columns)
{
    return TableDef{name, kind, std::move(columns)};
}

} // namespace

// The switch has no default, so a compiler can warn when a new DbFile is left out. A value outside
// the enum gives an empty name.
QString fileName(DbFile file)
{
    switch (file) {
    case DbFile::Start:
        return QStringLiteral("Start.sjk");
    case DbFile::Adjust:
        return QStringLiteral("Adjust.mdb");
    case DbFile::New:
        return QStringLiteral("New.mdb");
    case DbFile::Baobiao:
        return QStringLiteral("baobiao.mdb");
    case DbFile::Records:
        return QStringLiteral("Records.mdb");
    }
    return {};
}

// The lists are built once, at the first call for whichever file, and live until the program ends,
// so the returned reference stays valid. Many names in them are global strings, so do not call
// this from another global's initialiser, which may run before they exist. The order of columns
// here is their order in CREATE TABLE. A column added here reaches newly made tables; an existing
// table does not gain it from this list.
const QList<TableDef>& tablesOf(DbFile file)
{
    using K = TableKind;
    // The width 2 of scheduleColumn::kForSex just fits 全部, the longest of its values; a longer
    // word would fail the length check.
    static const QList<TableDef> start{
        def(table::kPassword, K::Settings, {text(u"password")}),
        def(table::kSchedule, K::List,
            {text(scheduleColumn::kName, 15), text(scheduleColumn::kReference, 15),
             text(scheduleColumn::kInterval, 4), text(scheduleColumn::kDayRule, 3),
             text(scheduleColumn::kForSex, 2), col(scheduleColumn::kBornFrom, ColumnType::Date)}),
        def(table::kScheduleText, K::Settings, {text(u"文本前加"), text(u"文本后加")}),
        def(table::kAddresses, K::List, {text(u"DiZi")}),
        def(table::kPrintSize, K::Settings, {text(u"Wsize")}),
        def(table::kLunar, K::Lookup, {col(u"阳历", ColumnType::Date), text(u"阴历", 9)}),
        def(table::kWeb, K::Settings, {text(u"web")}),
        // The staff accounts; the password only as its Argon2id hash. A file made before them gets
        // the table at its first login.
        def(table::kAccounts, K::List,
            {text(accountColumn::kLogin, 20), text(accountColumn::kName, 20), text(accountColumn::kRole, 4),
             text(accountColumn::kHash), yesno(accountColumn::kActive), yesno(accountColumn::kMustChange),
             col(accountColumn::kFailures, ColumnType::Integer), text(accountColumn::kLockedUntil, 19)}),
    };
    static const QList<TableDef> adjust{
        def(table::kReminders, K::List,
            {text(u"事件"), text(u"年", 5), text(u"月", 3), text(u"日", 3), text(u"几天前")}),
        def(table::kClinicWeekdays, K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(table::kClinicDays, K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(table::kColumnMarks, K::FixedRows, {text(u"TheItem"), yesno(u"TheCheck")}),
        def(table::kPrintSetup, K::Settings,
            {text(u"ThePaper", 27), text(u"TheFacan", 4), text(u"TheTop"), text(u"TheDown"), text(u"TheLeft"),
             text(u"TheRight")}),
        // The folder chosen for the daily copies; empty for "备份" of the data folder.
        def(table::kBackupFolder, K::Settings, {text(u"TheFolder")}),
        // 界面大小: the size of the windows in percent; a file made before it gets it when first set.
        def(table::kInterfaceSize, K::Settings, {text(u"TheSize", 4)}),
        // Where the clinic's certificate booklet lies in the printer, and the doses printed into
        // each card's booklet; a file made before them gets them at the first write.
        def(table::kBookletPlace, K::Settings,
            {text(u"TheRight", 8), text(u"TheDown", 8), text(u"TheScale", 4)}),
        def(table::kPrintedDoses, K::List,
            {text(u"金卡号", 20), text(u"疫苗", 15), col(u"接种日期", ColumnType::Date)}),
    };
    static const QList<TableDef> baobiao{
        def(table::kReportPlace, K::Settings, {text(u"shen"), text(u"shi"), text(u"xian"), text(u"xiang")}),
        def(table::kReportVaccines, K::Settings,
            {text(u"BCG", 15), text(u"OPV1", 15), text(u"OPV2", 15), text(u"OPV3", 15), text(u"DPT1", 15),
             text(u"DPT2", 15), text(u"DPT3", 15), text(u"MV", 15), text(u"HepB1", 15), text(u"HepB2", 15),
             text(u"HepB3", 15)}),
        def(table::kReportUnits, K::List, {text(u"DanWei", 20)}),
        def(table::kBoosterVaccines, K::Settings,
            {text(u"OPV", 15), text(u"DPT", 15), text(u"MV", 15), text(u"DT", 15)}),
    };
    // Every row here is kept: a change is a new row, so no table of this file is ever updated.
    static const QList<TableDef> records{
        def(table::kProducts, K::List,
            {col(productColumn::kProduct, ColumnType::Integer), text(productColumn::kDoses, 200),
             text(productColumn::kName, 60), text(productColumn::kPackSize, 60),
             text(productColumn::kMaker, 60), text(productColumn::kHolder, 60),
             text(productColumn::kCodePrefix, 7), text(productColumn::kGtin, 14),
             text(productColumn::kRoute, 4), text(productColumn::kSite, 20), text(productColumn::kKind, 5),
             yesno(productColumn::kRetired), text(productColumn::kBy, 20), text(productColumn::kAt, 19)}),
        def(table::kDoseRegister, K::List,
            {col(doseColumn::kGoldCard, ColumnType::Integer),
             text(doseColumn::kChild, 8),
             col(doseColumn::kBirthDate, ColumnType::Date),
             text(doseColumn::kDose, 15),
             col(doseColumn::kGivenDate, ColumnType::Date),
             text(doseColumn::kGivenAt, 19),
             col(doseColumn::kProduct, ColumnType::Integer),
             text(doseColumn::kProductName, 60),
             text(doseColumn::kMaker, 60),
             text(doseColumn::kHolder, 60),
             text(doseColumn::kLot, 20),
             col(doseColumn::kExpiry, ColumnType::Date),
             text(doseColumn::kCode, 80),
             text(doseColumn::kRoute, 4),
             text(doseColumn::kSite, 20),
             text(doseColumn::kVaccinator, 20),
             text(doseColumn::kPlace, 60),
             text(doseColumn::kSource, 4),
             col(doseColumn::kReplaces, ColumnType::Integer),
             yesno(doseColumn::kVoid),
             text(doseColumn::kReason, 100),
             text(doseColumn::kBy, 20),
             text(doseColumn::kAt, 19)}),
        def(table::kDeletedCards, K::List,
            {col(deletedCardColumn::kGoldCard, ColumnType::Integer), text(deletedCardColumn::kName, 8),
             col(deletedCardColumn::kBirthDate, ColumnType::Date), text(deletedCardColumn::kBy, 20),
             text(deletedCardColumn::kAt, 19)}),
        def(table::kReceipts, K::List,
            {col(receiptColumn::kDate, ColumnType::Date), col(receiptColumn::kProduct, ColumnType::Integer),
             text(receiptColumn::kProductName, 60), text(receiptColumn::kLot, 20),
             col(receiptColumn::kExpiry, ColumnType::Date),
             col(receiptColumn::kQuantity, ColumnType::Integer), text(receiptColumn::kSupplier, 60),
             yesno(receiptColumn::kTemperatureRecord), col(receiptColumn::kFridge, ColumnType::Integer),
             text(receiptColumn::kBy, 20), text(receiptColumn::kAt, 19),
             col(receiptColumn::kReplaces, ColumnType::Integer), yesno(receiptColumn::kVoid),
             text(receiptColumn::kReason, 100)}),
        def(table::kStockMoves, K::List,
            {col(moveColumn::kDate, ColumnType::Date), col(moveColumn::kProduct, ColumnType::Integer),
             text(moveColumn::kLot, 20), text(moveColumn::kKind, 6),
             col(moveColumn::kQuantity, ColumnType::Integer), text(moveColumn::kReason, 100),
             col(moveColumn::kCount, ColumnType::Integer), text(moveColumn::kBy, 20),
             text(moveColumn::kAt, 19)}),
        def(table::kStockCounts, K::List,
            {col(countColumn::kCount, ColumnType::Integer), col(countColumn::kDate, ColumnType::Date),
             col(countColumn::kProduct, ColumnType::Integer), text(countColumn::kLot, 20),
             col(countColumn::kExpiry, ColumnType::Date), col(countColumn::kComputed, ColumnType::Integer),
             col(countColumn::kCounted, ColumnType::Integer), text(countColumn::kReason, 100),
             text(countColumn::kBy, 20), text(countColumn::kAt, 19)}),
        def(table::kStockSettings, K::List,
            {col(stockSettingColumn::kProduct, ColumnType::Integer),
             col(stockSettingColumn::kMinimum, ColumnType::Integer),
             col(stockSettingColumn::kWarnDays, ColumnType::Integer), text(stockSettingColumn::kBy, 20),
             text(stockSettingColumn::kAt, 19)}),
        def(table::kFridges, K::List,
            {col(fridgeColumn::kFridge, ColumnType::Integer), text(fridgeColumn::kName, 20),
             text(fridgeColumn::kPlace, 40), yesno(fridgeColumn::kRetired), text(fridgeColumn::kBy, 20),
             text(fridgeColumn::kAt, 19)}),
        def(table::kFridgeReadings, K::List,
            {col(readingColumn::kFridge, ColumnType::Integer), text(readingColumn::kTime, 19),
             text(readingColumn::kTemperature, 6), text(readingColumn::kAction, 100),
             col(readingColumn::kDecides, ColumnType::Integer), text(readingColumn::kDecision, 4),
             text(readingColumn::kBy, 20), text(readingColumn::kAt, 19)}),
        def(table::kScreeningSetup, K::List,
            {col(screeningSetupColumn::kProduct, ColumnType::Integer),
             text(screeningSetupColumn::kQuestions, 1000), text(screeningSetupColumn::kConsentText, 4000),
             text(screeningSetupColumn::kBy, 20), text(screeningSetupColumn::kAt, 19)}),
        def(table::kScreenings, K::List,
            {col(screeningColumn::kGoldCard, ColumnType::Integer), text(screeningColumn::kChild, 8),
             text(screeningColumn::kDose, 15), col(screeningColumn::kProduct, ColumnType::Integer),
             text(screeningColumn::kProductName, 60), text(screeningColumn::kQuestions, 1000),
             text(screeningColumn::kAnswers, 100), text(screeningColumn::kDecision, 2),
             text(screeningColumn::kReason, 100), col(screeningColumn::kNewDate, ColumnType::Date),
             text(screeningColumn::kGuardian, 20), text(screeningColumn::kRelation, 10),
             yesno(screeningColumn::kInformed), yesno(screeningColumn::kConsented),
             text(screeningColumn::kConsentAt, 19), text(screeningColumn::kFee, 2),
             text(screeningColumn::kBy, 20), text(screeningColumn::kAt, 19),
             col(screeningColumn::kReplaces, ColumnType::Integer)}),
        def(table::kReactions, K::List,
            {col(reactionColumn::kReport, ColumnType::Integer),
             col(reactionColumn::kGoldCard, ColumnType::Integer),
             text(reactionColumn::kChild, 8),
             col(reactionColumn::kBirthDate, ColumnType::Date),
             text(reactionColumn::kDoses, 200),
             text(reactionColumn::kProducts, 400),
             text(reactionColumn::kLots, 200),
             text(reactionColumn::kCodes, 800),
             text(reactionColumn::kGivenDates, 200),
             text(reactionColumn::kOnset, 19),
             text(reactionColumn::kFound, 19),
             text(reactionColumn::kSymptoms, 200),
             text(reactionColumn::kDescription, 1000),
             yesno(reactionColumn::kSerious),
             text(reactionColumn::kTreatment, 500),
             text(reactionColumn::kOutcome, 6),
             text(reactionColumn::kReporter, 20),
             text(reactionColumn::kSentAt, 19),
             col(reactionColumn::kReplaces, ColumnType::Integer),
             text(reactionColumn::kBy, 20),
             text(reactionColumn::kAt, 19)}),
    };
    // A static empty list, so that a file without fixed tables can also be answered by reference.
    // DbFile::New has none here, and tableDef() finds nothing in it.
    static const QList<TableDef> none;
    switch (file) {
    case DbFile::Records:
        return records;
    case DbFile::Start:
        return start;
    case DbFile::Adjust:
        return adjust;
    case DbFile::Baobiao:
        return baobiao;
    case DbFile::New:
        return none;
    }
    return none;
}

// Returns a copy, or a definition with an empty name when the file has no such table;
// appendRecordThrough() tests for that. The comparison is exact, including case.
TableDef tableDef(DbFile file, const QString& name)
{
    for (const TableDef& t : tablesOf(file)) {
        if (t.name == name)
            return t;
    }
    return {};
}

// Nine fixed columns are followed by two date columns for each vaccine. Two vaccines make 13
// columns: the first takes indexes 9 and 10, the second 11 and 12. The given column is named by
// the vaccine's place in the list, not by its name, so the same names in another order would pair
// the given dates with other vaccines.
TableDef cardTable(const QStringList& vaccineNames)
{
    TableDef t{kCardTable,
               TableKind::List,
               {col(cardColumn::kGoldCard, ColumnType::Integer),
                col(cardColumn::kNumber, ColumnType::Integer), text(cardColumn::kFather, 8),
                text(cardColumn::kMother, 8), text(cardColumn::kName, 8), text(cardColumn::kAddress, 20),
                text(cardColumn::kSex, 4), col(cardColumn::kBirthDate, ColumnType::Date),
                text(cardColumn::kPhone, 20)}};
    // k starts at 1 because givenColumnName() is numbered from 1, while the list is read from 0.
    // Names must differ from each other and from the fixed columns, since a table cannot have two
    // columns of one name.
    for (int k = 1; k <= vaccineNames.size(); ++k) {
        t.columns.append(Column{vaccineNames.at(k - 1), ColumnType::Date, 0});
        t.columns.append(Column{givenColumnName(k), ColumnType::Date, 0});
    }
    return t;
}

// These words are what columnFromDeclared() reads back, so both have to change together. A text
// column of width 8 becomes TEXT(8); SQLite does not enforce that number, which is why checkOf()
// repeats it as a check.
QString declaredType(const Column& column)
{
    switch (column.type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::YesNo:
        return QStringLiteral("BOOLEAN");
    case ColumnType::Text:
        return column.width > 0 ? QStringLiteral("TEXT(%1)").arg(column.width) : QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// Case and outer blanks do not matter: "text ( 15 )" gives Text of width 15. A declaration it does
// not know, such as VARCHAR(20), becomes Text without a limit rather than an error, and so does a
// width too large for an int, because toInt() then returns 0.
Column columnFromDeclared(const QString& name, const QString& declared)
{
    const QString d = declared.trimmed().toUpper();
    if (d == u"INTEGER")
        return Column{name, ColumnType::Integer, 0};
    if (d == u"DATE")
        return Column{name, ColumnType::Date, 0};
    if (d == u"BOOLEAN")
        return Column{name, ColumnType::YesNo, 0};
    static const QRegularExpression width(QStringLiteral(R"(^TEXT\s*\(\s*(\d+)\s*\)$)"));
    const auto m = width.match(d);
    return Column{name, ColumnType::Text, m.hasMatch() ? m.captured(1).toInt() : 0};
}

// Doubles the quotes inside a name, so a"b becomes "a""b". Card columns are named after vaccines,
// so a name may hold blanks, signs or an SQL keyword and still has to stay one identifier.
QString quoteIdent(const QString& name)
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

namespace {

// Gives the condition a stored value must meet, empty when there is nothing to test. NULL is let
// through for each type, so an empty field can be saved.
QString checkOf(const Column& c)
{
    const QString q = quoteIdent(c.name);
    switch (c.type) {
    case ColumnType::Integer:
        // An INTEGER column in SQLite still keeps 1.5 or '12a' as they are; typeof() refuses both.
        // The range is that of a signed 32-bit number, so 2147483648 is refused too.
        return QStringLiteral(
                   "%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647)")
            .arg(q);
    case ColumnType::Date:
        // A date has to be the exact text that date() gives back. '2024-05-01 08:00' comes back
        // without its time and is refused; '2024-5-1' cannot be read and gives NULL. IS matters
        // there: with = the result would be NULL, and a CHECK lets NULL pass, while IS gives
        // false.
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND date(%1) IS %1)").arg(q);
    case ColumnType::YesNo:
        // Only 0 and 1 pass, so a query may test for "no" with IS NULL OR = 0, as the dose queries
        // do with the void mark.
        return QStringLiteral("%1 IS NULL OR %1 IN (0, 1)").arg(q);
    case ColumnType::Text:
        // length() counts characters of a text, not bytes, so eight Chinese characters fit a width
        // of 8.
        if (c.width > 0)
            return QStringLiteral("%1 IS NULL OR length(%1) <= %2").arg(q).arg(c.width);
        return {};
    }
    return {};
}

} // namespace

// Fails when the table already exists, so a caller has to ask first, as ensureRecordsLayout() does
// with hasTable(). A text column n of width 8 comes out as "n" TEXT(8) CONSTRAINT "n" CHECK("n" IS
// NULL OR length("n") <= 8). The constraint bears the column's name because SQLite puts that name
// in its error message, which tells which column refused the value.
QString createTableSql(const TableDef& table)
{
    QStringList parts;
    for (const Column& c : table.columns) {
        QString def = quoteIdent(c.name) + QLatin1Char(' ') + declaredType(c);
        const QString check = checkOf(c);
        if (!check.isEmpty())
            def += QStringLiteral(" CONSTRAINT %1 CHECK(%2)").arg(quoteIdent(c.name), check);
        parts.append(def);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)")
        .arg(quoteIdent(table.name), parts.join(QStringLiteral(", ")));
}

} // namespace store
