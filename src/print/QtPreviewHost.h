#pragma once
// The programs' preview: a modal dialog showing the surface's document, with page navigation,
// zoom, a page setup that renders the document again (reason 1), printing on a system printer
// and saving as PDF. Failures to print or save are told through the program's message boxes.

#include "PreviewHost.h"

namespace platform {
class Dialogs;
}

namespace print {

class QtPreviewHost : public PreviewHost
{
public:
    explicit QtPreviewHost(platform::Dialogs& dialogs) : m_dialogs(dialogs) {}
    void showPreview(PrintSurface& surface) override;

private:
    platform::Dialogs& m_dialogs;
};

} // namespace print
