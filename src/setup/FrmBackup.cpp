/*
 * Lists the backup copies in a table and puts the selected one back in place of the current data
 * files. reload() fills m_copies and the table together, so that a row number in one is an index
 * in the other, and the restore depends on that match. A restore passes through a check of the
 * card lock, a question that defaults to no, and store::Backups, which reports its progress to a
 * modal dialog. Afterwards the list is read again, whether the restore worked or failed.
 */
#include "FrmBackup.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Failure.h"
#include "store/CardLock.h"
#include "store/Error.h"
#include "ui/Look.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

FrmBackup::FrmBackup(store::AppFolder folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                     QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(std::move(folder)), m_dialogs(dialogs), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("备份与恢复"));
    setFont(ui::look::song(10.5));
    resize(560, 380);

    auto* layout = new QVBoxLayout(this);
    const QString root = store::Backups(m_folder).root();
    // The test below looks at the parent of the backup folder, not at the folder itself: a folder
    // that is merely not made yet gives no warning, while a missing place above it does.
    QString whereText = QStringLiteral("备份文件夹：%1").arg(QDir::toNativeSeparators(root));
    // The folder chosen on the main program's settings page may be a USB stick that is not in.
    if (!QFileInfo(QFileInfo(root).absolutePath()).isDir())
        whereText += QStringLiteral("（找不到这个位置，U盘没有插上？）");
    auto* where = new QLabel(whereText, this);
    where->setObjectName(QStringLiteral("LabRoot"));
    where->setWordWrap(true);
    layout->addWidget(where);

    GridBackups = new QTableWidget(0, 4, this);
    GridBackups->setObjectName(QStringLiteral("GridBackups"));
    GridBackups->setHorizontalHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("卡片数"), QStringLiteral("大小"), QStringLiteral("备份")});
    GridBackups->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridBackups->setSelectionMode(QAbstractItemView::SingleSelection);
    GridBackups->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridBackups->verticalHeader()->hide();
    GridBackups->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(GridBackups);

    auto* buttons = new QHBoxLayout;
    CmdRestore = new QPushButton(QStringLiteral("恢复"), this);
    CmdRestore->setObjectName(QStringLiteral("CmdRestore"));
    CmdClose = new QPushButton(QStringLiteral("关闭"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    buttons->addStretch();
    buttons->addWidget(CmdRestore);
    buttons->addWidget(CmdClose);
    layout->addLayout(buttons);

    connect(CmdRestore, &QPushButton::clicked, this, &FrmBackup::CmdRestore_Click);
    connect(CmdClose, &QPushButton::clicked, this, &QWidget::close);
    // Clearing a selection leaves the current row where it was, so the row number alone does not
    // show that something is selected. Both are tested before the button is enabled.
    connect(GridBackups, &QTableWidget::itemSelectionChanged, this, [this] {
        CmdRestore->setEnabled(GridBackups->currentRow() >= 0 && !GridBackups->selectedItems().isEmpty());
    });
    reload();
}

void FrmBackup::reload()
{
    // The order of m_copies is the order of the rows. Sorting the table on its own would break
    // this, and CmdRestore_Click would then pick another copy than the one shown.
    m_copies = store::Backups(m_folder).list();
    GridBackups->clearContents();
    GridBackups->setRowCount(int(m_copies.size()));
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (int row = 0; row < m_copies.size(); ++row) {
        const store::BackupCopy& copy = m_copies.at(row);
        // A negative card count marks a copy whose cards could not be read, and is shown as text
        // instead of a number. Sizes are counted in steps of 1024 with one decimal, so 1572864
        // bytes show as 1.5 of the megabyte unit.
        const QStringList cells{copy.date.toString(QStringLiteral("yyyy年M月d日")),
                                copy.cards < 0 ? QStringLiteral("无法读取") : QString::number(copy.cards),
                                locale.formattedDataSize(copy.bytes, 1, QLocale::DataSizeTraditionalFormat),
                                copy.name};
        for (int column = 0; column < cells.size(); ++column)
            GridBackups->setItem(row, column, new QTableWidgetItem(cells.at(column)));
        GridBackups->item(row, 1)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        GridBackups->item(row, 2)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    GridBackups->resizeColumnsToContents();
    GridBackups->clearSelection();
    // Set by hand because clearSelection() gives no signal when nothing was selected, as on the
    // first load, and the button would then stay enabled.
    CmdRestore->setEnabled(false);
}

void FrmBackup::CmdRestore_Click()
{
    const int row = GridBackups->currentRow();
    if (row < 0 || row >= m_copies.size())
        return;
    // A reference into m_copies, used up to the final message. The list must not be loaded again
    // before then, which is why reload() comes last.
    const store::BackupCopy& copy = m_copies.at(row);
    // Refused before the question, so that a "是" is never answered with a refusal.
    {
        QString why;
        // The result is tested but not kept. A reason given by the lock goes to the user as it is,
        // and the general busy message stands in when there is none.
        if (!store::CardLock::tryAcquire(m_folder, store::CardLock::Mode::Exclusive, &why)) {
            m_dialogs.message(why.isEmpty() ? store::Backups::busyMessage() : why,
                              platform::Dialogs::Icon::Warning, platform::Dialogs::Buttons::Ok,
                              windowTitle());
            return;
        }
    }
    const QString question = QStringLiteral("用 %1 的备份（%2 张卡片）替换现在的数据文件吗？\r\n\r\n"
                                            "现在的数据文件会先另存为一份备份。")
                                 .arg(copy.date.toString(QStringLiteral("yyyy年M月d日")))
                                 .arg(copy.cards);
    // No is the default answer, so a careless Enter does not replace the data files.
    if (!m_dialogs.ask(question, platform::Dialogs::Icon::Question, windowTitle(),
                       platform::Dialogs::Answer::No))
        return;
    try {
        // A county's card file takes minutes: each file shows how far it has come.
        QProgressDialog progress(QStringLiteral("正在恢复……"), QString(), 0, 100, this);
        progress.setWindowTitle(windowTitle());
        progress.setCancelButton(nullptr);
        // Shown at once and not closed by hand, as the rebuild's.
        progress.setWindowFlags(progress.windowFlags() & ~Qt::WindowCloseButtonHint);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        // The percentage runs per file and may reach 100 more than once. With auto close on, the
        // dialog would vanish at the first 100.
        progress.setAutoClose(false);
        store::Backups backups(m_folder);
        // The callback holds the dialog by reference. The dialog is declared before backups and so
        // outlives it.
        backups.setProgress([&progress](const QString& file, int percent) {
            // kChecking is a marker passed in place of a percentage. It changes the text only and
            // must not reach setValue().
            if (percent == store::kChecking) {
                progress.setLabelText(
                    QStringLiteral("正在恢复：先另存现在的文件，再写入备份中的文件。\r\n正在检查另存的 %1")
                        .arg(file));
            } else {
                progress.setLabelText(
                    QStringLiteral("正在恢复：先另存现在的文件，再写入备份中的文件。\r\n%1（%2%）")
                        .arg(file)
                        .arg(percent));
                progress.setValue(percent);
            }
            // The restore runs on the window's own thread, so the dialog is repainted only when
            // events are handled here. User input is held back, so that no click can start
            // something else halfway.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        QStringList damaged;
        // The return value names the copy that holds the files from before the restore, and
        // damaged receives those that were found broken. Both go into the message.
        const QString aside = backups.restore(copy.name, m_clock.now(), &damaged);
        progress.close();
        // The two names are filled in by one arg() call, so a percent mark inside the first name
        // is not taken for a place to fill. The sentence on damaged files is added only when there
        // are some.
        m_dialogs.message(
            QStringLiteral("已恢复 %1 的备份。恢复前的文件保存在备份“%2”中。").arg(copy.name, aside) +
                (damaged.isEmpty() ? QString()
                                   : QStringLiteral("\r\n原来的 %1 已损坏，照原样另存为“%2”中的 %1.损坏。")
                                         .arg(damaged.join(QStringLiteral("、")), aside)),
            platform::Dialogs::Icon::Information, platform::Dialogs::Buttons::Ok, windowTitle());
    } catch (const store::Error& e) {
        platform::tellFailure(m_dialogs, e, {}, windowTitle());
    }
    reload();
}
