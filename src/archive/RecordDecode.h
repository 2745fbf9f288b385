#pragma once
// Decoding of the archive download: the parameter block's record map, the measurement
// record's date check and names, the strength class, and the rows the records become.

#include "archive/ArchiveTable.h"
#include "archive/Units.h"

#include <QDateTime>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skeram {

// Number of set bits of the record map: 0 to 320.
uint32_t CountRecords(const uint8_t *paramBlock);

// 0 when the six date bytes (second, minute, hour, day, month, year - 2000) are possible,
// else the number of the first failing test: 1 second, 2 minute, 3 hour, 4 day, 5 month, 6 year.
// The day is not tested against the length of the month.
int CheckRecordDate(const uint8_t *date);
// The record's date and time; invalid when the date does not exist in the calendar.
QDateTime RecordDateTime(const uint8_t *record);
// True when the record's date passes CheckRecordDate and exists in the calendar.
bool RecordDateIsPossible(const uint8_t *record);

// The strength in MPa as the instrument stored it (IEEE 754 single).
float RecordStrength(const uint8_t *record);

// The class text of a strength in MPa on the record's class scale; "???" below the lowest
// threshold, on scale 2, and for a value that is not a number.
QString StrengthClass(double mpa, uint8_t scale);

// The name whose length byte is at offset at (rec::kObjectName or rec::kMaterialName): at most
// the length byte's count of characters (a count below 1 gives an empty name), ending early at
// a zero byte, and never past the name's own field.
QString RecordName(const uint8_t *record, size_t at);

// The archive table row of one record, strength in unit.
ArchiveRow RecordToRow(const uint8_t *record, Unit unit);

// The rows count records add to table. Into an empty table every record goes; into a table
// with rows a record whose date and time a row already holds (or an earlier record of the same
// download) is left out.
std::vector<ArchiveRow> RowsToAppend(const ArchiveTable &table, const uint8_t *records, uint32_t count, Unit unit);
// Appends those rows in one step, so the table is never seen half filled.
void FillRows(ArchiveTable &table, const uint8_t *records, uint32_t count, Unit unit);

} // namespace skeram
