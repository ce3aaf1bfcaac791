// Importing a large guest list into the bulk-guest grid: reading and
// splitting the file, then mapping and filling the grid. The goal: the
// largest list the import takes (50,000 lines, every one a guest) from file
// to filled grid in under 150 ms.
#include "portal/PortalAddMultiImport.h"
#include "portal/ui/PortalAddMultiFrm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

constexpr int kRows = qs::kMaxImportLines;
constexpr qint64 kGoalNs = 150'000'000;

// No header line: every line is a guest, so the file is as long as the
// import allows and the grid gets one row per line.
QString writeGuestFile(const QTemporaryDir& dir, int rows)
{
    QByteArray csv;
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral("\"Guest, %1\",guest%1@bulk.example,pass%1,Client %1,T\r\n")
                   .arg(i)
                   .toUtf8();
    const QString path = dir.filePath(QStringLiteral("guests.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// File to filled grid, as the user's Import and Apply Import do it.
bool importIntoGrid(qs::TfrmPortalAddMulti& dialog, const QString& path, int rows)
{
    dialog.ImportFile(path);
    dialog.findChild<QCheckBox*>(QStringLiteral("cbxFirstRow"))->setChecked(true);
    const char* lists[] = {"cmbName", "cmbEmail", "cmbPassword", "cmbFolder", "cmbUpload"};
    for (int i = 0; i < 5; ++i)
        dialog.findChild<QComboBox*>(QString::fromLatin1(lists[i]))->setCurrentIndex(i + 1);
    dialog.ApplyImport();
    return dialog.grid()->rowCount() == rows;
}

void BM_ReadImportFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeGuestFile(dir, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qs::ReadImportFile(path));
}
BENCHMARK(BM_ReadImportFile)->Arg(kRows)->Unit(benchmark::kMillisecond);

void BM_ImportIntoGrid(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeGuestFile(dir, int(state.range(0)));
    std::optional<qs::TfrmPortalAddMulti> dialog;
    for (auto _ : state) {
        state.PauseTiming();
        dialog.reset();
        dialog.emplace(nullptr, qs::TRecShares());
        state.ResumeTiming();
        if (!importIntoGrid(*dialog, path, int(state.range(0))))
            state.SkipWithError("wrong row count");
    }
    dialog.reset();
}
BENCHMARK(BM_ImportIntoGrid)->Arg(kRows)->Unit(benchmark::kMillisecond);

// Best of a few passes (noise only adds time) against the goal.
int checkGoal()
{
    QTemporaryDir dir;
    const QString path = writeGuestFile(dir, kRows);
    qint64 best = std::numeric_limits<qint64>::max();
    for (int pass = 0; pass < 5; ++pass) {
        qs::TfrmPortalAddMulti dialog(nullptr, qs::TRecShares());
        QElapsedTimer t;
        t.start();
        const bool ok = importIntoGrid(dialog, path, kRows);
        const qint64 ns = t.nsecsElapsed();
        if (!ok) {
            std::printf("FAIL: the grid did not get %d rows\n", kRows);
            return 1;
        }
        best = std::min(best, ns);
    }
    std::printf("import of %d guests into the grid: %.1f ms (best of 5); goal under %.0f ms: %s\n",
                kRows, double(best) / 1e6, double(kGoalNs) / 1e6,
                best < kGoalNs ? "met" : "MISSED");
    if (best >= kGoalNs) {
        std::printf("FAIL: the import into the grid took 150 ms or more\n");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rc = checkGoal();
    benchmark::Shutdown();
    return rc;
}
