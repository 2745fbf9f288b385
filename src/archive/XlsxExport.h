#pragma once
// Spreadsheet export of the archive table: an .xlsx workbook written directly, an .xls one
// converted from it by a spreadsheet application run headless. The file at the chosen name is
// replaced only by a complete workbook.
//
// The data sheets: row 1 holds the eight visible column titles (bold, a line under them, frozen,
// with an autofilter), then one row per table row in the order given; a sheet takes at most 65534
// rows and the next sheet goes on with the next rows, under the same titles. Numbers are numbers:
// strengths hold the value shown, rounded to one decimal (format 0.0), dates are date-times
// (format dd.mm.yyyy hh:mm:ss, read alike in Russian and English).
// After them the statistics sheet: the whole set and each object (statistics holder's texts).
// Every sheet prints landscape, all its columns on one page width, the title row on every page
// and "page N of M" in the footer. The document properties name this program.

#include "archive/ArchiveTable.h"
#include "archive/Units.h"
#include "lang/TextHolders.h"

#include <QString>
#include <functional>

class QIODevice;
#include <vector>

namespace skeram {

inline constexpr int kMaxSheetRows = 65534;
// The number format of the dates in every workbook.
inline constexpr char kSheetDateTimeFormat[] = "dd.mm.yyyy hh:mm:ss";

// Called now and then during a long export: rows written so far and the total, or (0, 0) while
// the converter runs and no count is known.
using ExportProgress = std::function<void(int done, int total)>;

// What a workbook is titled and printed with, in the interface language.
struct WorkbookSetup {
    // The built-in Russian texts, strengths in MPa, data sheets named after sheetName.
    WorkbookSetup(const QString &sheetName = QString()); // NOLINT: a sheet name is a setup
    // The texts of the holders (as the interface shows them) and the unit of the strength column.
    WorkbookSetup(const TMes &mes, const TMesStatistics &statistics, Unit unit);

    QString sheetName;         // data sheets: this name and the sheet's number
    Unit unit = Unit::MPa;     // of the strength column
    QString unitName;          // "МПа": after the titles of the statistics sheet's strengths
    TMesStatistics statistics; // the statistics sheet's name (Handle) and titles
    QString pageOf0, pageOf1;  // the printed footer: pageOf0 N pageOf1 M
};

// The application named in the document properties: the program and its version.
QString workbookApplication();

// order: the source rows to write, in the order of the grid.
bool exportXlsx(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
                const WorkbookSetup &setup, QString *error, const ExportProgress &progress = {});

// The spreadsheet application that converts to .xls ("soffice" or "libreoffice" on the PATH; on
// Windows also LibreOffice's soffice.exe where its installer put it), or empty when none is
// installed.
QString spreadsheetConverter();
// The converter keeps one profile of its own per user (in the user's cache folder) from one export
// to the next, which spares it building one every time; an export that finds the profile in use
// by another, or a conversion that fails with it, works with a fresh one in a scratch folder.
bool exportXls(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
               const WorkbookSetup &setup, const QString &converter, QString *error,
               const ExportProgress &progress = {});
// The folder of that profile.
QString converterProfileFolder();

// The spreadsheet number format that shows a date and time as the pattern of QLocale does.
QByteArray excelDateTimeFormat(const QString &qtPattern);

namespace detail {
// Writes the workbook to file (a scratch file: the callers finish it and move it into place).
bool writeWorkbook(const QString &file, const QString &scratchDir, const ArchiveTable &table,
                   const std::vector<int> &order, const WorkbookSetup &setup, QString *error,
                   const ExportProgress &progress);
// Copies the library's workbook raw to out as the program gives it: docProps/app.xml naming this
// program, every cell's number the shortest decimal of its value. False, with *why, when raw is
// laid out otherwise than expected or out cannot be written.
bool finishWorkbook(QIODevice &raw, QIODevice &out, QString *why);
} // namespace detail

} // namespace skeram
