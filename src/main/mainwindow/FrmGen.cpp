#include "FrmGen.h"

#include "platform/Look.h"

#include <QPainter>

FrmGen::FrmGen(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("FrmGen"));
    setWindowTitle(QStringLiteral("Pelvarinostrum"));
    setFixedSize(platform::look::px(9345), platform::look::px(8295));
}

void FrmGen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}
