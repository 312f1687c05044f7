#include "QtProgress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace print {

QtProgress::~QtProgress()
{
    end();
}

void QtProgress::begin(const QString& action)
{
    end();
    m_action = action;
    m_timer.start();
}

bool QtProgress::pageDone(int done, int total)
{
    if (!m_dialog) {
        // A short job never shows a dialog; nor is any event handled while nothing is shown.
        if (m_timer.elapsed() < kMinimumDuration)
            return true;
        m_dialog = new QProgressDialog(m_parent);
        m_dialog->setWindowTitle(QStringLiteral("Pelvarinostrum"));
        m_dialog->setCancelButtonText(QStringLiteral("取消"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(kMinimumDuration);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->setMinimumWidth(360);
        m_dialog->show();
    }
    // A total of 0 shows a busy bar.
    m_dialog->setRange(0, std::max(total, 0));
    m_dialog->setLabelText(
        total > 0 ? QStringLiteral("正在%1第 %2 页，共 %3 页……").arg(m_action).arg(done).arg(total)
                  : QStringLiteral("正在%1第 %2 页……").arg(m_action).arg(done));
    if (total > 0)
        m_dialog->setValue(std::min(done, total));
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void QtProgress::end()
{
    delete m_dialog.data();
    m_dialog = nullptr;
}

} // namespace print
