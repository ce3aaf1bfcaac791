// Reading a conversion job's text with 20,000 numbered destination blocks
// (about 1.1 MB), as a job file in the shared job folder may hold: every
// computer reads it at start-up, on the GUI thread, so it must take well
// under a second.
#include "data/jobs/ConvertJobRecord.h"
#include "data/store/DataUtils.h"

#include "BenchGoal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kBlocks = 20000;

QString jobText()
{
    qs::TRecConvertJob job;
    qs::InitRecConvertJob(job);
    job.Name = QStringLiteral("Many destinations");
    job.SourceDir = QStringLiteral("/srv/scans/in");
    for (int n = 1; n <= kBlocks; ++n) {
        qs::TRecDestination d;
        d.MainDir = QStringLiteral("/srv/scans/out/%1").arg(n);
        d.FileTypeID = 8;
        job.Destinations.append(d);
    }
    return qs::TDataUtils::RecConvertJobToText(job);
}

void BM_ReadJobWith20000Destinations(benchmark::State& state)
{
    const QString text = jobText();
    state.counters["MB"] = double(text.size()) * 2 / 1e6;
    for (auto _ : state) {
        qs::TRecConvertJob job;
        qs::TDataUtils::TextToRecConvertJob(text, job, true);
        if (job.Destinations.size() != kBlocks)
            state.SkipWithError("wrong number of destinations");
        benchmark::DoNotOptimize(job);
    }
}
BENCHMARK(BM_ReadJobWith20000Destinations)->Unit(benchmark::kMillisecond);

// Best of three reads against the goal of one second.
int checkGoal()
{
    const QString text = jobText();
    qsizetype read = 0;
    const qint64 best = qs::bench::bestCpuNs(3, [&] {
        qs::TRecConvertJob job;
        qs::TDataUtils::TextToRecConvertJob(text, job, true);
        read = job.Destinations.size();
    });
    if (read != kBlocks) {
        std::printf("FAIL: %lld destinations read back\n", static_cast<long long>(read));
        return 1;
    }
    std::printf("a job with %d destinations read in %.0f ms (goal: under one second)\n", kBlocks,
                double(best) / 1e6);
    if (best >= 1'000'000'000) {
        std::printf("FAIL: reading the job took one second or more\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return checkGoal();
}
