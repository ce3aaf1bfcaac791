#pragma once

#include <QDateTime>
#include <QList>

namespace qs {

// "Now" and every retry wait go through the clock, so tests of failure paths
// run in milliseconds and never depend on the wall clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;      // local time
    virtual qint64 monotonicMs() const = 0; // for time-outs
    virtual void sleep(int ms) = 0;
};

// The process clock; the system clock unless a test installed another.
Clock& clock();
// Installs a clock (not owned); nullptr restores the system clock.
void setClock(Clock* c);

// A clock that moves only when told to, or when someone sleeps on it.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53, 589)))
        : m_now(std::move(start))
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 monotonicMs() const override { return m_mono; }
    void sleep(int ms) override
    {
        m_sleeps.append(ms);
        advance(ms);
    }
    void advance(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_mono += ms;
    }
    void setNow(const QDateTime& t) { m_now = t; }
    const QList<int>& sleeps() const { return m_sleeps; }

private:
    QDateTime m_now;
    qint64 m_mono = 0;
    QList<int> m_sleeps;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { setClock(&c); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace qs
