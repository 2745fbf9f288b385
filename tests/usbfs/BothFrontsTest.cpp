// One download, two roads to the same instrument: the drop-in library that plays it, and the
// system's libusb 0.1 over usbfs where it is emulated. Both must give the table that the
// instrument's records decode to, with the same hand-offs and the same bytes on the wire.

#include "UsbfsTestKit.h"
#include "archive/ArchiveTable.h"
#include "archive/RecordDecode.h"
#include "sim/Scenario.h"
#include "support/WireViews.h"

#include <QJsonDocument>

using namespace skeram;
using namespace skeram::test;

namespace {

enum class Front { DropIn, Usbfs };
void PrintTo(Front f, std::ostream *os) { *os << (f == Front::DropIn ? "drop-in library" : "libusb over usbfs"); }

// Every field of every row, as text: what the table holds, to the byte.
QStringList rows(const ArchiveTable &table)
{
    QStringList out;
    for (int r = 0; r < table.size(); ++r) {
        QStringList fields;
        for (int f = 0; f < ArchiveFieldCount; ++f) {
            const QVariant v = table.value(r, f);
            // Byte arrays become hex and dates become ISO text, so two tables compare field for
            // field as strings.
            fields << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                       : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODate)
                                                            : v.toString());
        }
        out << fields.join(u'|');
    }
    return out;
}

// The table the scenario's records decode to, with no transport in between.
QStringList decoded(const QJsonObject &scenario)
{
    QString why;
    const auto s = sim::parseScenario(QJsonDocument(scenario).toJson(), &why);
    // A scenario that does not parse yields a one-item list holding the reason, so the size check
    // in the test fails and prints it.
    if (!s)
        return {why};
    QByteArray bytes;
    for (const QByteArray &r : s->records)
        bytes += r;
    ArchiveTable table;
    // The records are joined back to back and decoded in MPa, with no transport in between.
    FillRows(table, test::recordsOf(bytes, uint32_t(s->records.size())), Unit::MPa);
    return rows(table);
}

// Builds the scenario's impacts as [value, marked] pairs.
QJsonArray impacts(std::initializer_list<std::pair<double, bool>> list)
{
    QJsonArray a;
    for (const auto &[value, marked] : list)
        a.append(QJsonArray{value, marked});
    return a;
}

} // namespace

// Runs each test on both fronts. The usbfs front also needs the umockdev preload, and it points
// the library override at the system's default libusb file in place of the drop-in library that
// DeviceTest binds.
class BothFronts : public DeviceTest, public ::testing::WithParamInterface<Front> {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp(); // binds the drop-in library
        if (GetParam() == Front::Usbfs) {
            ASSERT_TRUE(UsbfsInstrument::emulating()) << "run with LD_PRELOAD=libumockdev-preload.so.0";
            TLibUSB::setLibraryOverride(TLibUSB::defaultLibraryFile());
        }
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        // The emulated device is unplugged after every test, so none is left on the bus for the
        // next one.
        usbfsBus().unplug();
    }
    // On the usbfs front, the emulated device is plugged with the session's scenario and log
    // paths, so the checks below read the same log on either front.
    void play(const QJsonObject &s)
    {
        scenario(s);
        QString why;
        if (GetParam() == Front::Usbfs) {
            ASSERT_TRUE(usbfsBus().plug(sim->scenarioPath(), sim->logPath(), &why)) << why.toStdString();
        }
    }
};

TEST_P(BothFronts, DownloadGivesTheTableTheRecordsDecodeTo)
{
    QJsonObject bridge = recordJson(5, 4, 3, 2, 1, 25, 30.04);
    bridge["class_scale"] = 1;
    bridge["object"] = QStringLiteral("Мост №3");
    bridge["material"] = QStringLiteral("Бетон тяжёлый");
    bridge["number"] = 41;
    bridge["impacts"] = impacts({{31.5, false}, {28.5, true}, {30.1, false}});
    QJsonObject weak = recordJson(59, 59, 23, 31, 12, 24, 4.9);
    weak["object"] = QStringLiteral("Фундамент");
    QJsonObject strong = recordJson(0, 0, 0, 29, 2, 24, 70.0);
    strong["impacts"] = impacts({{69.9, false}, {70.1, false}, {70.0, true}, {55.0, true}});
    const QJsonObject s{{"records", QJsonArray{bridge, weak, strong, recordJson(0, 30, 12, 3, 1, 25)}}};
    play(s);

    TForm2 form;
    FormWatch watch(form);
    ArchiveTable table;
    form.setTable(&table);
    ASSERT_TRUE(run(OperationKind::Download, &watch));

    // The expected rows come from decoding the scenario directly, so no row has to be written out
    // by hand.
    const QStringList expected = decoded(s);
    ASSERT_EQ(expected.size(), 4) << expected.join(u'\n').toStdString();
    EXPECT_EQ(rows(table), expected);
    const auto at = [](WorkerState state, int progress) { return Step{OperationKind::Download, state, progress, ErrorCode::None}; };
    // Each of the four records adds 20 to the progress, from 20 to 100.
    const std::vector<Step> steps{at(WorkerState::Connecting, 0), at(WorkerState::Version, 0),
                                  at(WorkerState::Parameters, 10), at(WorkerState::Parameters, 10),
                                  at(WorkerState::Records, 20),    at(WorkerState::Records, 20),
                                  at(WorkerState::Records, 40),    at(WorkerState::Records, 60),
                                  at(WorkerState::Records, 80),    at(WorkerState::Records, 100),
                                  at(WorkerState::Closing, 100)};
    EXPECT_EQ(watch.steps, steps);
    EXPECT_EQ(watch.statuses.back(), QStringLiteral("Готово"));
    EXPECT_TRUE(messages.shown.empty());
    // The version and parameter requests are two bytes each; then comes one record request per
    // record, with indices 0 to 3 as low byte then high byte.
    const QList<QByteArray> wire{QByteArray::fromHex("01fe"),     QByteArray::fromHex("02fd"),
                                 QByteArray::fromHex("03fc0000"), QByteArray::fromHex("03fc0100"),
                                 QByteArray::fromHex("03fc0200"), QByteArray::fromHex("03fc0300")};
    EXPECT_EQ(simkit::sentToInstrument(sim->log()), wire);
}

INSTANTIATE_TEST_SUITE_P(Fronts, BothFronts, ::testing::Values(Front::DropIn, Front::Usbfs),
                         [](const ::testing::TestParamInfo<Front> &i) {
                             return i.param == Front::DropIn ? std::string("DropInLibrary") : std::string("LibusbOverUsbfs");
                         });
