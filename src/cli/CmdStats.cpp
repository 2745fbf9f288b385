// skeram-cli stats ARCHIVE [--by-object] [--json] [--unit mpa|kgf]: statistics of the archive's
// strengths, of all its rows and, with --by-object, of each object (Object and N_Object, in the
// order of their first row in the file). The JSON carries the figures unrounded, null where a
// figure is not defined; the text is a table rounded for reading.

#include "archive/Statistics.h"
#include "cli/CliArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace skeram::cli {

namespace {

// JSON has no NaN or infinity, so a figure that is not finite, such as the mean of a set with no
// strengths, is written as null rather than as an invalid token.
QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

// One set of statistics as a JSON object with the figures unrounded. Any figure that is not
// defined becomes null, and so does the class when none is reached.
QJsonObject setJson(const StrengthStats &s)
{
    // Called once and reused in the ternary below; an empty text means no class, which the JSON
    // gives as null and the text table as "-".
    const QString cls = s.classText();
    return QJsonObject{
        {"count", s.count},
        {"excluded", s.excluded},
        {"mean", number(s.mean)},
        {"median", number(s.median)},
        {"stdev", number(s.stdev)},
        {"cv", number(s.cv)},
        {"min", number(s.min)},
        {"max", number(s.max)},
        {"characteristic", number(s.characteristic)},
        {"indicative", s.indicative()},
        {"class", cls.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(cls)},
    };
}

// Fixed decimals with a point whatever the locale; "-" for a figure that is not defined.
QString fixed(double v, int decimals) { return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("-"); }

// One line of the text table: its label in the first column and the statistics it shows. The
// pointer does not own the statistics, which must outlive the call to printTable.
struct Line {
    QString name;
    const StrengthStats *stats;
};

// Builds every cell as text first, so each column can be as wide as its longest cell. The header
// row counts, so "Mean" (4) against "123.4" (5) gives a width of 5.
void printTable(const std::vector<Line> &lines, const QString &unitName)
{
    // The "Left out" column and the two footnotes appear only when at least one line needs them.
    // Because the same flag decides the header and every row, all rows keep the header's cell
    // count, which the width vector relies on.
    bool anyExcluded = false, anyIndicative = false;
    for (const Line &l : lines) {
        anyExcluded = anyExcluded || l.stats->excluded > 0;
        anyIndicative = anyIndicative || l.stats->indicative();
    }
    QStringList head = {QStringLiteral("Rows"), QStringLiteral("Count")};
    if (anyExcluded)
        head << QStringLiteral("Left out");
    head << QStringLiteral("Mean") << QStringLiteral("Median") << QStringLiteral("Stdev") << QStringLiteral("CV %") << QStringLiteral("Min")
         << QStringLiteral("Max") << QStringLiteral("Char.") << QStringLiteral("Class");
    std::vector<QStringList> cells{head};
    for (const Line &l : lines) {
        const StrengthStats &s = *l.stats;
        QStringList c = {l.name, QString::number(s.count)};
        if (anyExcluded)
            c << QString::number(s.excluded);
        // The asterisk ties to the footnote below. For example, 31.2 reached from too few
        // strengths shows as "31.2*".
        const QString characteristic = fixed(s.characteristic, 1) + (s.indicative() ? QStringLiteral("*") : QString());
        const QString cls = s.classText();
        c << fixed(s.mean, 1) << fixed(s.median, 1) << fixed(s.stdev, 2) << fixed(s.cv, 1) << fixed(s.min, 1) << fixed(s.max, 1)
          << characteristic << (cls.isEmpty() ? QStringLiteral("-") : cls);
        cells.push_back(c);
    }
    std::vector<qsizetype> width(static_cast<size_t>(head.size()), 0);
    for (const QStringList &row : cells)
        for (qsizetype i = 0; i < row.size(); ++i)
            width[static_cast<size_t>(i)] = std::max(width[static_cast<size_t>(i)], row[i].size());
    out() << "Strengths in " << unitName << '\n';
    for (const QStringList &row : cells) {
        QString text;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const qsizetype w = width[static_cast<size_t>(i)];
            // Names to the left, figures to the right; the class (last) to the left as well.
            if (i == 0 || i == row.size() - 1)
                text += row[i].leftJustified(w);
            else
                text += row[i].rightJustified(w);
            if (i + 1 < row.size())
                text += QStringLiteral("  ");
        }
        // Left-justifying the class column pads short classes with spaces at the end of the line;
        // they are removed here.
        while (text.endsWith(u' '))
            text.chop(1);
        out() << text << '\n';
    }
    if (anyIndicative)
        out() << "* indicative: from fewer than " << kFirmCount << " strengths\n";
    if (anyExcluded)
        out() << "Left out: values that are not strengths (not finite, or out of the unit's range)\n";
}

// Reads the arguments, loads the archive, computes the statistics once, then writes either the
// JSON document or the text table.
int stats(Context &ctx, const QStringList &given)
{
    const CommandArgs args(given, {flag("--json"), flag("--by-object"), valued("--unit")});
    const std::optional<QString> unitName = args.value("--unit");
    if (!args.exactly(1) || (unitName && *unitName != QLatin1String("mpa") && *unitName != QLatin1String("kgf")))
        return usageError("Usage: skeram-cli stats ARCHIVE [--by-object] [--json] [--unit mpa|kgf]\n");
    // A --unit given after the command replaces the one given before it: 1 means kgf, 0 means MPa.
    if (unitName)
        ctx.unit = *unitName == QLatin1String("kgf") ? 1 : 0; // as the option before the command
    const bool json = args.has("--json"), byObject = args.has("--by-object");
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, args.positional[0], table, mes); status != Done)
        return status;
    const Unit unit = ctx.unit ? Unit::Kgf : Unit::MPa;
    // The same row order feeds both the overall set and the per-object sets. The objects then come
    // out in the order of their first row.
    const std::vector<int> order = tableOrder(table);
    const StrengthStats all = describeRows(table, order, unit);
    std::vector<ObjectStats> objects;
    // Without --by-object the vector stays empty, so the text table has only the "All" line and
    // the JSON has no "objects" key.
    if (byObject)
        objects = describeObjects(table, order, unit);

    if (json) {
        QJsonObject doc{{"unit", unit == Unit::Kgf ? QStringLiteral("kgf") : QStringLiteral("mpa")}, {"all", setJson(all)}};
        if (byObject) {
            QJsonArray list;
            for (const ObjectStats &o : objects) {
                QJsonObject set = setJson(o.stats);
                set.insert(QStringLiteral("Object"), o.group.object);
                set.insert(QStringLiteral("N_Object"), o.group.nObject);
                list.append(set);
            }
            doc.insert(QStringLiteral("objects"), list);
        }
        out() << QJsonDocument(doc).toJson(QJsonDocument::Indented);
        return Done;
    }
    // The pointers refer to `all` and to the elements of `objects`. Neither is changed after this
    // point, so the pointers stay valid through printTable.
    std::vector<Line> lines{{QStringLiteral("All"), &all}};
    for (const ObjectStats &o : objects)
        lines.push_back({escapeControls(o.group.object) + QStringLiteral(" (") + QString::number(o.group.nObject) + u')', &o.stats});
    printTable(lines, unit == Unit::Kgf ? QStringLiteral("kgf/cm²") : QStringLiteral("MPa"));
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("stats", "stats ARCHIVE.skr [--by-object] [--json] [--unit mpa|kgf]",
    "Prints the statistics of the strengths: count, mean, median, standard deviation, CV, extremes,\n"
    "the characteristic strength (mean - 1.64 s) and the class it reaches; each object as well with\n"
    "--by-object; JSON with --json.",
    stats);

} // namespace skeram::cli
