#include "AppFixture.h"

#include "Shipped.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/NewFile.h"
#include "store/Server.h"
#include "store/Statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

#include <atomic>

namespace testsupport {

namespace {

const QString& templateDir()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        data::writeShippedFiles(dir.path());
        return dir.path();
    }();
    return path;
}

void admin(const QString& sql)
{
    store::ServerConnection server(AppFixture::testServer(QStringLiteral("postgres")));
    QSqlQuery q(server.db());
    if (!q.exec(sql))
        qFatal("throwaway server: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

/// A database of the throwaway server holding the shipped files, made once per test program.
const QString& templateDatabase()
{
    static const QString name = [] {
        const QString db = QStringLiteral("pelv_t%1").arg(QCoreApplication::applicationPid());
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
        admin(QStringLiteral("CREATE DATABASE %1").arg(db));
        store::copyFolderToServer(store::AppFolder(templateDir()), AppFixture::testServer(db));
        return db;
    }();
    return name;
}

} // namespace

bool AppFixture::onServer()
{
    return qEnvironmentVariable("PELV_TEST_ENGINE") == u"postgresql";
}

store::ServerConfig AppFixture::testServer(const QString& database)
{
    if (qEnvironmentVariableIsEmpty("PELV_TEST_PG_HOST"))
        qFatal("PELV_TEST_ENGINE=postgresql needs the throwaway server: run under scripts/with-postgres");
    store::ServerConfig server;
    server.host = qEnvironmentVariable("PELV_TEST_PG_HOST");
    server.port = qEnvironmentVariableIntValue("PELV_TEST_PG_PORT");
    server.user = qEnvironmentVariable("PELV_TEST_PG_USER");
    server.database = database;
    server.sslmode = QStringLiteral("disable");
    return server;
}

void writeServerIni(const QString& dir, const store::ServerConfig& server)
{
    QSettings ini(QDir(dir).filePath(store::kServerIni), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("host"), server.host);
    ini.setValue(QStringLiteral("port"), server.port);
    ini.setValue(QStringLiteral("database"), server.database);
    ini.setValue(QStringLiteral("user"), server.user);
    ini.setValue(QStringLiteral("sslmode"), server.sslmode);
    ini.endGroup();
    ini.sync();
}

AppFixture::~AppFixture()
{
    if (!m_database.isEmpty())
        admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

store::ServerConfig AppFixture::emptyServerDatabase()
{
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("pelv_e%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
    admin(QStringLiteral("CREATE DATABASE %1").arg(name));
    return testServer(name);
}

AppFixture::AppFixture(Engine engine) : m_temp(std::make_unique<QTemporaryDir>()), m_dir(m_temp->path())
{
    if (engine == Engine::OfThisRun && onServer()) {
        static std::atomic<int> count{0};
        m_database = QStringLiteral("pelv_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
        admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                  .arg(m_database, templateDatabase()));
        writeServerIni(m_dir, testServer(m_database));
        return;
    }
    const QDir from(templateDir());
    for (const QString& name : from.entryList(QDir::Files)) {
        if (name.endsWith(QStringLiteral("-shm")))
            continue;
        const QString target = QDir(m_dir).filePath(name);
        QFile::copy(from.filePath(name), target);
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

void AppFixture::replaceCardTable(const store::TableDef& table) const
{
    if (!onServer()) {
        QFile::remove(folder().path(store::DbFile::New));
        store::createDatabaseFile(folder().path(store::DbFile::New), {table});
        return;
    }
    store::Database cards(folder(), store::DbFile::New);
    store::Statements::run(
        cards, QStringLiteral("DROP TABLE IF EXISTS %1").arg(store::quoteIdent(store::kCardTable)));
    store::Statements::run(cards, store::serverCreateTableSql(table));
}

void AppFixture::replaceCardFile(const QStringList& vaccines) const
{
    if (!onServer()) {
        // Its journal goes with it: one left behind would be read into the new file as its own.
        const QString path = folder().path(store::DbFile::New);
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            QFile::remove(path + QLatin1String(side));
        store::createCardFile(folder().path(store::DbFile::New), vaccines);
        return;
    }
    replaceCardTable(store::cardTable(vaccines));
    store::Database cards(folder(), store::DbFile::New);
    for (const QString& sql : store::cardIndexSql() + store::cardDateIndexSql(vaccines))
        store::Statements::run(cards, sql);
}

QString AppFixture::missingMessage(store::DbFile file)
{
    return onServer()
               ? QStringLiteral("上找不到 %1（%2 的数据）").arg(store::schemaOf(file), store::fileName(file))
               : QStringLiteral("找不到数据库文件：%1").arg(store::fileName(file));
}

bool AppFixture::removeFile(store::DbFile file) const
{
    if (!onServer())
        return QFile::remove(folder().path(file));
    try {
        store::Database db(folder(), file);
        store::Statements::run(db, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(store::schemaOf(file)));
        return true;
    } catch (const store::Error&) {
        return false;
    }
}

QString AppFixture::path(const QString& name) const
{
    return QDir(m_dir).filePath(name);
}

} // namespace testsupport
