#pragma once
// A temporary application folder holding the shipped files as the real data tool writes them.
// The files are written once per test program and copied for each fixture, so tests never share
// state and stay quick.
//
// With PELV_TEST_ENGINE=postgresql (the tests labelled postgresql; scripts/with-postgres starts the
// server) the folder holds only a server.ini naming a database of its own on the throwaway server,
// made from a template that holds the same shipped files, and dropped with the fixture.

#include "store/AppFolder.h"

#include <QTemporaryDir>

#include <memory>

/// For a test of the folder's files themselves, which a clinic on a server does not have.
#define PELV_SKIP_ON_SERVER()                                                                                \
    if (testsupport::AppFixture::onServer())                                                                 \
    QSKIP("the clinic is on the server: no files of its own in the folder")

namespace testsupport {

class AppFixture
{
public:
    /// Files: the four files in the folder, whichever engine the tests of this run use.
    enum class Engine { OfThisRun, Files };
    explicit AppFixture(Engine engine = Engine::OfThisRun);
    const QString& dir() const { return m_dir; }
    store::AppFolder folder() const { return store::AppFolder(m_dir); }
    QString path(const QString& name) const;

    /// Replaces the card file (the server's card table) by an empty one for these vaccines, with
    /// its indexes, as the rebuild makes it.
    void replaceCardFile(const QStringList& vaccines) const;
    /// Replaces the card file (table) by one holding just this table, without indexes.
    void replaceCardTable(const store::TableDef& table) const;
    /// Removes a file of the folder (the server's schema of it); false when it could not.
    bool removeFile(store::DbFile file) const;

    /// What the store says of a removed file: its name, or on the server its schema and name.
    static QString missingMessage(store::DbFile file);

    /// The tests of this run keep the clinic on the throwaway PostgreSQL server.
    static bool onServer();
    /// A new, empty database of the throwaway server, dropped when the test program ends.
    static store::ServerConfig emptyServerDatabase();
    /// The server of a database of the throwaway server, as a server.ini names it.
    static store::ServerConfig testServer(const QString& database);

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dir;
    QString m_database;

public:
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;
};

/// Writes a server.ini for the server into the folder.
void writeServerIni(const QString& dir, const store::ServerConfig& server);

} // namespace testsupport
