#pragma once
// The page-printing surface a window draws its tables, notices and reports on. A print command
// calls ShowPreview(); the preview host raises RenderPages(reason) and the window's handler draws
// the whole document at absolute positions in twips from the sheet's top-left corner:
//
//     connect(&vbnprn1, &print::PrintSurface::RenderPages, this, &FrmGen::vbnprn1_RenderPages);
//     void FrmGen::vbnprn1_RenderPages(int reason)
//     {
//         if (reason == 0)
//             vbnprn1.SetupPage(9, 1, 25, 25, 25, 25, 0, 0);
//         vbnprn1.StartDocument();
//         vbnprn1.NewPage();
//         vbnprn1.PrintText(4000, 900, u"黑体"_s, 20, 0, 0, 0, 0, 0, u"…"_s);
//         vbnprn1.DrawLine(500, 2400, 15740, 2400, Qt::black, 10, 0, 13);
//     }
//
// Reason 0 is the first rendering of a preview; a nonzero reason is a rendering again after the
// user changed the page setup in the preview, and the handler then keeps the surface's setup.
// Margins neither move nor clip the drawing. The document stays on the surface after the preview
// closes until the next StartDocument.

#include "Document.h"

#include <QObject>

#include <memory>

namespace print {

class PageSink;
class PreviewHost;
class Progress;

class PrintSurface : public QObject
{
    Q_OBJECT

public:
    explicit PrintSurface(PreviewHost& host, QObject* parent = nullptr);
    ~PrintSurface() override;

    /// Makes this surface draw on, and preview, the document of `first`, as the several surfaces
    /// of the statistics and report windows do: whichever surface a handler draws through, they
    /// all show the one document. The surface's own former document is dropped.
    void shareDocumentOf(PrintSurface& first);
    bool sharesDocumentWith(const PrintSurface& other) const { return m_doc == other.m_doc; }

    /// Opens the preview through the host; the host raises RenderPages and this returns when the
    /// preview is closed.
    void ShowPreview();

    /// Paper code 1 to 41 (9 = A4; any other code is taken as 9), orientation 1 portrait or
    /// 2 landscape (any other value is taken as 1), the top, bottom, left and right margins in
    /// millimetres, and two further values that are kept without effect.
    void SetupPage(int paper, int orientation, int top, int bottom, int left, int right, int further1,
                   int further2);
    /// 0 paper code, 1 orientation, 2 top, 3 bottom, 4 left, 5 right margin (mm), 6 and 7 the two
    /// further values; any other index gives 0.
    int PageSetting(int index) const;
    const PageSetup& pageSetup() const { return m_doc->setup; }
    void setPageSetup(const PageSetup& setup);
    /// The full sheet of the current setup, in twips, oriented.
    int pageWidth() const;
    int pageHeight() const;

    /// Empties the document (its pages) and returns to the face 宋体; the page setup stays.
    void StartDocument();
    /// Starts a page, the first one too. Drawing before the first NewPage starts a page itself,
    /// so nothing drawn is lost.
    void NewPage();

    /// Text whose em box has its top-left corner at (x, y), in `points` points. A face of " " (or
    /// an empty one) keeps the current face; any other face becomes the current one. Switches,
    /// nonzero for on: bold, italic, underline, strikeout, and a fifth without effect.
    void PrintText(int x, int y, const QString& face, double points, int bold, int italic, int underline,
                   int strikeout, int unused, const QString& text);
    /// A rule; width in twips; style 0 solid (see Line for the others); mode kept, painted as 13.
    void DrawLine(int x1, int y1, int x2, int y2, const QColor& colour, int width, int style, int mode);
    /// A rectangle outline; fill style 1 is no fill (see Box for the others).
    void DrawBox(int x1, int y1, int x2, int y2, const QColor& colour, int width, int style, int mode,
                 int fillStyle, const QColor& fillColour);

    /// The fitting functions of Fit.h, here so that callers read as they draw: the text centred,
    /// left- or right-aligned in n cells, padded with blanks and cut at the field's end.
    static QString FitCentre(const QString& text, int n);
    static QString FitLeft(const QString& text, int n);
    static QString FitRight(const QString& text, int n);

    const Document& document() const { return *m_doc; }
    int pageCount() const { return int(m_doc->pages.size()); }

    /// Raises RenderPages(reason); for preview hosts.
    void render(int reason);

    /// While a sink is set (see renderInto), every page goes to it as soon as the next one starts
    /// and is dropped here, and the progress hears of it. Shared by the surfaces of one document.
    void streamTo(PageSink* sink, Progress* progress);
    /// Hands over the last page and stops streaming; false when the job was cancelled (by the
    /// user or because the sink refused a page).
    bool endStream();
    /// The streamed job was cancelled: a handler of a long document stops drawing; whatever it
    /// still draws is dropped.
    bool cancelled() const;
    /// How many pages the rendering will have, for the progress; handlers of long documents call
    /// it once they know.
    void expectPages(int total);

signals:
    void RenderPages(int reason);

private:
    Page& page();

    void handOver();

    struct Stream
    {
        PageSink* sink = nullptr;
        Progress* progress = nullptr;
        int handed = 0;
        int expected = 0;
        bool cancelled = false;
    };

    PreviewHost& m_host;
    std::shared_ptr<Document> m_doc;
    std::shared_ptr<Stream> m_stream;
};

} // namespace print
