#pragma once
// The setup program's schedule and print text editor (being built).

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "store/AppFolder.h"

#include <QWidget>

class FrmStart : public QWidget
{
    Q_OBJECT

public:
    FrmStart(const store::AppFolder& folder, platform::Dialogs& dialogs, const platform::Clock& clock,
             QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    store::AppFolder m_folder;
    platform::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
};
