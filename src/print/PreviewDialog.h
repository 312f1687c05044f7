#pragma once
// The preview dialog of QtPreviewHost: the surface's document page by page, as it will print.
// Changing the page setup here puts the new setup on the surface and renders again with a
// nonzero reason, so the window's handler draws the document for the new sheet.

#include "Document.h"

#include <QDialog>
#include <QPrinter>

class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QSpinBox;

namespace platform {
class Dialogs;
}

namespace print {

class PrintSurface;

/// The reason with which the preview renders again after a change of page setup.
constexpr int kReasonPageSetup = 1;

class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    PreviewDialog(PrintSurface& surface, platform::Dialogs& dialogs, QWidget* parent = nullptr);

    QPrintPreviewWidget* preview() const { return m_preview; }
    QAction* pageSetupAction() const { return m_pageSetup; }
    QAction* printAction() const { return m_print; }
    QAction* savePdfAction() const { return m_savePdf; }
    QAction* zoomInAction() const { return m_zoomIn; }
    QAction* zoomOutAction() const { return m_zoomOut; }

public slots:
    /// Puts the setup on the surface, renders again and shows the new document.
    void applyPageSetup(const print::PageSetup& setup);
    /// Paints the document into a PDF file; false (and a message) when it cannot be written.
    bool savePdf(const QString& path);

private:
    void editPageSetup();
    void printDocument();
    void choosePdf();
    void showPage(int page);
    void updatePageLabel();

    PrintSurface& m_surface;
    platform::Dialogs& m_dialogs;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget* m_preview;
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
