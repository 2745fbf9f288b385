// skeram-cli show ARCHIVE [--json|--csv [--separator C]]: the rows of an archive file, as text
// columns (one row per line, tabs between the cells), as a JSON array or as CSV (as export writes
// it, in the conventions of --lang), strengths in the unit of --unit.

#include "archive/CsvExport.h"
#include "archive/ImpactList.h"
#include "cli/CliArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QJsonObject>
#include <charconv>
#include <cmath>

namespace skeram::cli {

namespace {

// A float as the shortest decimal that reads back as the same float (31.1, not 31.100000381...).
double shortest(float v)
{
    // to_chars and from_chars, never strtod: they ignore the C library's locale, which may want
    // a decimal comma.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    double d = v;
    std::from_chars(buf, r.ptr, d);
    return d;
}

// JSON has no NaN nor infinity: a value that is not a finite number is written as null.
QJsonValue number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null); }

QJsonObject rowJson(const ArchiveRow &r)
{
    QJsonArray impacts;
    for (const Impact &i : ReadImpacts(r.impacts, r.numberImp))
        impacts.append(QJsonArray{number(shortest(i.value)), i.marked});
    return QJsonObject{
        {"N", r.n},
        {"DateTime", r.dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
        {"Reliability", number(r.reliability)},
        {"Class", r.cls},
        {"NumberImp", r.numberImp},
        {"Object", r.object},
        {"N_Object", r.nObject},
        {"Material", r.material},
        {"MPa", number(r.mpa)},
        {"Impacts", impacts},
    };
}

int show(Context &ctx, const QStringList &given)
{
    const CommandArgs args(given, {flag("--json"), flag("--csv"), valued("--separator")});
    CsvFormat format = csvFormatFor(ctx.lang);
    if (!takeSeparator(args, format))
        return Usage;
    const bool json = args.has("--json"), csv = args.has("--csv");
    if (!args.exactly(1) || (json && csv) || (args.has("--separator") && !csv))
        return usageError("Usage: skeram-cli show ARCHIVE [--json|--csv [--separator C]]\n");
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, args.positional[0], table, mes); status != Done)
        return status;

    if (json) {
        // Row by row, so that the output is never held whole: the same text as the array written
        // as one indented document.
        QTextStream &o = out();
        o << "[\n";
        for (int r = 0; r < table.size(); ++r) {
            const QList<QByteArray> lines =
                QJsonDocument(rowJson(table.row(r))).toJson(QJsonDocument::Indented).trimmed().split('\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                o << "    " << lines[i];
                if (i + 1 == lines.size() && r + 1 < table.size())
                    o << ',';
                o << '\n';
            }
        }
        o << "]\n";
        return Done;
    }
    if (csv)
        return writeStandardOutput(encodeCsv(table, tableOrder(table), format));
    // A tab or line break inside a name would split its row: such characters are written escaped.
    QStringList line;
    for (int f = 0; f < kVisibleFieldCount; ++f)
        line << escapeControls(table.title(f));
    out() << line.join(u'\t') << '\n';
    for (int r = 0; r < table.size(); ++r) {
        line.clear();
        for (int f = 0; f < kVisibleFieldCount; ++f)
            line << escapeControls(table.displayText(r, f));
        out() << line.join(u'\t') << '\n';
    }
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("show", "show ARCHIVE.skr [--json|--csv [--separator C]]",
    "Prints the rows of an archive, tab-separated with control characters escaped, as a JSON array\n"
    "with --json (null for a value that is not a finite number), or as CSV with --csv (the\n"
    "separator as export's, or --separator); strengths in the unit of --unit.",
    show);

} // namespace skeram::cli
