#include "archive/CsvExport.h"

#include "archive/CellText.h"
#include "lang/CheckedFile.h"

#include <cmath>

namespace skeram {

namespace {

// Cells that hold a number the program formatted itself: a leading "-" there is a sign, and the
// spreadsheet is meant to read the cell as the number it is.
bool isNumberCell(const ArchiveTable &table, int row, int field)
{
    switch (field) {
    case F_N:
    case F_NumberImp:
    case F_N_Object: return true;
    case F_Reliability: return std::isfinite(table.row(row).reliability); // "nan", "-inf" are texts
    default: return false;
    }
}

void putCell(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    const bool quote = utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QByteArray encodeCsv(const ArchiveTable &table, const std::vector<int> &order)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(order.size()) * 80 + 256);
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        if (c)
            out += ',';
        putCell(out, guardFormula(cleanCellText(table.title(c))));
    }
    out += "\r\n";
    for (const int r : order) {
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            if (c)
                out += ',';
            const QString text = table.displayText(r, c);
            putCell(out, isNumberCell(table, r, c) ? text : guardFormula(cleanCellText(text)));
        }
        out += "\r\n";
    }
    return out;
}

bool exportCsv(const QString &path, const ArchiveTable &table, const std::vector<int> &order, QString *error)
{
    for (const int r : order)
        if (r < 0 || r >= table.size()) {
            if (error)
                *error = QStringLiteral("the row order names rows the table does not have");
            return false;
        }
    const QByteArray bytes = encodeCsv(table, order);
    files::FileError failure;
    if (!files::writeFile(path, bytes, &failure)) {
        if (error)
            *error = failure.text();
        return false;
    }
    return true;
}

} // namespace skeram
