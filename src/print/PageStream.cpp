#include "PageStream.h"

#include "Painter.h"
#include "Paper.h"
#include "PrintSurface.h"

#include <QDataStream>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace print {

namespace {

enum Kind : quint8 { KindText = 1, KindLine = 2, KindBox = 3 };

void writeItem(QDataStream& out, const Item& item)
{
    if (const Text* t = std::get_if<Text>(&item)) {
        out << quint8(KindText) << qint32(t->x) << qint32(t->y) << t->face << t->points;
        for (int s : t->switches)
            out << qint32(s);
        out << t->text;
    } else if (const Line* l = std::get_if<Line>(&item)) {
        out << quint8(KindLine) << qint32(l->x1) << qint32(l->y1) << qint32(l->x2) << qint32(l->y2)
            << l->colour << qint32(l->width) << qint32(l->style) << qint32(l->mode);
    } else if (const Box* b = std::get_if<Box>(&item)) {
        out << quint8(KindBox) << qint32(b->x1) << qint32(b->y1) << qint32(b->x2) << qint32(b->y2)
            << b->colour << qint32(b->width) << qint32(b->style) << qint32(b->mode) << qint32(b->fillStyle)
            << b->fillColour;
    }
}

int readInt(QDataStream& in)
{
    qint32 v = 0;
    in >> v;
    return v;
}

bool readItem(QDataStream& in, Item& item)
{
    quint8 kind = 0;
    in >> kind;
    switch (kind) {
    case KindText: {
        Text t;
        t.x = readInt(in);
        t.y = readInt(in);
        in >> t.face >> t.points;
        for (int& s : t.switches)
            s = readInt(in);
        in >> t.text;
        item = t;
        break;
    }
    case KindLine: {
        Line l;
        l.x1 = readInt(in);
        l.y1 = readInt(in);
        l.x2 = readInt(in);
        l.y2 = readInt(in);
        in >> l.colour;
        l.width = readInt(in);
        l.style = readInt(in);
        l.mode = readInt(in);
        item = l;
        break;
    }
    case KindBox: {
        Box b;
        b.x1 = readInt(in);
        b.y1 = readInt(in);
        b.x2 = readInt(in);
        b.y2 = readInt(in);
        in >> b.colour;
        b.width = readInt(in);
        b.style = readInt(in);
        b.mode = readInt(in);
        b.fillStyle = readInt(in);
        in >> b.fillColour;
        item = b;
        break;
    }
    default:
        return false;
    }
    return in.status() == QDataStream::Ok;
}

// Writes a PDF into a file that takes the place of `path` only once it is complete.
Outcome writePdf(const QString& path, const PageSetup& setup, const std::function<Outcome(PageSink&)>& fill)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::Failed;
    // The pages hold the clinic's cards: readable by their owner only, from the first byte.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Outcome outcome = Outcome::Failed;
    {
        QPdfWriter writer(&file);
        writer.setCreator(QStringLiteral("Pelvarinostrum"));
        PaintSink sink(writer, setup);
        outcome = fill(sink);
        if ((!sink.finish() && outcome == Outcome::Done) || sink.failed())
            outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Done) {
        file.cancelWriting();
        return outcome;
    }
    return file.commit() ? Outcome::Done : Outcome::Failed;
}

} // namespace

PageSpool::PageSpool()
{
    // QTemporaryFile makes its file owner-only. Its name goes at once, the open file staying
    // readable: the cards on the pages are never left behind, even by a program that crashes.
    m_open = m_file.open();
    if (m_open)
        QFile::remove(m_file.fileName());
}

bool PageSpool::put(const Page& page)
{
    const qint64 offset = m_file.size();
    if (!m_open || !m_file.seek(offset)) {
        m_failed = true;
        return false;
    }
    QDataStream out(&m_file);
    out.setVersion(QDataStream::Qt_6_0);
    out << quint32(page.items.size());
    for (const Item& item : page.items)
        writeItem(out, item);
    if (out.status() != QDataStream::Ok || !m_file.flush()) {
        m_failed = true;
        return false;
    }
    m_offsets.push_back(offset);
    return true;
}

Page PageSpool::page(int index)
{
    Page page;
    if (index < 0 || std::size_t(index) >= m_offsets.size() || !m_file.seek(m_offsets[std::size_t(index)]))
        return page;
    QDataStream in(&m_file);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 count = 0;
    in >> count;
    page.items.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        Item item;
        if (!readItem(in, item))
            break;
        page.items.push_back(std::move(item));
    }
    return page;
}

Outcome renderInto(PrintSurface& surface, int reason, PageSink& sink, Progress& progress,
                   const QString& action)
{
    progress.begin(action);
    surface.streamTo(&sink, &progress);
    surface.render(reason);
    const bool done = surface.endStream();
    progress.end();
    if (done)
        return Outcome::Done;
    const auto* spool = dynamic_cast<const PageSpool*>(&sink);
    return spool && spool->failed() ? Outcome::Failed : Outcome::Cancelled;
}

PaintSink::PaintSink(QPagedPaintDevice& device, const PageSetup& setup) : m_device(device), m_setup(setup) {}

PaintSink::~PaintSink()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

bool PaintSink::start()
{
    if (m_painter)
        return !m_failed;
    m_device.setPageLayout(pageLayout(m_setup.paper, m_setup.orientation));
    m_painter = std::make_unique<QPainter>();
    m_failed = !m_painter->begin(&m_device);
    if (!m_failed)
        useTwips(*m_painter);
    return !m_failed;
}

bool PaintSink::put(const Page& page)
{
    if (!start())
        return false;
    if (m_pages > 0 && !m_device.newPage()) {
        m_failed = true;
        return false;
    }
    paintPage(*m_painter, page);
    ++m_pages;
    return true;
}

bool PaintSink::finish()
{
    if (!start())
        return false;
    return m_painter->end() && !m_failed;
}

Outcome saveRenderingAsPdf(PrintSurface& surface, int reason, const QString& path, Progress& progress)
{
    return writePdf(path, surface.pageSetup(), [&](PageSink& sink) {
        return renderInto(surface, reason, sink, progress, QStringLiteral("保存"));
    });
}

Outcome copyPages(PageSpool& pages, PageSink& sink, Progress& progress, const QString& action)
{
    progress.begin(action);
    Outcome outcome = Outcome::Done;
    for (int i = 0; i < pages.pageCount() && outcome == Outcome::Done; ++i) {
        if (!sink.put(pages.page(i)))
            outcome = Outcome::Failed;
        else if (!progress.pageDone(i + 1, pages.pageCount()))
            outcome = Outcome::Cancelled;
    }
    progress.end();
    return outcome;
}

Outcome savePagesAsPdf(PageSpool& pages, const QString& path, Progress& progress)
{
    return writePdf(path, pages.setup,
                    [&](PageSink& sink) { return copyPages(pages, sink, progress, QStringLiteral("保存")); });
}

} // namespace print
