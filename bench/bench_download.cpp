// A whole archive (320 records) downloaded from the instrument simulator into the archive table,
// through the real worker, hand-offs and progress window. The protocol's own pauses make the
// floor: 2 × 300 ms connecting, 80 ms before the version, 50 ms before the parameter block and
// before each record, 16,730 ms in all. Budget: at most 1.02 times that floor.

#include "archive/ArchiveTable.h"
#include "device/DeviceOperations.h"
#include "device/ProgressWindow.h"
#include "device/Usb01Binding.h"
#include "lang/TextHolders.h"
#include "sim/testkit/SimTestkit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace skeram;

namespace {

constexpr double kFloorMs = 2 * 300 + 80 + 50 + 320 * 50;

void BM_Download320(benchmark::State &state)
{
    simkit::SimSession sim(QJsonObject{{"random_records", QJsonObject{{"count", 320}}}});
    TLibUSB::setLibraryOverride(QStringLiteral(SKERAM_SIM_LIBRARY));
    TForm2 form;
    double worst = 0;
    for (auto _ : state) {
        ArchiveTable table;
        TLibUSB link; // binds the simulator anew, which starts a fresh instrument
        DeviceOperations::instance().setLink(&link);
        QElapsedTimer clock;
        clock.start();
        form.show();
        form.setTable(&table);
        DeviceOperations::instance().start(OperationKind::Download, &form);
        DeviceOperations::instance().waitForIdle();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, ms);
        if (table.size() != 320)
            state.SkipWithError("the table did not receive 320 rows");
        DeviceOperations::instance().setLink(nullptr);
    }
    state.counters["floor_ms"] = kFloorMs;
    state.counters["worst_ms"] = worst;
    state.counters["ratio"] = worst / kFloorMs;
}

} // namespace

BENCHMARK(BM_Download320)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    retranslateProgressDownload(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
