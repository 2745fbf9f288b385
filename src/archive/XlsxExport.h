#pragma once
// Spreadsheet export of the archive table: an .xlsx workbook written directly, an .xls one
// converted from it by a spreadsheet application run headless. Row 1 of every sheet holds the
// eight visible column titles, then one row per table row in the order given; a sheet takes at
// most 65534 rows and the next sheet goes on with the next rows. The file at the chosen name is
// replaced only by a complete workbook.

#include "archive/ArchiveTable.h"

#include <QString>
#include <functional>
#include <vector>

namespace skeram {

inline constexpr int kMaxSheetRows = 65534;

// Called now and then during a long export: rows written so far and the total, or (0, 0) while
// the converter runs and no count is known.
using ExportProgress = std::function<void(int done, int total)>;

// order: the source rows to write, in the order of the grid.
bool exportXlsx(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                const QString &sheetName, QString *error, const ExportProgress &progress = {});

// The spreadsheet application that converts to .xls ("soffice" or "libreoffice" on the PATH; on
// Windows also LibreOffice's soffice.exe where its installer put it), or empty when none is
// installed.
QString spreadsheetConverter();
bool exportXls(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
               const QString &sheetName, const QString &converter, QString *error,
               const ExportProgress &progress = {});

// The spreadsheet number format that shows a date and time as the pattern of QLocale does.
QByteArray excelDateTimeFormat(const QString &qtPattern);

} // namespace skeram
