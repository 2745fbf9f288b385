#include "cli/CliInstrument.h"

#include "device/DeviceOperations.h"
#include "device/Usb01Binding.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <atomic>

namespace skeram::cli {

namespace {
constexpr int kTransferRetries = 3; // a failing step is tried this many times again, then given up

// Ends the running operation from any thread: the request is carried to the user-interface
// thread, which owns the operation registry.
void abortFromAnyThread()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { DeviceOperations::instance().abort(); }, Qt::QueuedConnection);
}

// The link as the command sees it, between the worker and the real library: whether the
// instrument was ever opened and is open now. --wait bounds only the search for the instrument:
// once it is open the operation runs to its end, and a search that starts after the wait is
// over (the instrument left the bus) ends it. The clock has no window whose hand-offs could
// count its failed steps, so here a write that did not go through counts for it.
class WatchedLink : public UsbLink {
public:
    WatchedLink(UsbLink &inner, bool countFailures) : inner_(inner), countFailures_(countFailures) {}

    int LoadLib() override { return inner_.LoadLib(); }
    int OpenDevice() override
    {
        const int r = inner_.OpenDevice();
        if (r == 0) {
            found.store(true);
            open.store(true);
        } else if (waitOver.load()) {
            abortFromAnyThread();
        }
        return r;
    }
    void CloseDevice() override
    {
        open.store(false);
        inner_.CloseDevice();
    }
    int BulkWrite(const uint8_t *bytes, int32_t count) override
    {
        const int r = inner_.BulkWrite(bytes, count);
        if (r != count)
            failed();
        return r;
    }
    int BulkRead(uint8_t *buffer, int32_t count) override
    {
        const int r = inner_.BulkRead(buffer, count);
        if (r < 0)
            failed();
        return r;
    }

    std::atomic<bool> found{false};    // the instrument was opened at least once
    std::atomic<bool> open{false};     // and is open now
    std::atomic<bool> waitOver{false}; // --wait has passed
    std::atomic<int> failures{0};

private:
    void failed()
    {
        if (countFailures_ && ++failures > kTransferRetries)
            abortFromAnyThread();
    }

    UsbLink &inner_;
    const bool countFailures_;
};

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

InstrumentArgs instrumentArgs(const QStringList &given, std::vector<OptionSpec> more)
{
    more.push_back(valued("--wait"));
    InstrumentArgs r{CommandArgs(given, more), {}, true};
    const std::optional<QString> wait = r.args.value("--wait");
    if (!wait)
        return r;
    bool ok = false;
    const double seconds = wait->toDouble(&ok);
    // Written so that "nan" is refused too: it would make the timer's milliseconds undefined.
    if (!ok || !(seconds >= 0 && seconds <= 86400)) {
        err() << "skeram-cli: --wait takes a number of seconds\n";
        r.ok = false;
    }
    r.options.waitSeconds = seconds;
    return r;
}

InstrumentArgs instrumentArgs(const QStringList &given, qsizetype files, const char *usage)
{
    InstrumentArgs r = instrumentArgs(given);
    if (!r.ok)
        return r;
    if (!r.args.unknown.isEmpty())
        err() << "skeram-cli: unknown option " << r.args.unknown.front() << '\n';
    if (!r.args.exactly(files)) {
        usageError(usage);
        r.ok = false;
    }
    return r;
}

void CliTarget::handOff(const Step &step)
{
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
    WatchedLink link(LibUSB(), target == nullptr);
    ops.setLink(&link);
    RunResult result;
    if (!ops.start(kind, target)) {
        ops.setLink(nullptr);
        setMessageService(nullptr);
        result.exit = Failure;
        return result;
    }
    // The wait ends a search that has found nothing; an instrument that was found is served to
    // the end: a clock set a moment after the wait is still a clock set.
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [&] {
        link.waitOver.store(true);
        if (!link.open.load()) {
            timedOut = !link.found.load();
            ops.abort();
        }
    });
    deadline.start(static_cast<int>(options.waitSeconds * 1000));
    ops.waitForIdle();
    ops.setLink(nullptr);
    setMessageService(nullptr);
    result.messages = messages.shown;

    // The worker has ended: the shared data are ours to read.
    const ErrorCode code = operationData().errorCode;
    if ((target && target->libraryFailed) || code == ErrorCode::Library)
        result.exit = Library;
    else if (code == ErrorCode::Transfer || (target && target->transferErrors > kTransferRetries)
             || link.failures.load() > kTransferRetries)
        result.exit = Transfer;
    else if (timedOut || code == ErrorCode::NoDevice)
        result.exit = NoDevice;
    else
        result.exit = Done;
    if (result.exit == NoDevice && !timedOut)
        err() << "skeram-cli: the instrument left the bus and did not come back\n";
    else if (result.exit == NoDevice)
        err() << "skeram-cli: no instrument found within " << options.waitSeconds << " s\n";
    else if (result.exit == Library)
        err() << "skeram-cli: the libusb library cannot be loaded (" << TLibUSB::libraryFile() << ")\n";
    else if (result.exit == Transfer)
        err() << "skeram-cli: the exchange with the instrument failed"
              << (lastUsbReason().isEmpty() ? QString() : QStringLiteral(" (") + lastUsbReason() + u')') << '\n';
    return result;
}

int readJsonFile(const QString &path, QJsonDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "skeram-cli: " << path << ": " << file.errorString() << '\n';
        return FileError;
    }
    QJsonParseError parseError;
    doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        err() << "skeram-cli: " << path << ": " << parseError.errorString() << " at offset " << parseError.offset << '\n';
        return Usage;
    }
    return Done;
}

int readOrWrite(Context &ctx, const QStringList &given, SubCommand read, SubCommand write, int (*usage)())
{
    InstrumentArgs a = instrumentArgs(given, {flag("--json")});
    if (!a.ok)
        return Usage;
    if (a.args.positional.isEmpty())
        return usage();
    const QString sub = a.args.positional.takeFirst();
    if (sub == QLatin1String("read"))
        return read(ctx, a.args, a.options);
    if (sub == QLatin1String("write"))
        return write(ctx, a.args, a.options);
    return usage();
}

} // namespace skeram::cli
