#pragma once

#include "platform/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

namespace qs::test {

// Real time, but every wait for another process's lock lasts a fifth of its
// length: the processes of a race test meet at the lock more often per
// second, and a busy lock costs little time. Header-only, for the peer
// programs too.
class QuickClock : public Clock {
public:
    QuickClock() { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms / 5)); }

private:
    QElapsedTimer m_timer;
};

} // namespace qs::test
