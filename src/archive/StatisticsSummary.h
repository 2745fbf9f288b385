#pragma once
// The statistics as people read them: the sets a table of figures shows (the whole set, each
// object), the columns of that table and each cell's text. The statistics panel and the printed
// report show these texts; the spreadsheet writes the same figures as numbers rounded the same way.
//
// Strengths are shown with one decimal like the grid's column, the standard deviation with two,
// the coefficient of variation with one, every decimal written (35.0) so that a column of figures
// lines up; the decimal separator and the minus sign are the grid's (DisplayFormat), so under a
// Russian locale a figure reads 38,4 like the strengths it comes from.

#include "archive/Statistics.h"

#include <QString>
#include <span>
#include <vector>

namespace skeram {

class DisplayFormat;
struct TMesStatistics;

inline constexpr int kStrengthDecimals = 1;
inline constexpr int kStdevDecimals = 2;
inline constexpr int kCvDecimals = 1;

// What a cell shows for a figure that is not defined.
inline constexpr char16_t kNoFigureText[] = u"—";
// Marks an indicative characteristic strength and its class (fewer than six strengths).
inline constexpr char16_t kIndicativeMark = u'*';

// v rounded to decimals: the double nearest to the decimal text that shows it, whatever the
// binary value was (67.59999999999999 becomes 67.6). NaN and infinities come back as they are.
double roundedFigure(double v, int decimals);

// One set of a statistics table.
struct StatisticsLine {
    QString label;
    StrengthStats stats;
};

enum class StatColumn { Count, Excluded, Mean, Median, Stdev, Cv, Min, Max, Characteristic, Class };

// The figure columns of a table of lines, in order; Excluded only when a line left values out.
std::vector<StatColumn> statisticsColumns(std::span<const StatisticsLine> lines);
// Decimals of a column's figure (0 for the counts, -1 for the class, which is a text).
int columnDecimals(StatColumn column);
QString columnTitle(StatColumn column, const TMesStatistics &texts);
// The figure of a column unrounded (NaN where not defined); the counts as numbers.
double columnFigure(StatColumn column, const StrengthStats &stats);
// A cell's text: the figure rounded to its column's decimals and written by fmt.fixed, "—" where
// it is not defined; an indicative characteristic strength and its class end in "*".
QString cellText(StatColumn column, const StrengthStats &stats, const DisplayFormat &fmt);

// "Name (N_Object)", as the objects are named in every statistics table.
QString objectLabel(const ObjectGroup &group);

// The lines of the whole set (labelled wholeLabel) and of each object, from rows in the given
// order, in unit.
std::vector<StatisticsLine> wholeAndObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit,
                                            const QString &wholeLabel);

// Does any line carry an indicative characteristic strength (the tables' footnote)?
bool anyIndicative(std::span<const StatisticsLine> lines);

} // namespace skeram
