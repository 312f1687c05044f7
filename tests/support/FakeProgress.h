#pragma once
// A progress for long print jobs that a test drives: it records every page it hears of and,
// when told to, cancels after a given page, as a user pressing 取消 would.

#include "print/PageStream.h"

#include <QList>
#include <QStringList>

namespace testsupport {

class FakeProgress : public print::Progress
{
public:
    /// Cancel once `pages` pages of the next job are done (0: never).
    void cancelAfter(int pages) { m_cancelAfter = pages; }

    void begin(const QString& action) override
    {
        actions.append(action);
        done.clear();
        ended = false;
    }
    bool pageDone(int page, int total) override
    {
        done.append(page);
        lastTotal = total;
        return m_cancelAfter == 0 || page < m_cancelAfter;
    }
    void end() override { ended = true; }

    QStringList actions;
    QList<int> done;
    int lastTotal = 0;
    bool ended = false;

private:
    int m_cancelAfter = 0;
};

} // namespace testsupport
