#pragma once
// What the archive commands share: loading an archive with the unit and titles of the options,
// as the main window shows it after opening.

#include "archive/ArchiveTable.h"
#include "archive/CsvExport.h"
#include "cli/CliArgs.h"
#include "lang/TextHolders.h"

namespace skeram::cli {

// Loads path into table, Reliability in ctx.unit and the column titles of ctx.lang filled into
// mes. FileError with a message on stderr when the file cannot be loaded, else Done.
int loadTitledArchive(const Context &ctx, const QString &path, ArchiveTable &table, TMes &mes);

// --separator C of the CSV writers into format: false, after a message, when C is not one
// character a CSV file can be separated by, nor "tab".
bool takeSeparator(const CommandArgs &args, CsvFormat &format);

// Every row in the table's order.
std::vector<int> tableOrder(const ArchiveTable &table);

// The text with what would break a line-per-row listing written visibly, with the escapes of the
// archive's text form: a backslash as \\, a tab as \t, a line feed as \n, a carriage return as
// \r, every other control character (U+0000-U+001F, U+007F-U+009F) as \xNN.
QString escapeControls(const QString &text);

// Writes bytes to standard output as they are (after what out() holds). FileError with a
// message on stderr when they cannot be written, else Done.
int writeStandardOutput(const QByteArray &bytes);

// Both paths name one existing file (also through a symbolic link or another spelling).
bool sameFile(const QString &a, const QString &b);

} // namespace skeram::cli
