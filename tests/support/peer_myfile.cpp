// Plays another suite program that adds lines to a shared list file:
// qs_peer_myfile <file> <prefix> <count>
// Waits run at a fifth of their length, so a busy lock costs little time;
// a call that gave up on the lock is repeated.
#include "frame/MyFile.h"
#include "platform/Clock.h"

#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <cstdio>

namespace {

class QuickClock : public qs::Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void sleep(int ms) override { QThread::msleep(static_cast<unsigned long>(ms / 5)); }

    QuickClock() { m_timer.start(); }

private:
    QElapsedTimer m_timer;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: qs_peer_myfile <file> <prefix> <count>\n");
        return 2;
    }
    QuickClock clk;
    qs::ScopedClock scoped(clk);
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = QString::fromLocal8Bit(argv[3]).toInt();
    qs::TMyFile f;
    int retries = 0;
    for (int i = 0; i < count; ++i) {
        int tries = 0;
        do {
            f.Add(file, prefix + QString::number(i), false);
        } while (!f.Sucess() && ++tries < 100);
        if (!f.Sucess()) {
            std::fprintf(stderr, "line %d: %s\n", i, qPrintable(f.Info()));
            return 1;
        }
        retries += tries;
    }
    std::fprintf(stderr, "%d calls repeated\n", retries);
    return 0;
}
