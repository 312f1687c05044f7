#pragma once
// 留观: the children watched for 30 minutes after their doses, each with a countdown. When a
// child's time is up the desk hears the bell and reads a line that stays until acknowledged; a
// reaction seen in the meantime is reported from here.

#include "AppContext.h"
#include "clinic/Observation.h"

#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTimer;

class FrmObservation : public QWidget
{
    Q_OBJECT

public:
    FrmObservation(AppContext context, QWidget* parent = nullptr);

    QTableWidget* GrdWatched; // 儿童, 金卡号, 疫苗, 开始, 剩余
    QListWidget* LstTold;     // the lines of children whose time is up, until acknowledged
    QPushButton* CmdAcknowledge;
    QPushButton* CmdReaction;
    QPushButton* CmdReports; // 异常反应报告: the list of reports
    QTimer* Timer1;

    /// A child starts 30 minutes of watching now; shown at once.
    void watch(qlonglong goldCard, const QString& child, const QStringList& doses);
    /// The countdowns again, and the desk told of every child whose time came up since.
    void tick();
    const QList<clinic::Observed>& watched() const { return m_watched; }
    /// How often the bell rang: once a child whose time is up.
    int bellsRung() const { return m_bells; }

    /// What 记录反应 opens for the chosen child: a new report for the card.
    std::function<void(const clinic::Observed&)> recordReaction;

private:
    void CmdAcknowledge_Click();
    void CmdReaction_Click();
    void CmdReports_Click();
    void showRows();

    AppContext m_context;
    QList<clinic::Observed> m_watched;
    int m_bells = 0;
};

/// Puts the child on the list when one of the doses just written was given today.
void watchAfterDoses(FrmObservation& observation, qlonglong goldCard, const QString& child,
                     const QList<QPair<QString, QDate>>& doses, const QDate& today);
