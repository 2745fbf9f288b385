/*
 * Helpers the archive commands share. They load an archive file into a table, recomputing
 * Reliability for the chosen unit and setting column titles in the chosen language. They also read
 * --separator, list the rows in table order, and escape control characters for one-line listings.
 * Finally, they write raw bytes to stdout after the text stream and tell whether two paths reach
 * one existing file.
 */
#include "cli/CliArchive.h"

#include "archive/ArchiveFile.h"
#include "archive/ArchiveTitles.h"
#include "archive/CsvExport.h"
#include "archive/Units.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace skeram::cli {

int loadTitledArchive(const Context &ctx, const QString &path, ArchiveTable &table, TMes &mes)
{
    // A failed load leaves table and mes untouched and returns FileError after printing the
    // loader's own error text.
    ArchiveLoadResult loaded = loadArchive(path);
    if (!loaded.ok) {
        err() << "skeram-cli: " << path << ": " << loaded.error << '\n';
        return FileError;
    }
    // As opening in the window: Reliability is recomputed from MPa in the chosen unit.
    const Unit unit = ctx.unit ? Unit::Kgf : Unit::MPa;
    for (ArchiveRow &r : loaded.rows)
        r.reliability = reliabilityFor(r.mpa, unit);
    table.replaceAll(std::move(loaded.rows));
    // The texts must be in mes before applyArchiveTitles reads the column titles from it; the
    // reverse order would title the columns with whatever mes held before.
    fillMes(readMainFormTexts(ctx.lang), mes);
    applyArchiveTitles(table, mes, ctx.unit);
    return Done;
}

bool takeSeparator(const CommandArgs &args, CsvFormat &format)
{
    const std::optional<QString> given = args.value("--separator");
    // An absent --separator leaves format.separator as the caller set it and still succeeds.
    if (given && !parseCsvSeparator(*given, &format.separator)) {
        err() << "skeram-cli: --separator takes one character (not a quote nor a line break) or \"tab\"\n";
        return false;
    }
    return true;
}

std::vector<int> tableOrder(const ArchiveTable &table)
{
    // The identity order: a table of three rows gives {0, 1, 2}.
    std::vector<int> order(static_cast<size_t>(table.size()));
    for (int i = 0; i < table.size(); ++i)
        order[static_cast<size_t>(i)] = i;
    return order;
}

QString escapeControls(const QString &text)
{
    auto needs = [](QChar c) { return c == u'\\' || c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); };
    // Text with nothing to escape is returned as it is, without building a copy.
    if (std::none_of(text.begin(), text.end(), needs))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    // For example, "a<TAB>b" becomes a\tb, U+0007 becomes \x07 (hex upper-cased and padded to two
    // digits), and U+0085 becomes \x85.
    for (const QChar c : text) {
        if (!needs(c))
            out += c;
        else if (c == u'\\')
            out += QLatin1String("\\\\");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else
            out += QLatin1String("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
    }
    return out;
}

int writeStandardOutput(const QByteArray &bytes)
{
    // Text still buffered in out() must reach stdout before the raw bytes, or the two would come
    // out in the wrong order.
    out().flush();
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) != static_cast<size_t>(bytes.size()) ||
        std::fflush(stdout) != 0) {
        err() << "skeram-cli: cannot write to standard output\n";
        return FileError;
    }
    return Done;
}

bool sameFile(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath is empty for a path that does not exist, so without this check two missing
    // files would compare equal.
    if (!fa.exists() || !fb.exists())
        return false;
#ifdef Q_OS_WIN
    // Windows paths are compared without regard to case.
    return fa.canonicalFilePath().compare(fb.canonicalFilePath(), Qt::CaseInsensitive) == 0;
#else
    return fa.canonicalFilePath() == fb.canonicalFilePath();
#endif
}

} // namespace skeram::cli
