#include "device/Usb01Binding.h"

#include "device/Usb01.h" // struct layouts and prototypes only: libusb is bound at run time, never linked
#include "wire/Protocol.h"

#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>

namespace skeram {

namespace {

// Slots of the entry table that the program calls.
enum Entry : int {
    E_bulk_read = 0,
    E_bulk_write = 2,
    E_claim_interface = 4,
    E_close = 6,
    E_find_busses = 9,
    E_find_devices = 10,
    E_get_busses = 12,
    E_init = 18,
    E_open = 28,
    E_set_configuration = 35,
};

constexpr std::array<const char *, TLibUSB::kEntryCount> kNames = {
    "usb_bulk_read", "usb_bulk_setup_async", "usb_bulk_write", "usb_cancel_async", "usb_claim_interface",
    "usb_clear_halt", "usb_close", "usb_control_msg", "usb_device", "usb_find_busses", "usb_find_devices",
    "usb_free_async", "usb_get_busses", "usb_get_descriptor", "usb_get_descriptor_by_endpoint", "usb_get_string",
    "usb_get_string_simple", "usb_get_version", "usb_init", "usb_install_driver_np",
    "usb_install_driver_np_rundll", "usb_install_needs_restart_np", "usb_install_service_np",
    "usb_install_service_np_rundll", "usb_interrupt_read", "usb_interrupt_setup_async", "usb_interrupt_write",
    "usb_isochronous_setup_async", "usb_open", "usb_reap_async", "usb_reap_async_nocancel",
    "usb_release_interface", "usb_reset", "usb_resetep", "usb_set_altinterface", "usb_set_configuration",
    "usb_set_debug", "usb_strerror", "usb_submit_async", "usb_touch_inf_file_np", "usb_touch_inf_file_np_rundll",
    "usb_uninstall_service_np", "usb_uninstall_service_np_rundll"};

QMutex overrideMutex;
QString &overridePath()
{
    static QString path;
    return path;
}

} // namespace

void TLibUSB::setLibraryOverride(const QString &path)
{
    QMutexLocker lock(&overrideMutex);
    overridePath() = path;
}

QString TLibUSB::libraryOverride()
{
    QMutexLocker lock(&overrideMutex);
    return overridePath();
}

QString TLibUSB::defaultLibraryFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("libusb0.dll");
#else
    return QStringLiteral("libusb-0.1.so.4");
#endif
}

QString TLibUSB::libraryFile()
{
    const QString over = libraryOverride();
    if (!over.isEmpty())
        return over;
    const QString env = qEnvironmentVariable("SKERA_USB_LIBRARY");
    return env.isEmpty() ? defaultLibraryFile() : env;
}

const std::array<const char *, TLibUSB::kEntryCount> &TLibUSB::entryNames() { return kNames; }

bool TLibUSB::entryRequired(int index)
{
#ifdef Q_OS_WIN
    Q_UNUSED(index);
    return true;
#else
    // The other libusb 0.1 libraries lack the Windows installer and asynchronous functions.
    switch (index) {
    case E_bulk_read: case E_bulk_write: case E_claim_interface: case E_close: case E_find_busses:
    case E_find_devices: case E_get_busses: case E_init: case E_open: case E_set_configuration:
        return true;
    default:
        return false;
    }
#endif
}

int TLibUSB::LoadLib()
{
    if (bound_)
        return 0;
    // A QLibrary going out of scope does not unload: a failed bind leaves the file loaded and the
    // next call looks the names up anew.
    QLibrary lib(libraryFile());
    if (!lib.load())
        return 1;
    std::array<QFunctionPointer, kEntryCount> table{};
    for (int i = 0; i < kEntryCount; ++i) {
        table[static_cast<size_t>(i)] = lib.resolve(kNames[static_cast<size_t>(i)]);
        if (!table[static_cast<size_t>(i)] && entryRequired(i))
            return 2;
    }
    entries_ = table;
    bound_ = true;
    entry<decltype(&::usb_init)>(E_init)();
    return 0;
}

int TLibUSB::OpenDevice()
{
    if (!bound_)
        return 1;
    const int busChanges = entry<decltype(&::usb_find_busses)>(E_find_busses)();
    const int deviceChanges = entry<decltype(&::usb_find_devices)>(E_find_devices)();
    struct usb_device *found = nullptr;
    for (struct usb_bus *bus = entry<decltype(&::usb_get_busses)>(E_get_busses)(); bus && !found; bus = bus->next)
        for (struct usb_device *dev = bus->devices; dev; dev = dev->next)
            if (dev->descriptor.idVendor == proto::kVendorId && dev->descriptor.idProduct == proto::kProductId) {
                found = dev;
                break;
            }
    if (!found) {
        CloseDevice(); // the handle of an unplugged instrument is of no further use
        return 1;
    }
    if (busChanges == 0 && deviceChanges == 0 && device_)
        return 0;
    CloseDevice(); // a handle from before a bus change would otherwise leak
    device_ = entry<decltype(&::usb_open)>(E_open)(found);
    // Without a handle every transfer would fail and the steps that are tried again would spin
    // on it: connecting polls instead, as for an absent instrument.
    if (!device_)
        return 1;
    // Failures here are not reported: they show as a failed first transfer.
    entry<decltype(&::usb_set_configuration)>(E_set_configuration)(device_, proto::kConfiguration);
    entry<decltype(&::usb_claim_interface)>(E_claim_interface)(device_, proto::kInterface);
    return 0;
}

void TLibUSB::CloseDevice()
{
    if (!device_)
        return;
    entry<decltype(&::usb_close)>(E_close)(device_);
    device_ = nullptr;
}

int TLibUSB::BulkWrite(const uint8_t *bytes, int32_t count)
{
    if (!device_)
        return -ENODEV;
    return entry<decltype(&::usb_bulk_write)>(E_bulk_write)(device_, proto::kEndpointOut,
                                                             reinterpret_cast<const char *>(bytes), count,
                                                             proto::kTimeoutMs);
}

int TLibUSB::BulkRead(uint8_t *buffer, int32_t count)
{
    if (!device_)
        return -ENODEV;
    return entry<decltype(&::usb_bulk_read)>(E_bulk_read)(device_, proto::kEndpointIn,
                                                           reinterpret_cast<char *>(buffer), count,
                                                           proto::kTimeoutMs);
}

TLibUSB &LibUSB()
{
    static TLibUSB instance;
    return instance;
}

} // namespace skeram
