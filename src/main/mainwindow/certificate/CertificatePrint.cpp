#include "CertificatePrint.h"

#include "clinic/CardRules.h"
#include "print/PrintSurface.h"
#include "store/Certificates.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Filter.h"
#include "store/Schema.h"
#include "store/Vocabulary.h"
#include "ui/Controls.h"

#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

namespace {

certificate::BookletPlacement placementOf(const store::BookletSettings& s)
{
    return {s.rightMm, s.downMm, s.scalePercent};
}

} // namespace

CertificatePrint::CertificatePrint(const AppContext& context, QWidget* page, const QRect& place,
                                   std::function<QString()> shownCard, certificate::DetailsProvider details)
    : QObject(page), m_context(context), m_shownCard(std::move(shownCard)), m_details(std::move(details))
{
    CmdCertificate = ui::button(page, QStringLiteral("CmdCertificate"), QStringLiteral("接种证"), place);
    certificateMenu = new QMenu(page);
    certificateMenu->setObjectName(QStringLiteral("certificateMenu"));
    const auto item = [this](const QString& name, const QString& text, auto handler) {
        QAction* a = certificateMenu->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, handler);
    };
    item(QStringLiteral("printNewDoses"), QStringLiteral("打印到接种证（新接种的剂次）"),
         [this] { printBooklet(false); });
    item(QStringLiteral("reprintAll"), QStringLiteral("重印"), [this] { printBooklet(true); });
    item(QStringLiteral("plainA4"), QStringLiteral("补证（A4）"), [this] { printPlain(9); });
    item(QStringLiteral("plainA5"), QStringLiteral("补证（A5）"), [this] { printPlain(11); });
    certificateMenu->addSeparator();
    item(QStringLiteral("testPage"), QStringLiteral("对位测试页"), [this] { printTestPage(); });
    item(QStringLiteral("placement"), QStringLiteral("接种证位置…"), [this] { setPlacement(); });
    CmdCertificate->setMenu(certificateMenu);

    m_surface = new print::PrintSurface(m_context.preview, this);
    connect(m_surface, &print::PrintSurface::RenderPages, this, &CertificatePrint::surface_RenderPages);
}

std::optional<certificate::Certificate> CertificatePrint::loadShownCard()
{
    const QString gold = m_shownCard ? m_shownCard() : QString();
    if (gold.isEmpty()) {
        m_context.dialogs.message(QStringLiteral("请先用“查询”找到一张已存入数据库的卡片。"),
                                  platform::Dialogs::Icon::Warning);
        return std::nullopt;
    }
    try {
        QList<schedule::ScheduleRow> rows;
        {
            store::Database start(m_context.folder, store::DbFile::Start);
            for (const store::Row& r : start.select(store::table::kSchedule).rows)
                rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                             r.value(3).toString()});
        }
        store::Database cards(m_context.folder, store::DbFile::New);
        const QStringList columns = cards.columnNames(store::kCardTable);
        const store::Row card =
            cards.firstWhere(store::kCardTable, store::Filter::where(QStringLiteral("金卡号"), store::Op::Eq,
                                                                     gold.toLongLong()));
        if (card.isNull()) {
            m_context.dialogs.message(QStringLiteral("找不到金卡号为 %1 的卡片。").arg(gold),
                                      platform::Dialogs::Icon::Warning);
            return std::nullopt;
        }
        const auto field = [&](const QString& name) { return card.value(int(columns.indexOf(name))); };
        return certificate::certificateOf(
            rows, gold, field(QStringLiteral("姓名")).toString(), field(QStringLiteral("性别")).toString(),
            field(QStringLiteral("出生日期")).toDate(), field(QStringLiteral("父名")).toString(),
            field(QStringLiteral("母名")).toString(), field(QStringLiteral("住址")).toString(),
            field(QStringLiteral("电话")).toString(), schedule::storedGivenDates(rows, columns, card.values),
            m_details);
    } catch (const store::Error& e) {
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Critical);
        return std::nullopt;
    }
}

void CertificatePrint::printBooklet(bool reprint)
{
    const auto c = loadShownCard();
    if (!c)
        return;
    try {
        store::Database adjust(m_context.folder, store::DbFile::Adjust);
        m_placement = placementOf(store::bookletSettings(adjust));
        QSet<QString> printed;
        for (const store::PrintedMark& m : store::printedDoses(adjust, c->goldCard))
            printed.insert(certificate::printedKey(m.dose, m.given));
        m_certificate = *c;
        m_doses = certificate::dosesToPrint(*c, printed, reprint);
        m_withChild = reprint || printed.isEmpty();
        if (m_doses.isEmpty() && !m_withChild) {
            m_context.dialogs.message(
                QStringLiteral("这张卡片的接种都已印在接种证上。要全部再印，请选“重印”。"));
            return;
        }
        m_job = Job::Booklet;
        m_surface->ShowPreview();
        if (!m_context.dialogs.ask(
                QStringLiteral("接种证印好了吗？选“是”，这些剂次记为已印，下次只印新的。")))
            return;
        QList<store::PrintedMark> marks;
        for (const certificate::PrintedDose& d : m_doses)
            marks.append({d.name, d.given});
        store::markPrinted(adjust, c->goldCard, marks, m_context.session.stamp(m_context.clock.now()));
    } catch (const store::Error& e) {
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Critical);
    }
}

void CertificatePrint::printPlain(int paper)
{
    const auto c = loadShownCard();
    if (!c)
        return;
    m_certificate = *c;
    m_paper = paper;
    m_job = Job::Plain;
    m_surface->ShowPreview();
}

void CertificatePrint::printTestPage()
{
    try {
        store::Database adjust(m_context.folder, store::DbFile::Adjust);
        m_placement = placementOf(store::bookletSettings(adjust));
    } catch (const store::Error& e) {
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Critical);
        return;
    }
    m_job = Job::TestPage;
    m_surface->ShowPreview();
}

void CertificatePrint::setPlacement()
{
    if (!allowed(m_context, clinic::Action::Settings))
        return;
    try {
        store::Database adjust(m_context.folder, store::DbFile::Adjust);
        const store::BookletSettings now = store::bookletSettings(adjust);
        const auto typed = m_context.dialogs.input(
            QStringLiteral("接种证位置：右移毫米，下移毫米，缩放百分比（如 2,-1.5,100）"),
            QStringLiteral("接种证位置"),
            QStringLiteral("%1,%2,%3").arg(now.rightMm).arg(now.downMm).arg(now.scalePercent));
        if (!typed)
            return;
        const QStringList parts =
            typed->split(QRegularExpression(QStringLiteral("[,，\\s]+")), Qt::SkipEmptyParts);
        bool ok1 = false, ok2 = false, ok3 = false;
        const store::BookletSettings wanted{parts.value(0).toDouble(&ok1), parts.value(1).toDouble(&ok2),
                                            parts.value(2).toInt(&ok3)};
        if (parts.size() != 3 || !ok1 || !ok2 || !ok3) {
            m_context.dialogs.message(
                QStringLiteral("请写三个数：右移毫米，下移毫米，缩放百分比，如 2,-1.5,100。"),
                platform::Dialogs::Icon::Warning);
            return;
        }
        store::setBookletSettings(adjust, wanted, m_context.session.stamp(m_context.clock.now()));
    } catch (const store::Error& e) {
        m_context.dialogs.message(e.description(), platform::Dialogs::Icon::Warning);
    }
}

void CertificatePrint::surface_RenderPages(int reason)
{
    if (m_job == Job::Plain) {
        // The plain certificate sets its own sheet; a setup changed in the preview is kept.
        if (reason == 0)
            certificate::drawPlainCertificate(*m_surface, m_certificate, m_paper);
        else
            certificate::drawPlainCertificate(*m_surface, m_certificate, m_surface->PageSetting(0));
        return;
    }
    if (reason == 0)
        m_surface->SetupPage(9, 1, 0, 0, 0, 0, 0, 0);
    m_surface->StartDocument();
    const certificate::BookletLayout layout(m_placement);
    if (m_job == Job::TestPage)
        layout.drawTestPage(*m_surface);
    else
        layout.draw(*m_surface, m_certificate, m_doses, m_withChild);
}
