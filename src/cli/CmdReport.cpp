// skeram-cli report ARCHIVE OUT.pdf [--force]: the printed report of an archive as a PDF file.
// It never replaces its own archive, and writes to a name without .pdf only when forced, so that
// a slip of the arguments cannot turn an archive into a PDF.

#include "archive/Report.h"
#include "cli/CliArchive.h"
#include "cli/CliProgress.h"

#include <QFileInfo>

namespace skeram::cli {

namespace {

int report(Context &ctx, const QStringList &given)
{
    const CommandArgs args(given, {flag("--force")});
    if (!args.exactly(2))
        return usageError("Usage: skeram-cli report ARCHIVE OUT.pdf [--force]\n");
    const bool force = args.has("--force");
    const QString &archive = args.positional[0], &pdf = args.positional[1];
    if (sameFile(archive, pdf)) {
        err() << "skeram-cli: " << pdf << " is the archive the report is made from; nothing written\n";
        return Usage;
    }
    if (!force && QFileInfo(pdf).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        err() << "skeram-cli: " << pdf << " does not end in .pdf; give --force to write the report there anyway\n";
        return Usage;
    }
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, archive, table, mes); status != Done)
        return status;
    QString error;
    int pages = 0;
    TerminalProgress progress;
    const bool written = writeReportPdf(pdf, table, tableOrder(table), reportTexts(mes, MesStatistics(), ctx.unit ? Unit::Kgf : Unit::MPa),
                                        &error, &pages, QPageLayout(), [&](int done, int total) { progress.show(done, total); });
    progress.finish();
    if (!written) {
        err() << "skeram-cli: " << error << '\n';
        return FileError;
    }
    out() << pages << (pages == 1 ? " page" : " pages") << " written to " << pdf << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("report", "report ARCHIVE.skr OUT.pdf [--force]",
    "Writes the printed report of an archive as a PDF file; needs no display. Never replaces its\n"
    "archive; a name without .pdf only with --force.",
    report);

} // namespace skeram::cli
