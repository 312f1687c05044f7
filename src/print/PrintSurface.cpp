#include "PrintSurface.h"

#include "Fit.h"
#include "PageStream.h"
#include "Paper.h"
#include "PreviewHost.h"

namespace print {

PrintSurface::PrintSurface(PreviewHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_doc(std::make_shared<Document>()), m_stream(std::make_shared<Stream>())
{
}

PrintSurface::~PrintSurface() = default;

void PrintSurface::shareDocumentOf(PrintSurface& first)
{
    m_doc = first.m_doc;
    m_stream = first.m_stream;
}

void PrintSurface::ShowPreview()
{
    m_host.showPreview(*this);
}

void PrintSurface::SetupPage(int paper, int orientation, int top, int bottom, int left, int right,
                             int further1, int further2)
{
    setPageSetup({paper, orientation, top, bottom, left, right, further1, further2});
}

void PrintSurface::setPageSetup(const PageSetup& setup)
{
    PageSetup& s = m_doc->setup;
    s = setup;
    if (!isPaperCode(s.paper))
        s.paper = kA4;
    if (s.orientation != kLandscape)
        s.orientation = kPortrait;
}

int PrintSurface::PageSetting(int index) const
{
    const PageSetup& s = m_doc->setup;
    switch (index) {
    case 0:
        return s.paper;
    case 1:
        return s.orientation;
    case 2:
        return s.top;
    case 3:
        return s.bottom;
    case 4:
        return s.left;
    case 5:
        return s.right;
    case 6:
        return s.further1;
    case 7:
        return s.further2;
    default:
        return 0;
    }
}

int PrintSurface::pageWidth() const
{
    return paperSizeTwips(m_doc->setup.paper, m_doc->setup.orientation).width();
}

int PrintSurface::pageHeight() const
{
    return paperSizeTwips(m_doc->setup.paper, m_doc->setup.orientation).height();
}

void PrintSurface::StartDocument()
{
    m_doc->pages.clear();
    m_doc->currentFace = defaultFace();
}

void PrintSurface::NewPage()
{
    if (m_stream->sink) {
        handOver();
        m_doc->pages.clear();
    }
    m_doc->pages.emplace_back();
}

void PrintSurface::handOver()
{
    Stream& s = *m_stream;
    if (m_doc->pages.empty() || s.cancelled)
        return;
    ++s.handed;
    if (!s.sink->put(m_doc->pages.back()) || (s.progress && !s.progress->pageDone(s.handed, s.expected)))
        s.cancelled = true;
}

void PrintSurface::streamTo(PageSink* sink, Progress* progress)
{
    *m_stream = Stream{sink, progress, 0, 0, false};
}

bool PrintSurface::endStream()
{
    if (m_stream->sink)
        handOver();
    const bool done = !m_stream->cancelled;
    m_doc->pages.clear();
    *m_stream = Stream{};
    return done;
}

bool PrintSurface::cancelled() const
{
    return m_stream->cancelled;
}

void PrintSurface::expectPages(int total)
{
    m_stream->expected = total;
}

Page& PrintSurface::page()
{
    if (m_doc->pages.empty())
        NewPage();
    return m_doc->pages.back();
}

void PrintSurface::PrintText(int x, int y, const QString& face, double points, int bold, int italic,
                             int underline, int strikeout, int unused, const QString& text)
{
    if (!face.trimmed().isEmpty())
        m_doc->currentFace = face;
    page().items.emplace_back(
        Text{x, y, m_doc->currentFace, points, {bold, italic, underline, strikeout, unused}, text});
}

void PrintSurface::DrawLine(int x1, int y1, int x2, int y2, const QColor& colour, int width, int style,
                            int mode)
{
    page().items.emplace_back(Line{x1, y1, x2, y2, colour, width, style, mode});
}

void PrintSurface::DrawBox(int x1, int y1, int x2, int y2, const QColor& colour, int width, int style,
                           int mode, int fillStyle, const QColor& fillColour)
{
    page().items.emplace_back(Box{x1, y1, x2, y2, colour, width, style, mode, fillStyle, fillColour});
}

QString PrintSurface::FitCentre(const QString& text, int n)
{
    return fitCentre(text, n);
}

QString PrintSurface::FitLeft(const QString& text, int n)
{
    return fitLeft(text, n);
}

QString PrintSurface::FitRight(const QString& text, int n)
{
    return fitRight(text, n);
}

void PrintSurface::render(int reason)
{
    emit RenderPages(reason);
}

} // namespace print
