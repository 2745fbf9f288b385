#include "cli/CliArchive.h"

#include "archive/ArchiveFile.h"
#include "archive/ArchiveTitles.h"
#include "archive/Units.h"

namespace skeram::cli {

int loadTitledArchive(const Context &ctx, const QString &path, ArchiveTable &table, TMes &mes)
{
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
    fillMes(readMainFormTexts(ctx.lang), mes);
    applyArchiveTitles(table, mes, ctx.unit);
    return Done;
}

std::vector<int> tableOrder(const ArchiveTable &table)
{
    std::vector<int> order(static_cast<size_t>(table.size()));
    for (int i = 0; i < table.size(); ++i)
        order[static_cast<size_t>(i)] = i;
    return order;
}

} // namespace skeram::cli
