// Loading a collection of 5,000 item files, and reloading it when none
// changed. A reload must not read any file's text: after the first load
// every file's text is replaced by garbage with its old modification time,
// so a reload that read a file would drop its item.
#include "data/core/BasicDataCoreAccess.h"
#include "data/store/DataItems.h"
#include "data/ItemFiles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr int kItems = 5000;

class TNamingItem : public qs::TDataItemOf<qs::TRecNaming> {
public:
    using TDataItemOf::TDataItemOf;
};

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<qs::DataModel> model;
    QString local;

    Store()
    {
        qs::DataServices s;
        s.dataRoot = dir.path();
        s.program = qs::ProgramKind::Other;
        s.programSet = true;
        model = std::make_unique<qs::DataModel>(s);
        model->SetUserGroupIDs({1});
        local = dir.path() + QStringLiteral("/Settings/Namings");
        for (int id = 1; id <= kItems; ++id) {
            qs::itemfiles::writeItem(
                local, qs::itNaming, id,
                qs::itemfiles::itemText(qs::itNaming, id, QStringLiteral("Naming rule %1").arg(id), 0,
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

    // Same times, unreadable texts.
    void spoilTexts()
    {
        for (int id = 1; id <= kItems; ++id)
            qs::itemfiles::writeText(local + u'/' + qs::ItemFileName(qs::itNaming, id),
                                     QStringLiteral("garbage"), qs::itemfiles::baseTime().addSecs(id));
    }
};

Store* g_store = nullptr;

void BM_FullLoad(benchmark::State& state)
{
    for (auto _ : state) {
        auto items = g_store->load();
        if (items->Count() != kItems)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(BM_FullLoad)->Unit(benchmark::kMillisecond);

void BM_ReloadUnchanged(benchmark::State& state)
{
    auto items = g_store->load();
    for (auto _ : state) {
        items->LoadItems(items->MakeLoader<TNamingItem>());
        if (items->Count() != kItems)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(BM_ReloadUnchanged)->Unit(benchmark::kMillisecond);

// The best of a few passes of each (the machine's noise only adds time),
// the no-read check and the one-tenth bound.
int checkReload(Store& store)
{
    QElapsedTimer t;
    qint64 full = std::numeric_limits<qint64>::max();
    std::unique_ptr<qs::TDataItems> items;
    for (int pass = 0; pass < 3; ++pass) {
        t.start();
        items = store.load();
        full = std::min(full, t.nsecsElapsed());
    }
    store.spoilTexts();
    qint64 reload = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < 5; ++pass) {
        t.start();
        items->LoadItems(items->MakeLoader<TNamingItem>());
        reload = std::min(reload, t.nsecsElapsed());
    }
    const bool intact = items->Count() == kItems &&
                        items->GetItem(QStringLiteral("Naming rule 4321")) != nullptr;
    std::printf("full load of %d files: %.1f ms; reload, none changed: %.1f ms (%.1f%%)\n", kItems,
                double(full) / 1e6, double(reload) / 1e6, 100.0 * double(reload) / double(full));
    if (!intact) {
        std::printf("FAIL: the reload read item files\n");
        return 1;
    }
    if (reload * 10 > full) {
        std::printf("FAIL: the reload took more than a tenth of the full load\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rc = 0;
    {
        Store store;
        g_store = &store;
        benchmark::RunSpecifiedBenchmarks();
        rc = checkReload(store);
        g_store = nullptr;
    }
    benchmark::Shutdown();
    return rc;
}
