#pragma once
// A clock that stands still at a chosen moment, and moves only when told.

#include "platform/Clock.h"

namespace testsupport {

class FakeClock : public platform::Clock
{
public:
    explicit FakeClock(QDateTime now = QDateTime(QDate(2004, 5, 3), QTime(9, 30))) : m_now(std::move(now)) {}
    QDate today() const override { return m_now.date(); }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& now) { m_now = now; }
    void setToday(const QDate& day) { m_now.setDate(day); }

private:
    QDateTime m_now;
};

} // namespace testsupport
