// The archive table and the grid's view of it with 100,000 rows, and the start-up of the main
// window. Budgets: a sort by any column in 0.3 s, one keystroke of the search in 0.1 s, the
// statistics of the rows shown (whole and per object) in 50 ms, the rows held in 100 MB; the
// main window shown 0.5 s after start.

#include "app/MainWindow.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/Statistics.h"
#include "archive/StatisticsPanel.h"
#include "archive/Units.h"
#include "lang/Paths.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

using namespace skeram;

namespace {

constexpr int kRows = 100000;

std::vector<ArchiveRow> makeRows(int count)
{
    // Names repeat the way they do on a building site: a handful of objects and materials.
    const QString objects[] = {QStringLiteral("Мост левый"), QStringLiteral("Дом 5, секция 2"), QStringLiteral("Фундамент ФМ-3"),
                               QStringLiteral("Плита перекрыти"), QStringLiteral("Колонна К-12")};
    const QString materials[] = {QStringLiteral("Бетон тяжёлый"), QStringLiteral("Керамзитобетон"), QStringLiteral("Мелкозернистый")};
    const QString classes[] = {QStringLiteral("B 15"), QStringLiteral("B 22.5"), QStringLiteral("B 25"), QStringLiteral("B 30"), QStringLiteral("???")};
    std::vector<ArchiveRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ArchiveRow r;
        r.n = (i * 7919) % count + 1;
        r.dateTime = makeWallClock(2020 + i % 6, 1 + (i / 7) % 12, 1 + (i / 3) % 28, (i * 5) % 24, (i * 13) % 60, (i * 7) % 60);
        r.mpa = roundOneDecimal(5.0 + ((i * 37) % 650) / 10.0);
        r.reliability = r.mpa;
        r.cls = classes[(i * 3) % 5];
        r.numberImp = 5 + i % 11;
        r.object = objects[(i * 11) % 5];
        r.nObject = (i * 17) % 29;
        r.material = materials[(i * 13) % 3];
        r.impacts = QByteArray(300, static_cast<char>(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

ArchiveTable &bigTable()
{
    static ArchiveTable *t = [] {
        auto *table = new ArchiveTable;
        table->replaceAll(makeRows(kRows));
        return table;
    }();
    return *t;
}

void BM_Sort(benchmark::State &state)
{
    ArchiveProxy proxy(&bigTable());
    const int column = static_cast<int>(state.range(0));
    bool desc = false;
    for (auto _ : state) {
        proxy.sort(column, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
        desc = !desc;
        benchmark::DoNotOptimize(proxy.rowCount());
    }
    state.SetLabel(archiveFields()[static_cast<size_t>(column)].name);
}
BENCHMARK(BM_Sort)->DenseRange(0, kVisibleFieldCount - 1)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SearchKeystroke(benchmark::State &state)
{
    // Each iteration is one keystroke of "фунд" typed into the search panel of a sorted grid.
    ArchiveProxy proxy(&bigTable());
    proxy.sort(F_DateTime, Qt::AscendingOrder);
    proxy.setSearchText(QStringLiteral("x")); // the search text of every row is built once
    proxy.setSearchText(QString());
    const QString typed = QStringLiteral("фунд");
    int k = 0;
    for (auto _ : state) {
        const int len = k % (typed.size() + 1);
        proxy.setSearchText(typed.left(len));
        benchmark::DoNotOptimize(proxy.rowCount());
        ++k;
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_Statistics(benchmark::State &state)
{
    // What a statistics panel recomputes when the shown rows change: the rows in the grid's
    // order, their figures, and the figures of each object.
    ArchiveProxy proxy(&bigTable());
    proxy.sort(F_DateTime, Qt::AscendingOrder);
    const Unit unit = static_cast<Unit>(state.range(0));
    bigTable().rewriteReliability([unit](double mpa) { return reliabilityFor(mpa, unit); });
    size_t objects = 0;
    for (auto _ : state) {
        const int shown = proxy.rowCount();
        std::vector<int> rows(static_cast<size_t>(shown));
        for (int i = 0; i < shown; ++i)
            rows[static_cast<size_t>(i)] = proxy.mapToSource(proxy.index(i, 0)).row();
        const RowsAndObjects stats = describeRowsAndObjects(bigTable(), rows, unit);
        benchmark::DoNotOptimize(stats.all.characteristic);
        objects = stats.objects.size();
    }
    bigTable().rewriteReliability([](double mpa) { return reliabilityFor(mpa, Unit::MPa); });
    state.SetLabel(unit == Unit::Kgf ? "kgf/cm²" : "MPa");
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_Statistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StatisticsPanel(benchmark::State &state)
{
    // The panel beside the chart, all of it: the rows shown, half of them selected, each object,
    // and the table of figures filled.
    ArchiveProxy proxy(&bigTable());
    proxy.sort(F_DateTime, Qt::AscendingOrder);
    QItemSelectionModel selection(&proxy);
    selection.select(QItemSelection(proxy.index(0, 0), proxy.index(kRows / 2 - 1, 0)),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    StatisticsPanel panel;
    panel.attach(&proxy, &selection);
    for (auto _ : state) {
        panel.recomputeNow();
        benchmark::DoNotOptimize(panel.lines().size());
    }
    state.counters["lines"] = static_cast<double>(panel.lines().size());
}
BENCHMARK(BM_StatisticsPanel)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TableMemory(benchmark::State &state)
{
    for (auto _ : state) {
        malloc_trim(0);
        // Heap in use plus the large blocks malloc maps on its own.
        auto heap = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        const size_t before = heap();
        auto table = std::make_unique<ArchiveTable>();
        table->replaceAll(makeRows(kRows));
        ArchiveProxy proxy(table.get());
        proxy.setSearchText(QStringLiteral("5")); // the search texts count too
        const size_t after = heap();
        state.counters["MB"] = static_cast<double>(after - before) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_TableMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartUp(benchmark::State &state)
{
    QTemporaryDir dir;
    paths::setBaseDir(dir.path());
    for (auto _ : state) {
        TForm1 form;
        form.CreateForms();
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.isVisible());
    }
    paths::setBaseDir(QString());
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
