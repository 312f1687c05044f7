#include "PreviewHost.h"

#include "PrintSurface.h"

namespace print {

void HeadlessPreviewHost::showPreview(PrintSurface& surface)
{
    // By index: a render handler may itself open a preview, which grows the list.
    const std::size_t index = m_previews.size();
    m_previews.push_back({&surface, {}});
    surface.render(0);
    m_previews[index].renderings.push_back({0, surface.document()});
    for (const Again& again : m_again) {
        if (again.setup)
            surface.setPageSetup(*again.setup);
        surface.render(again.reason);
        m_previews[index].renderings.push_back({again.reason, surface.document()});
    }
}

void HeadlessPreviewHost::renderAgain(int reason, std::optional<PageSetup> setup)
{
    m_again.push_back({reason, setup});
}

const Document& HeadlessPreviewHost::lastDocument() const
{
    if (m_previews.empty() || m_previews.back().renderings.empty())
        return m_empty;
    return m_previews.back().renderings.back().document;
}

} // namespace print
