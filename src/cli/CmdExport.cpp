// skeram-cli export ARCHIVE OUT.xlsx|OUT.xls|OUT.csv|-: the archive as a spreadsheet, titled in
// the language of --lang, strengths in the unit of --unit; "-" writes CSV to standard output.

#include "archive/CsvExport.h"
#include "archive/XlsxExport.h"
#include "cli/CliArchive.h"

#include <QFileInfo>

namespace skeram::cli {

namespace {

int exportArchive(Context &ctx, const QStringList &args)
{
    const bool toStdout = args.size() == 2 && args[1] == QLatin1String("-");
    const QString suffix = args.size() == 2 ? QFileInfo(args[1]).suffix().toLower() : QString();
    if (args.size() != 2 ||
        (!toStdout && suffix != QLatin1String("xlsx") && suffix != QLatin1String("xls") && suffix != QLatin1String("csv"))) {
        err() << "Usage: skeram-cli export ARCHIVE OUT.xlsx|OUT.xls|OUT.csv|-\n";
        return Usage;
    }
    // The sheet would replace the archive it is made from.
    if (!toStdout && sameFile(args[0], args[1])) {
        err() << "skeram-cli: " << args[1] << " is the archive being exported; nothing written\n";
        return Usage;
    }
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, args[0], table, mes); status != Done)
        return status;
    const std::vector<int> order = tableOrder(table);
    if (toStdout)
        return writeStandardOutput(encodeCsv(table, order));
    QString error;
    bool ok;
    if (suffix == QLatin1String("csv")) {
        ok = exportCsv(args[1], table, order, &error);
    } else if (suffix == QLatin1String("xlsx")) {
        ok = exportXlsx(args[1], table, order, mes.ArhivIzmereniy, &error);
    } else {
        const QString converter = spreadsheetConverter();
        if (converter.isEmpty()) {
            err() << "skeram-cli: " << mes.ExelProbably << " (soffice / libreoffice)\n";
            return FileError;
        }
        ok = exportXls(args[1], table, order, mes.ArhivIzmereniy, converter, &error);
    }
    if (!ok) {
        err() << "skeram-cli: " << mes.ExportError << ' ' << error << '\n';
        return FileError;
    }
    out() << table.size() << " rows exported to " << args[1] << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("export", "export ARCHIVE.skr OUT.xlsx|OUT.xls|OUT.csv|-",
    "Exports an archive to a spreadsheet; the suffix of OUT names its kind, and - writes CSV to\n"
    "standard output. An .xls file is converted by LibreOffice run without a window. The archive\n"
    "itself is never replaced.",
    exportArchive);

} // namespace skeram::cli
