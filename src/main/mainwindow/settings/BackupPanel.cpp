/*
 * Shows where the backups go and lets the user pick another folder or return to the default one.
 * Both buttons end in storeFolder(), which writes the choice with an audit stamp and then has
 * showFolder() read the effective folder back, so the box and the success message show what the
 * store resolved. An empty folder name stands for the default throughout. When the data is on a
 * server, both buttons are switched off.
 */
#include "BackupPanel.h"

#include "store/Backup.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <optional>

using ui::look::twips;

namespace settings {

BackupPanel::BackupPanel(const AppContext& context, store::Database* adjust, QWidget* page)
    : Panel(context, page), m_adjust(adjust)
{
    LabBackup =
        ui::caption(page, QStringLiteral("LabBackup"), QStringLiteral("备份位置：")).heading().at(4800, 6600);
    CmdBackup =
        button(page, QStringLiteral("CmdBackup"), QStringLiteral("选择…"), twips(4800, 6840, 615, 345));
    CmdBackupDefault =
        button(page, QStringLiteral("CmdBackupDefault"), QStringLiteral("默认"), twips(5460, 6840, 555, 345));
    TxtBackup = ui::textBox(page, QStringLiteral("TxtBackup")).at(4800, 7245, 2775, 285);
    TxtBackup->setReadOnly(true);
    TxtBackup->setFont(ui::look::song(9));
    connect(CmdBackup, &QPushButton::clicked, this, &BackupPanel::CmdBackup_Click);
    connect(CmdBackupDefault, &QPushButton::clicked, this, &BackupPanel::CmdBackupDefault_Click);
    showFolder();
}

void BackupPanel::showFolder()
{
    if (m_context.folder.onServer()) {
        // The server's own backups keep a clinic on a server; the program makes no copies.
        TxtBackup->setText(QStringLiteral("数据在服务器上，由服务器备份"));
        TxtBackup->setToolTip(QString());
        CmdBackup->setEnabled(false);
        CmdBackupDefault->setEnabled(false);
        return;
    }
    const QString root = QDir::toNativeSeparators(store::backupRoot(m_context.folder));
    TxtBackup->setText(root);
    // Both figures are worked out again on each call, so the caption is current after the folder
    // has changed.
    TxtBackup->setToolTip(root);
    // The room the copies take, so that a clinic sees the disk fill before it is full.
    const auto [copies, bytes] = store::Backups(m_context.folder).room();
    LabBackup->setText(QStringLiteral("备份位置（%1 份，共 %2）：")
                           .arg(copies)
                           .arg(QLocale(QLocale::Chinese, QLocale::China)
                                    .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat)));
    // The caption is placed by coordinates and is now longer than the text it was made with, so it
    // must be resized or its end would be cut off.
    LabBackup->adjustSize();
    // setText leaves the cursor at the end, which would scroll a long path so that its drive and
    // first folders are hidden.
    TxtBackup->setCursorPosition(0);
    // Enabled just when a folder of the clinic's own is stored; on the default there is nothing to
    // go back to.
    CmdBackupDefault->setEnabled(!store::chosenBackupFolder(m_context.folder).isEmpty());
}

void BackupPanel::storeFolder(const QString& dir)
{
    try {
        store::setChosenBackupFolder(*m_adjust, dir, m_context.session.stamp(m_context.clock.now()));
    } catch (const store::Error& e) {
        refused(e);
        return;
    }
    // Must come before the message, which takes the new path from TxtBackup.
    showFolder();
    m_context.dialogs.message(
        QStringLiteral("备份位置设置成功！以后每天的备份存到：\r\n%1").arg(TxtBackup->text()));
}

void BackupPanel::CmdBackup_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    const QString chosen = store::chosenBackupFolder(m_context.folder);
    const std::optional<QString> typed = m_context.dialogs.folder(
        QStringLiteral("选择备份位置"), chosen.isEmpty() ? QDir::homePath() : chosen);
    // A cancelled dialog gives no value and a blank entry counts the same: nothing changes. Blank
    // must not get through, since an empty name would be stored as the default.
    if (!typed || typed->trimmed().isEmpty())
        return;
    const QFileInfo info(typed->trimmed());
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    // Existence is tested before writing, because a missing folder is not writable either and
    // would get the wrong message.
    if (!info.isDir()) {
        m_context.dialogs.message(QStringLiteral("找不到文件夹 %1，备份位置没有改变。").arg(shown),
                                  platform::Dialogs::Icon::Warning);
        return;
    }
    if (!info.isWritable()) {
        m_context.dialogs.message(
            QStringLiteral("文件夹 %1 不能写入，备份位置没有改变。请选择别的文件夹。").arg(shown),
            platform::Dialogs::Icon::Warning);
        return;
    }
    // cleanPath on both sides makes different spellings compare equal: with the data in D:/clinic,
    // a choice of D:/clinic/x/.. becomes D:/clinic and is stored as the empty name.
    const QString dir = QDir::cleanPath(info.absoluteFilePath());
    // The data folder itself is the default; kept as such, it follows the data folder if it moves.
    storeFolder(dir == QDir::cleanPath(QFileInfo(m_context.folder.dir()).absoluteFilePath()) ? QString()
                                                                                             : dir);
}

void BackupPanel::CmdBackupDefault_Click()
{
    if (!available(m_adjust, store::DbFile::Adjust))
        return;
    storeFolder({});
}

} // namespace settings
