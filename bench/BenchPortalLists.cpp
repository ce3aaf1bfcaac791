// Merging long file listings into the session, and filling and sorting the
// files list, at the sizes of a large account. The goals: both linear (1M
// records take at most 12 times as long as 100k), a reset and sort by name
// of 100k rows under 30 ms, and the list filled again after an upload (the
// rows shown before stay, a few new ones join) within the same 30 ms and, at
// 100k and 1M, no dearer than a reset and sort of the same rows.
#include "portal/PortalModels.h"
#include "portal/PortalSession.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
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
        f.Size = (qint64(i) * 104729) % 5000; // many equal sizes: the tie-break works hard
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

// The client merges each record as it reads it from a listing and hands it
// over; a listing seen again finds every file known and skips it.
void mergeIntoSession(qs::PortalSession& session, qs::TRecFiles listing, const qs::TRecFiles& again)
{
    for (int i = 1; i <= kFolders; ++i) {
        qs::TRecFile folder;
        folder.FileID = i;
        folder.IsFolder = true;
        session.AddFolderToArray(folder);
    }
    for (qs::TRecFile& f : listing)
        session.AddFolderToArray(std::move(f));
    for (const qs::TRecFile& f : again)
        session.AddFolderToArray(f);
    benchmark::DoNotOptimize(session.GetFiles(1).size());
}

// The listing as it arrives: records of its own, not shared with `files`.
qs::TRecFiles freshCopy(const qs::TRecFiles& files)
{
    qs::TRecFiles rows = files;
    rows.detach();
    return rows;
}

// Times the merge alone: the listing is built and the session released
// outside the timed part.
void BM_MergeFilesIntoSession(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        qs::TRecFiles listing = freshCopy(files);
        auto session = std::make_unique<qs::PortalSession>();
        evictCaches();
        state.ResumeTiming();
        mergeIntoSession(*session, std::move(listing), files);
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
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

void resetAndSort(qs::PortalFilesModel& model, qs::TRecFiles rows, int column)
{
    model.setRows(std::move(rows));
    model.sort(column, Qt::AscendingOrder);
    benchmark::DoNotOptimize(model.rowCount());
}

void BM_FilesModelResetAndSort(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    const int column = int(state.range(1));
    qs::PortalFilesModel model(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        // The frame hands the model a list of its own, built from the
        // session's records while loading.
        qs::TRecFiles rows = freshCopy(files);
        evictCaches();
        state.ResumeTiming();
        resetAndSort(model, std::move(rows), column);
    }
    state.SetLabel(column == 0 ? "by name" : (column == 1 ? "by size" : "by date"));
}
BENCHMARK(BM_FilesModelResetAndSort)
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({1000000, 0})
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

// The listing after an upload: the rows shown before, sorted by name, and a
// few new ones, each somewhere in the middle. Built as the client builds the
// list it hands the model, sized once: a list grown by appends is moved by
// realloc, and on some virtual machines each moved page costs a trap when it
// is first read, which would be timed as part of the refill.
qs::TRecFiles withUploads(const qs::TRecFiles& files, int uploads)
{
    qs::TRecFiles rows;
    rows.reserve(files.size() + uploads);
    rows.append(files);
    for (int i = 0; i < uploads; ++i) {
        qs::TRecFile f = files[qsizetype(i) * files.size() / uploads];
        f.FileID = -1 - i;
        f.Name += QStringLiteral(" (%1)").arg(i + 2);
        rows.append(f);
    }
    return rows;
}

void refill(qs::PortalFilesModel& model, qs::TRecFiles rows)
{
    model.setRowsSorted(std::move(rows), 0, Qt::AscendingOrder);
    benchmark::DoNotOptimize(model.rowCount());
}

void BM_FilesModelRefillAfterUpload(benchmark::State& state)
{
    const qs::TRecFiles files = makeFiles(int(state.range(0)));
    qs::PortalFilesModel model(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        model.setRowsSorted(freshCopy(files), 0, Qt::AscendingOrder);
        qs::TRecFiles rows = withUploads(files, 5);
        evictCaches();
        state.ResumeTiming();
        refill(model, std::move(rows));
    }
}
BENCHMARK(BM_FilesModelRefillAfterUpload)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

// Wall time of the best of `passes` rounds (noise only adds time), each
// started cold; `prepare` and `finish` run outside the timed part.
template <class Prepare, class Run, class Finish>
double bestMs(int passes, Prepare prepare, Run run, Finish finish)
{
    qint64 best = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < passes; ++pass) {
        auto input = prepare();
        evictCaches();
        QElapsedTimer t;
        t.start();
        auto output = run(std::move(input));
        best = std::min(best, t.nsecsElapsed());
        finish(std::move(output));
        // Give freed memory back, so every pass of every size starts from
        // memory the process has not touched yet, as a session's first load
        // does. Otherwise the allocator keeps a small list's memory for the
        // next pass while a large one goes back to the system, and the
        // growth from one size to the next is mostly page faults.
        malloc_trim(0);
    }
    return double(best) / 1e6;
}

int checkGoals()
{
    int rc = 0;
    const auto linear = [&rc](const char* what, double small, double large) {
        const double ratio = large / small;
        std::printf("%s: 100k %.1f ms, 1M %.1f ms, 1M/100k %.1fx (goal 12x or less): %s\n", what,
                    small, large, ratio, ratio <= 12 ? "met" : "MISSED");
        if (ratio > 12) {
            std::printf("FAIL: %s grows faster than the records\n", what);
            rc = 1;
        }
    };
    const qs::TRecFiles small = makeFiles(100000), large = makeFiles(1000000);
    const auto copyOf = [](const qs::TRecFiles& f) { return [&f] { return freshCopy(f); }; };
    const auto release = [](auto) {};
    const auto merge = [](const qs::TRecFiles& again) {
        return [&again](qs::TRecFiles listing) {
            auto session = std::make_unique<qs::PortalSession>();
            mergeIntoSession(*session, std::move(listing), again);
            return session;
        };
    };
    linear("session merge", bestMs(5, copyOf(small), merge(small), release),
           bestMs(3, copyOf(large), merge(large), release));

    // A first load: the model shows nothing before, so the time is the
    // reset and the sort alone.
    qs::PortalFilesModel model(nullptr);
    const auto firstLoadOf = [&model](const qs::TRecFiles& f) {
        return [&model, &f] {
            model.clear();
            return freshCopy(f);
        };
    };
    const auto sortByName = [&model](qs::TRecFiles rows) {
        resetAndSort(model, std::move(rows), 0);
        return 0;
    };
    const qs::TRecFiles tiny = makeFiles(10000);
    const double sort10k = bestMs(9, firstLoadOf(tiny), sortByName, release);
    const double sort100k = bestMs(5, firstLoadOf(small), sortByName, release);
    const double sort1M = bestMs(5, firstLoadOf(large), sortByName, release);
    std::printf(
        "files list reset and sort by name: 10k %.1f ms, 100k %.1f ms (goal under 30 ms): %s\n",
        sort10k, sort100k, sort100k < 30 ? "met" : "MISSED");
    if (sort100k >= 30) {
        std::printf("FAIL: resetting and sorting 100k rows took 30 ms or more\n");
        rc = 1;
    }
    linear("files list reset and sort by name", sort100k, sort1M);

    // Filled again after an upload, against a reset and sort of the same
    // rows in the same state: the model shows the rows listed before, sorted
    // by name, and each replaces them (and frees them) with the listing
    // after the upload. At every size the refill stays within the budget of
    // the reset and sort, whose growth is checked above; what both pay alike
    // (freeing the old rows, first reads of the new) cancels out.
    const auto listedBefore = [&model](const qs::TRecFiles& files) {
        return [&model, &files] {
            model.setRowsSorted(freshCopy(files), 0, Qt::AscendingOrder);
            return withUploads(files, 5);
        };
    };
    const auto refillByName = [&model](qs::TRecFiles rows) {
        refill(model, std::move(rows));
        return 0;
    };
    const auto withinReset = [&rc](const char* size, double refilled, double reset) {
        std::printf("files list filled again after an upload: %s %.1f ms, a reset and sort of the "
                    "same rows %.1f ms (goal: no more): %s\n",
                    size, refilled, reset, refilled <= reset ? "met" : "MISSED");
        if (refilled > reset) {
            std::printf("FAIL: filling %s rows again cost more than a reset and sort\n", size);
            rc = 1;
        }
    };
    // Passes of the two take turns, so a machine that gets busier or quieter
    // meanwhile weighs on both alike.
    const auto bestOfBoth = [&](const qs::TRecFiles& files, double& refilled, double& reset) {
        refilled = reset = std::numeric_limits<double>::max();
        for (int pass = 0; pass < 5; ++pass) {
            refilled = std::min(refilled, bestMs(1, listedBefore(files), refillByName, release));
            reset = std::min(reset, bestMs(1, listedBefore(files), sortByName, release));
        }
    };
    double refill100k = 0, reset100k = 0, refill1M = 0, reset1M = 0;
    bestOfBoth(small, refill100k, reset100k);
    bestOfBoth(large, refill1M, reset1M);
    if (refill100k >= 30) {
        std::printf("FAIL: filling 100k rows again took 30 ms or more\n");
        rc = 1;
    }
    withinReset("100k", refill100k, reset100k);
    withinReset("1M", refill1M, reset1M);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rc = checkGoals();
    benchmark::Shutdown();
    return rc;
}
