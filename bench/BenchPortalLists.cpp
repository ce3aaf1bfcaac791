// Merging long file listings into the session, and filling and sorting the
// files list, at the sizes of a large account.
#include "portal/PortalModels.h"
#include "portal/PortalSession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <vector>

namespace {

constexpr int kFolders = 100;

// count files in kFolders folders, folder by folder, as the client merges
// them: one folder's listing at a time.
qs::TRecFiles makeFiles(int count)
{
    qs::TRecFiles files;
    files.reserve(count);
    for (int i = 0; i < count; ++i) {
        qs::TRecFile f;
        f.FileID = 1000 + i;
        f.ParentID = 1 + int(qint64(i) * kFolders / count);
        f.Name = QStringLiteral("Document %1.pdf").arg((qint64(i) * 7919) % count);
        f.Size = (qint64(i) * 104729) % 5000;  // many equal sizes: the tie-break works hard
        f.LastModified = 1700000000000 + (i % 977) * 1000;
        f.UploadedName = QStringLiteral("user%1").arg(i % 13);
        files.append(f);
    }
    return files;
}

// Writes over more memory than the caches hold, so each timed round starts
// cold whatever its size: a small list would otherwise stay cached between
// rounds and look faster per record than it is in the program.
void evictCaches()
{
    static std::vector<char> scratch(std::size_t(128) << 20);
    static char tick = 0;
    ++tick;
    for (std::size_t i = 0; i < scratch.size(); i += 64)
        scratch[i] = tick;
    benchmark::ClobberMemory();
}

void BM_MergeFilesIntoSession(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        evictCaches();
        state.ResumeTiming();
        qs::PortalSession session;
        for (int i = 1; i <= kFolders; ++i) {
            qs::TRecFile folder;
            folder.FileID = i;
            folder.IsFolder = true;
            session.AddFolderToArray(folder);
        }
        for (const qs::TRecFile& f : files)
            session.AddFolderToArray(f);
        // The same listing again: every file is found and skipped.
        for (const qs::TRecFile& f : files)
            session.AddFolderToArray(f);
        benchmark::DoNotOptimize(session.GetFiles(1).size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MergeFilesIntoSession)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_FilesModelResetAndSort(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    const int column = int(state.range(1));
    qs::PortalFilesModel model(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // The frame hands the model a list of its own, built from the
        // session's records while loading.
        qs::TRecFiles rows = files;
        rows.detach();
        evictCaches();
        state.ResumeTiming();
        model.setRows(std::move(rows));
        model.sort(column, Qt::AscendingOrder);
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.SetLabel(column == 0 ? "by name" : (column == 1 ? "by size" : "by date"));
}
BENCHMARK(BM_FilesModelResetAndSort)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({100000, 2})
    ->Unit(benchmark::kMillisecond);

void BM_FilesModelReset(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    qs::PortalFilesModel model(nullptr);
    for (auto _ : state) {
        model.setRows(files);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_FilesModelReset)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
