// Decoding of a download: the parameter block's record map, then the records it announces, each
// through the date check, the strength class and the names, and the rows they become in the
// archive table (a second fill exercises the duplicate rule of a table that has rows).

#include "FuzzInput.h"

#include "archive/RecordDecode.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"

#include <cstdio>
#include <cstdlib>

using namespace skeram;
using fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    const Unit unit = static_cast<Unit>(in.byte() % 2);
    const auto params = in.block(proto::kParamBlockSize);
    (void)proto::BlockIsSound(params.get(), proto::kParamBlockSize);
    const uint32_t announced = CountRecords(rec::ParamBlock(params.get(), proto::kParamBlockSize));
    if (announced > proto::kMaxRecords)
        fail("more records than the instrument holds");

    // The records that arrived: no more than announced, and no more than the input holds.
    const uint32_t count = std::min<uint32_t>(announced, static_cast<uint32_t>(in.left() / proto::kRecordSize));
    const auto records = in.block(size_t(count) * proto::kRecordSize);
    const rec::Records run{{records.get(), size_t(count) * proto::kRecordSize}, count};
    for (uint32_t i = 0; i < count; ++i) {
        const rec::Record r = run[i];
        (void)proto::BlockIsSound(r);
        const int check = CheckRecordDate(rec::dateOf(r));
        if (check < 0 || check > 6)
            fail("a date check outside 0 to 6");
        if (RecordDateIsPossible(r) && !RecordDateTime(r).isValid())
            fail("a possible date without a date-time");
        const QString cls = StrengthClass(RecordStrength(r), r[rec::kClassScale]);
        if (cls.isEmpty())
            fail("an empty strength class");
        if (RecordName(r, rec::kObjectName).size() >= qsizetype(rec::kObjectNameField) ||
            RecordName(r, rec::kMaterialName).size() >= qsizetype(rec::kMaterialNameField))
            fail("a name longer than its field");
    }

    ArchiveTable table;
    FillRows(table, run, unit);
    if (uint32_t(table.size()) != count)
        fail("an empty table did not take every record");
    const int before = table.size();
    FillRows(table, run, unit);
    for (int row = 0; row < table.size() && row < 4; ++row)
        for (int f = 0; f < ArchiveFieldCount; ++f)
            (void)table.displayText(row, f);
    if (table.size() < before)
        fail("a second fill lost rows");
    return 0;
}
