#pragma once
// Takes the date indexes off a card file, leaving it as a file made before they existed, so a
// test can check that the counts and lists read without them give the same numbers.

#include "store/Database.h"
#include "store/Schema.h"
#include "store/Statements.h"

#include <QSqlQuery>

namespace testsupport {

inline void dropDateIndexes(store::Database& cards)
{
    QStringList names;
    {
        QSqlQuery q = store::Statements::run(
            cards,
            cards.onServer()
                ? QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                 "AND tablename = ? AND indexdef NOT LIKE 'CREATE UNIQUE%'")
                : QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 0"),
            {store::kCardTable});
        while (q.next())
            names.append(q.value(0).toString());
    }
    for (const QString& name : names)
        store::Statements::run(cards, QStringLiteral("DROP INDEX %1").arg(store::quoteIdent(name)));
}

} // namespace testsupport
