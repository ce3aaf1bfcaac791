/*
 * Supplies the process clock: a system clock built on first use, unless setClock installed
 * another, which clock() then returns.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QThread>

namespace qs {

namespace {

class SystemClock : public Clock {
public:
    // The timer starts here, so monotonicMs counts from the first clock() call.
    SystemClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void sleep(int ms) override
    {
        if (ms > 0)
            QThread::msleep(static_cast<unsigned long>(ms));
    }

private:
    QElapsedTimer m_timer;
};

Clock* g_installed = nullptr;

} // namespace

Clock& clock()
{
    static SystemClock system;
    return g_installed ? *g_installed : system;
}

void setClock(Clock* c)
{
    g_installed = c;
}

} // namespace qs
