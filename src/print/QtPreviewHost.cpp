#include "QtPreviewHost.h"

#include "PageStream.h"
#include "PreviewDialog.h"
#include "PrintSurface.h"
#include "QtProgress.h"

#include "platform/Dialogs.h"

#include <QApplication>

namespace print {

void QtPreviewHost::showPreview(PrintSurface& surface)
{
    QWidget* parent = QApplication::activeWindow();
    QtProgress progress(parent);
    // Rendered before the dialog opens, page by page into a spool: a handler may ask the user
    // something (a title) first, and a long table shows its progress and may be cancelled.
    auto pages = std::make_unique<PageSpool>();
    const Outcome outcome = renderInto(surface, 0, *pages, progress);
    if (outcome == Outcome::Failed)
        m_dialogs.message(QStringLiteral("无法生成预览：临时文件写不下，请检查磁盘空间。"),
                          platform::Dialogs::Icon::Warning);
    if (outcome != Outcome::Done)
        return;
    pages->setup = surface.pageSetup();
    PreviewDialog dialog(surface, m_dialogs, parent, std::move(pages), &progress);
    dialog.exec();
}

} // namespace print
