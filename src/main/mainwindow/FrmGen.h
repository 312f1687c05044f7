#pragma once
// The 主程序窗口 (being built).

#include "AppContext.h"

#include <QWidget>

class FrmGen : public QWidget
{
    Q_OBJECT

public:
    explicit FrmGen(const AppContext& context, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppContext m_context;
};
