// skeram-cli objects read [--json] | objects write FILE.json: the instrument's 29 object names,
// in the name slot of --lang.

#include "cli/CliInstrument.h"
#include "config/NameSlot.h"
#include "config/ObjectsBlock.h"
#include "wire/Protocol.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace skeram::cli {

namespace {

// The number of object names in the instrument; both the file and the read list must hold exactly
// this many.
constexpr int kCount = static_cast<int>(proto::kObjectCount);

int usage()
{
    err() << "Usage: skeram-cli objects read [--json] [--wait SECONDS]\n"
             "       skeram-cli objects write FILE.json [--wait SECONDS]\n";
    return Usage;
}

// Reads the objects block into the shared data. Done only when every entry is sound.
int readObjects(Context &ctx, const InstrumentOptions &options, QStringList *names)
{
    CliTarget target;
    bool received = false;
    target.onHandOff = [&](const Step &s) {
        // The names are taken only from an error-free ReadObjects step between 80 and 99 percent.
        // received tells whether such a step came.
        if (s.state == WorkerState::ReadObjects && s.error == ErrorCode::None && s.progress >= 80 && s.progress < 100) {
            *names = ReadObjectNames(operationData().objects, ctx.lang);
            received = true;
        }
    };
    const RunResult run = runOperation(ctx, OperationKind::ReadObjects, &target, options);
    if (run.exit != Done)
        return run.exit;
    if (!received)
        return Transfer;
    // Unsound entries give Transfer, but names has already been filled, so the caller can still
    // print them.
    const std::vector<int> bad = UnsoundObjectEntries(operationData().objects);
    if (!bad.empty()) {
        QStringList which;
        for (int i : bad)
            which << QString::number(i + 1);
        err() << "skeram-cli: unsound object entries: " << which.join(QStringLiteral(", ")) << '\n';
        return Transfer;
    }
    return Done;
}

int readCommand(Context &ctx, const CommandArgs &args, const InstrumentOptions &options)
{
    if (!args.exactly(0))
        return usage();
    const bool json = args.has("--json");
    QStringList names;
    const int rc = readObjects(ctx, options, &names);
    // Names from unsound entries are still listed, as the editor lists them.
    if (names.size() == kCount) {
        if (json) {
            out() << QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Indented);
        } else {
            for (int i = 0; i < kCount; ++i)
                out() << (i + 1) << '\t' << names[i] << '\n';
        }
        out().flush();
    }
    // A read with unsound entries prints the list and still exits with Transfer.
    return rc;
}

// The file's 29 names; Usage, FileError or Refused with a message when they cannot be written.
int loadNames(const QString &path, QStringList *names)
{
    QJsonDocument doc;
    if (const int rc = readJsonFile(path, doc); rc != Done)
        return rc;
    const QJsonArray list = doc.array();
    // The file must be an array of exactly 29 values, and every value must be a text.
    bool shape = doc.isArray() && list.size() == kCount;
    for (const QJsonValue &v : list)
        shape = shape && v.isString();
    if (!shape) {
        err() << "skeram-cli: " << path << ": expected a list of " << kCount << " names (texts)\n";
        return Usage;
    }
    for (int i = 0; i < kCount; ++i) {
        const QString name = list[i].toString();
        const NameCheck check = checkName(name);
        if (check.problem == NameCheck::TooLong) {
            err() << "skeram-cli: object " << (i + 1) << ": \"" << name << "\" is longer than 13 characters\n";
            return Refused;
        }
        if (check.problem == NameCheck::BadCharacter) {
            // The refused character is shown as four or more upper-case hex digits; a code of 0xE9
            // prints as U+00E9.
            err() << "skeram-cli: object " << (i + 1) << ": the character U+"
                  << QString::number(check.character.unicode(), 16).toUpper().rightJustified(4, u'0')
                  << " cannot be stored in the instrument\n";
            return Refused;
        }
        *names << name;
    }
    return Done;
}

int writeCommand(Context &ctx, const CommandArgs &args, const InstrumentOptions &options)
{
    if (!args.exactly(1) || args.has("--json"))
        return usage();
    const QString &file = args.positional[0];
    QStringList names;
    if (const int rc = loadNames(file, &names); rc != Done)
        return rc;
    // The other language's names and the instrument's own bytes go back as the instrument holds them.
    QStringList current;
    // A failed read stops here, before anything is sent.
    if (const int rc = readObjects(ctx, options, &current); rc != Done) {
        err() << "skeram-cli: the list could not be read, so nothing was written\n";
        return rc;
    }
    CliTarget target;
    bool built = false;
    target.onHandOff = [&](const Step &s) {
        // The block is built over the objects data left by the read above, on a WriteObjects step
        // between 30 and 59 percent. If no such step came, built stays false and the result is
        // Transfer.
        if (s.state == WorkerState::WriteObjects && s.progress >= 30 && s.progress < 60) {
            BuildObjectsBlock(operationData().objects, names, ctx.lang);
            built = true;
        }
    };
    const RunResult run = runOperation(ctx, OperationKind::WriteObjects, &target, options);
    if (run.exit != Done)
        return run.exit;
    if (!built)
        return Transfer;
    out() << kCount << " object names written\n";
    return Done;
}

// Hands read and write to their commands and anything else to usage.
int objects(Context &ctx, const QStringList &args) { return readOrWrite(ctx, args, readCommand, writeCommand, usage); }

} // namespace

SKERAM_CLI_COMMAND("objects", "objects read [--json] [--wait SECONDS]\nobjects write FILE.json [--wait SECONDS]",
    "read: prints the instrument's 29 object names in the slot of --lang, numbered, or as a JSON\n"
    "array with --json.\n"
    "write: writes the 29 names of FILE.json (as read --json prints them); every name is checked\n"
    "first, and nothing is sent when one is refused.\n"
    "--wait SECONDS: how long to wait for the instrument to appear on the bus (10 s by default).",
    objects);

} // namespace skeram::cli
