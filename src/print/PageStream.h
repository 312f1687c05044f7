#pragma once
// Long documents page by page. A rendering handed to a PageSink gives away every page as soon as
// the next one starts, so a table of a hundred thousand cards never holds more than the page
// being drawn. A Progress hears of every page and may cancel; a cancelled job leaves nothing
// behind: no PDF file (it is written under a temporary name and moved into place only when
// complete) and no printer job (it is aborted).

#include "Document.h"

#include <QTemporaryFile>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace print {

class PrintSurface;

/// Where finished pages go, one at a time.
class PageSink
{
public:
    virtual ~PageSink() = default;
    /// Takes the next page; false when it cannot (the job then stops).
    virtual bool put(const Page& page) = 0;
};

/// What the user sees of a long job.
class Progress
{
public:
    virtual ~Progress() = default;
    /// Starts a job; `action` names it ("生成", "打印", "保存").
    virtual void begin(const QString& action) = 0;
    /// `done` pages of `total` (0 when the total is not known) are finished; false once the user
    /// has cancelled.
    virtual bool pageDone(int done, int total) = 0;
    /// The job ended, finished or cancelled.
    virtual void end() = 0;
};

/// A progress nobody sees, that never cancels.
class NoProgress : public Progress
{
public:
    void begin(const QString&) override {}
    bool pageDone(int, int) override { return true; }
    void end() override {}
};

/// Pages kept in an owner-only temporary file without a name, read back one at a time, for the
/// preview to show and print without holding the document.
class PageSpool : public PageSink
{
public:
    PageSpool();
    bool put(const Page& page) override;
    /// A page could not be written (a full disk).
    bool failed() const { return m_failed; }
    int pageCount() const { return int(m_offsets.size()); }
    /// Page `index` (0-based) as it was put; an empty page when it cannot be read.
    Page page(int index);
    /// The page setup the pages were drawn for.
    PageSetup setup;

private:
    QTemporaryFile m_file;
    std::vector<qint64> m_offsets;
    bool m_open = false;
    bool m_failed = false;
};

enum class Outcome { Done, Cancelled, Failed };

/// Raises RenderPages(reason) on the surface with its pages going into the sink one at a time,
/// telling the progress of each under `action`; the surface's document keeps none of them.
Outcome renderInto(PrintSurface& surface, int reason, PageSink& sink, Progress& progress,
                   const QString& action = QStringLiteral("生成"));

/// The spooled pages put into `sink` one after another, telling the progress under `action`.
Outcome copyPages(PageSpool& pages, PageSink& sink, Progress& progress, const QString& action);

/// Paints pages one after another on a paged device (a printer or a PDF writer). A printer is set
/// to full page by its owner first: the pages carry their own margins.
class PaintSink : public PageSink
{
public:
    /// Paints on the device with the sheet of `setup` as it stands at the first page (a
    /// rendering sets it up before drawing).
    PaintSink(QPagedPaintDevice& device, const PageSetup& setup);
    ~PaintSink() override;
    bool put(const Page& page) override;
    /// Ends painting; an empty job still gets one blank sheet. False when the device failed.
    bool finish();
    bool failed() const { return m_failed; }

private:
    bool start();

    QPagedPaintDevice& m_device;
    const PageSetup& m_setup;
    std::unique_ptr<QPainter> m_painter;
    bool m_failed = false;
    int m_pages = 0;
};

/// The surface's rendering with `reason` written as a PDF at `path` page by page; the file appears
/// only when every page is in it, owner-only. Cancelled or failed: no file at `path` is made or
/// changed.
Outcome saveRenderingAsPdf(PrintSurface& surface, int reason, const QString& path, Progress& progress);
/// The spooled pages written as a PDF at `path` in the same way.
Outcome savePagesAsPdf(PageSpool& pages, const QString& path, Progress& progress);

} // namespace print
