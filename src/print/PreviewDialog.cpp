#include "PreviewDialog.h"

#include "PageStream.h"
#include "Painter.h"
#include "Paper.h"
#include "PrintSurface.h"
#include "Printer.h"

#include "platform/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace print {

/// One sheet of the preview, painted from its items at the zoom in effect.
class PageView : public QWidget
{
public:
    explicit PageView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

    void setPage(Page page, QSize sheetTwips)
    {
        m_page = std::move(page);
        m_sheet = sheetTwips;
        updateSize();
    }
    const Page& page() const { return m_page; }
    QSize sheet() const { return m_sheet; }
    double scale() const { return m_scale; }
    void setScale(double pixelsPerTwip)
    {
        m_scale = std::clamp(pixelsPerTwip, 0.005, 1.0);
        updateSize();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF sheet(QPointF(0, 0), QSizeF(m_sheet) * m_scale);
        painter.fillRect(sheet, Qt::white);
        painter.scale(m_scale, m_scale);
        paintPage(painter, m_page);
    }

private:
    void updateSize()
    {
        setFixedSize((QSizeF(m_sheet) * m_scale).toSize());
        update();
    }

    Page m_page;
    QSize m_sheet{11906, 16838};
    double m_scale = 0.05;
};

namespace {

std::unique_ptr<PageSpool> spoolOf(const Document& document)
{
    auto spool = std::make_unique<PageSpool>();
    for (const Page& page : document.pages)
        spool->put(page);
    spool->setup = document.setup;
    return spool;
}

// Pixels per twip that show a whole sheet, or its whole width, in the viewport.
double fitScale(QSize sheet, QSize viewport, bool widthOnly)
{
    const double across = double(std::max(viewport.width() - 4, 50)) / std::max(sheet.width(), 1);
    if (widthOnly)
        return across;
    return std::min(across, double(std::max(viewport.height() - 4, 50)) / std::max(sheet.height(), 1));
}

} // namespace

PreviewDialog::PreviewDialog(PrintSurface& surface, platform::Dialogs& dialogs, QWidget* parent,
                             std::unique_ptr<PageSpool> pages, Progress* progress)
    : QDialog(parent), m_surface(surface), m_dialogs(dialogs),
      m_pages(pages ? std::move(pages) : spoolOf(surface.document())),
      m_ownProgress(progress ? nullptr : std::make_unique<NoProgress>()),
      m_progress(progress ? *progress : *m_ownProgress)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 780);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("preview"));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new PageView(m_scroll);
    m_scroll->setWidget(m_view);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("上一页"), QKeySequence(Qt::Key_PageUp), [this] { showPage(currentPage() - 1); });
    add(QStringLiteral("下一页"), QKeySequence(Qt::Key_PageDown), [this] { showPage(currentPage() + 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    m_zoomIn = add(QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { zoom(1.25); });
    m_zoomOut = add(QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { zoom(0.8); });
    add(QStringLiteral("适合宽度"), QKeySequence(),
        [this] { m_view->setScale(fitScale(m_view->sheet(), m_scroll->viewport()->size(), true)); });
    add(QStringLiteral("整页"), QKeySequence(),
        [this] { m_view->setScale(fitScale(m_view->sheet(), m_scroll->viewport()->size(), false)); });
    bar->addSeparator();
    m_pageSetup = add(QStringLiteral("页面设置"), QKeySequence(), &PreviewDialog::editPageSetup);
    m_print = add(QStringLiteral("打印"), QKeySequence::Print, &PreviewDialog::printDocument);
    m_savePdf = add(QStringLiteral("另存为PDF"), QKeySequence::Save, &PreviewDialog::choosePdf);
    bar->addSeparator();
    add(QStringLiteral("关闭"), QKeySequence(), &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    showPage(1);
    m_view->setScale(fitScale(m_view->sheet(), QSize(980, 720), false));
}

PreviewDialog::~PreviewDialog() = default;

int PreviewDialog::pageCount() const
{
    return m_pages->pageCount();
}

const Page& PreviewDialog::shownPage() const
{
    return m_view->page();
}

void PreviewDialog::zoom(double factor)
{
    m_view->setScale(m_view->scale() * factor);
}

void PreviewDialog::applyPageSetup(const PageSetup& setup)
{
    const PageSetup before = m_surface.pageSetup();
    m_surface.setPageSetup(setup);
    auto pages = std::make_unique<PageSpool>();
    const Outcome outcome = renderInto(m_surface, kReasonPageSetup, *pages, m_progress);
    if (outcome != Outcome::Done) {
        m_surface.setPageSetup(before);
        if (outcome == Outcome::Failed)
            m_dialogs.message(QStringLiteral("无法生成预览：临时文件写不下，请检查磁盘空间。"),
                              platform::Dialogs::Icon::Warning);
        return;
    }
    pages->setup = m_surface.pageSetup();
    m_pages = std::move(pages);
    m_current = 0;
    showPage(1);
}

void PreviewDialog::editPageSetup()
{
    PageSetupDialog dialog(m_surface.pageSetup(), this);
    if (dialog.exec() == QDialog::Accepted)
        applyPageSetup(dialog.setup());
}

void PreviewDialog::printDocument()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout(m_pages->setup.paper, m_pages->setup.orientation));
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printPages(*m_pages, printer, m_progress) == Outcome::Failed)
        m_dialogs.message(QStringLiteral("打印失败：打印机没有接受这份文档。"),
                          platform::Dialogs::Icon::Warning);
}

void PreviewDialog::choosePdf()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("另存为PDF"),
                                                QDir(folder).filePath(QStringLiteral("打印.pdf")),
                                                QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    savePdf(path);
}

bool PreviewDialog::savePdf(const QString& path)
{
    const Outcome outcome = savePagesAsPdf(*m_pages, path, m_progress);
    if (outcome == Outcome::Done)
        return true;
    if (outcome == Outcome::Failed)
        m_dialogs.message(QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path),
                          platform::Dialogs::Icon::Warning);
    return false;
}

void PreviewDialog::showPage(int page)
{
    if (page >= 1 && page <= pageCount()) {
        m_current = page - 1;
        m_view->setPage(m_pages->page(m_current),
                        paperSizeTwips(m_pages->setup.paper, m_pages->setup.orientation));
    } else if (pageCount() == 0) {
        m_current = 0;
        m_view->setPage(Page(), paperSizeTwips(m_pages->setup.paper, m_pages->setup.orientation));
    }
    updatePageLabel();
}

void PreviewDialog::updatePageLabel()
{
    m_pageLabel->setText(
        QStringLiteral("第 %1 页 / 共 %2 页").arg(pageCount() ? currentPage() : 0).arg(pageCount()));
}

PageSetupDialog::PageSetupDialog(const PageSetup& setup, QWidget* parent) : QDialog(parent), m_setup(setup)
{
    setWindowTitle(QStringLiteral("页面设置"));
    paper = new QComboBox(this);
    paper->addItems(paperItems());
    paper->setCurrentIndex(setup.paper - kFirstPaper);
    orientation = new QComboBox(this);
    orientation->addItems(orientationItems());
    orientation->setCurrentIndex(setup.orientation == kLandscape ? 1 : 0);
    auto margin = [this](int value) {
        auto* box = new QSpinBox(this);
        box->setRange(0, 999);
        box->setValue(value);
        return box;
    };
    top = margin(setup.top);
    bottom = margin(setup.bottom);
    left = margin(setup.left);
    right = margin(setup.right);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("纸张大小："), paper);
    form->addRow(QStringLiteral("纸张方向："), orientation);
    form->addRow(QStringLiteral("上边距(mm)："), top);
    form->addRow(QStringLiteral("下边距(mm)："), bottom);
    form->addRow(QStringLiteral("左边距(mm)："), left);
    form->addRow(QStringLiteral("右边距(mm)："), right);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

PageSetup PageSetupDialog::setup() const
{
    PageSetup s = m_setup;
    s.paper = paper->currentIndex() + kFirstPaper;
    s.orientation = orientation->currentIndex() == 1 ? kLandscape : kPortrait;
    s.top = top->value();
    s.bottom = bottom->value();
    s.left = left->value();
    s.right = right->value();
    return s;
}

} // namespace print
