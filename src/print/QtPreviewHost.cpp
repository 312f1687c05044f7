#include "QtPreviewHost.h"

#include "PreviewDialog.h"
#include "PrintSurface.h"

#include <QApplication>

namespace print {

void QtPreviewHost::showPreview(PrintSurface& surface)
{
    // Rendered before the dialog opens: a handler may ask the user something (a title) first.
    surface.render(0);
    PreviewDialog dialog(surface, m_dialogs, QApplication::activeWindow());
    dialog.exec();
}

} // namespace print
