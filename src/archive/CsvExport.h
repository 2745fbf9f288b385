#pragma once
// The archive table as CSV (RFC 4180, UTF-8 with a byte-order mark, CRLF): a header row of the
// eight visible column titles, then one row per table row in the order given. The byte-order
// mark lets a spreadsheet on a Windows machine read the Cyrillic; the separator and the decimal
// mark follow the spreadsheet conventions of the interface language (Russian: ";" and a decimal
// comma; English: "," and a point), never the process's locale. Dates are written in ISO form
// (2024-01-10 16:19:43), which spreadsheets in either language read as dates; strengths with one
// decimal, as the value shown. Texts lose their control characters, and one that a spreadsheet
// would take for a formula ("=", "+", "-", "@", tab, CR first) begins with an apostrophe; numbers
// are written as numbers.

#include "archive/ArchiveTable.h"

#include <QString>
#include <vector>

namespace skeram {

struct CsvFormat {
    QChar separator = u',';
    QChar decimal = u'.';
};

// The convention of the interface language: 0 Russian, 1 English.
CsvFormat csvFormatFor(int lang);
// A separator the option --separator may name: one character that is no quote nor line break,
// or the word "tab". False for anything else.
bool parseCsvSeparator(const QString &text, QChar *separator);

QByteArray encodeCsv(const ArchiveTable &table, const std::vector<int> &order, const CsvFormat &format = {});
// Replaces the file at path atomically.
bool exportCsv(const QString &path, const ArchiveTable &table, const std::vector<int> &order, QString *error,
               const CsvFormat &format = {});

} // namespace skeram
