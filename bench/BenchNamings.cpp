// The naming evaluator: one five-field expression (a date, a FOLDER field,
// two modifiers, the user and a barcode from the callback) evaluated over
// and over, and EvaluateNamings over 500 rules as the rename dialog runs
// it. The goals: 100,000 evaluations under one second, 500 rules under 20 ms.
#include "data/core/DataModel.h"
#include "data/naming/Namings.h"

#include "BenchGoal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// The single rule's expression; its BARCODE field gets its value from the callback set on that
// rule, and checkGoals prints what one evaluation of it yields.
const QString kExpression = QStringLiteral(
    "«DATE yyyy-mm-dd» «FOLDER Parent 1 [-UC]» «ORIGINAL Name [-L8 -TC]» «USER» «BARCODE 1»");

// The members are destroyed in reverse order, so the rules go first, then the model, and the
// temporary directory last, after everything that used its paths.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<qs::DataModel> model;
    QString target;
    std::unique_ptr<qs::TNaming> rule;
    std::unique_ptr<qs::TNamings> namings;

    Setup()
    {
        qs::DataServices s;
        s.dataRoot = dir.path() + QStringLiteral("/data");
        s.userName = QStringLiteral("alice");
        s.program = qs::ProgramKind::Other;
        s.programSet = true;
        // The data root has to exist before the model is built from these services.
        QDir().mkpath(s.dataRoot);
        model = std::make_unique<qs::DataModel>(s);
        model->SetUserGroupIDs({1});
        target = dir.path() + QStringLiteral("/Clients/Client A");
        QDir().mkpath(target);
        for (int i = 1; i <= 20; ++i) {
            // The number is padded to two digits, so 7 gives "Invoice 07.pdf", the same stem that
            // evaluateAll passes as the file name.
            QFile f(target + QStringLiteral("/Invoice %1.pdf").arg(i, 2, 10, QLatin1Char('0')));
            // Opened only to create an empty file; QFile closes it when it goes out of scope.
            f.open(QIODevice::WriteOnly);
        }
        // Answers every field request with "4711", whatever the arguments, so all BARCODE fields
        // evaluate alike.
        const qs::TOnNamingGetFieldValue barcode = [](int, const QString&, int, QString& v) {
            v = QStringLiteral("4711");
        };
        // The lone rule has no parent collection and is given the model directly, unlike the 500
        // below.
        rule = std::make_unique<qs::TNaming>(nullptr, model.get());
        rule->Data().Name = kExpression;
        rule->SetOnNamingGetFieldValue(barcode);

        // 500 rules of the kinds an office keeps: files and folders, some
        // limited to folders, some numbered, some with device fields.
        namings = std::make_unique<qs::TNamings>(*model);
        for (int i = 0; i < 500; ++i) {
            auto n = std::make_unique<qs::TNaming>(namings.get());
            auto& d = n->Data();
            // Cycling on i % 5 makes exactly 100 rules of each kind.
            switch (i % 5) {
            case 0:
                d.Name = QStringLiteral("«ORIGINAL Name» %1 ").arg(i);
                d.IncrementID = 2;
                break;
            case 1:
                d.Name = QStringLiteral("«DATE yyyy-mm-dd» Rule %1 «FOLDER Parent 1»").arg(i);
                break;
            case 2:
                d.Name = QStringLiteral("Rule %1 «ORIGINAL Name [-UC -L6]» «USER»").arg(i);
                d.FoldersText = QStringLiteral("Clients\r\nArchive*\r\n");
                break;
            case 3:
                d.Name = QStringLiteral("«BARCODE 1» Rule %1").arg(i);
                break;
            default:
                d.Name = QStringLiteral("Folder %1 «DATE yyyy»").arg(i);
                d.ContextID = qs::ncFolder;
                break;
            }
            n->SetOnNamingGetFieldValue(barcode);
            // The collection takes ownership of the rule through the moved pointer.
            namings->AddNewItem(std::move(n), true, true);
        }
    }

    QString evaluate()
    {
        return rule->EvaluateNaming(QStringLiteral("invoice from acme"), QStringLiteral(".pdf"),
                                    target, target, {}, {}, false);
    }

    qs::TNamingRows evaluateAll()
    {
        qs::TNamingRows rows;
        namings->EvaluateNamings(&rows, QStringLiteral("Invoice 07"), QStringLiteral("pdf"), target,
                                 target, {}, {}, qs::ncFile, false, true);
        return rows;
    }
};

// Set by main only while its Setup lives; the benchmarks dereference it unchecked, so they must
// run inside that scope.
Setup* g_setup = nullptr;

void BM_EvaluateNaming(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_setup->evaluate());
}
BENCHMARK(BM_EvaluateNaming)->Unit(benchmark::kMicrosecond);

void BM_EvaluateNamings500(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(g_setup->evaluateAll());
}
BENCHMARK(BM_EvaluateNamings500)->Unit(benchmark::kMillisecond);

// Best of a few passes against the goals.
int checkGoals(Setup& setup)
{
    // Each of three passes makes 100,000 calls, and the fastest pass's CPU time is kept, in
    // nanoseconds.
    const qint64 evaluations = qs::bench::bestCpuNs(3, [&] {
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(setup.evaluate());
    });
    qsizetype rows = 0;
    // rows keeps the count from the last of the five passes.
    const qint64 all = qs::bench::bestCpuNs(5, [&] { rows = setup.evaluateAll().size(); });
    // The evaluation printed here runs after timing, so it adds nothing to the figures.
    std::printf(
        "CPU time: 100,000 evaluations %.0f ms (\"%s\"); EvaluateNamings over 500 rules %.2f ms, "
        "%lld rows\n",
        double(evaluations) / 1e6, qPrintable(setup.evaluate()), double(all) / 1e6,
        static_cast<long long>(rows));
    int rc = 0;
    if (evaluations > 1'000'000'000) {
        std::printf("FAIL: 100,000 evaluations took more than one second\n");
        rc = 1;
    }
    // 20,000,000 ns is the 20 ms goal; like the check above, a time equal to the limit still
    // passes.
    if (all > 20'000'000) {
        std::printf("FAIL: EvaluateNamings over 500 rules took more than 20 ms\n");
        rc = 1;
    }
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int rc = 0;
    {
        Setup setup;
        g_setup = &setup;
        benchmark::RunSpecifiedBenchmarks();
        rc = checkGoals(setup);
        g_setup = nullptr;
    }
    benchmark::Shutdown();
    return rc;
}
