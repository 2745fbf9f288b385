// Archive files, spreadsheet export and report layout on large tables.
// Budgets: 100,000 rows load in 0.3 s (binary) and 1 s (text), save in 1 s (either form); reading
// an archive file takes at most four (text) and two (binary) times the file's size in memory;
// 65,534 rows export to .xlsx in 3 s with at most 50 MB more memory; a 1,000-row report lays out and paints in 2 s.
// .xls against .xlsx: the same rows converted by LibreOffice, with the profile it keeps, as a
// multiple of the .xlsx export's time (reported, with the first export's time that builds the
// profile, where LibreOffice is installed).

#include "archive/ArchiveFile.h"
#include "archive/Report.h"
#include "archive/XlsxExport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>

using namespace skeram;

namespace {

std::vector<ArchiveRow> makeRows(int count)
{
    const QString objects[] = {QStringLiteral("Мост левый"), QStringLiteral("Дом 5"), QStringLiteral("Железобетонный"),
                               QStringLiteral("Плита перекрыти"), QStringLiteral("Колонна")};
    const QString materials[] = {QStringLiteral("Бетон тяжёлый"), QStringLiteral("Керамзитобетон"), QStringLiteral("Concrete")};
    std::vector<ArchiveRow> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        ArchiveRow r;
        r.n = i + 1;
        r.dateTime = makeWallClock(2020 + i % 5, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
        r.mpa = 10.0 + (i % 500) / 10.0;
        r.reliability = r.mpa;
        r.cls = QStringLiteral("B%1").arg(10 + i % 40);
        r.numberImp = 5 + i % 11;
        r.object = objects[i % 5];
        r.nObject = i % 29;
        r.material = materials[i % 3];
        r.impacts = QByteArray(300, static_cast<char>(i));
        rows.push_back(std::move(r));
    }
    return rows;
}

const ArchiveTable &table(int count)
{
    static std::map<int, std::unique_ptr<ArchiveTable>> tables;
    auto &t = tables[count];
    if (!t) {
        t = std::make_unique<ArchiveTable>();
        t->replaceAll(makeRows(count));
    }
    return *t;
}

std::vector<int> identity(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

void BM_Load(benchmark::State &state, ArchiveForm form)
{
    const QByteArray bytes = encodeArchive(table(100000), {}, form);
    for (auto _ : state) {
        ArchiveLoadResult r = loadArchiveData(bytes);
        if (!r.ok)
            state.SkipWithError(r.error.toStdString().c_str());
        ArchiveTable t; // the rows go into the table, as opening does
        t.replaceAll(std::move(r.rows));
        benchmark::DoNotOptimize(t.size());
    }
    state.counters["MB"] = bytes.size() / 1e6;
}

void BM_Save(benchmark::State &state, ArchiveForm form)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.skr"));
    const ArchiveTable &t = table(100000);
    const std::vector<int> order = identity(t.size());
    for (auto _ : state) {
        QString error;
        if (!saveArchive(path, t, order, form, &error))
            state.SkipWithError(error.toStdString().c_str());
    }
}

// Resident set size and its peak, in kB, from /proc/self/status.
long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Forgets the process's peak resident set size, so the next peak is this step's own.
bool resetPeakRss()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Peak memory of reading an archive file into the table, as opening does, against the file's
// size: 100,000 rows as the instrument makes them (a 300-byte impact list each).
void BM_LoadMemory(benchmark::State &state, ArchiveForm form)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.skr"));
    QString error;
    if (!saveArchive(path, table(100000), {}, form, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    const double fileMb = QFileInfo(path).size() / (1024.0 * 1024.0);
    double peakMb = -1;
    for (auto _ : state) {
        const bool peakKnown = resetPeakRss();
        const long before = statusKb("VmRSS");
        {
            ArchiveLoadResult r = loadArchive(path);
            if (!r.ok)
                state.SkipWithError(r.error.toStdString().c_str());
            ArchiveTable t;
            t.replaceAll(std::move(r.rows));
            benchmark::DoNotOptimize(t.size());
        }
        if (peakKnown && before > 0)
            peakMb = std::max(peakMb, (statusKb("VmHWM") - before) / 1024.0);
    }
    state.counters["file_MB"] = fileMb;
    if (peakMb >= 0) {
        state.counters["peak_MB"] = peakMb;
        state.counters["x_file"] = peakMb / fileMb;
    }
}

void BM_ExportXlsx(benchmark::State &state)
{
    QTemporaryDir dir;
    const ArchiveTable &t = table(kMaxSheetRows);
    const std::vector<int> order = identity(t.size());
    double extraMb = -1; // stays below 0 where the peak cannot be reset, and is then not reported
    for (auto _ : state) {
        const bool peakKnown = resetPeakRss();
        const long before = statusKb("VmRSS");
        QString error;
        if (!exportXlsx(dir.filePath(QStringLiteral("a.xlsx")), t, order, QStringLiteral("Архив измерений"), &error))
            state.SkipWithError(error.toStdString().c_str());
        // Memory the export took beyond the table it reads: the peak while it ran.
        if (peakKnown && before > 0)
            extraMb = std::max(extraMb, (statusKb("VmHWM") - before) / 1024.0);
    }
    if (extraMb >= 0)
        state.counters["extra_MB"] = extraMb;
}

void BM_ExportXls(benchmark::State &state)
{
    const QString converter = spreadsheetConverter();
    if (converter.isEmpty()) {
        state.SkipWithError("no LibreOffice (soffice) to convert with");
        return;
    }
    // A cache folder of its own: the first export builds the kept profile, the others use it.
    QTemporaryDir dir, cache;
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const ArchiveTable &t = table(static_cast<int>(state.range(0)));
    const std::vector<int> order = identity(t.size());
    const QString sheet = QStringLiteral("Архив измерений");
    QString error;
    auto timed = [&](auto &&run) {
        QElapsedTimer clock;
        clock.start();
        if (!run())
            state.SkipWithError(error.toStdString().c_str());
        return clock.nsecsElapsed() / 1e6;
    };
    const double firstMs = timed([&] { return exportXls(dir.filePath(QStringLiteral("first.xls")), t, order, sheet, converter, &error); });
    double xlsxMs = 1e300;
    for (int i = 0; i < 3; ++i)
        xlsxMs = std::min(xlsxMs, timed([&] { return exportXlsx(dir.filePath(QStringLiteral("a.xlsx")), t, order, sheet, &error); }));
    double xlsMs = 0;
    int runs = 0;
    for (auto _ : state) {
        xlsMs += timed([&] { return exportXls(dir.filePath(QStringLiteral("a.xls")), t, order, sheet, converter, &error); });
        ++runs;
    }
    qputenv("XDG_CACHE_HOME", savedCache);
    state.counters["xlsx_ms"] = xlsxMs;
    state.counters["first_xls_ms"] = firstMs;
    if (runs > 0)
        state.counters["x_xlsx"] = xlsMs / runs / xlsxMs;
}

void BM_Report(benchmark::State &state)
{
    const ArchiveTable &t = table(1000);
    const std::vector<int> order = identity(t.size());
    const ReportTexts texts{QStringLiteral("Архив измерений 01.01.2024 10:00:00"), QStringLiteral("Страница "),
                            QStringLiteral("из ")};
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        ArchiveReport::applyPageLayout(writer);
        ArchiveReport report(t, order, texts);
        QString error;
        const int pages = report.print(writer, &error);
        if (pages == 0)
            state.SkipWithError(error.toStdString().c_str());
        state.counters["pages"] = pages;
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Load, binary, ArchiveForm::Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load, text, ArchiveForm::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, binary, ArchiveForm::Binary)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Save, text, ArchiveForm::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadMemory, text, ArchiveForm::Text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_LoadMemory, binary, ArchiveForm::Binary)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportXlsx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportXls)->Arg(320)->Arg(kMaxSheetRows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Report)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the report measures and paints text
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
