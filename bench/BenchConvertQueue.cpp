// Taking inputs from a conversion job's queue of 10,000 and 100,000 lines
// (names of files that are no longer in the source folder, so the first call
// drops them all): the longest single hold of the queue's lock. Other
// programs take a lock over after about 2.5 s; the goals are a hold under
// 0.5 s at 100,000 lines and one that grows no faster than the queue (at
// most 12x for 10x the lines).
#include "data/core/DataModel.h"
#include "data/jobs/ConvertJobs.h"
#include "frame/MyFile.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr double kMaxGrowth = 12.0;
constexpr qint64 kGrowthCountsFromMs = 50;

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
        // The folder is there, its files are gone (taken and moved away).
        QDir().mkpath(r.SourceDir);
        job = model->ConvertJobs().AddJob(r);
    }
};

struct Figures {
    qint64 longestHold = 0;
    double callMs = 0;
};
std::map<int, Figures> g_figures; // by the queue's lines

void BM_GetNextInputInQueue(benchmark::State& state)
{
    const int lines = int(state.range(0));
    Setup setup;
    for (auto _ : state) {
        state.PauseTiming();
        setup.job->BuildLargeQueueFile(lines);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        qs::TRecInput in;
        int count = 0;
        bool modified = false;
        setup.job->GetNextInputInQueue(false, count, in, modified);
        g_figures[lines].callMs = double(t.nsecsElapsed()) / 1e6;
        if (!modified || count != 0)
            state.SkipWithError("the queue was not cleaned");
    }
    g_figures[lines].longestHold = setup.job->LongestQueueHoldMs();
}
BENCHMARK(BM_GetNextInputInQueue)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [lines, f] : g_figures)
        std::printf(
            "Queue of %d lines: longest hold of the queue's lock %lld ms (last call %.0f ms)\n",
            lines, static_cast<long long>(f.longestHold), f.callMs);
    const qint64 large = g_figures.count(kLarge) ? g_figures[kLarge].longestHold : 0;
    std::printf("Goal: under 500 ms at %d lines, at most %.0fx for 10x the lines\n", kLarge,
                kMaxGrowth);
    int rc = 0;
    if (large >= 500) {
        std::printf("FAIL: a hold of the queue's lock took 0.5 s or more\n");
        rc = 1;
    }
    if (g_figures.count(kSmall) && g_figures.count(kLarge)) {
        const qint64 small = g_figures[kSmall].longestHold;
        const double growth = double(large) / double(qMax<qint64>(1, small));
        std::printf("Growth for 10x the lines: %.1fx\n", growth);
        // Holds of a few milliseconds are whole milliseconds and disk noise:
        // the growth counts once the larger hold is long enough to matter.
        if (growth > kMaxGrowth && large >= kGrowthCountsFromMs) {
            std::printf("FAIL: the hold grows faster than the queue\n");
            rc = 1;
        }
    }
    benchmark::Shutdown();
    return rc;
}
