#pragma once
// Archive files (".skr"): the ten field definitions and every row with all ten values.
// Two forms: a text form (UTF-8, line based, readable and diffable) and a compact binary form.
// Loading tells them apart by their first bytes. A save writes beside the target and renames
// over it; a load either returns every row or an error that says what is wrong with the file.

#include "archive/ArchiveTable.h"

#include <QString>
#include <vector>

namespace skeram {

enum class ArchiveForm { Text, Binary };

struct ArchiveLoadResult {
    bool ok = false;
    QString error; // what is wrong with the file, in words, when !ok
    ArchiveForm form = ArchiveForm::Text;
    std::vector<ArchiveRow> rows;
};

ArchiveLoadResult loadArchive(const QString &path);
ArchiveLoadResult loadArchiveData(const QByteArray &data);

// Writes the rows of table in the given order (all rows in table order when order is empty).
bool saveArchive(const QString &path, const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form,
                 QString *error);
QByteArray encodeArchive(const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form);

} // namespace skeram
