// The files hold children's personal data and the clinic's password. Every file the programs make
// (the database files, SQLite's -wal and -shm companions, the card lock, the ".old" copies of a
// rebuild) is readable and writable by its owner only, even under a umask that would let anyone
// read it; and a password typed anywhere never reaches a file, a message box or the log in clear.

#include "FileChecks.h"
#include "FolderContext.h"
#include "SqlTrace.h"

#include "Shipped.h"
#include "login/frmLogin.h"
#include "mainwindow/FrmGen.h"
#include "schedule/SchedulePage.h"
#include "settings/PasswordChangePanel.h"
#include "settings/SettingsPage.h"
#include "setup/CardRebuild.h"
#include "setup/FrmStart.h"
#include "setup/frmLogin1.h"

#include "store/Database.h"
#include "store/Tables.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

/// The files of the folder that someone other than their owner may read, write or run.
QStringList openToOthers(const QString& dir)
{
    QStringList wide;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        struct stat st
        {
        };
        if (::stat(QFile::encodeName(f.absoluteFilePath()).constData(), &st) == 0 && (st.st_mode & 077) != 0)
            wide.append(f.fileName() + QStringLiteral(" ") + QString::number(st.st_mode & 0777, 8));
    }
    return wide;
}

/// The files of the folder whose bytes hold the text, in UTF-8 or UTF-16.
QStringList filesHolding(const QString& dir, const QString& text)
{
    QStringList found;
    const QByteArray utf8 = text.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray bytes = reliability::fileBytes(f.absoluteFilePath());
        if (bytes.contains(utf8) || bytes.contains(utf16))
            found.append(f.fileName());
    }
    return found;
}

QStringList s_log;

void keepLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    s_log.append(text);
}

} // namespace

class TestSecurity : public QObject
{
    Q_OBJECT

private slots:
    void filesAreOwnerOnlyUnderAnyUmask()
    {
        const mode_t previous = ::umask(0);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        QTemporaryDir dir;
        data::writeShippedFiles(dir.path());
        QVERIFY2(openToOthers(dir.path()).isEmpty(), qPrintable(openToOthers(dir.path()).join(u", "_s)));

        {
            // The main window open with a card saved: the -wal and -shm files and the lock exist.
            reliability::FolderContext c(dir.path());
            FrmGen w(c.context());
            w.Timer1->stop();
            w.Form_Activate();
            SchedulePage* p = w.schedulePage();
            p->Txtborn->setText(u"04-3-1"_s);
            p->CmdPrview->click();
            p->TxtSR[4]->setText(u"1"_s);
            p->TxtSR[0]->setText(u"1"_s);
            p->TxtSR[1]->setText(u"王"_s);
            p->CmbDiZi->setEditText(u"城关镇"_s);
            p->CmbSex->setCurrentIndex(0);
            p->TxtSR[5]->setText(u"1"_s);
            p->CmdIn->click();
            QCOMPARE(c.dialogs.lastMessage(), u"数据输入成功。"_s);
            QVERIFY(QFile::exists(dir.filePath(u"New.mdb-wal"_s)));
            QVERIFY(QFile::exists(dir.filePath(u"New.mdb.lock"_s)));
            QVERIFY2(openToOthers(dir.path()).isEmpty(), qPrintable(openToOthers(dir.path()).join(u", "_s)));
        }

        // A rebuild: the ".old" copy and the new card file.
        QStringList names;
        {
            store::Database start(store::AppFolder(dir.path()), store::DbFile::Start);
            names = store::scheduleNames(start);
        }
        const setup::CardRebuild::Result result = setup::CardRebuild(store::AppFolder(dir.path()))
                                                      .run(names, QDateTime(QDate(2004, 5, 3), QTime(9, 30)));
        QCOMPARE(result.outcome, setup::CardRebuild::Outcome::Rebuilt);
        QVERIFY(QFile::exists(result.copyPath));
        QVERIFY2(openToOthers(dir.path()).isEmpty(), qPrintable(openToOthers(dir.path()).join(u", "_s)));
    }

    void typedPasswordsStayUnseen()
    {
        const QString password = u"Zq7秘密-口令"_s;
        const QString wrong = u"Wx5错误-口令"_s;
        s_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepLog);
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

        QTemporaryDir dir;
        data::writeShippedFiles(dir.path());
        reliability::FolderContext c(dir.path());
        {
            FrmGen w(c.context());
            w.Timer1->stop();
            w.Form_Activate();
            SettingsPage* s = w.settingsPage();
            // A wrong old password, then the change itself.
            c.dialogs.typeNext(wrong);
            s->password()->CmdReSN->click();
            for (const QString& typed : {QString(), password, password})
                c.dialogs.typeNext(typed);
            s->password()->CmdReSN->click();
            QCOMPARE(c.dialogs.lastMessage(), u"密码修改成功！"_s);
            // While the window is open the change may still be in the -wal file: look there too.
            QCOMPARE(filesHolding(dir.path(), password), QStringList());
        }

        // Both logins, wrong and right.
        for (const QString& typed : {wrong, password}) {
            frmLogin login(c.folder, c.dialogs, c.clock, [](frmLogin::Module) {});
            login.show();
            login.txtUser->setText(u"admin"_s);
            login.txtPassword->setText(typed);
            login.cmdOK->click();
            QVERIFY(!login.LabaPass->text().contains(typed));
            frmLogin1 setupLogin(c.folder, c.dialogs, c.clock, {});
            setupLogin.show();
            setupLogin.txtUser->setText(u"admin"_s);
            setupLogin.txtPassword->setText(typed);
            setupLogin.cmdOK->click();
            QCOMPARE(setupLogin.txtPassword->echoMode(), QLineEdit::Password);
            QCOMPARE(login.txtPassword->echoMode(), QLineEdit::Password);
        }

        for (const auto& box : c.dialogs.shown()) {
            QVERIFY(!box.text.contains(password) && !box.text.contains(wrong));
            QVERIFY(!box.defaultText.contains(password));
            if (box.isInput)
                QVERIFY(box.secret);
        }
        for (const QString& line : std::as_const(s_log))
            QVERIFY(!line.contains(password) && !line.contains(wrong));
        QCOMPARE(filesHolding(dir.path(), password), QStringList());
        QCOMPARE(filesHolding(dir.path(), wrong), QStringList());
    }

    // The hostile-input tests trust this to tell a value written into SQL from a quoted name.
    void traceTellsValuesFromNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("left");
        QTest::newRow("names go") << u"CREATE INDEX \"住址+乙肝\" ON \"t\" (\"住址\", \"乙肝\")"_s
                                  << u"CREATE INDEX   ON   ( ,  )"_s;
        QTest::newRow("doubled quote inside a name")
            << u"SELECT \"a\"\"]) OR 1=1 --\" FROM t"_s << u"SELECT   FROM t"_s;
        QTest::newRow("literal stays, quote in it too")
            << u"SELECT 'x\"y''z' FROM \"t\""_s << u"SELECT 'x\"y''z' FROM  "_s;
    }
    void traceTellsValuesFromNames()
    {
        QFETCH(QString, sql);
        QFETCH(QString, left);
        QCOMPARE(reliability::SqlTrace::withoutIdentifiers(sql), left);
    }
};

QTEST_MAIN(TestSecurity)
#include "tst_security.moc"
