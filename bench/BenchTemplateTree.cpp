// Reading folder-template text into its sorted tree: 100,000 top-level
// names in scattered order, and a tree of 1,000 folders with 100
// sub-folders each. The goal: either under one second.
#include "data/cabinets/TemplatesTree.h"

#include "BenchGoal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

QString flatText()
{
    // Spread over the range (7,919 is prime to 100,000), so each name
    // sorts somewhere in the middle of those before it.
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines.append(
            QStringLiteral("Folder %1").arg(qint64(i) * 7919 % 100000, 6, 10, QLatin1Char('0')));
    return lines.join(QStringLiteral("\r\n"));
}

QString nestedText()
{
    QStringList lines;
    for (int i = 1000; i > 0; --i) {
        lines.append(QStringLiteral("Client %1").arg(i));
        for (int j = 100; j > 0; --j)
            lines.append(QStringLiteral("\tYear %1").arg(j));
    }
    return lines.join(QStringLiteral("\r\n"));
}

void BM_TextToTemplateTreeFlat(benchmark::State& state)
{
    const QString text = flatText();
    for (auto _ : state)
        benchmark::DoNotOptimize(qs::TextToTemplateTree(text));
}
BENCHMARK(BM_TextToTemplateTreeFlat)->Unit(benchmark::kMillisecond);

void BM_TextToTemplateTreeNested(benchmark::State& state)
{
    const QString text = nestedText();
    for (auto _ : state)
        benchmark::DoNotOptimize(qs::TextToTemplateTree(text));
}
BENCHMARK(BM_TextToTemplateTreeNested)->Unit(benchmark::kMillisecond);

// Best of three passes (noise only adds time) against the goal.
int checkGoal(const char* what, const QString& text)
{
    int nodes = 0;
    const qint64 best = qs::bench::bestCpuNs(3, [&] {
        const qs::TTemplateNodes tree = qs::TextToTemplateTree(text);
        nodes = qs::TemplateTreeCount(tree);
    });
    std::printf("CPU time: %s, %d folders: %.0f ms\n", what, nodes, double(best) / 1e6);
    if (best > 1'000'000'000) {
        std::printf("FAIL: %s took more than one second\n", what);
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
    int rc = checkGoal("100,000 top-level lines", flatText());
    rc |= checkGoal("1,000 folders of 100", nestedText());
    benchmark::Shutdown();
    return rc;
}
