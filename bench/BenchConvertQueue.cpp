// Taking inputs from a conversion job's queue of 100,000 lines (names of
// files that do not exist, so the first call drops them all): the longest
// single hold of the queue's lock. Other programs take a lock over after
// about 2.5 s; the goal is a hold under 0.5 s.
#include "data/jobs/ConvertJobs.h"
#include "data/core/DataModel.h"
#include "frame/MyFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kLines = 100000;

struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<qs::DataModel> model;
    qs::TConvertJob* job = nullptr;

    Setup()
    {
        qs::DataServices s;
        s.dataRoot = dir.path() + QStringLiteral("/data");
        s.program = qs::ProgramKind::Other;
        s.programSet = true;
        QDir().mkpath(s.dataRoot);
        model = std::make_unique<qs::DataModel>(s);
        model->SetUserGroupIDs({1});
        qs::TRecConvertJob r;
        qs::InitRecConvertJob(r);
        r.Name = QStringLiteral("Large");
        r.JobID = 5;
        r.SourceDir = dir.path() + QStringLiteral("/in");
        r.SourceFileExts = QStringLiteral("PDF");
        job = model->ConvertJobs().AddJob(r);
    }
};

qint64 g_longestHold = 0;
double g_callMs = 0;

void BM_GetNextInputInQueue100k(benchmark::State& state)
{
    Setup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.job->BuildLargeQueueFile(kLines);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        qs::TRecInput in;
        int count = 0;
        bool modified = false;
        setup.job->GetNextInputInQueue(false, count, in, modified);
        g_callMs = double(t.nsecsElapsed()) / 1e6;
        if (!modified || count != 0)
            state.SkipWithError("the queue was not cleaned");
    }
    g_longestHold = setup.job->LongestQueueHoldMs();
}
BENCHMARK(BM_GetNextInputInQueue100k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("Queue of %d lines: longest hold of the queue's lock %lld ms (whole call %.0f ms); "
                "goal under 500 ms\n",
                kLines, static_cast<long long>(g_longestHold), g_callMs);
    const int rc = g_longestHold >= 500 ? 1 : 0;
    if (rc != 0)
        std::printf("FAIL: a hold of the queue's lock took 0.5 s or more\n");
    benchmark::Shutdown();
    return rc;
}
