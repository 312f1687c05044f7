#include "Form2.h"

#include "platform/Look.h"

#include <QPainter>

Form2::Form2(const AppContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("报表"));
    setFixedSize(platform::look::px(9945), platform::look::px(8370));
}

void Form2::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    platform::look::paintGradient(painter, rect());
}
