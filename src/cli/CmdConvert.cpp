// skeram-cli convert IN OUT --text|--binary: an archive file in the other form. A large file
// shows how far reading and writing got, on a terminal.

#include "archive/ArchiveFile.h"
#include "cli/CliArgs.h"
#include "cli/CliProgress.h"

namespace skeram::cli {

namespace {

int convert(Context &, const QStringList &given)
{
    const CommandArgs args(given, {flag("--text"), flag("--binary")});
    const QString form = args.lastOf({"--text", "--binary"}); // the last one named wins
    if (!args.exactly(2) || form.isEmpty())
        return usageError("Usage: skeram-cli convert IN OUT --text|--binary\n");
    const QStringList &files = args.positional;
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
    const bool saved = saveArchive(files[1], table, {}, form == QLatin1String("--binary") ? ArchiveForm::Binary : ArchiveForm::Text, &error, step);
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
