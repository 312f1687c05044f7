#include "FrmReaction.h"

#include "pages/ReactionPages.h"
#include "platform/Failure.h"
#include "print/PrintSurface.h"
#include "store/Database.h"
#include "store/Error.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString doseLine(const clinic::ReactionDose& d)
{
    return QStringLiteral("%1　%2　%3　批号 %4　%5")
        .arg(d.dose, d.given.toString(Qt::ISODate), d.product, d.lot, d.code);
}

QListWidgetItem* checkable(const QString& text, bool checked, QListWidget* list)
{
    auto* item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

FrmReaction::FrmReaction(AppContext context, qlonglong goldCard, const clinic::Reaction* report,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FrmReaction"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("疑似预防接种异常反应报告"));
    setFont(ui::look::song(10.5));
    resize(ui::look::px(10500), ui::look::px(9600));
    const QDateTime now = m_context.clock.now();
    if (report)
        m_start = *report;
    m_start.goldCard = goldCard;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        const QList<clinic::DoseRecord> standing =
            clinic::standingDoses(clinic::doseHistory(records, goldCard));
        m_doses = clinic::reactionDoses(standing);
        if (!standing.isEmpty() && !report) {
            m_start.child = standing.last().child;
            m_start.birthDate = standing.last().birthDate;
        }
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::window(m_context.folder),
                              windowTitle());
    }
    // A changed report keeps the doses it named even if a register row was corrected since.
    for (const clinic::ReactionDose& d : std::as_const(m_start.doses)) {
        if (std::none_of(m_doses.cbegin(), m_doses.cend(), [&d](const clinic::ReactionDose& o) {
                return o.code == d.code && o.dose == d.dose;
            }))
            m_doses << d;
    }

    auto* layout = new QVBoxLayout(this);
    LabChild = new QLabel(QStringLiteral("%1（金卡号 %2）").arg(m_start.child).arg(goldCard), this);
    LabChild->setObjectName(QStringLiteral("LabChild"));
    ui::look::styleLabel(LabChild, ui::look::kBlue, ui::look::song(10.5, true));
    layout->addWidget(LabChild);
    layout->addWidget(new QLabel(QStringLiteral("与反应有关的接种（在接种登记中）："), this));
    LstDoses = new QListWidget(this);
    LstDoses->setObjectName(QStringLiteral("LstDoses"));
    QDate latest;
    for (const clinic::ReactionDose& d : std::as_const(m_doses))
        latest = std::max(latest, d.given);
    for (const clinic::ReactionDose& d : std::as_const(m_doses)) {
        const bool named =
            report ? std::any_of(report->doses.cbegin(), report->doses.cend(),
                                 [&d](const auto& o) { return o.code == d.code && o.dose == d.dose; })
                   : d.given == latest;
        checkable(doseLine(d), named, LstDoses);
    }
    layout->addWidget(LstDoses, 1);

    auto* form = new QGridLayout;
    DTPOnset = new QDateTimeEdit(report ? m_start.onset : now, this);
    DTPOnset->setObjectName(QStringLiteral("DTPOnset"));
    DTPOnset->setDisplayFormat(QStringLiteral("yyyy年M月d日 HH:mm"));
    DTPOnset->setCalendarPopup(true);
    ui::look::styleInput(DTPOnset);
    LstSymptoms = new QListWidget(this);
    LstSymptoms->setObjectName(QStringLiteral("LstSymptoms"));
    LstSymptoms->setFlow(QListView::LeftToRight);
    LstSymptoms->setWrapping(true);
    LstSymptoms->setMaximumHeight(ui::look::px(1200));
    for (const QString& s : clinic::reactionSymptoms())
        checkable(s, m_start.symptoms.contains(s), LstSymptoms);
    TxtDescription = new QPlainTextEdit(m_start.description, this);
    TxtDescription->setObjectName(QStringLiteral("TxtDescription"));
    TxtDescription->setMaximumHeight(ui::look::px(1200));
    ui::look::styleInput(TxtDescription);
    ChkSerious = new QCheckBox(QStringLiteral("严重异常反应"), this);
    ChkSerious->setObjectName(QStringLiteral("ChkSerious"));
    ChkSerious->setChecked(m_start.serious);
    TxtTreatment = ui::textBox(this, QStringLiteral("TxtTreatment")).maxLength(500);
    TxtTreatment->setText(m_start.treatment);
    CmbOutcome = ui::dropDown(this, QStringLiteral("CmbOutcome")).items(clinic::reactionOutcomes());
    CmbOutcome->setCurrentText(m_start.outcome);
    TxtReporter = ui::textBox(this, QStringLiteral("TxtReporter")).maxLength(20);
    TxtReporter->setText(
        report ? m_start.reporter
               : (m_context.session.name.isEmpty() ? m_context.session.login : m_context.session.name));
    int row = 0;
    form->addWidget(new QLabel(QStringLiteral("发生时间："), this), row, 0);
    form->addWidget(DTPOnset, row, 1);
    form->addWidget(ChkSerious, row++, 2);
    form->addWidget(new QLabel(QStringLiteral("症状："), this), row, 0);
    form->addWidget(LstSymptoms, row++, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("症状描述："), this), row, 0);
    form->addWidget(TxtDescription, row++, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("处理情况："), this), row, 0);
    form->addWidget(TxtTreatment, row++, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("转归："), this), row, 0);
    form->addWidget(CmbOutcome, row++, 1);
    form->addWidget(new QLabel(QStringLiteral("报告人："), this), row, 0);
    form->addWidget(TxtReporter, row++, 1);
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdSave = ui::button(this, QStringLiteral("CmdSave"), QStringLiteral("保存"), QRect(0, 0, 90, 28));
    auto* close = ui::button(this, QStringLiteral("CmdClose"), QStringLiteral("关闭"), QRect(0, 0, 90, 28));
    buttons->addWidget(CmdSave);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(CmdSave, &QPushButton::clicked, this, &FrmReaction::CmdSave_Click);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

clinic::Reaction FrmReaction::reaction() const
{
    clinic::Reaction r = m_start;
    r.doses.clear();
    for (int i = 0; i < LstDoses->count() && i < m_doses.size(); ++i) {
        if (LstDoses->item(i)->checkState() == Qt::Checked)
            r.doses << m_doses.at(i);
    }
    r.onset = DTPOnset->dateTime();
    r.symptoms.clear();
    for (int i = 0; i < LstSymptoms->count(); ++i) {
        if (LstSymptoms->item(i)->checkState() == Qt::Checked)
            r.symptoms << LstSymptoms->item(i)->text();
    }
    r.description = TxtDescription->toPlainText().trimmed();
    r.serious = ChkSerious->isChecked();
    r.treatment = TxtTreatment->text().trimmed();
    r.outcome = CmbOutcome->currentText();
    r.reporter = TxtReporter->text().trimmed();
    return r;
}

void FrmReaction::CmdSave_Click()
{
    if (!allowed(m_context, clinic::Action::RecordDoses))
        return;
    const QDateTime now = m_context.clock.now();
    clinic::Reaction r = reaction();
    if (r.report != 0 && r.replaces == 0)
        r.found = m_start.found;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        m_saved = clinic::saveReaction(records, r, m_context.session.login, now);
        // A second 保存 changes the report just made, it does not make another.
        m_start = r;
        m_start.report = m_saved;
        if (!m_start.found.isValid())
            m_start.found = now;
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::step(), windowTitle());
        return;
    }
    m_context.dialogs.message(QStringLiteral("第%1号异常反应报告已经保存。").arg(m_saved),
                              platform::Dialogs::Icon::Information);
    emit reportSaved(m_saved);
}

// ---- The list of reports ----

FrmReactions::FrmReactions(AppContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FrmReactions"));
    setWindowTitle(QStringLiteral("疑似预防接种异常反应"));
    setFont(ui::look::song(10.5));
    resize(ui::look::px(15000), ui::look::px(7500));
    auto* layout = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    const QDate today = m_context.clock.today();
    DTPFrom = new QDateEdit(today.addDays(-30), this);
    DTPFrom->setObjectName(QStringLiteral("DTPFrom"));
    DTPTo = new QDateEdit(today, this);
    DTPTo->setObjectName(QStringLiteral("DTPTo"));
    for (QDateEdit* d : {DTPFrom, DTPTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
        ui::look::styleInput(d);
    }
    CmdRefresh = ui::button(this, QStringLiteral("CmdRefresh"), QStringLiteral("查询"), QRect(0, 0, 80, 28));
    period->addWidget(new QLabel(QStringLiteral("发现时间从："), this));
    period->addWidget(DTPFrom);
    period->addWidget(new QLabel(QStringLiteral("到："), this));
    period->addWidget(DTPTo);
    period->addWidget(CmdRefresh);
    period->addStretch();
    layout->addLayout(period);
    GrdReports = new QTableWidget(0, 10, this);
    GrdReports->setObjectName(QStringLiteral("GrdReports"));
    GrdReports->setHorizontalHeaderLabels(
        {QStringLiteral("报告号"), QStringLiteral("儿童"), QStringLiteral("金卡号"),
         QStringLiteral("疫苗（批号）"), QStringLiteral("发生时间"), QStringLiteral("严重"),
         QStringLiteral("转归"), QStringLiteral("上报截止"), QStringLiteral("状态"), QStringLiteral("聚集")});
    GrdReports->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdReports->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdReports->verticalHeader()->hide();
    GrdReports->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(GrdReports, 1);
    LabOverdue = new QLabel(this);
    LabOverdue->setObjectName(QStringLiteral("LabOverdue"));
    ui::look::styleLabel(LabOverdue, ui::look::kDeepRed, ui::look::song(10.5, true));
    layout->addWidget(LabOverdue);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdNew = ui::button(this, QStringLiteral("CmdNew"), QStringLiteral("新报告"), QRect(0, 0, 90, 28));
    CmdSent = ui::button(this, QStringLiteral("CmdSent"), QStringLiteral("已上报"), QRect(0, 0, 90, 28));
    CmdPrint =
        ui::button(this, QStringLiteral("CmdPrint"), QStringLiteral("打印个案卡"), QRect(0, 0, 100, 28));
    for (QPushButton* b : {CmdNew, CmdSent, CmdPrint})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    m_surface = new print::PrintSurface(m_context.preview, this);
    connect(m_surface, &print::PrintSurface::RenderPages, this, &FrmReactions::surface_RenderPages);
    connect(CmdRefresh, &QPushButton::clicked, this, &FrmReactions::refresh);
    connect(CmdNew, &QPushButton::clicked, this, &FrmReactions::CmdNew_Click);
    connect(CmdSent, &QPushButton::clicked, this, &FrmReactions::CmdSent_Click);
    connect(CmdPrint, &QPushButton::clicked, this, &FrmReactions::CmdPrint_Click);
    refresh();
}

FrmReactions::~FrmReactions() = default;

void FrmReactions::refresh()
{
    m_shown.clear();
    m_inCluster.clear();
    QList<clinic::Reaction> all;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        all = clinic::standingReactions(records);
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::work(), windowTitle());
    }
    // Clusters over every report, so that one reaching over the period's edge still counts.
    const QList<QList<int>> clusters = clinic::possibleClusters(all);
    QList<int> clusterOf(all.size(), -1);
    for (int c = 0; c < clusters.size(); ++c) {
        for (int i : clusters.at(c))
            clusterOf[i] = c;
    }
    QList<int> order;
    QList<bool> placed(all.size(), false);
    const QDate from = DTPFrom->date();
    const QDate to = DTPTo->date();
    const auto inPeriod = [&](int i) {
        return all.at(i).found.date() >= from && all.at(i).found.date() <= to;
    };
    for (int i = 0; i < all.size(); ++i) {
        if (placed.at(i) || !inPeriod(i))
            continue;
        // A cluster's reports stand together, where its first report in the period stands.
        const QList<int> members = clusterOf.at(i) >= 0 ? clusters.at(clusterOf.at(i)) : QList<int>{i};
        for (int m : members) {
            if (!placed.at(m) && inPeriod(m)) {
                placed[m] = true;
                order << m;
            }
        }
    }
    const QDateTime now = m_context.clock.now();
    GrdReports->setRowCount(int(order.size()));
    int late = 0;
    for (int row = 0; row < order.size(); ++row) {
        const clinic::Reaction& r = all.at(order.at(row));
        const bool cluster = clusterOf.at(order.at(row)) >= 0;
        m_shown << r;
        m_inCluster << cluster;
        QStringList doses;
        for (const clinic::ReactionDose& d : r.doses)
            doses << QStringLiteral("%1（%2）").arg(d.dose, d.lot);
        QString clusterText;
        if (cluster) {
            const QList<int>& members = clusters.at(clusterOf.at(order.at(row)));
            QStringList lots;
            for (int m : members) {
                for (const QString& lot : all.at(m).lots()) {
                    if (r.lots().contains(lot) && !lots.contains(lot))
                        lots << lot;
                }
            }
            clusterText = QStringLiteral("可能聚集：批号%1一周内%2例")
                              .arg(lots.join(QStringLiteral("、")))
                              .arg(members.size());
        }
        const bool isLate = clinic::overdue(r, cluster, now);
        late += isLate ? 1 : 0;
        const QStringList cells{
            QString::number(r.report),
            r.child,
            QString::number(r.goldCard),
            doses.join(QStringLiteral("、")),
            r.onset.toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            r.serious ? QStringLiteral("是") : QStringLiteral("否"),
            r.outcome,
            clinic::reportDeadline(r, cluster).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
            clinic::deadlineText(r, cluster, now),
            clusterText};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (isLate)
                item->setForeground(ui::look::kDeepRed);
            GrdReports->setItem(row, column, item);
        }
    }
    GrdReports->resizeColumnsToContents();
    LabOverdue->setText(late == 0 ? QString()
                                  : QStringLiteral("有%1份报告已过上报时限，请立即上报！").arg(late));
}

const clinic::Reaction* FrmReactions::chosen() const
{
    const int row = GrdReports->currentRow();
    return row >= 0 && row < m_shown.size() ? &m_shown.at(row) : nullptr;
}

void FrmReactions::CmdNew_Click()
{
    if (!allowed(m_context, clinic::Action::RecordDoses))
        return;
    const std::optional<QString> typed = m_context.dialogs.input(QStringLiteral("请输入儿童的金卡号："));
    if (!typed)
        return;
    bool number = false;
    const qlonglong goldCard = typed->trimmed().toLongLong(&number);
    if (!number || goldCard <= 0) {
        m_context.dialogs.message(QStringLiteral("您没有输入金卡号或您的金卡号有误！"));
        return;
    }
    auto* form = new FrmReaction(m_context, goldCard, nullptr, this);
    connect(form, &FrmReaction::reportSaved, this, &FrmReactions::refresh);
    form->show();
}

void FrmReactions::CmdSent_Click()
{
    const clinic::Reaction* r = chosen();
    if (!r) {
        m_context.dialogs.message(QStringLiteral("请先选择一份报告。"));
        return;
    }
    if (!allowed(m_context, clinic::Action::RecordDoses))
        return;
    try {
        store::Database records(m_context.folder, store::DbFile::Records);
        clinic::markSent(records, *r, m_context.session.login, m_context.clock.now());
    } catch (const store::Error& e) {
        platform::tellFailure(m_context.dialogs, e, platform::Failure::step(), windowTitle());
        return;
    }
    refresh();
}

void FrmReactions::CmdPrint_Click()
{
    const clinic::Reaction* r = chosen();
    if (!r) {
        m_context.dialogs.message(QStringLiteral("请先选择一份报告。"));
        return;
    }
    m_printing = *r;
    m_printingCluster = m_inCluster.value(GrdReports->currentRow());
    m_surface->ShowPreview();
}

void FrmReactions::surface_RenderPages(int reason)
{
    if (reason == 0)
        reactions::begin(*m_surface);
    else
        m_surface->StartDocument();
    QString clinicName = QStringLiteral("预防接种门诊");
    try {
        clinicName = clinic::clinicSignature(m_context.folder);
    } catch (const store::Error&) {
        // The card prints with the general name.
    }
    reactions::drawCaseCard(*m_surface, m_printing, m_printingCluster, clinicName);
}
