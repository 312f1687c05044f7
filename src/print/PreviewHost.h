#pragma once
// Where a surface's preview is shown. The programs use QtPreviewHost (a preview dialog with zoom,
// page setup, printing and saving as PDF); tests use HeadlessPreviewHost, which renders without
// any dialog and keeps a copy of every rendering for the test to read.

#include "Document.h"

#include <optional>
#include <vector>

namespace print {

class PrintSurface;

class PreviewHost
{
public:
    virtual ~PreviewHost() = default;
    /// Renders the surface with reason 0 and shows its document; further renderings follow when
    /// the user changes the page setup. Returns when the preview is closed.
    virtual void showPreview(PrintSurface& surface) = 0;
};

/// Renders once with reason 0 and no dialog, then performs the further renderings it was given,
/// as a user who changes the page setup in the preview would. Every preview and every rendering
/// is recorded with a copy of the document as it stood right after the rendering, since callers
/// may empty the surface when the preview closes.
class HeadlessPreviewHost : public PreviewHost
{
public:
    struct Rendering
    {
        int reason = 0;
        Document document;
    };
    struct Preview
    {
        const PrintSurface* surface = nullptr;
        std::vector<Rendering> renderings;
    };

    void showPreview(PrintSurface& surface) override;

    /// After the first rendering of every later preview, render again with this reason (nonzero,
    /// as after a change of page setup), first putting this setup on the surface when one is given.
    void renderAgain(int reason, std::optional<PageSetup> setup = std::nullopt);

    const std::vector<Preview>& previews() const { return m_previews; }
    int previewCount() const { return int(m_previews.size()); }
    /// The document right after the last rendering of the last preview; an empty document when
    /// no preview was shown.
    const Document& lastDocument() const;
    /// Forgets the recorded previews (the further renderings stay).
    void clear() { m_previews.clear(); }

private:
    struct Again
    {
        int reason;
        std::optional<PageSetup> setup;
    };
    std::vector<Again> m_again;
    std::vector<Preview> m_previews;
    Document m_empty;
};

} // namespace print
