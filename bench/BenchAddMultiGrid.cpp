// Importing a large guest list into the bulk-guest grid: reading and
// splitting the file, then mapping and filling the grid (target: 10,000 rows
// in well under a second).
#include "portal/ui/PortalAddMultiFrm.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include <optional>

namespace {

QString writeGuestFile(const QTemporaryDir& dir, int rows)
{
    QByteArray csv = "Name,Email,Password,Folder,Upload\r\n";
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral("\"Guest, %1\",guest%1@bulk.example,pass%1,Client %1,T\r\n").arg(i).toUtf8();
    const QString path = dir.filePath(QStringLiteral("guests.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(csv) != csv.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void BM_ReadImportFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeGuestFile(dir, int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qs::ReadImportFile(path));
}
BENCHMARK(BM_ReadImportFile)->Arg(10000)->Unit(benchmark::kMillisecond);

// File to filled grid, as the user's Import and Apply Import do it.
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
        dialog->ImportFile(path);
        const char* lists[] = {"cmbName", "cmbEmail", "cmbPassword", "cmbFolder", "cmbUpload"};
        for (int i = 0; i < 5; ++i)
            dialog->findChild<QComboBox*>(QString::fromLatin1(lists[i]))->setCurrentIndex(i + 1);
        dialog->ApplyImport();
        if (dialog->grid()->rowCount() != state.range(0))
            state.SkipWithError("wrong row count");
    }
    dialog.reset();
}
BENCHMARK(BM_ImportIntoGrid)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
