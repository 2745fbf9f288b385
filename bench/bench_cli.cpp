// The command-line tool on a large archive, measured from outside: `show --json` of 100,000 rows
// writes its output row by row, so its peak memory stays far below the output's size.
// Budget: 150 MB peak resident memory.

#include "archive/ArchiveFile.h"
#include "archive/ArchiveTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>


using namespace skeram;

namespace {

std::vector<ArchiveRow> makeRows(int count)
{
    std::vector<ArchiveRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ArchiveRow r;
        r.n = i + 1;
        r.dateTime = makeWallClock(2020 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
        r.mpa = 10.0 + (i % 500) / 10.0;
        r.reliability = r.mpa;
        r.cls = QStringLiteral("B%1").arg(10 + i % 40);
        r.numberImp = 15;
        r.object = QStringLiteral("Мост левый");
        r.nObject = i % 29;
        r.material = QStringLiteral("Бетон тяжёлый");
        r.impacts = QByteArray(300, static_cast<char>(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

// A figure in kB from a /proc status file, or 0 when it cannot be read.
long statusKb(const QString &path, const char *field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

void BM_ShowJson(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.skr"));
    {
        ArchiveTable t;
        t.replaceAll(makeRows(100000));
        QString error;
        if (!saveArchive(path, t, {}, ArchiveForm::Text, &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
    double peakMb = 0;
    for (auto _ : state) {
        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(SKERAM_CLI), {QStringLiteral("show"), path, QStringLiteral("--json")});
        if (!cli.waitForStarted()) {
            state.SkipWithError("skeram-cli does not start");
            break;
        }
        // The tool's own high-water mark, read while it runs: the kernel's count for a child
        // waited for would include this process, which the child was forked from.
        const QString status = QStringLiteral("/proc/%1/status").arg(cli.processId());
        long hwmKb = 0;
        while (!cli.waitForFinished(5))
            hwmKb = std::max(hwmKb, statusKb(status, "VmHWM"));
        if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
            state.SkipWithError("skeram-cli show --json failed");
            break;
        }
        peakMb = std::max(peakMb, hwmKb / 1024.0);
    }
    state.counters["peak_MB"] = peakMb;
}
BENCHMARK(BM_ShowJson)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
