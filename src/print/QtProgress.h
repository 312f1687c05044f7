#pragma once
// The programs' progress for long print jobs: a progress dialog with 取消 that appears only when
// a job has run longer than a moment, and keeps the window alive while it is shown.

#include "PageStream.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressDialog;
class QWidget;

namespace print {

class QtProgress : public Progress
{
public:
    /// How long a job runs before the dialog shows, in ms (the dialog's minimum duration).
    static constexpr int kMinimumDuration = 500;

    explicit QtProgress(QWidget* parent) : m_parent(parent) {}
    ~QtProgress() override;

    void begin(const QString& action) override;
    bool pageDone(int done, int total) override;
    void end() override;

private:
    QPointer<QWidget> m_parent;
    QString m_action;
    QElapsedTimer m_timer;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace print
