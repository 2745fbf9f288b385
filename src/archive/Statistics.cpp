#include "archive/Statistics.h"

#include "archive/ImpactList.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace skeram {

namespace {

// kgf/cm² per MPa, the factor the unit conversion uses.
constexpr double kKgfPerMPa = 100.0 * 0.10197162129779283;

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
StrengthStats figures(std::vector<double> &values)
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

// The strengths of a set of rows, gathered in one walk over the rows.
class Samples {
public:
    explicit Samples(Unit unit) : unit_(unit) {}

    void add(const ArchiveRow &row)
    {
        if (!isStrength(row.reliability, unit_) || !std::isfinite(row.mpa)) {
            ++excluded_;
            return;
        }
        shown_.push_back(row.reliability);
        // In kgf/cm² the class needs the same rows' MPa values beside the shown ones.
        if (unit_ == Unit::Kgf) {
            mpaLo_ = mpa_.empty() ? row.mpa : std::min(mpaLo_, row.mpa);
            mpaHi_ = mpa_.empty() ? row.mpa : std::max(mpaHi_, row.mpa);
            mpa_.push_back(row.mpa);
        }
    }

    StrengthStats stats()
    {
        StrengthStats s = figures(shown_);
        s.excluded = excluded_;
        if (unit_ == Unit::MPa) {
            s.classNumber = classReached(s.characteristic);
        } else if (mpa_.size() >= 2) {
            const Moments m = moments(mpa_, mpaLo_, mpaHi_);
            s.classNumber = classReached(m.mean - kStudentFactor * m.stdev);
        }
        return s;
    }

private:
    Unit unit_;
    std::vector<double> shown_, mpa_;
    double mpaLo_ = 0, mpaHi_ = 0;
    int excluded_ = 0;
};

// The group of a row's object, added to groups at its first row.
class ObjectIndex {
public:
    size_t groupOf(const ArchiveRow &row, std::vector<ObjectGroup> &groups)
    {
        // Rows of one object often follow each other: no hashing for them.
        if (last_ < groups.size() && groups[last_].nObject == row.nObject && groups[last_].object == row.object)
            return last_;
        const auto key = std::make_pair(row.object, row.nObject);
        auto it = index_.constFind(key);
        if (it == index_.cend()) {
            it = index_.insert(key, groups.size());
            groups.push_back(ObjectGroup{row.object, row.nObject, {}});
        }
        return last_ = *it;
    }

private:
    QHash<std::pair<QString, qint32>, size_t> index_;
    size_t last_ = static_cast<size_t>(-1);
};

} // namespace

StrengthStats describeRows(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    Samples samples(unit);
    for (const int r : rows)
        samples.add(table.row(r));
    return samples.stats();
}

std::vector<ObjectGroup> groupByObject(const ArchiveTable &table, std::span<const int> rows)
{
    std::vector<ObjectGroup> groups;
    ObjectIndex index;
    for (const int r : rows)
        groups[index.groupOf(table.row(r), groups)].rows.push_back(r);
    return groups;
}

namespace {

// The objects' figures, and those of all rows when asked, from one walk over the rows: the
// rows lie scattered in memory in the grid's order, so the walk is what costs.
std::vector<ObjectStats> walkObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit, Samples *all)
{
    std::vector<ObjectGroup> groups;
    std::vector<Samples> samples;
    ObjectIndex index;
    for (const int r : rows) {
        const ArchiveRow &row = table.row(r);
        const size_t g = index.groupOf(row, groups);
        if (g == samples.size())
            samples.emplace_back(unit);
        groups[g].rows.push_back(r);
        samples[g].add(row);
        if (all)
            all->add(row);
    }
    std::vector<ObjectStats> out(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        out[g].group = std::move(groups[g]);
        out[g].stats = samples[g].stats();
    }
    return out;
}

} // namespace

std::vector<ObjectStats> describeObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    return walkObjects(table, rows, unit, nullptr);
}

RowsAndObjects describeRowsAndObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    Samples all(unit);
    RowsAndObjects out;
    out.objects = walkObjects(table, rows, unit, &all);
    out.all = all.stats();
    return out;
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
