#pragma once
// The preview dialog of QtPreviewHost: the surface's document page by page, as it will print.
// Changing the page setup here puts the new setup on the surface and renders again with a
// nonzero reason, so the window's handler draws the document for the new sheet. The pages are
// kept in a spool and only the page on show is read back, so a preview of a hundred thousand
// cards holds one page; printing and saving go through the spool page by page, with a progress
// that may cancel them.

#include "Document.h"

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace platform {
class Dialogs;
}

namespace print {

class PageSpool;
class PageView;
class PrintSurface;
class Progress;

/// The reason with which the preview renders again after a change of page setup.
constexpr int kReasonPageSetup = 1;

class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    /// Shows `pages`, the surface's rendering; without them, the pages the surface's document
    /// holds. Later renderings and outputs tell `progress` (none without it).
    PreviewDialog(PrintSurface& surface, platform::Dialogs& dialogs, QWidget* parent = nullptr,
                  std::unique_ptr<PageSpool> pages = nullptr, Progress* progress = nullptr);
    ~PreviewDialog() override;

    int pageCount() const;
    /// The page on show, from 1.
    int currentPage() const { return m_current + 1; }
    /// The page on show as drawn.
    const Page& shownPage() const;
    QAction* pageSetupAction() const { return m_pageSetup; }
    QAction* printAction() const { return m_print; }
    QAction* savePdfAction() const { return m_savePdf; }
    QAction* zoomInAction() const { return m_zoomIn; }
    QAction* zoomOutAction() const { return m_zoomOut; }

public slots:
    /// Puts the setup on the surface, renders again and shows the new document; a rendering the
    /// user cancels leaves the former setup and pages.
    void applyPageSetup(const print::PageSetup& setup);
    /// Paints the document into a PDF file; false (and a message) when it cannot be written,
    /// false without a message when the user cancelled. The file appears only when complete.
    bool savePdf(const QString& path);
    /// Shows page `page` (from 1); outside the document nothing changes.
    void showPage(int page);

private:
    void editPageSetup();
    void printDocument();
    void choosePdf();
    void updatePageLabel();
    void zoom(double factor);

    PrintSurface& m_surface;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<PageSpool> m_pages;
    std::unique_ptr<Progress> m_ownProgress;
    Progress& m_progress;
    int m_current = 0;
    QScrollArea* m_scroll;
    PageView* m_view;
    QLabel* m_pageLabel;
    QAction* m_zoomIn;
    QAction* m_zoomOut;
    QAction* m_pageSetup;
    QAction* m_print;
    QAction* m_savePdf;
};

/// The page setup of the preview: the 41 paper items, the two orientations and the margins.
class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PageSetupDialog(const PageSetup& setup, QWidget* parent = nullptr);
    PageSetup setup() const;

    QComboBox* paper;
    QComboBox* orientation;
    QSpinBox* top;
    QSpinBox* bottom;
    QSpinBox* left;
    QSpinBox* right;

private:
    PageSetup m_setup;
};

} // namespace print
