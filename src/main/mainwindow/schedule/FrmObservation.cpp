#include "FrmObservation.h"

#include "FrmReaction.h"
#include "ui/Controls.h"
#include "ui/Look.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

FrmObservation::FrmObservation(AppContext context, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_context(std::move(context))
{
    setObjectName(QStringLiteral("FrmObservation"));
    setWindowTitle(QStringLiteral("留观（接种后%1分钟）").arg(clinic::kObservationMinutes));
    setFont(ui::look::song(10.5));
    resize(ui::look::px(8400), ui::look::px(5400));
    auto* layout = new QVBoxLayout(this);
    GrdWatched = new QTableWidget(0, 5, this);
    GrdWatched->setObjectName(QStringLiteral("GrdWatched"));
    GrdWatched->setHorizontalHeaderLabels({QStringLiteral("儿童"), QStringLiteral("金卡号"),
                                           QStringLiteral("疫苗"), QStringLiteral("开始"),
                                           QStringLiteral("剩余")});
    GrdWatched->setSelectionBehavior(QAbstractItemView::SelectRows);
    GrdWatched->setSelectionMode(QAbstractItemView::SingleSelection);
    GrdWatched->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GrdWatched->verticalHeader()->hide();
    GrdWatched->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(GrdWatched, 3);
    auto* told = new QLabel(QStringLiteral("留观已满，请确认："), this);
    ui::look::styleLabel(told, ui::look::kDeepRed, ui::look::song(10.5, true));
    layout->addWidget(told);
    LstTold = new QListWidget(this);
    LstTold->setObjectName(QStringLiteral("LstTold"));
    ui::look::styleInput(LstTold);
    LstTold->setStyleSheet(LstTold->styleSheet() + QStringLiteral("QListWidget { color: #c00000; }"));
    layout->addWidget(LstTold, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    CmdReaction =
        ui::button(this, QStringLiteral("CmdReaction"), QStringLiteral("记录反应"), QRect(0, 0, 96, 28));
    CmdAcknowledge =
        ui::button(this, QStringLiteral("CmdAcknowledge"), QStringLiteral("确认离开"), QRect(0, 0, 96, 28));
    CmdReports =
        ui::button(this, QStringLiteral("CmdReports"), QStringLiteral("异常反应报告"), QRect(0, 0, 110, 28));
    buttons->insertWidget(0, CmdReports);
    buttons->addWidget(CmdReaction);
    buttons->addWidget(CmdAcknowledge);
    layout->addLayout(buttons);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &FrmObservation::tick);
    connect(CmdAcknowledge, &QPushButton::clicked, this, &FrmObservation::CmdAcknowledge_Click);
    connect(CmdReaction, &QPushButton::clicked, this, &FrmObservation::CmdReaction_Click);
    connect(CmdReports, &QPushButton::clicked, this, &FrmObservation::CmdReports_Click);
    recordReaction = [this](const clinic::Observed& o) {
        auto* form = new FrmReaction(m_context, o.goldCard, nullptr, this);
        form->show();
    };
}

void FrmObservation::CmdReports_Click()
{
    auto* list = findChild<FrmReactions*>(QString(), Qt::FindDirectChildrenOnly);
    if (!list)
        list = new FrmReactions(m_context, this);
    else
        list->refresh();
    list->show();
    list->raise();
}

void FrmObservation::watch(qlonglong goldCard, const QString& child, const QStringList& doses)
{
    clinic::Observed o{goldCard, child, doses, m_context.clock.now()};
    // A child given another dose later in the visit is watched from the last dose.
    m_watched.removeIf([goldCard](const clinic::Observed& w) { return w.goldCard == goldCard; });
    m_watched.append(o);
    showRows();
    if (!Timer1->isActive())
        Timer1->start();
    show();
    raise();
}

void FrmObservation::tick()
{
    const QDateTime now = m_context.clock.now();
    for (clinic::Observed& o : m_watched) {
        if (o.over(now) && !o.told) {
            o.told = true;
            ++m_bells;
            QApplication::beep();
            auto* line = new QListWidgetItem(clinic::timeUpLine(o), LstTold);
            line->setData(Qt::UserRole, o.goldCard);
        }
    }
    showRows();
    if (m_watched.isEmpty())
        Timer1->stop();
}

void FrmObservation::showRows()
{
    const QDateTime now = m_context.clock.now();
    GrdWatched->setRowCount(int(m_watched.size()));
    for (int row = 0; row < m_watched.size(); ++row) {
        const clinic::Observed& o = m_watched.at(row);
        const QStringList cells{o.child, QString::number(o.goldCard), o.doses.join(QStringLiteral("、")),
                                o.start.toString(QStringLiteral("HH:mm")), clinic::countdownText(o, now)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (o.over(now))
                item->setForeground(ui::look::kDeepRed);
            GrdWatched->setItem(row, column, item);
        }
    }
}

void FrmObservation::CmdAcknowledge_Click()
{
    // The line chosen, else the oldest: the child leaves the list with it.
    QListWidgetItem* line = LstTold->currentItem() ? LstTold->currentItem() : LstTold->item(0);
    if (!line)
        return;
    const qlonglong goldCard = line->data(Qt::UserRole).toLongLong();
    delete line;
    m_watched.removeIf([goldCard](const clinic::Observed& w) { return w.goldCard == goldCard && w.told; });
    showRows();
}

void FrmObservation::CmdReaction_Click()
{
    const int row = GrdWatched->currentRow();
    if (row < 0 || row >= m_watched.size()) {
        m_context.dialogs.message(QStringLiteral("请先在留观名单中选择儿童。"));
        return;
    }
    if (recordReaction)
        recordReaction(m_watched.at(row));
}

void watchAfterDoses(FrmObservation& observation, qlonglong goldCard, const QString& child,
                     const QList<QPair<QString, QDate>>& doses, const QDate& today)
{
    QStringList names;
    for (const auto& [dose, given] : doses) {
        if (given == today)
            names << dose;
    }
    if (!names.isEmpty())
        observation.watch(goldCard, child, names);
}
