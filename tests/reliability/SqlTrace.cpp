#include "SqlTrace.h"

#include <QMutex>

#include <sqlite3.h>

namespace reliability {

namespace {

struct Log
{
    QMutex mutex;
    QStringList statements;
};

Log& log()
{
    static Log l;
    return l;
}

int traced(unsigned type, void*, void*, void* x)
{
    if (type == SQLITE_TRACE_STMT) {
        const char* sql = static_cast<const char*>(x);
        Log& l = log();
        const QMutexLocker lock(&l.mutex);
        l.statements.append(QString::fromUtf8(sql));
    }
    return 0;
}

int hook(sqlite3* db, const char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, nullptr);
    return SQLITE_OK;
}

} // namespace

void SqlTrace::install()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(hook));
}

void SqlTrace::clear()
{
    Log& l = log();
    const QMutexLocker lock(&l.mutex);
    l.statements.clear();
}

QStringList SqlTrace::statements()
{
    Log& l = log();
    const QMutexLocker lock(&l.mutex);
    return l.statements;
}

QStringList SqlTrace::carrying(const QString& value)
{
    // A vaccine name is a column of the card table, and part of the names of its date indexes, so
    // it may stand in a statement inside a quoted identifier; anywhere else it would be a value
    // written into SQL text.
    QStringList found;
    for (const QString& sql : statements()) {
        if (withoutIdentifiers(sql).contains(value))
            found.append(sql);
    }
    return found;
}

QString SqlTrace::withoutIdentifiers(const QString& sql)
{
    // Reads the statement as SQLite does: a string literal runs to its closing apostrophe (two
    // stand for one), an identifier to its closing double quote (likewise); only identifiers go.
    QString kept;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql.at(i);
        if (c != u'\'' && c != u'"') {
            kept.append(c);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size()) {
            if (sql.at(end) == c) {
                if (end + 1 < sql.size() && sql.at(end + 1) == c) {
                    end += 2;
                    continue;
                }
                break;
            }
            ++end;
        }
        if (c == u'\'')
            kept.append(sql.mid(i, end + 1 - i));
        else
            kept.append(u' ');
        i = end + 1;
    }
    return kept;
}

} // namespace reliability
