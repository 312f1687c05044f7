#include "PreviewDialog.h"

#include "Painter.h"
#include "Paper.h"
#include "PrintSurface.h"

#include "platform/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

namespace print {

PreviewDialog::PreviewDialog(PrintSurface& surface, platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), m_surface(surface), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(1000, 780);

    m_printer.setPageLayout(pageLayout(surface.pageSetup().paper, surface.pageSetup().orientation));
    m_printer.setFullPage(true);
    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("preview"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { paintDocument(m_surface.document(), *printer); });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewDialog::updatePageLabel);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto add = [&](const QString& text, const QKeySequence& key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("上一页"), QKeySequence(Qt::Key_PageUp),
        [this] { showPage(m_preview->currentPage() - 1); });
    add(QStringLiteral("下一页"), QKeySequence(Qt::Key_PageDown),
        [this] { showPage(m_preview->currentPage() + 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    m_zoomIn = add(QStringLiteral("放大"), QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    m_zoomOut = add(QStringLiteral("缩小"), QKeySequence::ZoomOut, [this] { m_preview->zoomOut(); });
    add(QStringLiteral("适合宽度"), QKeySequence(), [this] { m_preview->fitToWidth(); });
    add(QStringLiteral("整页"), QKeySequence(), [this] { m_preview->fitInView(); });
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
    layout->addWidget(m_preview, 1);
    m_preview->fitInView();
}

void PreviewDialog::applyPageSetup(const PageSetup& setup)
{
    m_surface.setPageSetup(setup);
    m_surface.render(kReasonPageSetup);
    m_printer.setPageLayout(pageLayout(m_surface.pageSetup().paper, m_surface.pageSetup().orientation));
    m_preview->updatePreview();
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
    printer.setPageLayout(pageLayout(m_surface.pageSetup().paper, m_surface.pageSetup().orientation));
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!paintDocument(m_surface.document(), printer))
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
    QPdfWriter writer(path);
    writer.setCreator(QStringLiteral("Pelvarinostrum"));
    writer.setTitle(windowTitle());
    if (paintDocument(m_surface.document(), writer))
        return true;
    m_dialogs.message(QStringLiteral("无法保存文件：") + QDir::toNativeSeparators(path),
                      platform::Dialogs::Icon::Warning);
    return false;
}

void PreviewDialog::showPage(int page)
{
    if (page >= 1 && page <= m_preview->pageCount())
        m_preview->setCurrentPage(page);
    updatePageLabel();
}

void PreviewDialog::updatePageLabel()
{
    m_pageLabel->setText(
        QStringLiteral("第 %1 页 / 共 %2 页").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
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
