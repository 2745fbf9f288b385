// The built-in demo instrument, and the pieces scenarios borrow from it.

#include "sim/Scenario.h"

#include "lang/Cp1251.h"
#include "wire/Protocol.h"
#include "wire/ScreenLayout.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>

namespace skeram::sim {

using namespace Qt::StringLiterals;

namespace {

// splitmix64: the same sequence on every platform and compiler, unlike the standard distributions.
class Random {
public:
    // The seed is the whole state, so equal seeds give equal sequences, and any seed, zero
    // included, is accepted.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        // The state only ever advances by a fixed odd step; the two multiply-and-shift rounds and
        // the final shift scramble that counter into the returned value.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Whole number in [lo, hi].
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Real number in [lo, hi).
    double real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0; }

private:
    // Advanced once per next() call; between() and real() each take exactly one step.
    uint64_t state_;
};

} // namespace

// Pairs of names for the object slots, first in Russian and second in English, in the order the
// slots get them. objectsBlock gives any slot past the end of this list an empty pair.
std::vector<std::pair<QString, QString>> demoObjectNames()
{
    return {
        {u"Фундамент 1"_s, u"Foundation 1"_s},  {u"Фундамент 2"_s, u"Foundation 2"_s},
        {u"Колонна К1"_s, u"Column C1"_s},      {u"Колонна К2"_s, u"Column C2"_s},
        {u"Колонна К3"_s, u"Column C3"_s},      {u"Ригель Р1"_s, u"Girder G1"_s},
        {u"Ригель Р2"_s, u"Girder G2"_s},       {u"Плита П1"_s, u"Slab S1"_s},
        {u"Плита П2"_s, u"Slab S2"_s},          {u"Перекрытие 1"_s, u"Floor 1"_s},
        {u"Перекрытие 2"_s, u"Floor 2"_s},      {u"Перекрытие 3"_s, u"Floor 3"_s},
        {u"Стена С1"_s, u"Wall W1"_s},          {u"Стена С2"_s, u"Wall W2"_s},
        {u"Лестница"_s, u"Staircase"_s},        {u"Балка Б1"_s, u"Beam B1"_s},
        {u"Балка Б2"_s, u"Beam B2"_s},          {u"Ростверк"_s, u"Pile cap"_s},
        {u"Свая 12"_s, u"Pile 12"_s},           {u"Свая 14"_s, u"Pile 14"_s},
        {u"Диафрагма"_s, u"Shear wall"_s},      {u"Парапет"_s, u"Parapet"_s},
        {u"Пандус"_s, u"Ramp"_s},               {u"Шахта лифта"_s, u"Lift shaft"_s},
        {u"Подпорная ст."_s, u"Retaining w."_s}, {u"Мост, опора 1"_s, u"Bridge pier 1"_s},
        {u"Мост, опора 2"_s, u"Bridge pier 2"_s}, {u"Резервуар"_s, u"Tank"_s},
        {u"Образец-куб"_s, u"Test cube"_s},
    };
}

// Fifteen concrete classes followed by ten other materials, 25 entries in all, with names[0]
// Russian and names[1] English.
std::vector<MaterialFields> demoMaterials()
{
    // Classes are written with a decimal comma, as the Russian name shows them; the English name
    // swaps it for a dot, so "7,5" becomes "Conc. B7.5".
    static const char *const kClasses[] = {"7,5", "10", "12,5", "15", "20", "22,5", "25", "27,5",
                                           "30",  "35", "40",   "45", "50", "55",   "60"};
    static const char16_t *const kOthers[][2] = {
        {u"Лёгкий бетон", u"Light concr."}, {u"Пенобетон", u"Foam concrete"},  {u"Газобетон", u"Aerated concr"},
        {u"Керамзитобет.", u"Expanded clay"}, {u"Мелкозернист.", u"Fine-grained"}, {u"Раствор М100", u"Mortar M100"},
        {u"Раствор М150", u"Mortar M150"},  {u"Раствор М200", u"Mortar M200"}, {u"Кирпич М150", u"Brick M150"},
        {u"Кирпич М200", u"Brick M200"},
    };
    std::vector<MaterialFields> list;
    for (const char *cls : kClasses) {
        MaterialFields m;
        m.names[0] = u"Бетон В"_s + QLatin1String(cls);
        m.names[1] = u"Conc. B"_s + QString::fromLatin1(cls).replace(u',', u'.');
        list.push_back(m);
    }
    for (const auto &o : kOthers) {
        MaterialFields m;
        m.names[0] = QString::fromUtf16(o[0]);
        m.names[1] = QString::fromUtf16(o[1]);
        list.push_back(m);
    }
    // Coefficients come from the list position alone, so every material differs. For example, i =
    // 0 gives a0 -12.5, a1 0.92, a2 0.00025 and ks 1.0, while i = 4 gives -9.5, 0.97, 0.00125 and
    // 0.99.
    for (size_t i = 0; i < list.size(); ++i) {
        const float k = static_cast<float>(i);
        list[i].a0 = -12.5f + 0.75f * k;
        list[i].a1 = 0.92f + 0.0125f * k;
        list[i].a2 = 0.00025f * (k + 1.0f);
        // Every third entry has ks 1.0; the others get 0.95 plus 0.01 times i % 5, so 0.96 for i =
        // 1 and 0.99 for i = 4.
        list[i].ks = (i % 3 == 0) ? 1.0f : 0.95f + 0.01f * static_cast<float>(i % 5);
    }
    return list;
}

// Test card of kWidth by kHeight words stored row by row. Colour components are given as levels
// from 0 to 31.
std::vector<uint16_t> demoPicture()
{
    using screen::kHeight;
    using screen::kWidth;
    // White, yellow, cyan, green, magenta, red, blue, black.
    static const int kBars[8][3] = {{31, 31, 31}, {31, 31, 0}, {0, 31, 31}, {0, 31, 0},
                                    {31, 0, 31},  {31, 0, 0},  {0, 0, 31},  {0, 0, 0}};
    std::vector<uint16_t> px(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint16_t w;
            if (y < kHeight / 2) {
                // Each bar is kWidth / 8 columns wide; the bar index runs 0 to 7 from left to
                // right.
                const int *c = kBars[x / (kWidth / 8)];
                w = pixelWord(c[0], c[1], c[2]);
            } else {
                // Four ramps of 20 rows: red, green, blue, grey.
                const int band = (y - kHeight / 2) / 20;
                // Rises from 0 at the left edge to 31 at the last column.
                const int v = x * 31 / (kWidth - 1);
                // Band 3 gets the level on all three channels, which makes the grey ramp; any band
                // past 3 gets zeros and comes out black.
                w = pixelWord(band == 0 || band == 3 ? v : 0, band == 1 || band == 3 ? v : 0,
                              band == 2 || band == 3 ? v : 0);
            }
            px[static_cast<size_t>(y * kWidth + x)] = w;
        }
    return px;
}

// Red rises from left to right and green from top to bottom, while blue follows x + y, so the
// bottom-right pixel has all three at 31.
std::vector<uint16_t> gradientPicture()
{
    using screen::kHeight;
    using screen::kWidth;
    std::vector<uint16_t> px(static_cast<size_t>(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[static_cast<size_t>(y * kWidth + x)] =
                pixelWord(x * 31 / (kWidth - 1), y * 31 / (kHeight - 1), (x + y) * 31 / (kWidth + kHeight - 2));
    return px;
}

// Deterministic for a given seed and list sizes. Records are numbered 0 to count - 1.
std::vector<RecordFields> randomRecords(int count, uint64_t seed,
                                        const std::vector<std::pair<QString, QString>> &objects,
                                        const std::vector<MaterialFields> &materials)
{
    std::vector<RecordFields> out;
    // Besides giving an empty result, this keeps the division by count below from ever dividing by
    // zero.
    if (count <= 0)
        return out;
    // Each record draws from rnd in a fixed order. Adding, removing or reordering a draw changes
    // every later record for the same seed.
    Random rnd(seed);
    // Measurements fall in working hours, 08:00 to 18:00, from January 2024 to the end of 2025.
    // Random gaps are scaled to fill that span; each gap stays at least a minute, so no two
    // records share a date and time.
    constexpr int64_t kDayMinutes = 600;
    // 720 calendar days of 600 working minutes; addDays below counts weekends as well.
    constexpr int64_t kSpanMinutes = 720 * kDayMinutes;
    const QDateTime start(QDate(2024, 1, 9), QTime(8, 0), QTimeZone::utc());
    // With count = 1000, meanGap is 432 and each gap is drawn from 216 to 648 minutes; the floor
    // of 2 keeps the lower bound at 1 or more.
    const int meanGap = std::max(2, static_cast<int>(kSpanMinutes / count));
    std::vector<int64_t> cumulative;
    int64_t total = 0;
    for (int i = 0; i < count; ++i)
        cumulative.push_back(total += rnd.between(std::max(1, meanGap / 2), meanGap * 3 / 2));
    for (int i = 0; i < count; ++i) {
        // Rescales the running total onto 0 to kSpanMinutes - 1, so the last record always lands
        // on the final working minute. A cursor of 1234 means two days after the start, at 08:34.
        const int64_t cursor = cumulative[static_cast<size_t>(i)] * (kSpanMinutes - 1) / total;
        const QDateTime at = start.addDays(cursor / kDayMinutes).addSecs((cursor % kDayMinutes) * 60);
        RecordFields r;
        // Order is second, minute, hour, day, month, then year as an offset from clock::kYearBase.
        // The second is random because the cursor only resolves minutes.
        r.date = {static_cast<uint8_t>(rnd.between(0, 59)),      static_cast<uint8_t>(at.time().minute()),
                  static_cast<uint8_t>(at.time().hour()),        static_cast<uint8_t>(at.date().day()),
                  static_cast<uint8_t>(at.date().month()),       static_cast<uint8_t>(at.date().year() - clock::kYearBase)};
        r.number = static_cast<uint16_t>(i);
        r.strength = static_cast<float>(rnd.real(5.0, 70.0));
        r.classScale = static_cast<uint8_t>(rnd.between(0, 1));
        // Each record gets 5 to 15 impacts within 15% of its strength, and about one impact in ten
        // is marked.
        const int impacts = rnd.between(5, 15);
        for (int k = 0; k < impacts; ++k)
            r.impacts.push_back({static_cast<float>(r.strength * rnd.real(0.85, 1.15)), rnd.between(0, 9) == 0});
        // The object number is the picked index into objects. With an empty list the object fields
        // keep their defaults, and the same holds for the material with no materials.
        if (!objects.empty()) {
            const int o = rnd.between(0, static_cast<int>(objects.size()) - 1);
            r.object = objects[static_cast<size_t>(o)].first;
            r.objectNumber = static_cast<uint16_t>(o);
        }
        if (!materials.empty())
            r.material = materials[static_cast<size_t>(rnd.between(0, static_cast<int>(materials.size()) - 1))].names[0];
        out.push_back(std::move(r));
    }
    return out;
}

// Always exactly proto::kObjectCount entries laid end to end. Names past that count are dropped,
// and missing ones become empty entries.
QByteArray objectsBlock(const std::vector<std::pair<QString, QString>> &names)
{
    QByteArray block;
    for (size_t i = 0; i < proto::kObjectCount; ++i) {
        const auto name = i < names.size() ? names[i] : std::pair<QString, QString>{};
        block += buildObjectEntry(name.first, name.second, untouchedBytes(static_cast<int>(i)));
    }
    return block;
}

// One sealed entry for each of proto::kMaterialCount slots, padded with default fields when
// materials is shorter.
std::vector<QByteArray> materialEntries(const std::vector<MaterialFields> &materials)
{
    std::vector<QByteArray> out;
    for (size_t i = 0; i < proto::kMaterialCount; ++i)
        out.push_back(buildMaterialEntry(i < materials.size() ? materials[i] : MaterialFields{},
                                         untouchedBytes(static_cast<int>(i))));
    return out;
}

// The fixed seed 2024 makes the demo contents identical on every run. Records fill the whole
// proto::kMaxRecords capacity.
Scenario demoScenario()
{
    Scenario s;
    s.version = cp1251::encode(u"СКЕРА-М-1.0 вер. 2.03"_s);
    const auto objects = demoObjectNames();
    const auto materials = demoMaterials();
    for (const RecordFields &r : randomRecords(static_cast<int>(proto::kMaxRecords), 2024, objects, materials))
        s.records.push_back(buildRecord(r));
    // Marks exactly the places that hold a record as filled.
    s.recordMap = recordMapForCount(static_cast<int>(s.records.size()));
    s.objects = objectsBlock(objects);
    s.materials = materialEntries(materials);
    s.screenStream = pictureStreamFromWords(demoPicture());
    return s;
}

} // namespace skeram::sim
