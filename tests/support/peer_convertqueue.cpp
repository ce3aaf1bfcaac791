// Plays the conversion agent of another computer taking inputs from a job's
// queue. Usage:
//   qs_peer_convertqueue <log> <data root> <source folder> <job id> all <stop file>
//     takes inputs until the queue gives none and the stop file exists;
//     logs "taken <path>" for each, then "done".
//   qs_peer_convertqueue <log> <data root> <source folder> <job id> once <go file>
//     takes one input; its first wait for the queue's lock logs "waiting"
//     and lasts until the go file exists (so a test can change the disk
//     between the walk over the lines and the locked edit); logs
//     "taken <path>" (empty when nothing was usable), then "done".
#include "data/core/BasicDataCoreAccess.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/MyFile.h"
#include "platform/Clock.h"
#include "support/PeerLog.h"
#include "support/QuickClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

using qs::test::peer::logLine;
using qs::test::peer::waitForFile;

// The first lock wait is held at a gate; later ones sleep four times as
// long, so the test's own lock is never taken over as abandoned.
class GateClock : public qs::Clock {
public:
    explicit GateClock(QString go) : m_go(std::move(go)) { m_timer.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_timer.elapsed(); }
    void sleep(int ms) override
    {
        if (ms == qs::TMyFile::kLockWaitMs && !m_passed) {
            m_passed = true;
            logLine(QStringLiteral("waiting"));
            waitForFile(m_go);
        }
        QThread::msleep(static_cast<unsigned long>(ms) * 4);
    }

private:
    QString m_go;
    bool m_passed = false;
    QElapsedTimer m_timer;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: qs_peer_convertqueue <log> <data root> <source> <job id> "
                             "all|once <file>\n");
        return 2;
    }
    qs::test::peer::logPath() = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLocal8Bit(argv[5]);
    const QString file = QString::fromLocal8Bit(argv[6]);

    qs::DataServices s;
    s.dataRoot = QString::fromLocal8Bit(argv[2]);
    s.program = qs::ProgramKind::ConverterAgent;
    s.programSet = true;
    qs::DataModel model(s);
    model.setDataCore(std::make_unique<qs::BasicDataCoreAccess>());
    model.SetUserGroupIDs({1});
    qs::TConvertJobs& jobs = model.ConvertJobs();
    jobs.NotifyAgent = [] {};
    qs::TRecConvertJob r;
    qs::InitRecConvertJob(r);
    r.Name = QStringLiteral("Shared queue");
    r.JobID = QString::fromLocal8Bit(argv[4]).toInt();
    r.SourceDir = QString::fromLocal8Bit(argv[3]);
    r.SourceFileExts = QStringLiteral("PDF");
    qs::TConvertJob job(&jobs, r);

    // "all" waits for the lock as briefly as the test and the adding peer do.
    qs::test::QuickClock quick;
    std::unique_ptr<GateClock> gate;
    std::unique_ptr<qs::ScopedClock> scoped;
    if (mode == QStringLiteral("once")) {
        gate = std::make_unique<GateClock>(file);
        scoped = std::make_unique<qs::ScopedClock>(*gate);
    } else {
        scoped = std::make_unique<qs::ScopedClock>(quick);
    }
    QDeadlineTimer deadline(240000);
    while (!deadline.hasExpired()) {
        qs::TRecInput in;
        int count = 0;
        bool modified = false;
        job.GetNextInputInQueue(false, count, in, modified);
        if (mode == QStringLiteral("once") || !in.Path.isEmpty())
            logLine(QStringLiteral("taken ") + in.Path);
        if (mode == QStringLiteral("once"))
            break;
        if (in.Path.isEmpty()) {
            if (QFileInfo::exists(file))
                break;
            QThread::msleep(5);
        }
    }
    logLine(QStringLiteral("done"));
    return 0;
}
