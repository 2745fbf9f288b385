// skeram-cli convert IN OUT --text|--binary: an archive file in the other form. A large file
// shows how far reading and writing got, on a terminal.

#include "archive/ArchiveFile.h"
#include "cli/Cli.h"
#include "cli/CliProgress.h"

namespace skeram::cli {

namespace {

int convert(Context &, const QStringList &args)
{
    QStringList files;
    int form = -1;
    for (const QString &a : args) {
        if (a == QLatin1String("--text"))
            form = 0;
        else if (a == QLatin1String("--binary"))
            form = 1;
        else if (a.startsWith(QLatin1String("--")))
            form = -2;
        else
            files << a;
    }
    if (files.size() != 2 || form < 0) {
        err() << "Usage: skeram-cli convert IN OUT --text|--binary\n";
        return Usage;
    }
    TerminalProgress progress("reading");
    const FileProgress step = [&](qint64 done, qint64 total) { progress.show(done, total); };
    ArchiveLoadResult loaded = loadArchive(files[0], step);
    progress.finish();
    if (!loaded.ok) {
        err() << "skeram-cli: " << files[0] << ": " << loaded.error << '\n';
        return FileError;
    }
    ArchiveTable table;
    table.replaceAll(std::move(loaded.rows));
    QString error;
    progress.setLabel("writing");
    const bool saved = saveArchive(files[1], table, {}, form == 1 ? ArchiveForm::Binary : ArchiveForm::Text, &error, step);
    progress.finish();
    if (!saved) {
        err() << "skeram-cli: " << error << '\n';
        return FileError;
    }
    out() << table.size() << " rows written to " << files[1] << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("convert", "convert IN.skr OUT.skr --text|--binary",
    "Writes the rows of an archive into another file in the form named: --text or --binary.",
    convert);

} // namespace skeram::cli
