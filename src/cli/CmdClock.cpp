// skeram-cli clock: sets the instrument's clock from the computer's local time.

#include "cli/CliArgs.h"
#include "cli/CliInstrument.h"
#include "lang/TextHolders.h"

namespace skeram::cli {

namespace {

int clock(Context &ctx, const QStringList &given)
{
    const InstrumentArgs a = instrumentArgs(given, 0, "Usage: skeram-cli clock [--wait SECONDS]\n");
    if (!a.ok)
        return Usage;
    // The worker's closing message is the main window's text.
    fillMes(readMainFormTexts(ctx.lang), Mes());
    return runOperation(ctx, OperationKind::Clock, nullptr, a.options).exit;
}

} // namespace

SKERAM_CLI_COMMAND("clock", "clock [--wait SECONDS]",
    "Sets the instrument's clock from this computer's local time.\n"
    "--wait SECONDS: how long to wait for the instrument to appear on the bus (10 s by default);\n"
    "once it is found, the clock is set whatever the time.",
    clock);

} // namespace skeram::cli
