/*
 * Turns the archive table into CSV bytes and writes them to a file. exportCsv checks the row order
 * against the table and hands it to encodeCsv. encodeCsv writes the byte-order mark, a header of
 * titles and one CRLF-ended line per listed row. Each cell gets its text from cellText and is
 * quoted by putCell. The separator and decimal mark come from a CsvFormat, taken from csvFormatFor
 * or built with parseCsvSeparator.
 */
#include "archive/CsvExport.h"

#include "archive/CellText.h"
#include "archive/StatisticsSummary.h"
#include "lang/CheckedFile.h"

#include <cmath>

namespace skeram {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

void putCell(QByteArray &out, const QString &text, const CsvFormat &format)
{
    const QByteArray utf8 = text.toUtf8();
    // The separator is looked for in the text, since it may be any single character; quotes and
    // line breaks are looked for in the bytes. A cell a"b becomes "a""b".
    const bool quote = text.contains(format.separator) || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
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

// A cell's text: numbers and dates formatted here, independent of the locale; texts cleaned and
// guarded against being read as formulas.
QString cellText(const ArchiveTable &table, int r, int field, const CsvFormat &format)
{
    const ArchiveRow &row = table.row(r);
    switch (field) {
    case F_N: return QString::number(row.n);
    case F_NumberImp: return QString::number(row.numberImp);
    case F_N_Object: return QString::number(row.nObject);
    case F_DateTime: return row.dateTime.isValid() ? row.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    case F_Reliability:
        // A finite reliability is rounded to kStrengthDecimals and its point swapped for the
        // format's decimal mark, so 12.5 is written 12,5 with a decimal comma.
        if (std::isfinite(row.reliability)) {
            QString text = QString::number(roundedFigure(row.reliability, kStrengthDecimals), 'f', kStrengthDecimals);
            return text.replace(u'.', format.decimal);
        }
        break; // "nan", "-inf": a text like any other
    default: break;
    }
    return guardFormula(cleanCellText(table.displayText(r, field)));
}

} // namespace

// Only the lowest bit counts: an odd value selects comma and point, an even one semicolon and
// decimal comma.
CsvFormat csvFormatFor(int lang) { return (lang & 1) ? CsvFormat{u',', u'.'} : CsvFormat{u';', u','}; }

bool parseCsvSeparator(const QString &text, QChar *separator)
{
    if (text == QLatin1String("tab")) {
        *separator = u'\t';
        return true;
    }
    // A lone surrogate is only half a character. A quote or line break would clash with the
    // quoting in putCell.
    if (text.size() != 1 || text[0] == u'"' || text[0] == u'\r' || text[0] == u'\n' || text[0].isSurrogate())
        return false;
    *separator = text[0];
    return true;
}

QByteArray encodeCsv(const ArchiveTable &table, const std::vector<int> &order, const CsvFormat &format)
{
    QByteArray out;
    // About 80 bytes per row plus the header, a guess that only saves reallocations.
    out.reserve(static_cast<qsizetype>(order.size()) * 80 + 256);
    const QByteArray separator = QString(format.separator).toUtf8();
    out += kByteOrderMark;
    for (int c = 0; c < kVisibleFieldCount; ++c) {
        if (c)
            out += separator;
        putCell(out, guardFormula(cleanCellText(table.title(c))), format);
    }
    out += "\r\n";
    for (const int r : order) {
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            if (c)
                out += separator;
            putCell(out, cellText(table, r, c, format), format);
        }
        out += "\r\n";
    }
    return out;
}

bool exportCsv(const QString &path, const ArchiveTable &table, const std::vector<int> &order, QString *error,
               const CsvFormat &format)
{
    // Every index is checked before anything is encoded, so a bad order leaves the file as it was
    // and only sets error.
    for (const int r : order)
        if (r < 0 || r >= table.size()) {
            if (error)
                *error = QStringLiteral("the row order names rows the table does not have");
            return false;
        }
    const QByteArray bytes = encodeCsv(table, order, format);
    files::FileError failure;
    if (!files::writeFile(path, bytes, &failure)) {
        if (error)
            *error = failure.text();
        return false;
    }
    return true;
}

} // namespace skeram
