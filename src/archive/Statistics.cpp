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
    // Worked in units of the largest magnitude's power of two (an exact scaling), so that sums
    // of squares of huge values cannot overflow nor those of tiny ones vanish.
    const int e = std::ilogb(std::max(std::fabs(lo), std::fabs(hi)));
    double sum = 0;
    for (const double x : v)
        sum += std::scalbn(x, -e);
    double mean = sum / static_cast<double>(n);
    // Second pass on the deviations; their sum corrects the first mean's rounding.
    double dev = 0, sq = 0;
    for (const double x : v) {
        const double d = std::scalbn(x, -e) - mean;
        dev += d;
        sq += d * d;
    }
    const double dn = static_cast<double>(n);
    mean += dev / dn;
    Moments m;
    m.mean = std::scalbn(mean, e);
    if (n >= 2)
        m.stdev = std::scalbn(std::sqrt(std::max(0.0, (sq - dev * dev / dn) / (dn - 1.0))), e);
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

StrengthStats describeRows(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    std::vector<double> shown, mpa;
    shown.reserve(rows.size());
    mpa.reserve(rows.size());
    double mpaLo = 0, mpaHi = 0;
    for (const int r : rows) {
        const ArchiveRow &row = table.row(r);
        if (!isStrength(row.reliability, unit) || !std::isfinite(row.mpa))
            continue;
        shown.push_back(row.reliability);
        mpaLo = mpa.empty() ? row.mpa : std::min(mpaLo, row.mpa);
        mpaHi = mpa.empty() ? row.mpa : std::max(mpaHi, row.mpa);
        mpa.push_back(row.mpa);
    }
    StrengthStats s = figures(shown);
    s.excluded = static_cast<int>(rows.size() - mpa.size());
    if (unit == Unit::MPa) {
        s.classNumber = classReached(s.characteristic);
    } else if (mpa.size() >= 2) {
        const Moments m = moments(mpa, mpaLo, mpaHi);
        s.classNumber = classReached(m.mean - kStudentFactor * m.stdev);
    }
    return s;
}

std::vector<ObjectGroup> groupByObject(const ArchiveTable &table, std::span<const int> rows)
{
    std::vector<ObjectGroup> groups;
    QHash<std::pair<QString, qint32>, size_t> index;
    for (const int r : rows) {
        const ArchiveRow &row = table.row(r);
        const auto key = std::make_pair(row.object, row.nObject);
        auto it = index.constFind(key);
        if (it == index.cend()) {
            it = index.insert(key, groups.size());
            groups.push_back(ObjectGroup{row.object, row.nObject, {}});
        }
        groups[*it].rows.push_back(r);
    }
    return groups;
}

std::vector<ObjectStats> describeObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit)
{
    std::vector<ObjectStats> out;
    for (ObjectGroup &g : groupByObject(table, rows)) {
        ObjectStats o;
        o.stats = describeRows(table, g.rows, unit);
        o.group = std::move(g);
        out.push_back(std::move(o));
    }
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
