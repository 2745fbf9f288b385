// skeram-cli screenshot OUT.bmp|OUT.png: a picture of the instrument's screen with its black
// frame, 132 × 164, as a 24-bit bitmap or a PNG.

#include "cli/CliArgs.h"
#include "cli/CliInstrument.h"
#include "screen/ScreenPicture.h"

#include <QDir>
#include <QFileInfo>

namespace skeram::cli {

namespace {

int screenshot(Context &ctx, const QStringList &given)
{
    const char *usage = "Usage: skeram-cli screenshot OUT.bmp|OUT.png [--wait SECONDS]\n";
    const InstrumentArgs a = instrumentArgs(given, 1, usage);
    if (!a.ok)
        return Usage;
    const QString &file = a.args.positional[0];
    const QString suffix = QFileInfo(file).suffix().toLower();
    // The suffix is compared in lower case, so OUT.PNG is accepted; any other suffix gives the
    // usage text.
    if (suffix != QLatin1String("bmp") && suffix != QLatin1String("png"))
        return usageError(usage);
    ScreenPixels pixels;
    CliTarget target;
    target.onHandOff = [&](const Step &s) {
        OperationData &op = operationData();
        // Each Connecting step starts the picture over and zeroes the screen buffer, so blocks
        // from an earlier connection attempt do not end up in the picture.
        if (s.state == WorkerState::Connecting) {
            pixels.restart();
            op.screen.fill(0);
        } else if (s.state == WorkerState::Screen) {
            // Every Screen step adds the block the worker has just placed in op.screen.
            pixels.addBlock(op.screen);
        }
    };
    const RunResult run = runOperation(ctx, OperationKind::Screen, &target, a.options);
    if (run.exit != Done)
        return run.exit;
    // A run that ends in Done can still lack blocks; in that case no file is written.
    if (!pixels.complete()) {
        err() << "skeram-cli: the picture was not read completely\n";
        return Transfer;
    }
    QString error;
    // The collected pixels become a bitmap, which is saved to the given file. A failure reports
    // the native path and gives FileError.
    if (!SavePictureFile(PictureBitmap(pixels.data()), file, &error)) {
        err() << "skeram-cli: " << QDir::toNativeSeparators(file) << ": " << error << '\n';
        return FileError;
    }
    out() << "picture saved to " << QDir::toNativeSeparators(file) << '\n';
    return Done;
}

} // namespace

SKERAM_CLI_COMMAND("screenshot", "screenshot OUT.bmp|OUT.png [--wait SECONDS]",
    "Captures the instrument's screen into a 24-bit bitmap or a PNG file (132 x 164 pixels).\n"
    "--wait SECONDS: how long to wait for the instrument to appear on the bus (10 s by default).",
    screenshot);

} // namespace skeram::cli
