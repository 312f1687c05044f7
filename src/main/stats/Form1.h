#pragma once
// The 统计窗口 (being built).

#include "AppContext.h"

#include <QWidget>

class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(const AppContext& context, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppContext m_context;
};
