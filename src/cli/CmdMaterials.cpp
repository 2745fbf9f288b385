// skeram-cli materials read [--json] | materials write FILE.json: the instrument's 25 materials,
// each a name (the slot of --lang) and the coefficients a0, a1, a2, Ks.

#include "cli/CliInstrument.h"
#include "config/Coefficient.h"
#include "config/MaterialEntry.h"
#include "config/NameSlot.h"
#include "wire/Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <set>

namespace skeram::cli {

namespace {

// The number of materials in the instrument's list; every read and write must cover exactly this
// many.
constexpr int kCount = static_cast<int>(proto::kMaterialCount);

int usage()
{
    err() << "Usage: skeram-cli materials read [--json] [--wait SECONDS]\n"
             "       skeram-cli materials write FILE.json [--wait SECONDS]\n";
    return Usage;
}

// The shortest decimal that gives the same single-precision value back, so a list read, edited
// and written again keeps every coefficient it did not touch.
double shortest(double widened)
{
    // std::to_chars on a float gives the shortest text that reads back as the same float. For
    // example, 0.1f widened is 0.100000001490116..., which prints as "0.1" and parses to 0.1.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<float>(widened));
    return QByteArray(buf, static_cast<qsizetype>(r.ptr - buf)).toDouble();
}

// The list is filled only on a ReadMaterials step that reaches 100. If that step never comes, the
// list stays empty and the result is Transfer, even when the operation itself ended in Done.
int readMaterials(Context &ctx, const InstrumentOptions &options, std::vector<Material> *list)
{
    CliTarget target;
    target.onHandOff = [&](const Step &s) {
        if (s.state == WorkerState::ReadMaterials && s.progress >= 100)
            *list = ReadMaterials(operationData().materials, ctx.lang);
    };
    const RunResult run = runOperation(ctx, OperationKind::ReadMaterials, &target, options);
    if (run.exit != Done)
        return run.exit;
    return list->size() == static_cast<size_t>(kCount) ? Done : Transfer;
}

int readCommand(Context &ctx, const CommandArgs &args, const InstrumentOptions &options)
{
    if (!args.exactly(0))
        return usage();
    const bool json = args.has("--json");
    std::vector<Material> list;
    if (const int rc = readMaterials(ctx, options, &list); rc != Done)
        return rc;
    if (json) {
        QJsonArray a;
        for (const Material &m : list) {
            QJsonObject o{{"name", m.name}};
            // Each coefficient is written under its name from kCoefficientNames and rounded by
            // shortest, so the JSON shows 0.1 rather than the widened float.
            for (int c = 0; c < 4; ++c)
                o.insert(QLatin1String(kCoefficientNames[c]), shortest(m.a[static_cast<size_t>(c)]));
            a.append(o);
        }
        out() << QJsonDocument(a).toJson(QJsonDocument::Indented);
    } else {
        // Rows are numbered from 1 under a tab-separated header.
        out() << "N\tname\ta0\ta1\ta2\tKs\n";
        for (int i = 0; i < kCount; ++i) {
            const Material &m = list[static_cast<size_t>(i)];
            out() << (i + 1) << '\t' << m.name;
            for (double v : m.a)
                out() << '\t' << formatCoefficient(v, NumberSymbols{}); // the C form, for scripts
            out() << '\n';
        }
    }
    return Done;
}

// A coefficient as a JSON number or as a text in plain or scientific notation.
std::optional<double> coefficientOf(const QJsonValue &v)
{
    // A JSON number is taken as it is, and a text goes through parseCoefficient with the default
    // symbols. Any other type, or a missing key, is refused.
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return parseCoefficient(v.toString(), NumberSymbols{});
    return std::nullopt;
}

// Checks the whole file before the instrument is contacted. Shape errors give Usage, refused names
// or values give Refused, and readJsonFile's own code is passed on.
int loadMaterials(const QString &path, std::vector<Material> *list)
{
    QJsonDocument doc;
    if (const int rc = readJsonFile(path, doc); rc != Done)
        return rc;
    // For a document that is not an array, array() is empty, so the isArray check below still
    // catches it.
    const QJsonArray a = doc.array();
    if (!doc.isArray() || a.size() != kCount) {
        err() << "skeram-cli: " << path << ": expected a list of " << kCount
              << " materials {\"name\", \"a0\", \"a1\", \"a2\", \"Ks\"}\n";
        return Usage;
    }
    for (int i = 0; i < kCount; ++i) {
        const QJsonObject o = a[i].toObject();
        // Exactly five keys with a text name. An extra key fails here, and a misspelt coefficient
        // key fails in the loop below because its value is missing.
        const bool keys = a[i].isObject() && o.size() == 5 && o.value(QLatin1String("name")).isString();
        Material m;
        m.name = o.value(QLatin1String("name")).toString();
        bool numbers = keys;
        // Stops at the first coefficient that is not a number.
        for (int c = 0; c < 4 && numbers; ++c) {
            const auto v = coefficientOf(o.value(QLatin1String(kCoefficientNames[c])));
            numbers = v.has_value();
            if (v)
                m.a[static_cast<size_t>(c)] = *v;
        }
        if (!numbers) {
            err() << "skeram-cli: " << path << ": material " << (i + 1)
                  << " must be {\"name\": text, \"a0\", \"a1\", \"a2\", \"Ks\": numbers}\n";
            return Usage;
        }
        const NameCheck check = checkName(m.name);
        if (!check.ok()) {
            err() << "skeram-cli: material " << (i + 1) << ": \"" << m.name << "\" "
                  << (check.problem == NameCheck::TooLong ? "is longer than 13 characters"
                                                          : "has a character the instrument cannot store")
                  << '\n';
            return Refused;
        }
        for (int c = 0; c < 4; ++c) {
            float stored;
            // Every coefficient must fit the single-precision range shown in the message; one
            // value outside it refuses the whole file.
            if (!CoefficientInRange(m.a[static_cast<size_t>(c)], &stored)) {
                err() << "skeram-cli: material " << (i + 1) << ": " << kCoefficientNames[c] << " = "
                      << m.a[static_cast<size_t>(c)]
                      << " is out of range (0, or -3.4E+38 ... -3.4E-37, or 3.4E-37 ... 3.4E+38)\n";
                return Refused;
            }
        }
        list->push_back(m);
    }
    return Done;
}

// The order is load and check the file, then read the instrument, then write. A failed read stops
// before any write.
int writeCommand(Context &ctx, const CommandArgs &args, const InstrumentOptions &options)
{
    if (!args.exactly(1) || args.has("--json"))
        return usage();
    const QString &file = args.positional[0];
    std::vector<Material> wanted;
    if (const int rc = loadMaterials(file, &wanted); rc != Done)
        return rc;
    std::vector<Material> current;
    if (const int rc = readMaterials(ctx, options, &current); rc != Done) {
        err() << "skeram-cli: the list could not be read, so nothing was written\n";
        return rc;
    }
    CliTarget target;
    std::set<int> written;
    target.onHandOff = [&](const Step &s) {
        // Each Connecting step clears the set and builds the block again over
        // operationData().materials, so a repeated connection starts from a clean state. The range
        // flag from the build is kept for the worker.
        if (s.state == WorkerState::Connecting) {
            OperationData &op = operationData();
            written.clear();
            op.materialsRangeFlag = BuildMaterialsBlock(op.materials, wanted, ctx.lang).rangeFlag;
        } else if (s.state == WorkerState::WriteMaterials && s.progress > 0) {
            // The progress percentage is turned into a material index. At 4% it is 4 * 25 / 100 -
            // 1 = 0, the first material, and at 100% it is 24. The set ignores repeated reports of
            // the same material.
            written.insert(s.progress * kCount / 100 - 1);
        }
    };
    const RunResult run = runOperation(ctx, OperationKind::WriteMaterials, &target, options);
    if (run.exit != Done)
        return run.exit;
    // Every one of the 25 indexes must have been reported; the missing ones are listed numbered
    // from 1.
    if (written.size() != static_cast<size_t>(kCount)) {
        QStringList missing;
        for (int i = 0; i < kCount; ++i)
            if (!written.count(i))
                missing << QString::number(i + 1);
        err() << "skeram-cli: materials not written: " << missing.join(QStringLiteral(", ")) << '\n';
        return Transfer;
    }
    out() << kCount << " materials written\n";
    return Done;
}

// Hands read and write to their commands and anything else to usage.
int materials(Context &ctx, const QStringList &args) { return readOrWrite(ctx, args, readCommand, writeCommand, usage); }

} // namespace

SKERAM_CLI_COMMAND("materials", "materials read [--json] [--wait SECONDS]\nmaterials write FILE.json [--wait SECONDS]",
    "read: prints the instrument's 25 materials (name in the slot of --lang, a0, a1, a2, Ks),\n"
    "tab-separated, or as JSON with --json.\n"
    "write: writes 25 materials in the form read --json prints; names and coefficients are checked\n"
    "first, and nothing is sent when one is refused.\n"
    "--wait SECONDS: how long to wait for the instrument to appear on the bus (10 s by default).",
    materials);

} // namespace skeram::cli
