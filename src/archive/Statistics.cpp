#include "archive/Statistics.h"

#include "archive/ImpactList.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace skeram {

namespace {

// Figures of one-decimal values carry binary rounding of about 1e-14 MPa; a characteristic
// strength that equals a class number in decimals must still reach that class.
constexpr double kClassTolerance = 1e-9;

constexpr std::array<double, 24> kClassSeries = {1,  1.5, 2,  2.5, 3.5, 5,  7.5, 10, 12.5, 15, 20, 22.5,
                                                 25, 27.5, 30, 35, 40, 45, 50, 55, 60,  65, 70, 75};

struct Moments {
    double mean = kNoFigure;
    double stdev = kNoFigure; // n − 1; NaN below two values
};

// Mean and sample standard deviation of finite values whose extremes are lo and hi.
Moments moments(std::span<const double> v, double lo, double hi)
{
    const size_t n = v.size();
    if (n == 0)
        return {};
    if (lo == hi) // equal values: exactly their value and no spread, free of rounding
        return {lo, n >= 2 ? 0.0 : kNoFigure};
    // Values of extreme magnitude are worked in units of the largest one's power of two (an
    // exact scaling), so that sums of squares of huge values cannot overflow nor those of tiny
    // ones vanish; ordinary strengths skip the scaling.
    const int e = std::ilogb(std::max(std::fabs(lo), std::fabs(hi)));
    const int shift = (e > 400 || e < -400) ? e : 0;
    auto at = [shift](double x) { return shift ? std::scalbn(x, -shift) : x; };
    double sum = 0;
    for (const double x : v)
        sum += at(x);
    double mean = sum / static_cast<double>(n);
    // Second pass on the deviations; their sum corrects the first mean's rounding.
    double dev = 0, sq = 0;
    for (const double x : v) {
        const double d = at(x) - mean;
        dev += d;
        sq += d * d;
    }
    const double dn = static_cast<double>(n);
    mean += dev / dn;
    Moments m;
    m.mean = std::scalbn(mean, shift);
    if (n >= 2)
        m.stdev = std::scalbn(std::sqrt(std::max(0.0, (sq - dev * dev / dn) / (dn - 1.0))), shift);
    return m;
}

// Every figure but the class, of finite values; reorders them (the median's partial sort).
StrengthStats figures(std::span<double> values)
{
    StrengthStats s;
    s.count = static_cast<int>(values.size());
    if (values.empty())
        return s;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    s.min = *lo;
    s.max = *hi;
    const Moments m = moments(values, s.min, s.max);
    s.mean = m.mean;
    s.stdev = m.stdev;
    if (s.mean > 0 && !std::isnan(s.stdev))
        s.cv = s.stdev / s.mean * 100.0;
    if (!std::isnan(s.stdev))
        s.characteristic = s.mean - kStudentFactor * s.stdev;

    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (values.size() % 2)
        s.median = *mid;
    else // halves are exact, so the sum cannot overflow where the two values do not
        s.median = *std::max_element(values.begin(), mid) / 2 + *mid / 2;
    return s;
}

bool isStrength(double v, Unit unit) { return std::isfinite(v) && !(unit == Unit::Kgf && v == kOutOfRange); }

// The figures of a set of rows from their shown strengths and, in kgf/cm², their MPa values
// (the same rows, in the same order), which judge the class; reorders both.
StrengthStats setFigures(std::span<double> shown, std::span<double> mpa, int excluded, Unit unit)
{
    StrengthStats s = figures(shown);
    s.excluded = excluded;
    if (unit == Unit::MPa) {
        s.classNumber = classReached(s.characteristic);
    } else if (mpa.size() >= 2) {
        const auto [lo, hi] = std::minmax_element(mpa.begin(), mpa.end());
        const Moments m = moments(mpa, *lo, *hi);
        s.classNumber = classReached(m.mean - kStudentFactor * m.stdev);
    }
    return s;
}

} // namespace

QString StrengthStats::classText() const { return classTextOf(classNumber); }

std::span<const double> classSeries() { return kClassSeries; }

double classReached(double mpa)
{
    double reached = kNoFigure;
    for (const double c : kClassSeries)
        if (mpa + kClassTolerance >= c)
            reached = c;
    return reached;
}

QString classTextOf(double classNumber)
{
    if (std::isnan(classNumber))
        return {};
    return QStringLiteral("B ") + QString::number(classNumber);
}

StrengthStats describeStrengths(std::span<const double> values, Unit unit)
{
    std::vector<double> kept;
    kept.reserve(values.size());
    for (const double v : values)
        if (isStrength(v, unit))
            kept.push_back(v);
    StrengthStats s = figures(kept);
    s.excluded = static_cast<int>(values.size() - kept.size());
    s.classNumber = classReached(unit == Unit::Kgf ? s.characteristic / kKgfPerMPa : s.characteristic);
    return s;
}

namespace {

bool rowIsStrength(const ArchiveRow &row, Unit unit) { return isStrength(row.reliability, unit) && std::isfinite(row.mpa); }

// The group of a row's object, added to groups at its first row.
class ObjectIndex {
public:
    quint32 groupOf(const ArchiveRow &row, std::vector<ObjectGroup> &groups)
    {
        // Rows of one object often follow each other: no look-up for them.
        if (last_ < groups.size() && groups[last_].nObject == row.nObject && groups[last_].object == row.object)
            return last_;
        // The table keeps one copy of the text of equal names, so the place of the characters
        // finds a name seen before without hashing the text; the text decides the first time.
        const Place place{row.object.constData(), row.object.size(), row.nObject};
        if (const auto at = byPlace_.constFind(place); at != byPlace_.cend())
            return last_ = *at;
        const auto key = std::make_pair(row.object, row.nObject);
        auto it = byText_.constFind(key);
        if (it == byText_.cend()) {
            it = byText_.insert(key, static_cast<quint32>(groups.size()));
            groups.push_back(ObjectGroup{row.object, row.nObject, {}});
        }
        byPlace_.insert(place, *it);
        return last_ = *it;
    }

private:
    // Equal places hold equal texts for as long as the rows are not changed.
    struct Place {
        const QChar *chars;
        qsizetype size;
        qint32 nObject;
        bool operator==(const Place &) const = default;
    };
    friend size_t qHash(const Place &p, size_t seed = 0) { return qHashMulti(seed, p.chars, p.size, p.nObject); }

    QHash<std::pair<QString, qint32>, quint32> byText_;
    QHash<Place, quint32> byPlace_;
    quint32 last_ = ~quint32(0);
};

// The objects' figures, and those of all rows when asked. The rows lie scattered in memory in
// the grid's order, so they are walked once, into flat arrays sized once; the values are then
// sorted into one stretch per object.
RowsAndObjects walkObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit, bool withAll)
{
    const bool kgf = unit == Unit::Kgf;
    const size_t n = rows.size();
    RowsAndObjects out;
    std::vector<ObjectGroup> groups;
    ObjectIndex index;
    std::vector<quint32> groupOfRow(n);
    // NaN marks a row whose strength is left out.
    std::vector<double> shown(n), mpa(kgf ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        const ArchiveRow &row = table.row(rows[i]);
        groupOfRow[i] = index.groupOf(row, groups);
        const bool ok = rowIsStrength(row, unit);
        shown[i] = ok ? row.reliability : kNoFigure;
        if (kgf)
            mpa[i] = ok ? row.mpa : kNoFigure;
    }

    std::vector<size_t> total(groups.size()), start(groups.size() + 1);
    for (size_t i = 0; i < n; ++i) {
        ++total[groupOfRow[i]];
        start[groupOfRow[i] + 1] += std::isnan(shown[i]) ? 0 : 1;
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        groups[g].rows.reserve(total[g]);
        start[g + 1] += start[g];
    }
    std::vector<double> groupShown(start.back()), groupMpa(kgf ? start.back() : 0);
    std::vector<size_t> next(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) {
        const quint32 g = groupOfRow[i];
        groups[g].rows.push_back(rows[i]);
        if (std::isnan(shown[i]))
            continue;
        groupShown[next[g]] = shown[i];
        if (kgf)
            groupMpa[next[g]] = mpa[i];
        ++next[g];
    }
    out.objects.resize(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t count = start[g + 1] - start[g];
        const std::span<double> gs = std::span(groupShown).subspan(start[g], count);
        const std::span<double> gm = kgf ? std::span(groupMpa).subspan(start[g], count) : std::span<double>();
        out.objects[g].stats = setFigures(gs, gm, static_cast<int>(total[g] - count), unit);
        out.objects[g].group = std::move(groups[g]);
    }

    if (withAll) {
        size_t kept = 0;
        for (size_t i = 0; i < n; ++i) {
            if (std::isnan(shown[i]))
                continue;
            shown[kept] = shown[i];
            if (kgf)
                mpa[kept] = mpa[i];
            ++kept;
        }
        out.all = setFigures(std::span(shown).first(kept), kgf ? std::span(mpa).first(kept) : std::span<double>(),
                             static_cast<int>(n - kept), unit);
    }
    return out;
}

} // namespace

StrengthStats describeRows(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    const bool kgf = unit == Unit::Kgf;
    std::vector<double> shown, mpa;
    shown.reserve(rows.size());
    mpa.reserve(kgf ? rows.size() : 0);
    for (const int r : rows) {
        const ArchiveRow &row = table.row(r);
        if (!rowIsStrength(row, unit))
            continue;
        shown.push_back(row.reliability);
        if (kgf)
            mpa.push_back(row.mpa);
    }
    return setFigures(shown, mpa, static_cast<int>(rows.size() - shown.size()), unit);
}

std::vector<ObjectGroup> groupByObject(const ArchiveTable &table, std::span<const int> rows)
{
    std::vector<ObjectGroup> groups;
    ObjectIndex index;
    for (const int r : rows)
        groups[index.groupOf(table.row(r), groups)].rows.push_back(r);
    return groups;
}

std::vector<ObjectStats> describeObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    return walkObjects(table, rows, unit, false).objects;
}

RowsAndObjects describeRowsAndObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    return walkObjects(table, rows, unit, true);
}

ImpactStats describeImpacts(const QByteArray &impacts, int numberImp)
{
    ImpactStats s;
    std::vector<double> values;
    for (const Impact &i : ReadImpacts(impacts, numberImp)) {
        s.marked += i.marked ? 1 : 0;
        if (std::isfinite(i.value))
            values.push_back(i.value);
        else
            ++s.excluded;
    }
    const StrengthStats f = figures(values);
    s.count = f.count;
    s.mean = f.mean;
    s.min = f.min;
    s.max = f.max;
    s.range = f.max - f.min;
    s.cv = f.cv;
    return s;
}

} // namespace skeram
