#pragma once
// The archive table as CSV (RFC 4180, UTF-8, CRLF): a header row of the eight visible column
// titles, then one row per table row in the order given, each cell the text the grid shows.
// Texts lose their control characters, and one that a spreadsheet would take for a formula
// ("=", "+", "-", "@", tab, CR first) begins with an apostrophe; numbers are written as shown.

#include "archive/ArchiveTable.h"

#include <QString>
#include <vector>

namespace skeram {

QByteArray encodeCsv(const ArchiveTable &table, const std::vector<int> &order);
// Replaces the file at path atomically.
bool exportCsv(const QString &path, const ArchiveTable &table, const std::vector<int> &order, QString *error);

} // namespace skeram
