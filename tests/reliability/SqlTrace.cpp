#include "SqlTrace.h"

#include "store/Schema.h"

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
    // A vaccine name is a column of the card table, so it may stand in a statement as a quoted
    // identifier; anywhere else it would be a value written into SQL text.
    const QString identifier = store::quoteIdent(value);
    QStringList found;
    for (const QString& sql : statements()) {
        if (QString(sql).remove(identifier).contains(value))
            found.append(sql);
    }
    return found;
}

} // namespace reliability
