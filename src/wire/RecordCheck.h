#pragma once
// What the worker asks of a download's bytes before any of them is decoded: how many records
// the parameter block announces, and whether a record's date can be a date at all.

#include "wire/RecordLayout.h"

#include <cstdint>

namespace skeram {

// Number of set bits of the record map: 0 to 320.
uint32_t CountRecords(rec::ParamBlock paramBlock);

// 0 when the six date bytes (second, minute, hour, day, month, year - 2000) are possible,
// else the number of the first failing test: 1 second, 2 minute, 3 hour, 4 day, 5 month, 6 year.
// The day is not tested against the length of the month.
int CheckRecordDate(rec::Date date);
// True when the record's date passes CheckRecordDate and exists in the calendar (no 31 April,
// no 29 February of a common year).
bool RecordDateIsPossible(rec::Record record);

} // namespace skeram
