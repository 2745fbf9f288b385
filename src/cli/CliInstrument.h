#pragma once
// Running one device operation from the command line: the same worker as the windows, with a
// hand-off target that the command fills in, the worker's messages printed on stderr, and the
// end of the operation turned into an exit status. The worker itself polls and retries without
// end; here the search for a missing instrument is given up after --wait seconds (an instrument
// found is served to the end) and a failing transfer after a few retries.

#include "cli/CliArgs.h"
#include "device/HandOff.h"
#include "device/OperationData.h"

#include <QJsonDocument>

#include <functional>
#include <vector>

namespace skeram::cli {

struct InstrumentOptions {
    double waitSeconds = 10; // --wait SECONDS: how long to wait for the instrument
};

// The arguments of an instrument command: --wait and the command's own options (more).
struct InstrumentArgs {
    CommandArgs args;
    InstrumentOptions options;
    bool ok = true; // false, after a message, when --wait is not a number of seconds (0 to a day)
};
InstrumentArgs instrumentArgs(const QStringList &given, std::vector<OptionSpec> more = {});
// The same for a command that takes --wait alone and exactly files file names: not ok, after the
// unknown option or the usage on stderr, when the arguments are anything else.
InstrumentArgs instrumentArgs(const QStringList &given, qsizetype files, const char *usage);

// The JSON document in the file the operator named: FileError when it cannot be read, Usage
// when it is no JSON, each with a message on stderr; else Done.
int readJsonFile(const QString &path, QJsonDocument &doc);

// "NAME read [--json]" and "NAME write FILE", each with --wait: the options, then the sub-command
// with what follows it.
using SubCommand = int (*)(Context &, const CommandArgs &, const InstrumentOptions &);
int readOrWrite(Context &ctx, const QStringList &args, SubCommand read, SubCommand write, int (*usage)());

class CliTarget : public HandOffTarget {
public:
    // The command's own part, after the common bookkeeping.
    std::function<void(const Step &)> onHandOff;

    void handOff(const Step &step) override;
    void closeWindow() override {}

    bool libraryFailed = false;
    int transferErrors = 0;

private:
    bool seenFirst_ = false;
};

struct RunResult {
    int exit = Done;
    std::vector<WorkerMessage> messages; // what the worker announced, in order
};

// Runs kind to its end with target (nullptr for the clock). The exit status says how it ended:
// Done, Library, NoDevice or Transfer; the command checks what it received.
RunResult runOperation(Context &ctx, OperationKind kind, CliTarget *target, const InstrumentOptions &options);

} // namespace skeram::cli
