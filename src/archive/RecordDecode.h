#pragma once
// Decoding of the archive download: the measurement record's date, strength and names, the
// strength class, and the rows the records become. The record map and the date check the
// worker needs come from wire/RecordCheck.h.

#include "archive/ArchiveTable.h"
#include "archive/Units.h"
#include "wire/RecordCheck.h"
#include "wire/RecordLayout.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skeram {

// The record's date and time; invalid when the date does not exist in the calendar.
QDateTime RecordDateTime(rec::Record record);

// The strength in MPa as the instrument stored it (IEEE 754 single).
float RecordStrength(rec::Record record);

// The class text of a strength in MPa on the record's class scale; "???" below the lowest
// threshold, on scale 2, and for a value that is not a number.
QString StrengthClass(double mpa, uint8_t scale);

// The name whose length byte is at offset at (rec::kObjectName or rec::kMaterialName): at most
// the length byte's count of characters (a count below 1 gives an empty name), ending early at
// a zero byte, and never past the name's own field.
QString RecordName(rec::Record record, size_t at);

// The archive table row of one record, strength in unit.
ArchiveRow RecordToRow(rec::Record record, Unit unit);

// The rows a complete run of records adds to table (none for an incomplete one). Into an empty
// table every record goes; into a table with rows a record whose date and time a row already
// holds (or an earlier record of the same download) is left out.
std::vector<ArchiveRow> RowsToAppend(const ArchiveTable &table, const rec::Records &records, Unit unit);
// The end of a download: appends those rows in one step, so the table is never seen half
// filled, and returns how many were added. Records that did not all arrive add nothing.
int FillRows(ArchiveTable &table, const rec::Records &records, Unit unit);

} // namespace skeram
