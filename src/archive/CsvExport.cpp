#include "archive/CsvExport.h"

#include "lang/CheckedFile.h"

namespace skeram {

namespace {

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
        putCell(out, table.title(c));
    }
    out += "\r\n";
    for (const int r : order) {
        for (int c = 0; c < kVisibleFieldCount; ++c) {
            if (c)
                out += ',';
            putCell(out, table.displayText(r, c));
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
