// skeram-cli doctor: why the instrument will not talk. Checks, in words, whether the libusb 0.1
// library binds, whether the instrument is on the bus, whether this user may open and claim it,
// and where the program takes its language, skin and settings files from.

#include "cli/Cli.h"
#include "device/Usb01.h" // struct layouts and prototypes only: the library is bound at run time
#include "device/Usb01Binding.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "wire/Protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_WIN
#include "device/Libusb0Driver.h"
#else
#include "device/UdevAccess.h"
#include <dlfcn.h>
#endif

namespace skeram::cli {

namespace {

// Collects the verdict: good turns false at the first fail, and exit keeps that first failure's
// code. A Library failure (3) followed by a FileError (8) leaves 3.
struct Report {
    bool good = true;
    int exit = Done;

    // The six-character prefixes (ok, FAIL or blank) keep the details of every line in one column.
    void ok(const QString &what, const QString &detail) { out() << "ok    " << what << ": " << detail << '\n'; }
    void info(const QString &what, const QString &detail) { out() << "      " << what << ": " << detail << '\n'; }
    void fail(const QString &what, const QString &detail, int code)
    {
        out() << "FAIL  " << what << ": " << detail << '\n';
        if (good)
            exit = code;
        good = false;
    }
    // A hint of several lines is printed with each line indented under the check it belongs to.
    void more(const QString &text)
    {
        for (const QString &line : text.split(u'\n'))
            out() << "      " << line << '\n';
    }
};

// A negative libusb result in words: the language file's text and the number.
QString reason(int result)
{
    const QString text = MesLibUSB().forError(result);
    // An error the language file has no text for reads like "error (-13)".
    return (text.isEmpty() ? QStringLiteral("error") : text) + QStringLiteral(" (%1)").arg(result);
}

// The file the dynamic loader actually took a symbol from.
QString loadedFrom(QFunctionPointer symbol, const QString &asked)
{
#ifndef Q_OS_WIN
    // dladdr names the shared object that actually holds the symbol, which can differ from the
    // file name asked for when the loader resolves it through its search path.
    Dl_info info{};
    if (symbol && dladdr(reinterpret_cast<void *>(symbol), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
#else
    Q_UNUSED(symbol);
#endif
    return asked;
}

// Entry points typed from the header's prototypes and filled by bind through QLibrary; only
// release is checked for null before it is called.
struct Usb {
    decltype(&::usb_init) init = nullptr;
    decltype(&::usb_find_busses) findBusses = nullptr;
    decltype(&::usb_find_devices) findDevices = nullptr;
    decltype(&::usb_get_busses) getBusses = nullptr;
    decltype(&::usb_open) open = nullptr;
    decltype(&::usb_set_configuration) setConfiguration = nullptr;
    decltype(&::usb_claim_interface) claim = nullptr;
    decltype(&::usb_release_interface) release = nullptr; // optional
    decltype(&::usb_close) close = nullptr;
};

// Binds the library the program would bind; false after reporting why not.
bool bind(Report &r, QLibrary &lib, Usb &usb)
{
    // The same file the program itself binds, after any --usb-library override that doctor set.
    const QString file = TLibUSB::libraryFile();
    lib.setFileName(file);
    if (!lib.load()) {
        r.fail(QStringLiteral("libusb 0.1 library"), file + QStringLiteral(" cannot be loaded: ") + lib.errorString(),
               Library);
#ifdef Q_OS_WIN
        r.more(libusb0::libraryHint());
#else
        r.more(QStringLiteral("Install it with: sudo apt-get install libusb-0.1-4"));
#endif
        return false;
    }
    auto get = [&](const char *name) { return lib.resolve(name); };
    usb.init = reinterpret_cast<decltype(usb.init)>(get("usb_init"));
    usb.findBusses = reinterpret_cast<decltype(usb.findBusses)>(get("usb_find_busses"));
    usb.findDevices = reinterpret_cast<decltype(usb.findDevices)>(get("usb_find_devices"));
    usb.getBusses = reinterpret_cast<decltype(usb.getBusses)>(get("usb_get_busses"));
    usb.open = reinterpret_cast<decltype(usb.open)>(get("usb_open"));
    usb.setConfiguration = reinterpret_cast<decltype(usb.setConfiguration)>(get("usb_set_configuration"));
    usb.claim = reinterpret_cast<decltype(usb.claim)>(get("usb_claim_interface"));
    usb.release = reinterpret_cast<decltype(usb.release)>(get("usb_release_interface"));
    usb.close = reinterpret_cast<decltype(usb.close)>(get("usb_close"));
    // Missing entries are judged by TLibUSB's own list of required names, so the verdict follows
    // the same rule as the program's binding; each missing name is listed.
    QStringList missing;
    const auto &names = TLibUSB::entryNames();
    for (int i = 0; i < TLibUSB::kEntryCount; ++i)
        if (TLibUSB::entryRequired(i) && !get(names[static_cast<size_t>(i)]))
            missing << QString::fromLatin1(names[static_cast<size_t>(i)]);
    if (!missing.isEmpty()) {
        r.fail(QStringLiteral("libusb 0.1 library"),
               file + QStringLiteral(" lacks ") + missing.join(QStringLiteral(", ")), Library);
        return false;
    }
    r.ok(QStringLiteral("libusb 0.1 library"),
         file + QStringLiteral(", loaded from ") + loadedFrom(reinterpret_cast<QFunctionPointer>(usb.init), file));
    return true;
}

struct usb_device *findInstrument(const Usb &usb)
{
    // The bus list is filled by usb_find_busses and usb_find_devices before it is walked; the
    // first device with the protocol's vendor and product ids is taken.
    usb.findBusses();
    usb.findDevices();
    for (struct usb_bus *bus = usb.getBusses(); bus; bus = bus->next)
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next)
            if (dev->descriptor.idVendor == proto::kVendorId && dev->descriptor.idProduct == proto::kProductId)
                return dev;
    return nullptr;
}

void accessFailed(Report &r, const Context &ctx, const QString &step, int result)
{
    r.fail(QStringLiteral("access"), QStringLiteral("this user may not use the instrument (%1: %2)").arg(step, reason(result)),
           Failure);
#if defined(Q_OS_WIN)
    // The driver or permission hint follows a result classed as refused, or any failed usb_open,
    // whose code checkDevice passes as -EACCES.
    if (libusb0::isRefused(result) || step == u"usb_open")
        r.more(libusb0::driverHint(ctx.lang));
#elif defined(Q_OS_LINUX)
    if (udev::isPermissionError(result) || step == u"usb_open")
        r.more(udev::permissionHint(ctx.lang));
#else
    Q_UNUSED(ctx);
#endif
}

void checkDevice(Report &r, const Context &ctx, const Usb &usb)
{
    // usb_init is called before the search that findInstrument makes.
    usb.init();
    struct usb_device *dev = findInstrument(usb);
    if (!dev) {
        r.fail(QStringLiteral("instrument 03eb:0102"),
               QStringLiteral("not on the USB bus; plug it in, switch it on and run this again"), NoDevice);
#ifdef Q_OS_WIN
        // libusb-win32 lists only the devices its driver serves.
        r.more(libusb0::driverHint(ctx.lang));
#endif
        return;
    }
    r.ok(QStringLiteral("instrument 03eb:0102"),
         QStringLiteral("on bus %1 as device %2")
             .arg(QString::fromLocal8Bit(dev->bus ? dev->bus->dirname : ""), QString::fromLocal8Bit(dev->filename)));
    usb_dev_handle *h = usb.open(dev);
    if (!h) {
        // Only a null handle shows that the open failed, so the failure is reported with -EACCES.
        accessFailed(r, ctx, QStringLiteral("usb_open"), -EACCES);
        return;
    }
    // libusb 0.1 opens a device it may only read; a refused user shows at the configuration or claim.
    const int configured = usb.setConfiguration(h, proto::kConfiguration);
    // The claim is tried only after the configuration is set; otherwise claimed carries the
    // configuration's error, which also keeps the release below from running.
    const int claimed = configured < 0 ? configured : usb.claim(h, proto::kInterface);
    if (configured < 0)
        accessFailed(r, ctx, QStringLiteral("usb_set_configuration"), configured);
    else if (claimed < 0)
        accessFailed(r, ctx, QStringLiteral("usb_claim_interface"), claimed);
    else
        r.ok(QStringLiteral("access"), QStringLiteral("this user may open the instrument and claim its interface"));
    if (claimed >= 0 && usb.release)
        usb.release(h, proto::kInterface);
    // The handle is closed whatever the configuration and claim checks found.
    usb.close(h);
}

QString state(const QString &path)
{
    // For example, a path that exists is shown followed by " (found)".
    return path + (QFileInfo::exists(path) ? QStringLiteral(" (found)") : QStringLiteral(" (missing)"));
}

void checkFiles(Report &r)
{
    if (paths::installed())
        r.ok(QStringLiteral("layout"),
             QStringLiteral("installed: data in %1, the user's own in %2, settings in %3")
                 .arg(paths::systemDataDir(), paths::userDataDir(), paths::userConfigDir()));
    else
        r.ok(QStringLiteral("layout"), QStringLiteral("portable: every file beside the program in ") + paths::exeDir());
    bool texts = true;
    // Both language files are listed; a single FAIL covers one or both missing.
    for (int lang : {0, 1}) {
        const QString file = paths::languageFile(lang);
        texts = texts && QFileInfo::exists(file);
        r.info(lang == 0 ? QStringLiteral("Russian texts") : QStringLiteral("English texts"), state(file));
    }
    if (!texts)
        r.fail(QStringLiteral("language files"),
               QStringLiteral("missing; the built-in Russian texts are shown instead"), FileError);
    for (const QString &dir : paths::skinsDirs()) {
        // Counts the *.qss files in the directory; a path that is not a directory is shown as
        // "(none)".
        const int count = static_cast<int>(QDir(dir).entryList({QStringLiteral("*.qss")}, QDir::Files).size());
        r.info(QStringLiteral("skins"), QFileInfo(dir).isDir() ? QStringLiteral("%1 (%2 skins)").arg(dir).arg(count)
                                                                : dir + QStringLiteral(" (none)"));
    }
    const QString settings = paths::settingsFile();
    const QFileInfo info(settings);
    const QFileInfo folder(info.absolutePath());
    // An existing settings file is judged by its own write permission; one not yet written counts
    // as writable when its folder is missing or writable.
    const bool writable = info.exists() ? info.isWritable() : (!folder.exists() || folder.isWritable());
    if (writable)
        r.info(QStringLiteral("settings"), settings + (info.exists() ? QStringLiteral(" (writable)")
                                                                     : QStringLiteral(" (written at the first close)")));
    else
        r.fail(QStringLiteral("settings"), settings + QStringLiteral(" cannot be written; closing the program fails"),
               FileError);
}

int doctor(Context &ctx, const QStringList &args)
{
    if (!args.isEmpty()) {
        err() << "Usage: skeram-cli doctor\n";
        return Usage;
    }
    // The override must be in place before bind asks TLibUSB for the library file.
    if (!ctx.usbLibrary.isEmpty())
        TLibUSB::setLibraryOverride(ctx.usbLibrary);
    Report r;
    QLibrary lib;
    Usb usb;
    // The device check needs the bound entry points, so it runs only when binding succeeded; the
    // file checks below run in any case.
    if (bind(r, lib, usb))
        checkDevice(r, ctx, usb);
#ifdef Q_OS_LINUX
    const QString rule = udev::installedRule();
    r.info(QStringLiteral("udev rule"), rule.isEmpty() ? QStringLiteral("%1 is not installed").arg(QLatin1String(udev::kRuleFileName))
                                                       : rule);
#endif
    checkFiles(r);
    // Flushed so that the whole report is out before the exit status is returned.
    out() << (r.good ? "All is well.\n" : "Something is wrong: see FAIL above.\n");
    out().flush();
    // Done when every check passed, else the code of the first failure.
    return r.good ? Done : r.exit;
}

} // namespace

// Registers doctor during static initialisation of this file.
SKERAM_CLI_COMMAND("doctor", "doctor",
    "Checks, in words, why the instrument will not talk: the libusb library, the instrument on the\n"
    "bus, this user's access to it (and the udev rule), and where the language, skin and settings\n"
    "files are taken from. Exit status 0 when all is well.",
    doctor);

} // namespace skeram::cli
