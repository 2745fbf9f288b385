// skeram-cli export ARCHIVE OUT.xlsx|OUT.xls|OUT.csv|- [--separator C]: the archive as a
// spreadsheet, titled in the language of --lang, strengths in the unit of --unit; "-" writes CSV
// to standard output. CSV takes the separator and decimal mark of the language (Russian ";" and
// ",", English "," and "."); --separator names another separator.

#include "archive/CsvExport.h"
#include "archive/XlsxExport.h"
#include "cli/CliArchive.h"
#include "cli/CliProgress.h"

#include <QFileInfo>

namespace skeram::cli {

namespace {

int exportArchive(Context &ctx, const QStringList &given)
{
    // --separator takes a value.
    const CommandArgs args(given, {valued("--separator")});
    // The separator and decimal mark come from the language first; takeSeparator may replace the
    // separator, and it returns false on a value it cannot use.
    CsvFormat csv = csvFormatFor(ctx.lang);
    if (!takeSeparator(args, csv))
        return Usage;
    const QStringList &files = args.positional;
    // "-" counts only as the second of exactly two arguments.
    const bool toStdout = args.exactly(2) && files[1] == QLatin1String("-");
    // The suffix is compared in lower case, so OUT.XLSX is accepted. Without exactly two arguments
    // the suffix stays empty and the check below fails.
    const QString suffix = args.exactly(2) ? QFileInfo(files[1]).suffix().toLower() : QString();
    if (!toStdout && suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls") && suffix != QLatin1String("csv"))
        return usageError("Usage: skeram-cli export ARCHIVE OUT.xlsx|OUT.xls|OUT.csv|- [--separator C]\n");
    // Both indexes are in range, because reaching this line needs exactly two positional
    // arguments.
    const QString &archive = files[0], &target = files[1];
    // The sheet would replace the archive it is made from.
    if (!toStdout && sameFile(archive, target)) {
        err() << "skeram-cli: " << target << " is the archive being exported; nothing written\n";
        return Usage;
    }
    ArchiveTable table;
    TMes mes;
    // Loads the rows and the titles of --lang. Any failing status is returned as it is.
    if (const int status = loadTitledArchive(ctx, archive, table, mes); status != Done)
        return status;
    // The same row order serves every writer.
    const std::vector<int> order = tableOrder(table);
    if (toStdout)
        return writeStandardOutput(encodeCsv(table, order, csv));
    // Used only by the two workbook writers; the CSV paths need only the format.
    const WorkbookSetup setup(mes, MesStatistics(), ctx.unit ? Unit::Kgf : Unit::MPa);
    QString error;
    bool ok;
    TerminalProgress progress;
    const ExportProgress step = [&](int done, int total) { progress.show(done, total); };
    if (suffix == QLatin1String("csv")) {
        ok = exportCsv(target, table, order, &error, csv);
    } else if (suffix == QLatin1String("xlsx")) {
        ok = exportXlsx(target, table, order, setup, &error, step);
    } else {
        // An .xls file needs an external converter. Without one, nothing is written.
        const QString converter = spreadsheetConverter();
        if (converter.isEmpty()) {
            err() << "skeram-cli: " << mes.ExelProbably << " (soffice / libreoffice)\n";
            return FileError;
        }
        ok = exportXls(target, table, order, setup, converter, &error, step);
    }
    // The progress line is closed on success and on failure, before either message is printed.
    progress.finish();
    if (!ok) {
        err() << "skeram-cli: " << mes.ExportError << ' ' << error << '\n';
        return FileError;
    }
    out() << table.size() << " rows exported to " << target << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("export", "export ARCHIVE.skr OUT.xlsx|OUT.xls|OUT.csv|- [--separator C]",
    "Exports an archive to a spreadsheet; the suffix of OUT names its kind, and - writes CSV to\n"
    "standard output. CSV is UTF-8 with a byte-order mark and ISO dates, separated by ';' with a\n"
    "decimal comma under --lang ru and by ',' with a decimal point under --lang en, unless\n"
    "--separator names another character (or tab). A workbook has a second sheet of statistics.\n"
    "An .xls file is converted by LibreOffice run without a window. The archive itself is never\n"
    "replaced.",
    exportArchive);

} // namespace skeram::cli
