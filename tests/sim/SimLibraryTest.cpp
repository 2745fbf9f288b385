// The simulator library as the program sees it: loaded by file name, driven through the libusb
// 0.1 entry points.

#include "lang/Cp1251.h"
#include "sim/testkit/SimTestkit.h"
#include "support/TestEnv.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"

#include <QJsonArray>
#include <QLibrary>

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <usb.h>

using namespace skeram;
using namespace Qt::StringLiterals;

namespace {

// Used only as the wait of reads that must come back with -ETIMEDOUT, so that these tests do not
// spend the full 500 ms default of receive().
constexpr int kShortWait = 30; // ms, for reads that are meant to time out

// Pointers to the libusb 0.1 calls the tests make, each filled by its exported name from the
// loaded library; a member whose name does not resolve stays null.
struct Usb {
    void (*init)();
    int (*findBusses)();
    int (*findDevices)();
    usb_bus *(*getBusses)();
    usb_dev_handle *(*open)(struct usb_device *);
    int (*setConfiguration)(usb_dev_handle *, int);
    int (*claimInterface)(usb_dev_handle *, int);
    int (*bulkWrite)(usb_dev_handle *, int, const char *, int, int);
    int (*bulkRead)(usb_dev_handle *, int, char *, int, int);
    int (*close)(usb_dev_handle *);
};

// One QLibrary for the whole test process, built on the first call from binDir() and
// simkit::kLibraryFile; every test loads and resolves through this same object.
QLibrary &library()
{
    static QLibrary lib(test::binDir() + u'/' + QLatin1String(simkit::kLibraryFile));
    return lib;
}

const Usb &usb()
{
    // The table is filled once, on first use; if load() fails, every pointer stays null, and SetUp
    // catches that by checking close.
    static const Usb u = [] {
        QLibrary &lib = library();
        Usb f{};
        if (!lib.load())
            return f;
        // Casts the untyped pointer from resolve() to the exact pointer type of the slot; decay_t
        // drops the reference that decltype gives for the auto& parameter.
        auto get = [&](auto &slot, const char *name) { slot = reinterpret_cast<std::decay_t<decltype(slot)>>(lib.resolve(name)); };
        get(f.init, "usb_init");
        get(f.findBusses, "usb_find_busses");
        get(f.findDevices, "usb_find_devices");
        get(f.getBusses, "usb_get_busses");
        get(f.open, "usb_open");
        get(f.setConfiguration, "usb_set_configuration");
        get(f.claimInterface, "usb_claim_interface");
        get(f.bulkWrite, "usb_bulk_write");
        get(f.bulkRead, "usb_bulk_read");
        get(f.close, "usb_close");
        return f;
    }();
    return u;
}

// Frames a request as the tests send it: the code byte, then 255 - code, then, only when an index
// is given, the index as low byte then high byte. A request with no index is two bytes, which is
// why send() returns 2 for it. With an index it is four bytes, as the record request that send()
// answers with 4 shows.
QByteArray request(uint8_t code, int index = -1)
{
    QByteArray r;
    r.append(static_cast<char>(code)).append(static_cast<char>(255 - code));
    if (index >= 0)
        r.append(static_cast<char>(index & 0xFF)).append(static_cast<char>(index >> 8));
    return r;
}

// Views the array's bytes as unsigned for the proto readers.
const uint8_t *u8(const QByteArray &b) { return reinterpret_cast<const uint8_t *>(b.constData()); }

// Reads the four bytes at `at` as a 32-bit word through proto::readU32 and reinterprets its bits
// as a float, so the value is taken bit for bit and not converted numerically.
float floatAt(const QByteArray &b, size_t at)
{
    const uint32_t bits = proto::readU32(u8(b) + at);
    return std::bit_cast<float>(bits);
}

// Fixture for the tests that drive the simulator through the loaded library. A fatal assertion in
// SetUp keeps the test body from running when the library or its close entry is missing. TearDown
// closes any handle still set, even after a failure.
class SimLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library().load()) << library().errorString().toStdString();
        ASSERT_NE(usb().close, nullptr);
    }
    void TearDown() override
    {
        if (handle_)
            usb().close(handle_);
    }

    // Starts the simulator on a scenario (usb_init reads it anew).
    void start(const QJsonObject &scenario)
    {
        // session_ keeps the scenario alive for the whole test, so later calls still see it and
        // the log test can read what the session recorded.
        session_ = std::make_unique<simkit::SimSession>(scenario);
        usb().init();
    }

    // The devices on the bus after one scan, in list order.
    std::vector<struct usb_device *> scan(int *changes = nullptr)
    {
        // usb_find_busses runs before usb_find_devices, as libusb 0.1 needs; findDevices returns
        // how many devices changed since the previous scan, and the tests check that count.
        usb().findBusses();
        const int c = usb().findDevices();
        if (changes)
            *changes = c;
        std::vector<struct usb_device *> out;
        // Walks every bus and every device on it through the next pointers, so devices come out in
        // the order the library lists them.
        for (usb_bus *bus = usb().getBusses(); bus; bus = bus->next)
            for (struct usb_device *d = bus->devices; d; d = d->next)
                out.push_back(d);
        return out;
    }

    // Opens the first instrument on the bus as the program does.
    void openInstrument()
    {
        // Takes the first device whose vendor and product both match; a device with the same IDs
        // further down the list is never reached.
        for (struct usb_device *d : scan())
            if (d->descriptor.idVendor == proto::kVendorId && d->descriptor.idProduct == proto::kProductId) {
                handle_ = usb().open(d);
                ASSERT_NE(handle_, nullptr);
                // Configuration 1 and interface 0 are the values the log test later expects to
                // find recorded.
                EXPECT_EQ(usb().setConfiguration(handle_, 1), 0);
                EXPECT_EQ(usb().claimInterface(handle_, 0), 0);
                return;
            }
        FAIL() << "no instrument on the bus";
    }

    int send(const QByteArray &bytes)
    {
        // Writes the whole array to the OUT endpoint with a 500 ms timeout; the result is the byte
        // count or a negative errno such as -ETIMEDOUT or -ENODEV.
        return usb().bulkWrite(handle_, proto::kEndpointOut, bytes.constData(), static_cast<int>(bytes.size()), 500);
    }
    int receive(QByteArray &into, int n, int timeout = 500)
    {
        // The buffer is sized to n so the read has room, then cut to what arrived; a negative
        // result leaves it empty while the return value keeps the error code.
        into = QByteArray(n, '\0');
        const int r = usb().bulkRead(handle_, proto::kEndpointIn, into.data(), n, timeout);
        into.truncate(std::max(r, 0));
        return r;
    }

    // Request, then the length word and the data (at most `limit` bytes), as the program reads a reply.
    QByteArray exchange(const QByteArray &req, int limit, uint32_t *lengthWord = nullptr)
    {
        EXPECT_EQ(send(req), req.size());
        QByteArray word, data;
        EXPECT_EQ(receive(word, 4), 4);
        // Only a full four-byte word is decoded; anything shorter counts as length 0, so the data
        // read then asks for nothing.
        const uint32_t length = word.size() == 4 ? proto::readU32(u8(word)) : 0;
        if (lengthWord)
            *lengthWord = length;
        // The data read asks for the length word capped at limit: a word of 5000 with limit 1328
        // reads 1328 bytes, and a word of 100 with limit 372 reads 100.
        const int want = static_cast<int>(std::min<uint32_t>(length, static_cast<uint32_t>(limit)));
        EXPECT_EQ(receive(data, want), want);
        return data;
    }

    std::unique_ptr<simkit::SimSession> session_;
    // Null until a device is opened; a test that closes the handle itself and does not reopen sets
    // it back to null so that TearDown does not close it a second time.
    usb_dev_handle *handle_ = nullptr;
};

// Every listed libusb 0.1 name must resolve, and each one that does not is reported on its own by
// name.
TEST_F(SimLibrary, ExportsEveryLibusbName)
{
    static const char *const kNames[] = {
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
    for (const char *name : kNames)
        EXPECT_NE(library().resolve(name), nullptr) << name;
    // The static libraries inside stay private.
    EXPECT_EQ(library().resolve("_ZN6skeram5proto8BlockCrcEPKhm"), nullptr);
}

// With absent_scans at 2, the first two scans see an empty bus and no change. The third sees the
// instrument and counts one change, and a fourth counts none because nothing moved.
TEST_F(SimLibrary, ScanFindsTheInstrumentOnceAfterTheAbsentScans)
{
    start({{"absent_scans", 2}});
    int changes = -1;
    EXPECT_TRUE(scan(&changes).empty());
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(scan(&changes).empty());
    const auto devices = scan(&changes);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(devices[0]->descriptor.idVendor, 0x03EB);
    EXPECT_EQ(devices[0]->descriptor.idProduct, 0x0102);
    EXPECT_STREQ(devices[0]->bus->dirname, "001");
    scan(&changes);
    EXPECT_EQ(changes, 0);
}

TEST_F(SimLibrary, ExtraDevicesComeFirstAndASecondInstrumentAnswersNothing)
{
    // Two devices come before the instrument: one with another product ID, and one with the
    // instrument's own IDs given as hex strings. The bus therefore lists three devices,
    // openInstrument picks the twin at index 1, and the answering instrument is last, at index 2.
    start({{"extra_devices", QJsonArray{QJsonObject{{"vendor", 0x03EB}, {"product", 0x0103}},
                                        QJsonObject{{"vendor", "0x03EB"}, {"product", "0x0102"}}}}});
    const auto devices = scan();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0]->descriptor.idProduct, 0x0103);
    openInstrument(); // the first match: the silent twin
    EXPECT_EQ(send(request(proto::ReqVersion)), -ETIMEDOUT);
    usb().close(handle_);
    // Opened directly, without setting the configuration or claiming the interface, and the
    // instrument still answers.
    handle_ = usb().open(devices[2]);
    EXPECT_EQ(exchange(request(proto::ReqVersion), 100).isEmpty(), false);
}

TEST_F(SimLibrary, VersionTextInWindows1251)
{
    // The ten characters of this text give a length word of 10, one byte per character in
    // Windows-1251.
    start({{"version", u"СКЕРА-М v1"_s}});
    openInstrument();
    uint32_t length = 0;
    const QByteArray text = exchange(request(proto::ReqVersion), 100, &length);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(text, cp1251::encode(u"СКЕРА-М v1"_s));
}

TEST_F(SimLibrary, ParameterBlockIsSoundAndItsMapCountsTheRecords)
{
    start({{"random_records", QJsonObject{{"count", 3}, {"seed", 7}}}, {"record_map_hex", u"03000000020000000000000000000000000000000000000000000000000000000000000000000000"_s}});
    openInstrument();
    const QByteArray block = exchange(request(proto::ReqParameters), proto::kParamBlockSize);
    ASSERT_EQ(block.size(), static_cast<qsizetype>(proto::kParamBlockSize));
    EXPECT_TRUE(proto::BlockIsSound(u8(block), proto::kParamBlockSize));
    // Counts the set bits over the first kRecordMapWords words of the block.
    int bits = 0;
    for (size_t j = 0; j < rec::kRecordMapWords; ++j)
        bits += std::popcount(proto::readU32(u8(block) + 4 * j));
    EXPECT_EQ(bits, 3); // places 0, 1 and 33
    // Record 2 exists, record 3 does not: no reply at all.
    EXPECT_EQ(exchange(request(proto::ReqRecord, 2), proto::kRecordSize).size(), 372);
    EXPECT_EQ(send(request(proto::ReqRecord, 3)), 4);
    QByteArray none;
    EXPECT_EQ(receive(none, 4, kShortWait), -ETIMEDOUT);
}

TEST_F(SimLibrary, RecordCarriesTheScenarioFieldsAtTheirOffsets)
{
    const QJsonObject r{{"date", QJsonArray{58, 59, 23, 31, 12, 24}},
                        {"number", 300},
                        {"impacts", QJsonArray{QJsonArray{31.5, false}, QJsonArray{29.25, true}}},
                        {"strength", 30.0},
                        {"class_scale", 1},
                        {"object", u"Колонна К1"_s},
                        {"object_number", 7},
                        {"material", u"Тяжёлый бетон М300"_s}};
    start({{"records", QJsonArray{r}}});
    openInstrument();
    const QByteArray b = exchange(request(proto::ReqRecord, 0), proto::kRecordSize);
    ASSERT_EQ(b.size(), 372);
    EXPECT_TRUE(proto::BlockIsSound(u8(b), proto::kRecordSize));
    // The six date values are stored as they are in the first six bytes: 58, 59, 23, 31, 12, 24
    // are 3a 3b 17 1f 0c 18.
    EXPECT_EQ(b.left(6), QByteArray::fromHex("3a3b171f0c18"));
    EXPECT_EQ(proto::readU16(u8(b) + rec::kNumber), 300);
    EXPECT_EQ(proto::readU16(u8(b) + rec::kImpactCount), 2);
    const QByteArray object = cp1251::encode(u"Колонна К1"_s);
    // Text fields are length-prefixed: one byte with the encoded length, then the Windows-1251
    // bytes.
    EXPECT_EQ(static_cast<uint8_t>(b[rec::kObjectName]), object.size());
    EXPECT_EQ(b.mid(rec::kObjectName + 1, object.size()), object);
    EXPECT_EQ(b[rec::kClassScale], 1);
    EXPECT_EQ(proto::readU16(u8(b) + rec::kObjectNumber), 7);
    EXPECT_FLOAT_EQ(floatAt(b, rec::kStrength), 30.0f);
    const QByteArray material = cp1251::encode(u"Тяжёлый бетон М300"_s);
    EXPECT_EQ(static_cast<uint8_t>(b[rec::kMaterialName]), material.size());
    EXPECT_EQ(b.mid(rec::kMaterialName + 1, material.size()), material);
    // The second impact entry lies one kImpactEntrySize past the first. Its value 29.25 and its
    // non-zero mark show that the [value, marked] pairs keep their order, while the first,
    // unmarked entry has mark 0.
    EXPECT_FLOAT_EQ(floatAt(b, rec::kImpacts + rec::kImpactEntrySize + rec::kImpactValue), 29.25f);
    EXPECT_EQ(b[rec::kImpacts + rec::kImpactMark], 0);
    EXPECT_NE(b[rec::kImpacts + rec::kImpactEntrySize + rec::kImpactMark], 0);
    // The test kit builds the same bytes.
    simkit::RecordFields f;
    f.date = {58, 59, 23, 31, 12, 24};
    f.number = 300;
    f.impacts = {{31.5f, false}, {29.25f, true}};
    f.strength = 30.0f;
    f.classScale = 1;
    f.object = u"Колонна К1"_s;
    f.objectNumber = 7;
    f.material = u"Тяжёлый бетон М300"_s;
    EXPECT_EQ(simkit::record(f), b);
}

// A fault hits the data read of its reply once; the next request is answered soundly.
struct FaultCase {
    const char *name;
    QJsonObject fault;
    // The cap on the data read; received is what that read should return, and lengthWord is what
    // the length word should say.
    int limit;
    uint32_t lengthWord;
    qsizetype received;
    // sound and markerRight are checked only when at least a full block arrived.
    bool sound;
    bool markerRight;
};

// Lets gtest name each case by its name instead of printing its bytes.
void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

class SimFaults : public SimLibrary, public ::testing::WithParamInterface<FaultCase> {};

// Each case puts one fault into a scenario of two random records and reads the faulted reply. The
// same request is then repeated and must come back sound, which shows that the fault fires only
// once.
TEST_P(SimFaults, ShapeTheReplyOnce)
{
    const FaultCase &c = GetParam();
    start({{"random_records", QJsonObject{{"count", 2}}}, {"faults", QJsonArray{c.fault}}});
    openInstrument();
    // A fault at "param" targets the parameter block; any other value of "at" is tested on record
    // index 1.
    const bool param = c.fault[u"at"].toString() == u"param";
    const QByteArray req = param ? request(proto::ReqParameters) : request(proto::ReqRecord, 1);
    const size_t size = param ? proto::kParamBlockSize : proto::kRecordSize;
    uint32_t length = 0;
    const QByteArray bad = exchange(req, c.limit, &length);
    EXPECT_EQ(length, c.lengthWord);
    EXPECT_EQ(bad.size(), c.received);
    // The short case gets 100 bytes, fewer than a block, so neither soundness nor the marker is
    // checked for it.
    if (bad.size() >= static_cast<qsizetype>(size)) {
        EXPECT_EQ(proto::BlockIsSound(u8(bad), size), c.sound);
        EXPECT_EQ(proto::readU16(u8(bad) + proto::markerOffset(size)) == proto::kEndMarker, c.markerRight);
    }
    const QByteArray good = exchange(req, static_cast<int>(size));
    EXPECT_TRUE(proto::BlockIsSound(u8(good), size));
}

// In the long case the length word says 5000, but the read is capped at 1328 and that block
// arrives sound with its marker, so only the length word is wrong.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SimFaults,
    ::testing::Values(
        FaultCase{"bad_crc", {{"at", "record"}, {"index", 1}, {"kind", "bad_crc"}}, 372, 372, 372, false, true},
        FaultCase{"bad_marker", {{"at", "record"}, {"index", 1}, {"kind", "bad_marker"}}, 372, 372, 372, false, false},
        FaultCase{"short", {{"at", "record"}, {"index", 1}, {"kind", "length"}, {"length", 100}}, 372, 100, 100, false, false},
        FaultCase{"long", {{"at", "param"}, {"kind", QJsonObject{{"length", 5000}}}}, 1328, 5000, 1328, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SimLibrary, FailTimeoutAndUnplugHitTheDataRead)
{
    // Faults by index hit the first, second and third version replies in turn.
    start({{"faults", QJsonArray{QJsonObject{{"at", "version"}, {"kind", "fail"}},
                                 QJsonObject{{"at", "version"}, {"index", 1}, {"kind", "timeout"}},
                                 QJsonObject{{"at", "version"}, {"index", 2}, {"kind", "unplug"}}}}});
    openInstrument();
    QByteArray word, data;
    // Each time the request and the length word go through and only the data read fails, with
    // -EIO, then -ETIMEDOUT, then -ENODEV.
    for (int expected : {-EIO, -ETIMEDOUT, -ENODEV}) {
        ASSERT_EQ(send(request(proto::ReqVersion)), 2);
        EXPECT_EQ(receive(word, 4), 4);
        EXPECT_EQ(receive(data, 100, kShortWait), expected);
    }
    // Unplugged: everything fails until the next scan finds the instrument again.
    EXPECT_EQ(send(request(proto::ReqVersion)), -ENODEV);
    // The scan that finds the instrument again counts one change, but the handle opened before the
    // unplug stays dead, so the test closes it and opens a new one.
    int changes = 0;
    EXPECT_EQ(scan(&changes).size(), 1u);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(send(request(proto::ReqVersion)), -ENODEV); // the old handle stays dead
    usb().close(handle_);
    openInstrument();
    EXPECT_FALSE(exchange(request(proto::ReqVersion), 100).isEmpty());
}

TEST_F(SimLibrary, ObjectsWriteIsKeptForTheNextRead)
{
    start({{"objects", QJsonArray{QJsonArray{u"Плита"_s, u"Slab"_s}}}});
    openInstrument();
    // The first entry begins with a length byte, so its text starts at offset 1.
    QByteArray block = exchange(request(proto::ReqObjectsRead), proto::kObjectsBlockSize);
    ASSERT_EQ(block.size(), 1044);
    EXPECT_EQ(block.mid(1, 5), cp1251::encode(u"Плита"_s));
    EXPECT_EQ(static_cast<uint8_t>(block[36 * 4 + entry::kUntouched]), 0x5A);
    EXPECT_EQ(static_cast<uint8_t>(block[36 * 4 + entry::kUntouched + 1]), 0xA5 + 4);

    // Overwrites the first 15 bytes of the first entry with a new name and renews that entry's
    // CRC. The write then goes out in three sends, as the request, a four-byte length word of 1044
    // and the block, and the next read must return exactly these bytes.
    block.replace(0, 15, simkit::objectEntry(u"Фундамент"_s, QString(), 0).left(15));
    proto::RenewCrc(reinterpret_cast<uint8_t *>(block.data()), proto::kObjectEntrySize);
    QByteArray word(4, '\0');
    proto::writeU32(reinterpret_cast<uint8_t *>(word.data()), 1044);
    EXPECT_EQ(send(request(proto::ReqObjectsWrite)), 2);
    EXPECT_EQ(send(word), 4);
    EXPECT_EQ(send(block), 1044);
    EXPECT_EQ(exchange(request(proto::ReqObjectsRead), proto::kObjectsBlockSize), block);
}

TEST_F(SimLibrary, LogRecordsControlEventsAndTransfers)
{
    // With an empty scenario the instrument answers with the default version text that log[5]
    // shows.
    start({});
    openInstrument();
    exchange(request(proto::ReqVersion), 100);
    usb().close(handle_);
    // Cleared after the explicit close so that TearDown does not close the handle again.
    handle_ = nullptr;

    const QList<simkit::LogEntry> log = session_->log();
    // Seven entries: three control events, the request out, the length word and the text in, then
    // close.
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0].event, u"open");
    EXPECT_EQ(log[1].event, u"set_configuration");
    EXPECT_EQ(log[1].value, 1);
    EXPECT_EQ(log[2].event, u"claim_interface");
    EXPECT_EQ(log[2].value, 0);
    EXPECT_EQ(log[3].dir, u"out");
    EXPECT_EQ(log[3].ep, 1);
    EXPECT_EQ(log[3].bytes, QByteArray::fromHex("01fe"));
    EXPECT_EQ(log[4].dir, u"in");
    EXPECT_EQ(log[4].ep, 130);
    EXPECT_EQ(log[4].len, 4);
    EXPECT_EQ(log[4].result, 4);
    EXPECT_EQ(log[5].len, log[5].result);
    EXPECT_EQ(log[5].bytes, skeram::cp1251::encode(u"СКЕРА-М-1.0 вер. 2.03"_s));
    EXPECT_EQ(log[6].event, u"close");
    EXPECT_EQ(simkit::requestsSent(log).size(), 1);
}

// A records value that is a number and not a list makes the scenario unreadable; after usb_init,
// scan after scan then finds an empty bus.
TEST_F(SimLibrary, UnreadableScenarioKeepsTheInstrumentOffTheBus)
{
    session_ = std::make_unique<simkit::SimSession>(QJsonObject{{"records", 5}});
    usb().init();
    EXPECT_TRUE(scan().empty());
    EXPECT_TRUE(scan().empty());
}

} // namespace
