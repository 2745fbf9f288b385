#pragma once
// Statistics of strengths: of a set of values, of a set of archive rows, of each object's rows,
// and of one measurement's impacts. Computed here once for the window, the spreadsheet, the
// report and the command line.
//
// Figures are in the unit the strengths are shown in. A figure that is not defined for the set
// (the mean of nothing, the deviation of one value) is NaN. Values that are not strengths are
// left out of every figure and counted in `excluded`: values that are not finite (a damaged or
// hand-made file can carry them) and, in kgf/cm², the out-of-range mark 4294967295 that the
// conversion gives for a strength it cannot convert.

#include "archive/ArchiveTable.h"
#include "archive/Units.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <span>
#include <vector>

namespace skeram {

// An undefined figure.
inline constexpr double kNoFigure = std::numeric_limits<double>::quiet_NaN();
// The characteristic strength is mean − kStudentFactor · standard deviation (95 %).
inline constexpr double kStudentFactor = 1.64;
// Below this many strengths the characteristic strength (and the class) is only indicative.
inline constexpr int kFirmCount = 6;

struct StrengthStats {
    int count = 0;    // strengths the figures come from
    int excluded = 0; // values left out: not finite, or out of the unit's range
    double mean = kNoFigure;
    double median = kNoFigure; // the middle value; of an even count, the mean of the two middle ones
    double stdev = kNoFigure; // sample standard deviation (n − 1); two values or more
    double cv = kNoFigure;    // coefficient of variation in %, stdev / mean · 100; needs a mean above 0
    double min = kNoFigure;
    double max = kNoFigure;
    double characteristic = kNoFigure; // mean − 1.64 · stdev; two values or more
    // The class number the characteristic strength reaches (judged in MPa), NaN for none.
    double classNumber = kNoFigure;

    // The characteristic strength comes from fewer than six values.
    bool indicative() const { return count >= 2 && count < kFirmCount; }
    // "B 22.5", or an empty text when no class is reached.
    QString classText() const;
};

// The class numbers of both strength-class tables, ascending, in MPa: B 1 … B 75.
std::span<const double> classSeries();
// The highest class number that does not exceed the strength in MPa, NaN below B 1 and for NaN.
double classReached(double mpa);
// "B " and the number as the class column writes it: "B 7.5", "B 30".
QString classTextOf(double classNumber);

// The figures of a set of strengths given in unit; the class is judged from the characteristic
// strength converted to MPa.
StrengthStats describeStrengths(std::span<const double> values, Unit unit);

// The figures of the given rows of the table, from the strengths they show (Reliability, in
// unit). The class is judged from the same rows' MPa values, so it does not change with the unit.
StrengthStats describeRows(const ArchiveTable &table, std::span<const int> rows, Unit unit);

// The rows of one object: the same Object text and N_Object number.
struct ObjectGroup {
    QString object;
    qint32 nObject = 0;
    std::vector<int> rows; // in the order given
};

// The given rows split by object, objects in the order of their first row in the given order
// (the grid's order in the window, the file's order on the command line).
std::vector<ObjectGroup> groupByObject(const ArchiveTable &table, std::span<const int> rows);

struct ObjectStats {
    ObjectGroup group;
    StrengthStats stats;
};
std::vector<ObjectStats> describeObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit);

// All the rows and each object, in one walk over the rows (what a view showing both recomputes).
struct RowsAndObjects {
    StrengthStats all;
    std::vector<ObjectStats> objects;
};
RowsAndObjects describeRowsAndObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit);

// Figures of one measurement's impacts (all impacts in use, marked ones included).
struct ImpactStats {
    int count = 0;    // impacts with a finite value
    int excluded = 0; // impacts whose value is not finite
    int marked = 0;   // marked impacts among all in use
    double mean = kNoFigure;
    double min = kNoFigure;
    double max = kNoFigure;
    double range = kNoFigure; // max − min
    double cv = kNoFigure;    // sample standard deviation / mean · 100; two impacts or more
};

// From the Impacts blob and the row's NumberImp.; a damaged list gives a count of 0.
ImpactStats describeImpacts(const QByteArray &impacts, int numberImp);

} // namespace skeram
