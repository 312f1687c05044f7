#include "FrmStart.h"

#include "platform/Look.h"

#include <QPainter>

FrmStart::FrmStart(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
                   QWidget* parent)
    : QWidget(parent), m_folder(folder), m_dialogs(dialogs), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmStart"));
    setWindowTitle(QStringLiteral("初始设定"));
    setFixedSize(platform::look::px(7830), platform::look::px(6870));
}

void FrmStart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}
