#pragma once
// What the archive commands share: loading an archive with the unit and titles of the options,
// as the main window shows it after opening.

#include "archive/ArchiveTable.h"
#include "cli/Cli.h"
#include "lang/TextHolders.h"

namespace skeram::cli {

// Loads path into table, Reliability in ctx.unit and the column titles of ctx.lang filled into
// mes. FileError with a message on stderr when the file cannot be loaded, else Done.
int loadTitledArchive(const Context &ctx, const QString &path, ArchiveTable &table, TMes &mes);

// Every row in the table's order.
std::vector<int> tableOrder(const ArchiveTable &table);

} // namespace skeram::cli
