#pragma once
// The 报表窗口 (being built).

#include "AppContext.h"

#include <QWidget>

class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(const AppContext& context, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppContext m_context;
};
