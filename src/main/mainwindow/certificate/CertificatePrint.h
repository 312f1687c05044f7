#pragma once
// The vaccination certificate of the card shown on the main page: "接种证" opens a menu to print
// into the booklet (only the doses not yet printed, or everything with 重印), to print the plain
// certificate on A4 or A5 for a lost booklet, to print the booklet's test page and to set where
// the booklet lies in the printer. After a booklet print the clerk says whether it came out
// right; only then are its doses remembered as printed. The dose register, once there, hands its
// product, lot, maker and clinic through the details provider.

#include "AppContext.h"

#include "clinic/Certificate.h"
#include "pages/CertificatePages.h"

#include <QObject>

#include <functional>

class QMenu;
class QPushButton;
class QWidget;

namespace print {
class PrintSurface;
}

class CertificatePrint : public QObject
{
    Q_OBJECT

public:
    /// shownCard: the 金卡号 of the stored card the main page shows (empty for none).
    CertificatePrint(const AppContext& context, QWidget* page, const QRect& place,
                     std::function<QString()> shownCard,
                     certificate::DetailsProvider details = certificate::noDetails());

    QPushButton* CmdCertificate;
    QMenu* certificateMenu;

    print::PrintSurface* surface() const { return m_surface; }

public slots:
    void printBooklet(bool reprint);
    void printPlain(int paper);
    void printTestPage();
    void setPlacement();

private:
    enum class Job { Booklet, Plain, TestPage };
    std::optional<certificate::Certificate> loadShownCard();
    void surface_RenderPages(int reason);

    AppContext m_context;
    std::function<QString()> m_shownCard;
    certificate::DetailsProvider m_details;
    print::PrintSurface* m_surface;
    Job m_job = Job::Booklet;
    int m_paper = 9;
    certificate::Certificate m_certificate;
    QList<certificate::PrintedDose> m_doses;
    bool m_withChild = true;
    certificate::BookletPlacement m_placement;
};
