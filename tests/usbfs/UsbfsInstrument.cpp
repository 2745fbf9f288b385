// GLib before Qt: Qt's "signals" keyword would clash with GIO's headers.
#include <umockdev.h>

#include "UsbfsInstrument.h"

#include "sim/Instrument.h"
#include "sim/Scenario.h"
#include "sim/SimLog.h"
#include "wire/Protocol.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <utility>
#include <linux/usbdevice_fs.h>
#include <vector>

namespace skeram::test {

namespace {

constexpr int kBus = 1;
constexpr int kRootHub = 1; // device number of the bus's root hub

// What a usbfs node reads as: the device descriptor, then each configuration with its
// interfaces and endpoints, exactly as the device sent them.
namespace desc {
constexpr uint8_t kDevice = 1, kConfig = 2, kInterface = 4, kEndpoint = 5;
constexpr uint8_t kDeviceSize = 18, kConfigSize = 9, kInterfaceSize = 9, kEndpointSize = 7;
constexpr uint8_t kBulk = 2, kInterrupt = 3;
constexpr uint8_t kClassHub = 9, kClassVendor = 0xFF;

std::vector<uint8_t> device(uint8_t cls, uint16_t vendor, uint16_t product, uint16_t release)
{
    return {kDeviceSize, kDevice, 0x00, 0x02, cls, 0, 0, 64,
            uint8_t(vendor), uint8_t(vendor >> 8), uint8_t(product), uint8_t(product >> 8),
            uint8_t(release), uint8_t(release >> 8), 1, 2, 0, 1};
}

// One configuration holding one interface with the given endpoints.
std::vector<uint8_t> configuration(uint8_t value, uint8_t interface, uint8_t cls,
                                   const std::vector<std::array<uint8_t, 3>> &endpoints) // address, type, max packet
{
    const auto total = uint16_t(kConfigSize + kInterfaceSize + kEndpointSize * endpoints.size());
    std::vector<uint8_t> c{kConfigSize, kConfig, uint8_t(total), uint8_t(total >> 8), 1, value, 0, 0x80, 50,
                           kInterfaceSize, kInterface, interface, 0, uint8_t(endpoints.size()), cls, 0, 0, 0};
    for (const auto &[address, type, packet] : endpoints)
        c.insert(c.end(), {kEndpointSize, kEndpoint, address, type, packet, 0, uint8_t(type == kInterrupt ? 12 : 0)});
    return c;
}

std::vector<uint8_t> join(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> instrument()
{
    return join(device(0, proto::kVendorId, proto::kProductId, 0x0100),
                configuration(proto::kConfiguration, proto::kInterface, kClassVendor,
                              {{uint8_t(proto::kEndpointOut), kBulk, 64}, {uint8_t(proto::kEndpointIn), kBulk, 64}}));
}

std::vector<uint8_t> rootHub()
{
    return join(device(kClassHub, 0x1D6B, 0x0002, 0x0601), configuration(1, 0, kClassHub, {{0x81, kInterrupt, 4}}));
}
} // namespace desc

QString devNode(int devnum) { return QString::asprintf("/dev/bus/usb/%03d/%03d", kBus, devnum); }

bool writeFile(const QString &path, const std::vector<uint8_t> &bytes)
{
    GError *err = nullptr;
    const bool ok = g_file_set_contents(path.toLocal8Bit().constData(), reinterpret_cast<const char *>(bytes.data()),
                                        gssize(bytes.size()), &err);
    g_clear_error(&err);
    return ok;
}

} // namespace

// One open file of a device node, as the kernel keeps it: its URBs belong to it.
struct Opened {
    int devnum = 0;
    int plug = 0;        // which plug-in the node belonged to when it was opened
    int connection = -1; // the instrument's connection number, negative when there was none
    std::deque<UMockdevIoctlData *> done;  // completed URBs waiting to be reaped
    UMockdevIoctlData *waiting = nullptr;  // the URB the instrument has no answer for yet
};

struct UsbfsInstrument::Impl {
    UMockdevTestbed *bed = nullptr;
    UMockdevIoctlBase *handler = nullptr;
    QString root;
    QString hubSys;

    mutable std::mutex mutex; // everything below; the handler runs on umockdev's thread
    std::shared_ptr<sim::Instrument> instrument;
    int devnum = kRootHub;
    int plugs = 0;
    bool plugged = false;
    QString sys;                   // the instrument's sysfs device, while it has one
    int claimError = 0;
    std::map<unsigned long, int> counts;
    std::map<UMockdevIoctlClient *, Opened> opened;

    QString rootPath(const QString &path) const { return root + path; }

    // Under the mutex. The node goes at once, as the kernel removes it; the sysfs device goes
    // with the next plug or unplug on the test's thread, out of umockdev's way.
    void pullNode()
    {
        plugged = false;
        QFile::remove(rootPath(devNode(devnum)));
    }
    void removeSysfs()
    {
        QString stale;
        {
            const std::lock_guard lock(mutex);
            if (plugged || sys.isEmpty())
                return;
            stale = std::exchange(sys, QString());
        }
        umockdev_testbed_remove_device(bed, stale.toUtf8().constData());
    }

    bool alive(const Opened &o) const
    {
        return plugged && o.plug == plugs && o.devnum == devnum && instrument && instrument->alive(o.connection);
    }

    Opened &openedFor(UMockdevIoctlClient *client)
    {
        auto it = opened.find(client);
        if (it != opened.end())
            return it->second;
        forgetClosed();
        g_object_ref(client); // keeps its address from being taken by a later client while listed
        Opened o;
        o.devnum = QString::fromUtf8(umockdev_ioctl_client_get_devnode(client)).section(u'/', -1).toInt();
        o.plug = plugs;
        if (plugged && o.devnum == devnum && instrument)
            o.connection = instrument->connect();
        return opened.emplace(client, o).first->second;
    }

    // Files closed without the vanishing signal having reached us yet.
    void forgetClosed()
    {
        for (auto it = opened.begin(); it != opened.end();) {
            if (umockdev_ioctl_client_get_connected(it->first)) {
                ++it;
                continue;
            }
            release(it->second);
            g_object_unref(it->first);
            it = opened.erase(it);
        }
    }

    static void release(Opened &o)
    {
        for (UMockdevIoctlData *u : o.done)
            umockdev_ioctl_data_unref(u);
        o.done.clear();
        if (o.waiting)
            umockdev_ioctl_data_unref(std::exchange(o.waiting, nullptr));
    }

    gboolean handle(UMockdevIoctlClient *client);
    gboolean submit(UMockdevIoctlClient *client, Opened &o, UMockdevIoctlData *urbData);
};

namespace {

gboolean complete(UMockdevIoctlClient *client, int error)
{
    umockdev_ioctl_client_complete(client, error ? -1 : 0, error);
    return TRUE;
}

gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    return static_cast<UsbfsInstrument::Impl *>(self)->handle(client);
}

void onVanished(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer self)
{
    auto *d = static_cast<UsbfsInstrument::Impl *>(self);
    const std::lock_guard lock(d->mutex);
    if (auto it = d->opened.find(client); it != d->opened.end()) {
        UsbfsInstrument::Impl::release(it->second);
        d->opened.erase(it);
        g_object_unref(client);
    }
}

} // namespace

gboolean UsbfsInstrument::Impl::handle(UMockdevIoctlClient *client)
{
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const gsize size = _IOC_SIZE(request);
    GError *err = nullptr;
    UMockdevIoctlData *data = size ? umockdev_ioctl_data_resolve(arg, 0, size, &err) : nullptr;
    g_clear_error(&err);
    if (size && !data)
        return complete(client, EFAULT);

    const std::lock_guard lock(mutex);
    ++counts[request];
    Opened &o = openedFor(client);
    const bool up = alive(o);
    switch (request) {
    case USBDEVFS_CONNECTINFO: {
        if (!up)
            return complete(client, ENODEV);
        auto *info = reinterpret_cast<usbdevfs_connectinfo *>(data->data);
        info->devnum = unsigned(o.devnum);
        info->slow = 0;
        return complete(client, 0);
    }
    case USBDEVFS_IOCTL: // libusb asks every device for its hub ports: this one is no hub
        return complete(client, ENOSYS);
    case USBDEVFS_SETCONFIGURATION: {
        const auto value = *reinterpret_cast<const unsigned *>(data->data);
        return complete(client, !up ? ENODEV : value == unsigned(proto::kConfiguration) ? 0 : EINVAL);
    }
    case USBDEVFS_CLAIMINTERFACE: {
        const auto value = *reinterpret_cast<const unsigned *>(data->data);
        return complete(client, !up ? ENODEV : claimError ? claimError : value == unsigned(proto::kInterface) ? 0 : ENOENT);
    }
    case USBDEVFS_RELEASEINTERFACE:
        return complete(client, up ? 0 : ENODEV);
    case USBDEVFS_SUBMITURB:
        if (!up)
            return complete(client, ENODEV);
        return submit(client, o, data);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        if (o.done.empty())
            return complete(client, up ? EAGAIN : ENODEV);
        UMockdevIoctlData *urb = o.done.front();
        o.done.pop_front();
        umockdev_ioctl_data_set_ptr(data, 0, urb); // hands the client its own URB's address back
        umockdev_ioctl_data_unref(urb);
        return complete(client, 0);
    }
    case USBDEVFS_DISCARDURB: {
        // The argument is the URB's address in the client; a discarded URB completes with -ENOENT.
        const auto address = *reinterpret_cast<const gulong *>(arg->data);
        if (!o.waiting || o.waiting->client_addr != address)
            return complete(client, EINVAL);
        usbdevfs_urb urb;
        std::memcpy(&urb, o.waiting->data, sizeof urb);
        urb.status = -ENOENT;
        urb.actual_length = 0;
        umockdev_ioctl_data_update(o.waiting, 0, reinterpret_cast<guint8 *>(&urb), offsetof(usbdevfs_urb, buffer));
        umockdev_ioctl_data_update(o.waiting, offsetof(usbdevfs_urb, actual_length),
                                   reinterpret_cast<guint8 *>(&urb.actual_length), sizeof urb.actual_length);
        o.done.push_back(std::exchange(o.waiting, nullptr));
        return complete(client, 0);
    }
    default:
        return complete(client, ENOTTY);
    }
}

gboolean UsbfsInstrument::Impl::submit(UMockdevIoctlClient *client, Opened &o, UMockdevIoctlData *urbData)
{
    auto *urb = reinterpret_cast<usbdevfs_urb *>(urbData->data);
    if (urb->type != USBDEVFS_URB_TYPE_BULK || urb->buffer_length < 0)
        return complete(client, EINVAL);
    if (claimError) // usbfs claims the interface for the URB, and is refused the same way
        return complete(client, claimError);
    if (o.waiting) // one transfer at a time is all this instrument's host ever does
        return complete(client, EBUSY);

    uint8_t *bytes = nullptr;
    if (urb->buffer_length > 0) {
        GError *err = nullptr;
        UMockdevIoctlData *buffer =
            umockdev_ioctl_data_resolve(urbData, offsetof(usbdevfs_urb, buffer), gsize(urb->buffer_length), &err);
        g_clear_error(&err);
        if (!buffer)
            return complete(client, EFAULT);
        bytes = buffer->data;
        urb = reinterpret_cast<usbdevfs_urb *>(urbData->data); // resolving rewrote the buffer pointer only
    }
    const int ep = urb->endpoint;
    const int result = (ep & 0x80) ? instrument->read(o.connection, ep, bytes, urb->buffer_length, proto::kTimeoutMs)
                                   : instrument->write(o.connection, ep, bytes, urb->buffer_length, proto::kTimeoutMs);
    if (result == -ETIMEDOUT) {
        // Nothing to send (or a transfer the instrument lets hang): the URB stays pending until
        // the host gives up and discards it.
        urb->status = 0;
        urb->actual_length = 0;
        o.waiting = umockdev_ioctl_data_ref(urbData);
        return complete(client, 0);
    }
    if (result < 0) {
        // The instrument went off the bus by itself (an "unplug" fault): the node goes too.
        if (plugged && o.plug == plugs && !instrument->alive(o.connection))
            pullNode();
        return complete(client, -result);
    }
    urb->status = 0;
    urb->actual_length = result;
    o.done.push_back(umockdev_ioctl_data_ref(urbData));
    return complete(client, 0);
}

UsbfsInstrument::UsbfsInstrument() : d(std::make_unique<Impl>())
{
    d->bed = umockdev_testbed_new();
    gchar *root = umockdev_testbed_get_root_dir(d->bed); // ours to free
    d->root = QString::fromUtf8(root);
    g_free(root);
    // The bus and its root hub are there from the start, so libusb finds /dev/bus/usb when it is
    // initialised, and bus 001 stays while the instrument is away.
    gchar *hub = umockdev_testbed_add_device(d->bed, "usb", "usb1", nullptr,
                                             "busnum", "1", "devnum", "1", "idVendor", "1d6b", "idProduct", "0002",
                                             "bDeviceClass", "09", "speed", "480", "dev", "189:0", nullptr,
                                             "DEVNAME", "/dev/bus/usb/001/001", "DEVTYPE", "usb_device",
                                             "BUSNUM", "001", "DEVNUM", "001", nullptr);
    d->hubSys = QString::fromUtf8(hub);
    const std::vector<uint8_t> hubDesc = desc::rootHub();
    umockdev_testbed_set_attribute_binary(d->bed, hub, "descriptors", const_cast<guint8 *>(hubDesc.data()), int(hubDesc.size()));
    g_free(hub);
    const QString busDir = d->rootPath(devNode(kRootHub)).section(u'/', 0, -2);
    g_mkdir_with_parents(busDir.toLocal8Bit().constData(), 0755);
    writeFile(d->rootPath(devNode(kRootHub)), hubDesc);

    d->handler = umockdev_ioctl_base_new();
    g_signal_connect(d->handler, "handle-ioctl", G_CALLBACK(onIoctl), d.get());
    g_signal_connect(d->handler, "client-vanished", G_CALLBACK(onVanished), d.get());
}

UsbfsInstrument::~UsbfsInstrument()
{
    {
        const std::lock_guard lock(d->mutex);
        for (auto &[client, o] : d->opened) {
            Impl::release(o);
            g_object_unref(client);
        }
        d->opened.clear();
    }
    g_object_unref(d->bed);
    g_object_unref(d->handler);
}

bool UsbfsInstrument::emulating() { return umockdev_in_mock_environment(); }

bool UsbfsInstrument::plug(const QString &scenarioFile, const QString &logFile, QString *error)
{
    QFile f(scenarioFile);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(scenarioFile);
        return false;
    }
    QString why;
    std::optional<sim::Scenario> scenario = sim::parseScenario(f.readAll(), &why);
    if (!scenario) {
        if (error)
            *error = why;
        return false;
    }
    unplug();
    auto instrument = std::make_shared<sim::Instrument>(std::move(*scenario), std::make_shared<sim::SimLog>(logFile),
                                                        QString::asprintf("%03d", deviceNumber() + 1));
    instrument->setWaitOutTimeouts(false);
    // Here the bus is what the test plugs in; a scenario that keeps the instrument away for
    // some scans is for the drop-in library.
    if (!instrument->presentOnScan()) {
        if (error)
            *error = QStringLiteral("the scenario keeps the instrument off the bus");
        return false;
    }
    {
        const std::lock_guard lock(d->mutex);
        d->instrument = std::move(instrument);
        d->counts.clear();
    }
    replug();
    return true;
}

void UsbfsInstrument::replug()
{
    unplug();
    int devnum = 0;
    {
        const std::lock_guard lock(d->mutex);
        if (!d->instrument)
            return;
        d->instrument->presentOnScan(); // back on the bus after an unplug of its own
        devnum = ++d->devnum;
        ++d->plugs;
        d->plugged = true;
    }
    // The node appears last: nothing can open it before the handler listens on it.
    const QByteArray node = devNode(devnum).toUtf8();
    const QByteArray minor = QByteArray::number(189) + ':' + QByteArray::number(devnum - 1);
    const QByteArray devnumText = QByteArray::number(devnum);
    const QByteArray padded = QString::asprintf("%03d", devnum).toUtf8();
    gchar *sys = umockdev_testbed_add_device(
        d->bed, "usb", "1-1", d->hubSys.toUtf8().constData(),
        "busnum", "1", "devnum", devnumText.constData(), "idVendor", "03eb", "idProduct", "0102",
        "bConfigurationValue", "1", "bNumConfigurations", "1", "speed", "12", "dev", minor.constData(), nullptr,
        "DEVNAME", node.constData(), "DEVTYPE", "usb_device", "PRODUCT", "3eb/102/100",
        "BUSNUM", "001", "DEVNUM", padded.constData(), nullptr);
    const std::vector<uint8_t> descriptors = desc::instrument();
    umockdev_testbed_set_attribute_binary(d->bed, sys, "descriptors", const_cast<guint8 *>(descriptors.data()),
                                          int(descriptors.size()));
    {
        const std::lock_guard lock(d->mutex);
        d->sys = QString::fromUtf8(sys);
    }
    g_free(sys);
    GError *err = nullptr;
    if (!umockdev_testbed_attach_ioctl(d->bed, node.constData(), d->handler, &err))
        qWarning("usbfs: cannot attach to %s: %s", node.constData(), err ? err->message : "?");
    g_clear_error(&err);
    // libusb 0.1 reads the descriptors from the node itself, never from sysfs.
    writeFile(d->rootPath(devNode(devnum)), descriptors);
}

void UsbfsInstrument::unplug()
{
    {
        const std::lock_guard lock(d->mutex);
        if (d->plugged)
            d->pullNode();
    }
    d->removeSysfs();
}

bool UsbfsInstrument::plugged() const
{
    const std::lock_guard lock(d->mutex);
    return d->plugged;
}

int UsbfsInstrument::deviceNumber() const
{
    const std::lock_guard lock(d->mutex);
    return d->devnum;
}

QString UsbfsInstrument::node() const { return devNode(deviceNumber()); }

void UsbfsInstrument::refuseClaim(int error)
{
    const std::lock_guard lock(d->mutex);
    d->claimError = error;
}

int UsbfsInstrument::count(unsigned long request) const
{
    const std::lock_guard lock(d->mutex);
    const auto it = d->counts.find(request);
    return it == d->counts.end() ? 0 : it->second;
}

} // namespace skeram::test
