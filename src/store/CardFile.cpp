#include "CardFile.h"

#include "NewFile.h"
#include "Statements.h"

namespace store {

QStringList cardIndexSql()
{
    return {QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                .arg(quoteIdent(QStringLiteral("金卡号")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("金卡号"))),
            QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                .arg(quoteIdent(QStringLiteral("编号")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("编号"))),
            // Finds a child who may have a card already before another is made for the same child.
            QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)")
                .arg(quoteIdent(QStringLiteral("姓名+出生日期")), quoteIdent(kCardTable),
                     quoteIdent(QStringLiteral("姓名")), quoteIdent(QStringLiteral("出生日期")))};
}

namespace {

const QString kAddress = QStringLiteral("住址");

} // namespace

QStringList cardDateIndexSql(const QStringList& vaccineNames)
{
    QStringList sql;
    // The name tells addressDateIndexed which column the index is for. The third column lets the
    // counts and lists decide from the index alone: the given date answers whether a dose due in
    // the period is missed, the birth date whether a dose was given on the day of birth.
    const auto index = [&sql](const QString& column, const QString& third) {
        sql.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4, %5)")
                       .arg(quoteIdent(kAddress + QLatin1Char('+') + column), quoteIdent(kCardTable),
                            quoteIdent(kAddress), quoteIdent(column), quoteIdent(third)));
    };
    for (int k = 1; k <= vaccineNames.size(); ++k) {
        index(vaccineNames.at(k - 1), givenColumnName(k));
        index(givenColumnName(k), QStringLiteral("出生日期"));
    }
    return sql;
}

QSet<QString> addressDateIndexed(Database& cards)
{
    // Read by name from the schema table, which is quick enough to ask before every count; only
    // cardDateIndexSql makes indexes so named.
    const QString prefix = kAddress + QLatin1Char('+');
    QSqlQuery q = Statements::run(cards, Statements::dialect(cards).indexesSql(), {kCardTable});
    QSet<QString> indexed;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (name.startsWith(prefix))
            indexed.insert(name.mid(prefix.size()));
    }
    return indexed;
}

void createCardFile(const QString& path, const QStringList& vaccineNames, bool dateIndexes)
{
    createFileWith(path, QStringList{createTableSql(cardTable(vaccineNames))} + cardIndexSql() +
                             (dateIndexes ? cardDateIndexSql(vaccineNames) : QStringList()));
}

void fillNewCardFile(Database& cards, const QStringList& vaccineNames, const std::function<void()>& fill)
{
    // A journal would write every page twice, and syncing each step waits on the disk; the file
    // is synced and checked before it is ever put in place.
    cards.setWritingWithoutJournal(true);
    Statements::run(cards, QStringLiteral("PRAGMA journal_mode = OFF"));
    Statements::run(cards, QStringLiteral("PRAGMA synchronous = OFF"));
    Statements::run(cards, QStringLiteral("PRAGMA cache_size = -262144"));
    {
        Database::Transaction tx(cards);
        fill();
        tx.commit();
    }
    addCardDateIndexes(cards, vaccineNames);
    Statements::run(cards, QStringLiteral("PRAGMA journal_mode = WAL"));
    Statements::run(cards, QStringLiteral("PRAGMA synchronous = FULL"));
    cards.setWritingWithoutJournal(false);
}

void addCardDateIndexes(Database& cards, const QStringList& vaccineNames)
{
    Database::Transaction tx(cards);
    for (const QString& sql : cardDateIndexSql(vaccineNames))
        Statements::run(cards, sql);
    tx.commit();
}

} // namespace store
