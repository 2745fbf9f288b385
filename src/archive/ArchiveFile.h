#pragma once
// Archive files (".skr"): the ten field definitions and every row with all ten values.
// Two forms: a text form (UTF-8, line based, readable and diffable) and a compact binary form.
// Loading tells them apart by their first bytes. A save writes beside the target and renames
// over it; a load either returns every row or an error that says what is wrong with the file.

#include "archive/ArchiveTable.h"

#include <QString>
#include <functional>
#include <vector>

namespace skeram {

enum class ArchiveForm { Text, Binary };

struct ArchiveLoadResult {
    bool ok = false;
    QString error; // what is wrong with the file, in words, when !ok
    ArchiveForm form = ArchiveForm::Text;
    std::vector<ArchiveRow> rows;
};

// Called now and then while a file is read or written: bytes so far and the file's size.
using FileProgress = std::function<void(qint64 done, qint64 total)>;

// Refuses anything but a regular file (a FIFO, a device, a folder) before a byte is read.
ArchiveLoadResult loadArchive(const QString &path, const FileProgress &progress = {});
ArchiveLoadResult loadArchiveData(const QByteArray &data);

// The memory reading an archive may take for its rows: four times the file's size for the text
// form, twice for the binary form, never less than kMinArchiveMemory (a small file always loads)
// and never more than kMaxArchiveMemory. A file that would need more is refused: before the row
// list is allocated when its row count says so, else as soon as its impact lists and texts do.
// Archives as the instrument makes them (a 300-byte impact list per row) take about 0.7 times
// (text) and 1.3 times (binary) their size.
inline constexpr qint64 kMinArchiveMemory = qint64(16) << 20;
inline constexpr qint64 kMaxArchiveMemory = qint64(1) << 30;
qint64 archiveMemoryAllowance(ArchiveForm form, qint64 fileSize);

// Writes the rows of table in the given order (all rows in table order when order is empty).
bool saveArchive(const QString &path, const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form,
                 QString *error, const FileProgress &progress = {});
QByteArray encodeArchive(const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form);

} // namespace skeram
