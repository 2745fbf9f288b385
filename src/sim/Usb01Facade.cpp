// The libusb 0.1 front of the simulator: the C entry points a program binds by name, a bus
// "001" with the scenario's extra devices and the instrument, and handles onto them. Everything
// the instrument does is Instrument's; this file only keeps the bus picture and the handles.
//
// usb_init reads the scenario and the log path from the environment anew and starts a fresh
// instrument, so a test process can play several scenarios in turn. Bus and device structures
// of earlier rounds are kept (never freed) so that pointers a caller still holds stay readable.

#include "sim/Instrument.h"
#include "wire/Protocol.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// Only the usb_* names leave the library (the linker script, or on Windows the export list,
// hides the rest as well).
#ifndef _WIN32
#pragma GCC visibility push(default)
#endif
#include "device/Usb01.h"
extern "C" {
// Entry points of the Windows build of libusb 0.1 that the Debian header does not declare.
int usb_bulk_setup_async(usb_dev_handle *dev, void **context, unsigned char ep);
int usb_interrupt_setup_async(usb_dev_handle *dev, void **context, unsigned char ep);
int usb_isochronous_setup_async(usb_dev_handle *dev, void **context, unsigned char ep, int pktsize);
int usb_submit_async(void *context, char *bytes, int size);
int usb_reap_async(void *context, int timeout);
int usb_reap_async_nocancel(void *context, int timeout);
int usb_cancel_async(void *context);
int usb_free_async(void **context);
const void *usb_get_version(void);
int usb_install_service_np(void);
void usb_install_service_np_rundll(void *wnd, void *instance, char *cmdLine, int cmdShow);
int usb_uninstall_service_np(void);
void usb_uninstall_service_np_rundll(void *wnd, void *instance, char *cmdLine, int cmdShow);
int usb_install_driver_np(const char *infFile);
void usb_install_driver_np_rundll(void *wnd, void *instance, char *cmdLine, int cmdShow);
int usb_touch_inf_file_np(const char *infFile);
void usb_touch_inf_file_np_rundll(void *wnd, void *instance, char *cmdLine, int cmdShow);
int usb_install_needs_restart_np(void);
}
struct usb_bus *usb_busses = nullptr; // libusb-win32 has no such variable; harmless there
#ifndef _WIN32
#pragma GCC visibility pop
#endif

namespace skeram::sim {
namespace {

// One round of the simulator, from usb_init to the next.
struct Round {
    std::shared_ptr<SimLog> log;
    std::shared_ptr<Instrument> instrument;
    usb_bus bus{};
    std::vector<std::unique_ptr<struct usb_device>> devices; // extra devices first, the instrument last
    std::vector<bool> answers;                        // true for the scenario's instrument
    usb_endpoint_descriptor endpoints[2]{};
    usb_interface_descriptor altsetting{};
    usb_interface interface{};
    usb_config_descriptor config{};
    bool busFound = false;
    bool firstScan = true;
    bool instrumentListed = false;
    unsigned seenGeneration = 0;
};

struct Handle {
    Round *round;
    size_t device;
    int connection;
};

std::mutex g_mutex;
Round *g_round = nullptr;            // the current round
// Every round so far, never freed (and never destroyed at exit, while a caller may still hold
// its pointers), but reachable, so leak checkers of the program's tests stay quiet.
std::vector<std::unique_ptr<Round>> &rounds()
{
    static auto *all = new std::vector<std::unique_ptr<Round>>;
    return *all;
}
// Open handles, so a stale or foreign pointer is refused; kept like the rounds.
std::set<const Handle *> &g_handles = *new std::set<const Handle *>;

void describe(Round &r)
{
    r.endpoints[0] = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, proto::kEndpointOut, USB_ENDPOINT_TYPE_BULK, 64, 0, 0, 0, nullptr, 0};
    r.endpoints[1] = {USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, proto::kEndpointIn, USB_ENDPOINT_TYPE_BULK, 64, 0, 0, 0, nullptr, 0};
    r.altsetting = {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, proto::kInterface, 0, 2, USB_CLASS_VENDOR_SPEC, 0, 0, 0,
                    r.endpoints, nullptr, 0};
    r.interface = {&r.altsetting, 1};
    r.config = {USB_DT_CONFIG_SIZE, USB_DT_CONFIG, 32, 1, proto::kConfiguration, 0, 0x80, 50, &r.interface, nullptr, 0};
}

struct usb_device *makeDevice(Round &r, uint16_t vendor, uint16_t product, int devnum)
{
    auto d = std::make_unique<struct usb_device>();
    std::memset(d.get(), 0, sizeof(struct usb_device));
    std::snprintf(d->filename, sizeof d->filename, "%03d", devnum);
    d->bus = &r.bus;
    d->descriptor = {USB_DT_DEVICE_SIZE, USB_DT_DEVICE, 0x0200, 0, 0, 0, 64, vendor, product, 0x0100, 1, 2, 0, 1};
    d->config = &r.config;
    d->devnum = static_cast<uint8_t>(devnum);
    r.devices.push_back(std::move(d));
    return r.devices.back().get();
}

Round *startRound()
{
    rounds().push_back(std::make_unique<Round>());
    Round *r = rounds().back().get();
    describe(*r);
    r->log = std::make_shared<SimLog>(qEnvironmentVariable("SKERA_SIM_LOG"));
    Scenario scenario = scenarioFromEnvironment();
    std::snprintf(r->bus.dirname, sizeof r->bus.dirname, "001");
    int devnum = 1;
    for (const ExtraDevice &e : scenario.extraDevices) {
        makeDevice(*r, e.vendor, e.product, devnum++);
        r->answers.push_back(false);
    }
    makeDevice(*r, proto::kVendorId, proto::kProductId, devnum);
    r->answers.push_back(true);
    r->instrument = std::make_shared<Instrument>(std::move(scenario), r->log, QString::asprintf("%03d", devnum));
    return r;
}

Round *current()
{
    if (!g_round)
        g_round = startRound();
    return g_round;
}

// Links the listed devices in bus order.
void relink(Round &r)
{
    struct usb_device *prev = nullptr;
    r.bus.devices = nullptr;
    for (size_t i = 0; i < r.devices.size(); ++i) {
        struct usb_device *d = r.devices[i].get();
        d->next = d->prev = nullptr;
        if (r.answers[i] && !r.instrumentListed)
            continue;
        d->prev = prev;
        (prev ? prev->next : r.bus.devices) = d;
        prev = d;
    }
}

QString devName(const Handle *h) { return QString::fromLatin1(h->round->devices[h->device]->filename); }

// The handle if it is open, else null (under g_mutex).
const Handle *lookUp(usb_dev_handle *dev)
{
    const auto *h = reinterpret_cast<const Handle *>(dev);
    return g_handles.count(h) ? h : nullptr;
}

int stub(const char *name)
{
    const std::lock_guard lock(g_mutex);
    if (g_round)
        g_round->log->event(QString(), "stub", -ENOSYS, std::nullopt, name);
    return -ENOSYS;
}

// Control requests that succeed on any present device for the one right value.
int control(usb_dev_handle *dev, const char *event, int value, int wanted)
{
    const std::lock_guard lock(g_mutex);
    const Handle *h = lookUp(dev);
    if (!h) {
        if (g_round)
            g_round->log->event(QString(), event, -EINVAL, value);
        return -EINVAL;
    }
    int result = value == wanted ? 0 : -EINVAL;
    if (h->round != g_round || (h->round->answers[h->device] && !h->round->instrument->alive(h->connection)))
        result = -ENODEV;
    else if (h->round->answers[h->device] && h->round->instrument->denied())
        result = -EACCES; // libusb 0.1 opens a device it may only read; claiming it is refused
    h->round->log->event(devName(h), event, result, value);
    return result;
}

int transfer(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout, bool out)
{
    Handle h{};
    {
        const std::lock_guard lock(g_mutex);
        const Handle *found = lookUp(dev);
        if (!found) {
            if (g_round)
                g_round->log->transfer(QString(), out ? "out" : "in", ep, size, -EINVAL, nullptr, 0);
            return -EINVAL;
        }
        h = *found;
        if (h.round != g_round) {
            h.round->log->transfer(devName(&h), out ? "out" : "in", ep, size, -ENODEV, nullptr, 0);
            return -ENODEV;
        }
    }
    auto *data = reinterpret_cast<uint8_t *>(bytes);
    if (h.round->answers[h.device])
        return out ? h.round->instrument->write(h.connection, ep, data, size, timeout)
                   : h.round->instrument->read(h.connection, ep, data, size, timeout);
    // A device that is not the instrument, or a second instrument: it answers nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(clampTimeout(timeout)));
    h.round->log->transfer(devName(&h), out ? "out" : "in", ep, size, -ETIMEDOUT, nullptr, 0);
    return -ETIMEDOUT;
}

} // namespace
} // namespace skeram::sim

using namespace skeram::sim;

extern "C" {

void usb_init(void)
{
    const std::lock_guard lock(g_mutex);
    g_round = startRound(); // the previous round stays allocated; its handles now fail
    usb_busses = nullptr;
}

int usb_find_busses(void)
{
    const std::lock_guard lock(g_mutex);
    Round *r = current();
    if (r->busFound)
        return 0;
    r->busFound = true;
    usb_busses = &r->bus;
    return 1;
}

int usb_find_devices(void)
{
    const std::lock_guard lock(g_mutex);
    Round *r = current();
    const bool present = r->instrument->presentOnScan();
    const unsigned generation = r->instrument->plugGeneration();
    int changes = 0;
    if (r->firstScan)
        changes += static_cast<int>(r->devices.size()) - 1; // the extra devices appear
    if (present != r->instrumentListed || (present && generation != r->seenGeneration))
        ++changes;
    r->firstScan = false;
    r->instrumentListed = present;
    r->seenGeneration = generation;
    relink(*r);
    return changes;
}

struct usb_bus *usb_get_busses(void)
{
    const std::lock_guard lock(g_mutex);
    Round *r = current();
    return r->busFound ? &r->bus : nullptr;
}

usb_dev_handle *usb_open(struct usb_device *dev)
{
    const std::lock_guard lock(g_mutex);
    Round *r = current();
    for (size_t i = 0; i < r->devices.size(); ++i) {
        if (r->devices[i].get() != dev)
            continue;
        const QString name = QString::fromLatin1(dev->filename);
        int connection = 0;
        if (r->answers[i]) {
            connection = r->instrument->connect();
            if (connection < 0) {
                r->log->event(name, "open", connection);
                return nullptr;
            }
        }
        auto *h = new Handle{r, i, connection};
        g_handles.insert(h);
        r->log->event(name, "open", 0);
        return reinterpret_cast<usb_dev_handle *>(h);
    }
    r->log->event(QString(), "open", -ENODEV);
    return nullptr;
}

int usb_close(usb_dev_handle *dev)
{
    const std::lock_guard lock(g_mutex);
    const Handle *h = lookUp(dev);
    if (!h) {
        if (g_round)
            g_round->log->event(QString(), "close", -EINVAL);
        return -EINVAL;
    }
    h->round->log->event(devName(h), "close", 0);
    g_handles.erase(h);
    delete h;
    return 0;
}

int usb_set_configuration(usb_dev_handle *dev, int configuration)
{
    return control(dev, "set_configuration", configuration, skeram::proto::kConfiguration);
}

int usb_claim_interface(usb_dev_handle *dev, int interface)
{
    return control(dev, "claim_interface", interface, skeram::proto::kInterface);
}

int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    return transfer(dev, ep, const_cast<char *>(bytes), size, timeout, true);
}

int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    return transfer(dev, ep, bytes, size, timeout, false);
}

struct usb_device *usb_device(usb_dev_handle *dev)
{
    const std::lock_guard lock(g_mutex);
    const Handle *h = lookUp(dev);
    return h ? h->round->devices[h->device].get() : nullptr;
}

char *usb_strerror(void)
{
    static char text[] = "not supported by the instrument simulator";
    return text;
}

void usb_set_debug(int) {}

// The rest are looked up but never needed: they report that they are not supported.
int usb_get_string(usb_dev_handle *, int, int, char *, size_t) { return stub("usb_get_string"); }
int usb_get_string_simple(usb_dev_handle *, int, char *, size_t) { return stub("usb_get_string_simple"); }
int usb_get_descriptor_by_endpoint(usb_dev_handle *, int, unsigned char, unsigned char, void *, int)
{
    return stub("usb_get_descriptor_by_endpoint");
}
int usb_get_descriptor(usb_dev_handle *, unsigned char, unsigned char, void *, int) { return stub("usb_get_descriptor"); }
int usb_interrupt_write(usb_dev_handle *, int, const char *, int, int) { return stub("usb_interrupt_write"); }
int usb_interrupt_read(usb_dev_handle *, int, char *, int, int) { return stub("usb_interrupt_read"); }
int usb_control_msg(usb_dev_handle *, int, int, int, int, char *, int, int) { return stub("usb_control_msg"); }
int usb_release_interface(usb_dev_handle *, int) { return stub("usb_release_interface"); }
int usb_set_altinterface(usb_dev_handle *, int) { return stub("usb_set_altinterface"); }
int usb_resetep(usb_dev_handle *, unsigned int) { return stub("usb_resetep"); }
int usb_clear_halt(usb_dev_handle *, unsigned int) { return stub("usb_clear_halt"); }
int usb_reset(usb_dev_handle *) { return stub("usb_reset"); }
int usb_get_driver_np(usb_dev_handle *, int, char *, unsigned int) { return stub("usb_get_driver_np"); }
int usb_detach_kernel_driver_np(usb_dev_handle *, int) { return stub("usb_detach_kernel_driver_np"); }
int usb_bulk_setup_async(usb_dev_handle *, void **, unsigned char) { return stub("usb_bulk_setup_async"); }
int usb_interrupt_setup_async(usb_dev_handle *, void **, unsigned char) { return stub("usb_interrupt_setup_async"); }
int usb_isochronous_setup_async(usb_dev_handle *, void **, unsigned char, int)
{
    return stub("usb_isochronous_setup_async");
}
int usb_submit_async(void *, char *, int) { return stub("usb_submit_async"); }
int usb_reap_async(void *, int) { return stub("usb_reap_async"); }
int usb_reap_async_nocancel(void *, int) { return stub("usb_reap_async_nocancel"); }
int usb_cancel_async(void *) { return stub("usb_cancel_async"); }
int usb_free_async(void **) { return stub("usb_free_async"); }
const void *usb_get_version(void)
{
    stub("usb_get_version");
    return nullptr;
}
int usb_install_service_np(void) { return stub("usb_install_service_np"); }
void usb_install_service_np_rundll(void *, void *, char *, int) { stub("usb_install_service_np_rundll"); }
int usb_uninstall_service_np(void) { return stub("usb_uninstall_service_np"); }
void usb_uninstall_service_np_rundll(void *, void *, char *, int) { stub("usb_uninstall_service_np_rundll"); }
int usb_install_driver_np(const char *) { return stub("usb_install_driver_np"); }
void usb_install_driver_np_rundll(void *, void *, char *, int) { stub("usb_install_driver_np_rundll"); }
int usb_touch_inf_file_np(const char *) { return stub("usb_touch_inf_file_np"); }
void usb_touch_inf_file_np_rundll(void *, void *, char *, int) { stub("usb_touch_inf_file_np_rundll"); }
int usb_install_needs_restart_np(void) { return stub("usb_install_needs_restart_np"); }

} // extern "C"
