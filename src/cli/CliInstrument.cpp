#include "cli/CliInstrument.h"

#include "device/DeviceOperations.h"
#include "device/Libusbwin32.h"

#include <QTimer>

namespace skeram::cli {

namespace {
constexpr int kTransferRetries = 3; // a failing step is tried this many times again, then given up

class PrintedMessages : public MessageService {
public:
    std::vector<WorkerMessage> shown;
    void show(const WorkerMessage &m) override
    {
        shown.push_back(m);
        err() << "skeram-cli: " << m.caption << ": " << m.text << '\n';
        err().flush();
    }
};
} // namespace

bool takeInstrumentOptions(QStringList &args, InstrumentOptions &options)
{
    const qsizetype at = args.indexOf(QStringLiteral("--wait"));
    if (at < 0)
        return true;
    bool ok = false;
    const double seconds = at + 1 < args.size() ? args[at + 1].toDouble(&ok) : -1;
    if (!ok || seconds < 0 || seconds > 86400) {
        err() << "skeram-cli: --wait takes a number of seconds\n";
        return false;
    }
    options.waitSeconds = seconds;
    args.remove(at, 2);
    return true;
}

void CliTarget::handOff(const Step &step)
{
    if (step.state != WorkerState::Connecting)
        connected = true;
    // The first hand-off carries the code the previous operation ended with, not this one's.
    const bool first = !seenFirst_;
    seenFirst_ = true;
    if (first) {
        if (onHandOff)
            onHandOff(step);
        return;
    }
    if (step.error == ErrorCode::Library) {
        // The worker would try again for ever; nothing will change while this command runs.
        libraryFailed = true;
        DeviceOperations::instance().abort();
        return;
    }
    if (step.error == ErrorCode::Transfer && ++transferErrors > kTransferRetries) {
        DeviceOperations::instance().abort();
        return;
    }
    if (onHandOff)
        onHandOff(step);
}

RunResult runOperation(Context &ctx, OperationKind kind, CliTarget *target, const InstrumentOptions &options)
{
    if (!ctx.usbLibrary.isEmpty())
        TLibUSB::setLibraryOverride(ctx.usbLibrary);
    PrintedMessages messages;
    setMessageService(&messages);

    DeviceOperations &ops = DeviceOperations::instance();
    RunResult result;
    if (!ops.start(kind, target)) {
        setMessageService(nullptr);
        result.exit = Failure;
        return result;
    }
    // The clock has no window to report its steps, so its whole run must fit the wait.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&] {
        if (!target || !target->connected) {
            timedOut = true;
            ops.abort();
        }
    });
    deadline.start(static_cast<int>(options.waitSeconds * 1000));
    ops.waitForIdle();
    setMessageService(nullptr);
    result.messages = messages.shown;

    // The worker has ended: the shared data are ours to read.
    const ErrorCode code = operationData().errorCode;
    if ((target && target->libraryFailed) || code == ErrorCode::Library)
        result.exit = Library;
    else if (code == ErrorCode::Transfer || (target && target->transferErrors > kTransferRetries))
        result.exit = Transfer;
    else if (timedOut || code == ErrorCode::NoDevice)
        result.exit = NoDevice;
    else
        result.exit = Done;
    if (result.exit == NoDevice)
        err() << "skeram-cli: no instrument found within " << options.waitSeconds << " s\n";
    else if (result.exit == Library)
        err() << "skeram-cli: the libusb library cannot be loaded (" << TLibUSB::libraryFile() << ")\n";
    else if (result.exit == Transfer)
        err() << "skeram-cli: the exchange with the instrument failed"
              << (lastUsbReason().isEmpty() ? QString() : QStringLiteral(" (") + lastUsbReason() + u')') << '\n';
    return result;
}

int readOrWrite(Context &ctx, const QStringList &all, SubCommand read, SubCommand write, int (*usage)())
{
    QStringList args = all;
    InstrumentOptions options;
    if (!takeInstrumentOptions(args, options))
        return Usage;
    if (args.isEmpty())
        return usage();
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("read"))
        return read(ctx, args, options);
    if (sub == QLatin1String("write"))
        return write(ctx, args, options);
    return usage();
}

} // namespace skeram::cli
