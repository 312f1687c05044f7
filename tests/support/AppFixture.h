#pragma once
// A temporary application folder holding the shipped files as the real data tool writes them.
// The files are written once per test program and copied for each fixture, so tests never share
// state and stay quick.

#include "store/AppFolder.h"

#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class AppFixture
{
public:
    AppFixture();
    const QString& dir() const { return m_dir; }
    store::AppFolder folder() const { return store::AppFolder(m_dir); }
    QString path(const QString& name) const;

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dir;
};

} // namespace testsupport
