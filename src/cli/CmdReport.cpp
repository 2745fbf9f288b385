// skeram-cli report ARCHIVE OUT.pdf: the printed report of an archive as a PDF file.

#include "archive/Report.h"
#include "cli/CliArchive.h"

namespace skeram::cli {

namespace {

int report(Context &ctx, const QStringList &args)
{
    if (args.size() != 2) {
        err() << "Usage: skeram-cli report ARCHIVE OUT.pdf\n";
        return Usage;
    }
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, args[0], table, mes); status != Done)
        return status;
    QString error;
    int pages = 0;
    if (!writeReportPdf(args[1], table, tableOrder(table), reportTexts(mes), &error, &pages)) {
        err() << "skeram-cli: " << error << '\n';
        return FileError;
    }
    out() << pages << (pages == 1 ? " page" : " pages") << " written to " << args[1] << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("report", "report ARCHIVE.skr OUT.pdf",
    "Writes the printed report of an archive as a PDF file; needs no display.",
    report);

} // namespace skeram::cli
