// skeram-cli show ARCHIVE [--json]: the rows of an archive file, as text columns or as a JSON
// array, strengths in the unit of --unit.

#include "archive/ImpactList.h"
#include "cli/CliArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <cstdlib>

namespace skeram::cli {

namespace {

// A float as the shortest decimal that reads back as the same float (31.1, not 31.100000381...).
double shortest(float v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, v);
    *r.ptr = '\0';
    return std::strtod(buf, nullptr);
}

QJsonObject rowJson(const ArchiveRow &r)
{
    QJsonArray impacts;
    for (const Impact &i : ReadImpacts(r.impacts, r.numberImp))
        impacts.append(QJsonArray{shortest(i.value), i.marked});
    return QJsonObject{
        {"N", r.n},
        {"DateTime", r.dateTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
        {"Reliability", r.reliability},
        {"Class", r.cls},
        {"NumberImp", r.numberImp},
        {"Object", r.object},
        {"N_Object", r.nObject},
        {"Material", r.material},
        {"MPa", r.mpa},
        {"Impacts", impacts},
    };
}

int show(Context &ctx, const QStringList &args)
{
    QStringList files;
    bool json = false;
    bool unknown = false;
    for (const QString &a : args) {
        if (a == QLatin1String("--json"))
            json = true;
        else if (a.startsWith(QLatin1String("--")))
            unknown = true;
        else
            files << a;
    }
    if (files.size() != 1 || unknown) {
        err() << "Usage: skeram-cli show ARCHIVE [--json]\n";
        return Usage;
    }
    ArchiveTable table;
    TMes mes;
    if (const int status = loadTitledArchive(ctx, files[0], table, mes); status != Done)
        return status;

    if (json) {
        QJsonArray rows;
        for (const ArchiveRow &r : table.rows())
            rows.append(rowJson(r));
        out() << QJsonDocument(rows).toJson(QJsonDocument::Indented);
        return Done;
    }
    QStringList line;
    for (int f = 0; f < kVisibleFieldCount; ++f)
        line << table.title(f);
    out() << line.join(u'\t') << '\n';
    for (int r = 0; r < table.size(); ++r) {
        line.clear();
        for (int f = 0; f < kVisibleFieldCount; ++f)
            line << table.displayText(r, f);
        out() << line.join(u'\t') << '\n';
    }
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("show", "show ARCHIVE.skr [--json]",
    "Prints the rows of an archive, tab-separated, or as a JSON array with --json; strengths in the\n"
    "unit of --unit.",
    show);

} // namespace skeram::cli
