#include "DoseScreening.h"

#include "clinic/CardRules.h"
#include "clinic/Reactions.h"
#include "pages/ReactionPages.h"
#include "platform/Formats.h"
#include "print/PrintSurface.h"
#include "store/Database.h"
#include "store/Error.h"
#include "store/Records.h"
#include "store/RecordsVocabulary.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

FrmScreening::FrmScreening(platform::Dialogs& dialogs, clinic::Screening start, const QString& consentText,
                           const QDate& today, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_start(std::move(start)), m_today(today)
{
    setObjectName(QStringLiteral("FrmScreening"));
    setWindowTitle(QStringLiteral("接种前筛查与知情同意"));
    setFont(ui::look::song(10.5));
    setMinimumWidth(ui::look::px(9000));
    auto* layout = new QVBoxLayout(this);
    LabDose = new QLabel(QStringLiteral("%1（金卡号 %2）　%3%4")
                             .arg(m_start.child)
                             .arg(m_start.goldCard)
                             .arg(m_start.dose, m_start.productName.isEmpty()
                                                    ? QString()
                                                    : QStringLiteral("　") + m_start.productName),
                         this);
    LabDose->setObjectName(QStringLiteral("LabDose"));
    ui::look::styleLabel(LabDose, ui::look::kBlue, ui::look::song(10.5, true));
    layout->addWidget(LabDose);

    auto* questions = new QGridLayout;
    for (int i = 0; i < m_start.questions.size(); ++i) {
        auto* q = new QLabel(QStringLiteral("%1. %2").arg(i + 1).arg(m_start.questions.at(i)), this);
        q->setWordWrap(true);
        QComboBox* answer = ui::dropDown(this, QStringLiteral("CmbAnswer(%1)").arg(i))
                                .items({QStringLiteral("否"), QStringLiteral("是")});
        answer->setMinimumWidth(ui::look::px(1050));
        questions->addWidget(q, i, 0);
        questions->addWidget(answer, i, 1);
        CmbAnswer << answer;
    }
    questions->setColumnStretch(0, 1);
    layout->addLayout(questions);

    auto* form = new QGridLayout;
    const auto label = [this](const QString& text) { return new QLabel(text, this); };
    CmbDecision = ui::dropDown(this, QStringLiteral("CmbDecision"))
                      .items({clinic::decisionText(clinic::Decision::Give),
                              clinic::decisionText(clinic::Decision::Postpone),
                              clinic::decisionText(clinic::Decision::Refuse)});
    CmbDecision->setCurrentIndex(0);
    TxtReason = ui::textBox(this, QStringLiteral("TxtReason")).maxLength(100);
    DTPNewDate = new QDateEdit(this);
    DTPNewDate->setObjectName(QStringLiteral("DTPNewDate"));
    DTPNewDate->setCalendarPopup(true);
    DTPNewDate->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    DTPNewDate->setDate(today.addDays(7));
    ui::look::styleInput(DTPNewDate);
    TxtGuardian = ui::textBox(this, QStringLiteral("TxtGuardian")).maxLength(20);
    TxtGuardian->setText(m_start.guardian);
    CmbRelation =
        ui::dropDown(this, QStringLiteral("CmbRelation")).items(clinic::guardianRelations()).editable();
    CmbRelation->lineEdit()->setMaxLength(10);
    CmbRelation->setEditText(m_start.relation);
    ChkInformed = new QCheckBox(QStringLiteral("已告知疫苗的品种、作用、禁忌、不良反应和注意事项"), this);
    ChkInformed->setObjectName(QStringLiteral("ChkInformed"));
    ChkConsented = new QCheckBox(QStringLiteral("监护人同意接种"), this);
    ChkConsented->setObjectName(QStringLiteral("ChkConsented"));
    CmbFee = ui::dropDown(this, QStringLiteral("CmbFee")).items(clinic::fees());
    CmbFee->setCurrentIndex(m_start.selfPaid ? 1 : 0);
    form->addWidget(label(QStringLiteral("决定：")), 0, 0);
    form->addWidget(CmbDecision, 0, 1);
    form->addWidget(label(QStringLiteral("暂缓至：")), 0, 2);
    form->addWidget(DTPNewDate, 0, 3);
    form->addWidget(label(QStringLiteral("原因：")), 1, 0);
    form->addWidget(TxtReason, 1, 1, 1, 3);
    form->addWidget(label(QStringLiteral("监护人：")), 2, 0);
    form->addWidget(TxtGuardian, 2, 1);
    form->addWidget(label(QStringLiteral("关系：")), 2, 2);
    form->addWidget(CmbRelation, 2, 3);
    form->addWidget(ChkInformed, 3, 0, 1, 4);
    form->addWidget(ChkConsented, 4, 0, 1, 2);
    form->addWidget(label(QStringLiteral("费用：")), 4, 2);
    form->addWidget(CmbFee, 4, 3);
    layout->addLayout(form);

    TxtConsent = new QPlainTextEdit(consentText, this);
    TxtConsent->setObjectName(QStringLiteral("TxtConsent"));
    TxtConsent->setReadOnly(true);
    TxtConsent->setMaximumHeight(ui::look::px(1800));
    ui::look::styleInput(TxtConsent);
    layout->addWidget(TxtConsent);

    auto* buttons = new QHBoxLayout;
    CmdPrintConsent = ui::button(this, QStringLiteral("CmdPrintConsent"), QStringLiteral("打印告知书"),
                                 QRect(0, 0, 100, 28));
    buttons->addWidget(CmdPrintConsent);
    buttons->addStretch();
    CmdOk = ui::button(this, QStringLiteral("CmdOk"), QStringLiteral("确定"), QRect(0, 0, 90, 28));
    CmdCancel = ui::button(this, QStringLiteral("CmdCancel"), QStringLiteral("取消"), QRect(0, 0, 90, 28));
    buttons->addWidget(CmdOk);
    buttons->addWidget(CmdCancel);
    layout->addLayout(buttons);

    connect(CmdOk, &QPushButton::clicked, this, &FrmScreening::CmdOk_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(CmdPrintConsent, &QPushButton::clicked, this, [this] {
        if (printConsent)
            printConsent();
    });
    connect(CmbDecision, &QComboBox::currentIndexChanged, this, &FrmScreening::CmbDecision_Change);
    CmbDecision_Change();
}

void FrmScreening::CmbDecision_Change()
{
    const bool postpone = CmbDecision->currentText() == clinic::decisionText(clinic::Decision::Postpone);
    DTPNewDate->setEnabled(postpone);
}

clinic::Screening FrmScreening::screening() const
{
    clinic::Screening s = m_start;
    s.answers.clear();
    for (const QComboBox* box : CmbAnswer) {
        s.answers << (box->currentIndex() < 0
                          ? std::optional<bool>()
                          : std::optional<bool>(box->currentText() == QStringLiteral("是")));
    }
    s.decision = clinic::decisionFromText(CmbDecision->currentText()).value_or(clinic::Decision::Give);
    s.reason = TxtReason->text().trimmed();
    s.newDate = s.decision == clinic::Decision::Postpone ? DTPNewDate->date() : QDate();
    s.guardian = TxtGuardian->text().trimmed();
    s.relation = CmbRelation->currentText().trimmed();
    s.informed = ChkInformed->isChecked();
    s.consented = ChkConsented->isChecked();
    s.selfPaid = CmbFee->currentIndex() == 1;
    return s;
}

void FrmScreening::CmdOk_Click()
{
    if (const QString problem = clinic::screeningProblem(screening(), m_today); !problem.isEmpty()) {
        m_dialogs.message(problem, platform::Dialogs::Icon::Warning);
        return;
    }
    accept();
}

DoseScreening::DoseScreening(AppContext context, QWidget* page)
    : QObject(page), m_context(std::move(context)), m_page(page)
{
    setObjectName(QStringLiteral("doseScreening"));
    run = [](FrmScreening& dialog) { return dialog.exec() == QDialog::Accepted; };
}

std::optional<ScreenedVisit> DoseScreening::screen(const QList<clinic::DoseRecord>& doses,
                                                   const QString& guardian)
{
    ScreenedVisit visit;
    const QDateTime now = m_context.clock.now();
    std::unique_ptr<store::Database> records;
    for (const clinic::DoseRecord& d : doses) {
        // Screening comes before the needle: a dose typed in afterwards or given elsewhere has none.
        if (d.givenDate != now.date() || d.source == clinic::kElsewhere)
            continue;
        if (!records)
            records = std::make_unique<store::Database>(m_context.folder, store::DbFile::Records);
        const clinic::ScreeningSetup setup = clinic::screeningSetupFor(*records, d.product);
        clinic::Screening start;
        start.goldCard = d.goldCard;
        start.child = d.child;
        start.dose = d.dose;
        start.product = d.product;
        start.productName = d.productName;
        start.questions = setup.questions;
        start.guardian = guardian;
        start.by = m_context.session.login;
        start.at = now;
        if (!visit.screenings.isEmpty()) {
            // The same guardian answers for every dose of the visit.
            start.guardian = visit.screenings.last().guardian;
            start.relation = visit.screenings.last().relation;
        }
        for (const clinic::Product& p : clinic::currentProducts(*records)) {
            if (p.id == d.product && d.product > 0)
                start.selfPaid = p.kind == clinic::productKinds().at(1);
        }
        const QString text = setup.consentText.contains(QStringLiteral("%1"))
                                 ? setup.consentText.arg(d.productName.isEmpty() ? d.dose : d.productName)
                                 : setup.consentText;
        FrmScreening dialog(m_context.dialogs, start, text, now.date(), m_page);
        const QString product = d.productName.isEmpty() ? d.dose : d.productName;
        dialog.printConsent = [this, product, text] {
            print::PrintSurface surface(m_context.preview);
            connect(&surface, &print::PrintSurface::RenderPages, &surface, [&](int reason) {
                if (reason == 0)
                    reactions::begin(surface);
                else
                    surface.StartDocument();
                QString signature = QStringLiteral("预防接种门诊");
                try {
                    signature = clinic::clinicSignature(m_context.folder);
                } catch (const store::Error&) {
                    // The paper signs with the general name.
                }
                reactions::drawConsent(surface, product, text, signature);
            });
            surface.ShowPreview();
        };
        if (!run(dialog))
            return std::nullopt;
        clinic::Screening s = dialog.screening();
        if (const QString problem = clinic::screeningProblem(s, now.date()); !problem.isEmpty()) {
            m_context.dialogs.message(problem, platform::Dialogs::Icon::Warning);
            return std::nullopt;
        }
        s.consentAt = s.consented ? now : QDateTime();
        if (s.decision != clinic::Decision::Give)
            visit.withheld << s.dose;
        visit.screenings << s;
    }
    return visit;
}

VisitWrite visitWrite(const ScreenedVisit& visit, const QList<schedule::ScheduleRow>& rows,
                      const QStringList& cardColumns, const QVariantList& card, QList<QDate> recorded,
                      QList<QPair<QString, QDate>> doses, const schedule::ClinicDays& days,
                      const QDate& today)
{
    store::Values moved;
    for (int r = 0; r < rows.size(); ++r) {
        if (visit.withheld.contains(rows.at(r).name))
            recorded[r] = QDate();
    }
    doses.removeIf([&visit](const auto& d) { return visit.withheld.contains(d.first); });
    for (const clinic::Screening& s : visit.screenings) {
        if (s.decision == clinic::Decision::Postpone)
            moved += clinic::postponedDueDates(rows, cardColumns, card, s.dose, s.newDate, days);
    }
    store::Values given = schedule::givenDateUpdate(rows, cardColumns, card, recorded, days, today);
    // A postponed dose's own due date wins over one its given reference would move it to.
    given.removeIf([&moved](const auto& v) {
        return std::any_of(moved.cbegin(), moved.cend(), [&v](const auto& u) { return u.first == v.first; });
    });
    return VisitWrite{given + moved, doses};
}

void appendScreenings(store::Database& through, const ScreenedVisit& visit)
{
    for (const clinic::Screening& s : visit.screenings)
        store::appendRecordThrough(through, store::table::kScreenings, clinic::screeningValues(s));
}

QString visitMessage(const ScreenedVisit& visit, bool anyGiven)
{
    QStringList lines;
    lines << (anyGiven ? QStringLiteral("接种日期已经记入数据库！")
                       : QStringLiteral("筛查结果已经记入数据库！"));
    for (const clinic::Screening& s : visit.screenings) {
        if (s.decision == clinic::Decision::Postpone)
            lines << QStringLiteral("%1：暂缓，应种日期改为%2。")
                         .arg(s.dose, platform::Formats::longDate(s.newDate));
        else if (s.decision == clinic::Decision::Refuse)
            lines << QStringLiteral("%1：拒种，仍列为应种。").arg(s.dose);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString newCardWithheldMessage(const QStringList& withheld)
{
    return QStringLiteral("%1今天不接种：请选中它，在接种日期中输入一个空格把它从已接种疫苗接种日期表中去掉，"
                          "先存入卡片，再用“确定”记录它的暂缓或拒种。\r\n卡片没有存入数据库。")
        .arg(withheld.join(QStringLiteral("、")));
}
