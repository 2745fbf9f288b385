// Start-up of the real program: from starting the process to the first show of its main window,
// measured from outside with a preloaded probe that reports the show (startup_probe.cpp).
// Budget: 0.5 s. The program runs offscreen, in its build folder, with a home of its own.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_StartUpProcess(benchmark::State &state)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SKERAM_START_PROBE));
    double worst = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(SKERAM_PROGRAM), {});
        bool shown = false;
        while (!shown && program.waitForReadyRead(10000))
            shown = program.readAll().contains("shown");
        const double s = double(clock.nsecsElapsed()) / 1e9;
        program.waitForFinished(5000);
        if (!shown) {
            state.SkipWithError("the main window was not shown");
            break;
        }
        state.SetIterationTime(s);
        worst = std::max(worst, s);
    }
    state.counters["worst_ms"] = worst * 1000;
}
BENCHMARK(BM_StartUpProcess)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
