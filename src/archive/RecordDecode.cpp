/*
 * Decodes one downloaded measurement record into an archive row, and filters a download's records
 * against the table. RecordToRow reads each field at its layout offset and turns the strength into
 * a class through the descending threshold tables. RowsToAppend builds the rows, keyed by
 * millisecond timestamps so repeated date-times are skipped. FillRows hands them to the table in a
 * single append.
 */
#include "archive/RecordDecode.h"

#include "lang/Cp1251.h"

#include <QSet>
#include <algorithm>
#include <cstring>

namespace skeram {

namespace {

struct ClassStep {
    double threshold; // kgf/cm²
    const char *text;
};

// The thresholds descend, so walk's first match is the highest class reached; reordering them
// would change the results.
constexpr ClassStep kScale1[] = {
    {982.26, "B 75"}, {916.78, "B 70"}, {851.3, "B 65"},   {785.81, "B 60"}, {720.32, "B 55"}, {654.84, "B 50"},
    {589.35, "B 45"}, {523.87, "B 40"}, {458.39, "B 35"},  {392.9, "B 30"},  {360.18, "B 27.5"}, {327.42, "B 25"},
    {294.68, "B 22.5"}, {261.93, "B 20"}, {196.45, "B 15"}, {163.71, "B 12.5"}, {130.97, "B 10"}, {98.23, "B 7.5"},
    {65.48, "B 5"},   {45.84, "B 3.5"}, {32.74, "B 2.5"},
};

constexpr ClassStep kScaleOther[] = {
    {217.02, "B 15"}, {180.85, "B 12.5"}, {144.68, "B 10"}, {108.51, "B 7.5"}, {72.34, "B 5"},
    {50.64, "B 3.5"}, {36.17, "B 2.5"},   {28.94, "B 2"},   {21.7, "B 1.5"},   {14.47, "B 1"},
};

// Kilogram-force per square centimetre in one MPa. E.g. 30 MPa becomes about 305.9, which first
// reaches 294.68 and gives "B 22.5" on scale 1.
constexpr double kMPaToKgf = 10.197162129779283;

template <size_t N> QString walk(const ClassStep (&table)[N], double v)
{
    for (const ClassStep &s : table)
        if (v >= s.threshold) // false for NaN: no threshold is reached
            return QString::fromLatin1(s.text);
    return QStringLiteral("???");
}

} // namespace

QDateTime RecordDateTime(rec::Record record)
{
    const rec::Date d = rec::dateOf(record);
    return makeWallClock(clock::kYearBase + d[clock::kYear], d[clock::kMonth], d[clock::kDay], d[clock::kHour],
                         d[clock::kMinute], d[clock::kSecond]);
}

float RecordStrength(rec::Record record) { return proto::readF32(record.data() + rec::kStrength); }

QString StrengthClass(double mpa, uint8_t scale)
{
    const double v = mpa * kMPaToKgf;
    if (scale == 1)
        return walk(kScale1, v);
    if (scale == 2)
        return QStringLiteral("???");
    return walk(kScaleOther, v);
}

QString RecordName(rec::Record record, size_t at)
{
    // Any offset other than kObjectName gets the material name's field size.
    const size_t field = at == rec::kObjectName ? rec::kObjectNameField : rec::kMaterialNameField;
    // Read as a signed byte, so a length byte of 128 or more is negative and gives an empty name.
    const int n = static_cast<int8_t>(record[at]);
    if (n < 1)
        return {};
    // One byte of the field is the length byte itself. A material name's length of 40 is cut to 31
    // characters, and an object name's to 15.
    const size_t limit = std::min(static_cast<size_t>(n), field - 1);
    const char *chars = reinterpret_cast<const char *>(record.data() + at + 1);
    const size_t len = strnlen(chars, limit);
    return cp1251::decode(chars, static_cast<qsizetype>(len));
}

ArchiveRow RecordToRow(rec::Record record, Unit unit)
{
    const double strength = RecordStrength(record); // widened, not rounded, for the class and the unit
    ArchiveRow row;
    // The stored number counts from 0; the row shows it from 1.
    row.n = static_cast<qint32>(proto::readU16(record.data() + rec::kNumber)) + 1;
    row.dateTime = RecordDateTime(record);
    row.reliability = reliabilityFor(strength, unit);
    row.cls = StrengthClass(strength, record[rec::kClassScale]);
    row.numberImp = proto::readU16(record.data() + rec::kImpactCount);
    row.object = RecordName(record, rec::kObjectName);
    row.nObject = proto::readU16(record.data() + rec::kObjectNumber);
    row.material = RecordName(record, rec::kMaterialName);
    // The whole 300-byte list is kept raw, whatever the impact count.
    row.impacts = QByteArray(reinterpret_cast<const char *>(record.data() + rec::kImpacts), rec::kImpactsSize);
    row.mpa = roundOneDecimal(strength);
    return row;
}

std::vector<ArchiveRow> RowsToAppend(const ArchiveTable &table, const rec::Records &records, Unit unit)
{
    std::vector<ArchiveRow> rows;
    if (!records.complete())
        return rows;
    rows.reserve(records.count);
    const bool checkDuplicates = !table.isEmpty();
    QSet<qint64> held;
    if (checkDuplicates)
        for (const ArchiveRow &r : table.rows())
            if (r.dateTime.isValid())
                held.insert(r.dateTime.toMSecsSinceEpoch());
    for (uint32_t i = 0; i < records.count; ++i) {
        const rec::Record record = records[i];
        if (checkDuplicates) {
            // Records of this download take part too: of equal date-times only the first goes in.
            const QDateTime when = RecordDateTime(record);
            if (when.isValid()) {
                const qint64 key = when.toMSecsSinceEpoch();
                if (held.contains(key))
                    continue;
                // Adding the key makes a later record of this same download with that date-time be
                // skipped.
                held.insert(key);
            }
        }
        rows.push_back(RecordToRow(record, unit));
    }
    return rows;
}

int FillRows(ArchiveTable &table, const rec::Records &records, Unit unit)
{
    std::vector<ArchiveRow> rows = RowsToAppend(table, records, unit);
    const int added = static_cast<int>(rows.size());
    table.appendRows(std::move(rows));
    return added;
}

} // namespace skeram
