#include "Form1.h"

#include "platform/Look.h"

#include <QPainter>

Form1::Form1(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("统计"));
    setFixedSize(platform::look::px(12750), platform::look::px(9615));
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}
