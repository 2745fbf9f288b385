/*
 * Checks a download's bytes before any decoding. CountRecords adds up the set bits of the
 * parameter block's record map. RecordDateIsPossible first runs the byte-range tests of
 * CheckRecordDate, then lets the calendar reject a day the month does not have.
 */
#include "wire/RecordCheck.h"

#include <bit>
#include <chrono>

namespace skeram {

uint32_t CountRecords(rec::ParamBlock paramBlock)
{
    uint32_t count = 0;
    // Each map word is read little-endian and its set bits are added; map words 0xFFFFFFFF and
    // 0x00000003 with the rest zero give 34.
    for (size_t j = 0; j < rec::kRecordMapWords; ++j)
        count += static_cast<uint32_t>(std::popcount(proto::readU32(paramBlock.data() + rec::kRecordMapOffset + 4 * j)));
    return count;
}

int CheckRecordDate(rec::Date date)
{
    if (date[clock::kSecond] > 59)
        return 1;
    if (date[clock::kMinute] > 59)
        return 2;
    if (date[clock::kHour] > 23)
        return 3;
    if (date[clock::kDay] == 0 || date[clock::kDay] > 31)
        return 4;
    if (date[clock::kMonth] == 0 || date[clock::kMonth] > 12)
        return 5;
    if (date[clock::kYear] > 99)
        return 6;
    return 0;
}

bool RecordDateIsPossible(rec::Record record)
{
    const rec::Date date = rec::dateOf(record);
    if (CheckRecordDate(date) != 0)
        return false;
    // Day 31 of a 30-day month passes the byte test but is no date: treated as failing it.
    const std::chrono::year_month_day day{std::chrono::year(clock::kYearBase + date[clock::kYear]),
                                          std::chrono::month(date[clock::kMonth]), std::chrono::day(date[clock::kDay])};
    return day.ok();
}

} // namespace skeram
