// skeram-cli download OUT.skr [--wait SECONDS]: the instrument's archive into an archive file,
// through the same worker and hand-off as the window. An existing file keeps its rows and takes
// only measurements whose date and time it does not hold yet; a new file is created.

#include "archive/ArchiveFile.h"
#include "archive/RecordDecode.h"
#include "archive/Units.h"
#include "cli/CliArgs.h"
#include "cli/CliInstrument.h"
#include "cli/CliProgress.h"
#include "device/DeviceOperations.h"
#include "device/HandOff.h"
#include "device/OperationData.h"
#include "device/Usb01Binding.h"
#include "lang/TextHolders.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace skeram::cli {

namespace {

// The command's window: follows the worker, draws a progress bar on a terminal, gives up when
// --wait runs out before the instrument answers, and moves the records into the table at the end.
class Download : public HandOffTarget, public MessageService {
public:
    // The deadline starts counting here, when the command builds its window, so --wait covers all
    // of the time before the instrument first answers; 2.5 s arrives as 2500 ms.
    Download(ArchiveTable &table, Unit unit, int waitMs) : table_(table), unit_(unit), deadline_(waitMs) {}

    // One of the command's exit codes. It starts as Done, is changed by giveUp, closeWindow or the
    // final Closing step, and download() turns it into the message and the return value.
    int status = Done;
    // Set only by FillRows on a Closing step without an error, so it stays 0 on every failure;
    // download() rewrites an existing file only when it is above 0.
    int added = 0;
    QStringList instrumentSaid; // messages the worker raised

    // Called for each step the worker reports. It decides whether to give up, draws the bar, and
    // on the Closing step takes the result.
    void handOff(const Step &step) override
    {
        if (!seenFirst_) {
            seenFirst_ = true;
            return; // carries the code the previous operation left, not this one's
        }
        // A library that cannot be loaded ends the command at once, without waiting for the
        // deadline to run out.
        if (step.state == WorkerState::Connecting && step.error == ErrorCode::Library) {
            giveUp(Library);
            return;
        }
        // The command is stuck while still connecting or while a step carries an error. With
        // --wait 10, Connecting steps in the first 10 s only redraw the bar, and the first one
        // after that gives NoDevice. An error step in another state gives Transfer once the time
        // is up. Closing is left out so that the switch below reads the worker's own outcome.
        const bool stuck = step.state == WorkerState::Connecting || step.error != ErrorCode::None;
        if (stuck && step.state != WorkerState::Closing && deadline_.hasExpired()) {
            giveUp(step.state == WorkerState::Connecting ? NoDevice : Transfer);
            return;
        }
        drawProgress(step.progress);
        if (step.state != WorkerState::Closing)
            return;
        // The worker's final code becomes the status. A Library or NoDevice code at Closing
        // becomes Failure, because the Library case that matters is handled before this point.
        switch (step.error) {
        case ErrorCode::None: added = FillRows(table_, operationData().downloaded(), unit_); break;
        case ErrorCode::Transfer: status = Transfer; break;
        case ErrorCode::Date: status = BadDate; break;
        case ErrorCode::NoRecords: status = NoRecords; break;
        case ErrorCode::Library:
        case ErrorCode::NoDevice: status = Failure; break;
        }
    }

    // The worker gave up on its own (an unsound parameter block, no memory for the records).
    void closeWindow() override { status = Transfer; }

    // The progress line is ended first so that the message starts on a line of its own. The
    // message text is also kept in instrumentSaid.
    void show(const WorkerMessage &m) override
    {
        endProgressLine();
        err() << "skeram-cli: " << m.caption << ": " << m.text << '\n';
        err().flush();
        instrumentSaid << m.text;
    }

    // Must run before any other text goes to the terminal, or that text would follow the
    // half-drawn bar. It does nothing when no bar was drawn.
    void endProgressLine()
    {
        if (drawn_) {
            std::fputc('\n', stderr);
            drawn_ = false;
        }
    }

private:
    // The status is recorded before the operation started for this window is aborted.
    void giveUp(int why)
    {
        status = why;
        DeviceOperations::instance().abort(this);
    }

    // With percent 55, filled is 55 * 40 / 100 = 22, so the bar is 22 '#' and 18 spaces, then "
    // 55%". The leading '\r' redraws over the same line. When stderr is not a terminal, nothing is
    // written.
    void drawProgress(int percent)
    {
        if (!tty_)
            return;
        const int width = 40;
        const int filled = std::clamp(percent, 0, 100) * width / 100;
        const QByteArray bar = "\r[" + QByteArray(filled, '#') + QByteArray(width - filled, ' ') + "] " +
                               QByteArray::number(std::clamp(percent, 0, 100)).rightJustified(3) + '%';
        std::fwrite(bar.constData(), 1, size_t(bar.size()), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    ArchiveTable &table_;
    Unit unit_;
    QDeadlineTimer deadline_;
    // Checked once, when the window is built.
    bool tty_ = stderrIsTerminal();
    bool seenFirst_ = false;
    bool drawn_ = false;
};

int download(Context &ctx, const QStringList &given)
{
    const InstrumentArgs a = instrumentArgs(given, 1, "Usage: skeram-cli download OUT.skr [--wait SECONDS]\n");
    if (!a.ok)
        return Usage;
    const double waitSeconds = a.options.waitSeconds;
    const QString path = a.args.positional[0];
    // A nonzero ctx.unit chooses kgf; the unit decides the reliability of old and new rows alike.
    const Unit unit = ctx.unit ? Unit::Kgf : Unit::MPa;

    // The file first: a download must not end in a file that cannot take it.
    ArchiveTable table;
    // A new file is written in the text form, while an existing one keeps the form it was loaded
    // in.
    ArchiveForm form = ArchiveForm::Text;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        ArchiveLoadResult loaded = loadArchive(path);
        if (!loaded.ok) {
            err() << "skeram-cli: " << path << ": " << loaded.error << "; nothing was downloaded\n";
            return FileError;
        }
        // The loaded rows get their reliability again under this run's unit.
        for (ArchiveRow &r : loaded.rows)
            r.reliability = reliabilityFor(r.mpa, unit);
        form = loaded.form;
        table.replaceAll(std::move(loaded.rows));
    } else if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        err() << "skeram-cli: " << path << ": the folder does not exist; nothing was downloaded\n";
        return FileError;
    }

    // The override must be set before the worker starts and loads the library.
    if (!ctx.usbLibrary.isEmpty())
        TLibUSB::setLibraryOverride(ctx.usbLibrary);
    Download run(table, unit, int(waitSeconds * 1000));
    // The worker's messages go to run.show until the service is reset below, which happens before
    // run goes out of scope.
    setMessageService(&run);
    DeviceOperations &ops = DeviceOperations::instance();
    // start refuses when another device operation holds the worker.
    if (!ops.start(OperationKind::Download, &run)) {
        err() << "skeram-cli: another device operation is running\n";
        return Failure;
    }
    // Blocks until the worker has finished, so every handOff call has happened by the time status
    // is read.
    ops.waitForIdle();
    run.endProgressLine();
    setMessageService(nullptr);

    // Only Done falls through to saving. Every other status returns before the file is touched,
    // which is why a failed download leaves an existing file as it was.
    switch (run.status) {
    case Done: break;
    case Library:
        err() << "skeram-cli: the libusb 0.1 library " << TLibUSB::libraryFile() << " cannot be loaded\n";
        return Library;
    case NoDevice:
        err() << "skeram-cli: no instrument (USB 03eb:0102) answered within " << waitSeconds << " s\n";
        return NoDevice;
    case Transfer:
        err() << "skeram-cli: the exchange with the instrument failed or a block from it was damaged"
              << (lastUsbReason().isEmpty() ? QString() : QStringLiteral(" (") + lastUsbReason() + u')')
              << "; nothing was saved\n";
        return Transfer;
    case BadDate:
        err() << "skeram-cli: a measurement in the instrument carries an impossible date; nothing was saved\n";
        return BadDate;
    case NoRecords:
        err() << "skeram-cli: the instrument holds no measurements\n";
        return NoRecords;
    default:
        err() << "skeram-cli: the download failed\n";
        return run.status;
    }

    // A new file is written even when no measurement was added, so the command always creates it.
    // An existing file that gained nothing is not rewritten.
    if (!exists || run.added > 0) {
        QString error;
        if (!saveArchive(path, table, {}, form, &error)) {
            err() << "skeram-cli: " << path << ": " << error << '\n';
            return FileError;
        }
    }
    out() << run.added << (run.added == 1 ? " new measurement, " : " new measurements, ") << table.size() << " in "
          << QDir::toNativeSeparators(path) << '\n';
    return Done;
}

} // namespace

// Registers the command under "download" with its usage line and help text.
SKERAM_CLI_COMMAND("download", "download OUT.skr [--wait SECONDS]",
    "Downloads the instrument's archive into OUT.skr: a new file in the text form, or an existing\n"
    "one that keeps its rows and takes the measurements it does not hold yet.\n"
    "--wait SECONDS: how long to wait for the instrument to appear on the bus (10 s by default).",
    download);

} // namespace skeram::cli
