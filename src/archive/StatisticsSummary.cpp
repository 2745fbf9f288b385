/*
 * Turns strength statistics into the columns and cell texts of a statistics table.
 * statisticsColumns picks the columns for a set of lines. columnDecimals, columnTitle and
 * columnFigure each describe one column, and cellText combines them with a DisplayFormat into what
 * a cell shows. wholeAndObjects builds the lines from describeRowsAndObjects, and roundedFigure
 * gives the number that matches a shown text.
 */
#include "archive/StatisticsSummary.h"

#include "archive/DisplayFormat.h"
#include "lang/TextHolders.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace skeram {

double roundedFigure(double v, int decimals)
{
    if (!std::isfinite(v))
        return v;
    // The decimal text read back: the nearest double to what is shown, independent of the locale.
    return QByteArray::number(v, 'f', decimals).toDouble();
}

std::vector<StatColumn> statisticsColumns(std::span<const StatisticsLine> lines)
{
    // One line with excluded values gives every line the Excluded column, so all rows of a table
    // share the same columns.
    const bool excluded = std::any_of(lines.begin(), lines.end(), [](const StatisticsLine &l) { return l.stats.excluded > 0; });
    std::vector<StatColumn> out{StatColumn::Count};
    if (excluded)
        out.push_back(StatColumn::Excluded);
    // Count comes first, then Excluded when present, then these eight: 9 columns without
    // exclusions, 10 with.
    for (const StatColumn c : {StatColumn::Mean, StatColumn::Median, StatColumn::Stdev, StatColumn::Cv, StatColumn::Min,
                               StatColumn::Max, StatColumn::Characteristic, StatColumn::Class})
        out.push_back(c);
    return out;
}

int columnDecimals(StatColumn column)
{
    switch (column) {
    // Mean, Median, Min, Max and Characteristic fall to the default and share the strength's
    // decimals, 1.
    case StatColumn::Count:
    case StatColumn::Excluded: return 0;
    case StatColumn::Stdev: return kStdevDecimals;
    case StatColumn::Cv: return kCvDecimals;
    case StatColumn::Class: return -1;
    default: return kStrengthDecimals;
    }
}

QString columnTitle(StatColumn column, const TMesStatistics &t)
{
    switch (column) {
    case StatColumn::Count: return t.Count;
    case StatColumn::Excluded: return t.Excluded;
    case StatColumn::Mean: return t.Mean;
    case StatColumn::Median: return t.Median;
    case StatColumn::Stdev: return t.Stdev;
    case StatColumn::Cv: return t.CV;
    case StatColumn::Min: return t.Min;
    case StatColumn::Max: return t.Max;
    case StatColumn::Characteristic: return t.Characteristic;
    case StatColumn::Class: return t.Class;
    }
    // Reached only for a value outside the enumerators, which a switch over an enum class can
    // still be given.
    return {};
}

double columnFigure(StatColumn column, const StrengthStats &s)
{
    switch (column) {
    // The counts and the class number are returned as doubles like every other figure.
    case StatColumn::Count: return s.count;
    case StatColumn::Excluded: return s.excluded;
    case StatColumn::Mean: return s.mean;
    case StatColumn::Median: return s.median;
    case StatColumn::Stdev: return s.stdev;
    case StatColumn::Cv: return s.cv;
    case StatColumn::Min: return s.min;
    case StatColumn::Max: return s.max;
    case StatColumn::Characteristic: return s.characteristic;
    case StatColumn::Class: return s.classNumber;
    }
    return kNoFigure;
}

QString cellText(StatColumn column, const StrengthStats &s, const DisplayFormat &fmt)
{
    const QString none = QString(QChar(kNoFigureText[0]));
    // Counts are always written as integers, zero included; they never show the no-figure text.
    if (column == StatColumn::Count || column == StatColumn::Excluded)
        return fmt.integer(column == StatColumn::Count ? s.count : s.excluded);
    // Class is judged by its text, not by classNumber: an empty text shows the no-figure text, and
    // an indicative class X shows as X*.
    if (column == StatColumn::Class) {
        const QString cls = s.classText();
        if (cls.isEmpty())
            return none;
        return s.indicative() ? cls + QChar(kIndicativeMark) : cls;
    }
    const double v = columnFigure(column, s);
    // Any other column goes through columnFigure; a NaN, a figure not defined for this set, shows
    // the no-figure text.
    if (!std::isfinite(v))
        return none;
    QString text = fmt.fixed(v, columnDecimals(column));
    // Among the numeric columns only Characteristic takes the indicative mark; the Mean or Min of
    // the same set stay unmarked.
    if (column == StatColumn::Characteristic && s.indicative())
        text += QChar(kIndicativeMark);
    return text;
}

QString objectLabel(const ObjectGroup &group)
{
    // An object named Wall with nObject 3 gives "Wall (3)".
    return group.object + QStringLiteral(" (") + QString::number(group.nObject) + u')';
}

std::vector<StatisticsLine> wholeAndObjects(const ArchiveTable &table, std::span<const int> rows, Unit unit,
                                            const QString &wholeLabel)
{
    RowsAndObjects figures = describeRowsAndObjects(table, rows, unit);
    std::vector<StatisticsLine> lines;
    // The whole set goes first, then each object in the order describeRowsAndObjects gives them,
    // hence one more than the objects.
    lines.reserve(figures.objects.size() + 1);
    lines.push_back({wholeLabel, figures.all});
    for (ObjectStats &o : figures.objects)
        lines.push_back({objectLabel(o.group), o.stats});
    return lines;
}

bool anyIndicative(std::span<const StatisticsLine> lines)
{
    return std::any_of(lines.begin(), lines.end(), [](const StatisticsLine &l) { return l.stats.indicative(); });
}

} // namespace skeram
