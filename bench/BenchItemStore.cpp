// Loading a collection's item files, and reloading it when none changed, at
// 500, 5,000 and 50,000 files in one folder. IDs run from 1 to 10,000, so at
// 50,000 the load renumbers the other 40,000, finds no free ID and lists them
// without one: the list still holds 50,000 items.
//
// A reload must not read any file's text: after the full loads every file's
// text is replaced in place by garbage of its old size and modification
// time, so a reload that read a file would drop its item.
//
// Goals: a reload costs at most 1.3 times the bare folder listing it has to
// make (one stat per file, which is its floor) at every size, each the best
// of a few passes (more where a pass is short); the full load grows at most
// 12x for 10x the files; the reload grows no faster than that listing (whose
// cost per file itself grows with the folder), with a fifth of slack.
#include "BenchGoal.h"
#include "data/ItemFiles.h"
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "data/store/ItemFileIO.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kSizes[] = {500, 5000, 50000};
constexpr double kMaxReloadOverListing = 1.3;
constexpr double kMaxGrowth = 12.0;   // for 10x the files
constexpr double kListingSlack = 1.2; // reload growth over listing growth

class TNamingItem : public qs::TDataItemOf<qs::TRecNaming> {
public:
    using TDataItemOf::TDataItemOf;
};

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<qs::DataModel> model;
    QString local;
    int count = 0;

    explicit Store(int ACount) : count(ACount)
    {
        qs::DataServices s;
        s.dataRoot = dir.path();
        s.program = qs::ProgramKind::Other;
        s.programSet = true;
        model = std::make_unique<qs::DataModel>(s);
        model->SetUserGroupIDs({1});
        local = dir.path() + QStringLiteral("/Settings/Namings");
        for (int id = 1; id <= count; ++id) {
            qs::itemfiles::writeItem(
                local, qs::itNaming, id,
                qs::itemfiles::itemText(
                    qs::itNaming, id, QStringLiteral("Naming rule %1").arg(id), 0,
                    {QStringLiteral("ContextID=2"), QStringLiteral("IncrementID=3"),
                     QStringLiteral("Example=Invoice 2026-%1").arg(id), QString(),
                     QStringLiteral("[Folders]"), QStringLiteral("/srv/clients")}),
                qs::itemfiles::baseTime().addSecs(id));
        }
    }

    std::unique_ptr<qs::TDataItems> load()
    {
        auto items = std::make_unique<qs::TDataItems>(*model, qs::itNaming);
        items->LoadItems(items->MakeLoader<TNamingItem>());
        return items;
    }

    // What no reload can skip: the folder's entries, one stat each.
    void listFolder() const
    {
        int files = 0;
        qs::itemio::forEachIniFile(local, [&files](const qs::itemio::IniFile&) { ++files; });
        benchmark::DoNotOptimize(files);
    }

    // Unreadable texts in the same files, of the same sizes and times: only
    // a reload that read a file it takes for unchanged would see them.
    void spoilTexts()
    {
        for (int id = 1; id <= count; ++id)
            qs::itemfiles::spoilInPlace(local + u'/' + qs::ItemFileName(qs::itNaming, id),
                                        qs::itemfiles::baseTime().addSecs(id));
    }
};

std::map<int, std::unique_ptr<Store>> g_stores;

Store& store(int ACount)
{
    std::unique_ptr<Store>& s = g_stores[ACount];
    if (!s)
        s = std::make_unique<Store>(ACount);
    return *s;
}

void BM_FullLoad(benchmark::State& state)
{
    Store& s = store(int(state.range(0)));
    for (auto _ : state) {
        auto items = s.load();
        if (items->Count() != s.count)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(BM_FullLoad)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_ReloadUnchanged(benchmark::State& state)
{
    Store& s = store(int(state.range(0)));
    auto items = s.load();
    for (auto _ : state) {
        items->LoadItems(items->MakeLoader<TNamingItem>());
        if (items->Count() != s.count)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(BM_ReloadUnchanged)->Arg(500)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

struct Figures {
    int count = 0;
    double full = 0; // ms of CPU, best of passes
    double reload = 0;
    double listing = 0;
};

double bestMs(int APasses, const std::function<void()>& APass)
{
    return double(qs::bench::bestCpuNs(APasses, APass)) / 1e6;
}

// Full loads, then the reloads over spoiled texts: the no-read check and the
// figures of one size.
bool measure(Store& s, Figures& f)
{
    f.count = s.count;
    // More passes where one is short: a millisecond's figure moves with
    // every hiccup of the machine, and the growth checks divide by it.
    const int scale = std::max(1, 5000 / s.count);
    std::unique_ptr<qs::TDataItems> items;
    f.full = bestMs(3 * scale, [&] { items = s.load(); });
    s.spoilTexts();
    // Taken in turns, so that a busy spell of the machine weighs on both.
    f.reload = f.listing = std::numeric_limits<double>::max();
    for (int pass = 0; pass < 5 * scale; ++pass) {
        f.reload = std::min(f.reload,
                            bestMs(1, [&] { items->LoadItems(items->MakeLoader<TNamingItem>()); }));
        f.listing = std::min(f.listing, bestMs(1, [&] { s.listFolder(); }));
    }
    const QString probe = QStringLiteral("Naming rule %1").arg(s.count * 7 / 8);
    return items->Count() == s.count && items->GetItem(probe) != nullptr;
}

int checkGoals()
{
    std::vector<Figures> all;
    int misses = 0;
    std::printf("%8s %12s %12s %12s %15s\n", "files", "full ms", "reload ms", "listing ms",
                "reload/listing");
    for (int count : kSizes) {
        Figures f;
        const bool intact = measure(store(count), f);
        std::printf("%8d %12.1f %12.1f %12.1f %15.2f\n", f.count, f.full, f.reload, f.listing,
                    f.reload / f.listing);
        if (!intact) {
            std::printf("MISS at %d: the reload read item files\n", count);
            ++misses;
        }
        if (f.reload > kMaxReloadOverListing * f.listing) {
            std::printf("MISS at %d: the reload took more than %.1f times the listing\n", count,
                        kMaxReloadOverListing);
            ++misses;
        }
        all.push_back(f);
    }
    for (size_t i = 1; i < all.size(); ++i) {
        const Figures& a = all[i - 1];
        const Figures& b = all[i];
        const double full = b.full / a.full;
        const double reload = b.reload / a.reload;
        const double listing = b.listing / a.listing;
        std::printf("%d -> %d files: full load %.1fx, reload %.1fx, listing %.1fx\n", a.count,
                    b.count, full, reload, listing);
        if (full > kMaxGrowth) {
            std::printf("MISS: the full load grew more than %.0fx\n", kMaxGrowth);
            ++misses;
        }
        if (reload > kListingSlack * listing) {
            std::printf("MISS: the reload grew more than %.1f times the listing's growth\n",
                        kListingSlack);
            ++misses;
        }
    }
    return misses == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rc = checkGoals();
    g_stores.clear();
    benchmark::Shutdown();
    return rc;
}
