// The fault matrix of FaultCases.h run end to end: the real worker, hand-offs and windows against
// the instrument simulator, one process per case. For each case: the status texts and messages
// the program gives, the table, grid or picture it leaves, the bytes that reach the instrument,
// and the instrument closed at the end.

#include "FaultCases.h"
#include "archive/ArchiveTable.h"
#include "archive/RecordDecode.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/DeviceTestKit.h"
#include "device/ProgressWindow.h"
#include "device/UdevAccess.h"
#include "lang/OwnTexts.h"
#include "screen/ScreenWindow.h"
#include "sim/Scenario.h"
#include "support/WireViews.h"
#include "ui/Dialogs.h"

#include <QLabel>
#include <QTest>

#include <cerrno>

using namespace skeram;
using namespace skeram::test;

namespace {

constexpr int kAbsentScans = 2;

// A window that notes its status line after each hand-off it takes.
template <class Form> struct Watched : Form {
    QStringList statuses;
    void handOff(const Step &step) override
    {
        Form::handOff(step);
        statuses << this->Label2->text();
    }
};

bool completes(Outcome o) { return o == Outcome::Done || o == Outcome::Retried || o == Outcome::Reconnected; }
bool triedTwice(Outcome o) { return o == Outcome::Retried || o == Outcome::Reconnected; }

const char *simKind(Fault f)
{
    switch (f) {
    case Fault::BadCrc: return "bad_crc";
    case Fault::BadMarker: return "bad_marker";
    case Fault::ShortLength:
    case Fault::LongLength: return "length";
    case Fault::Fail: return "fail";
    case Fault::Timeout: return "timeout";
    case Fault::Unplug: return "unplug";
    case Fault::Denied: return "denied";
    case Fault::Absent: break;
    }
    return "";
}

// The status of a failed transfer, with its reason as the user reads it.
QString linkStatus(Fault f)
{
    switch (f) {
    case Fault::Fail: return QStringLiteral("Ошибка связи: Ошибка ввода/вывода");
    case Fault::Timeout: return QStringLiteral("Ошибка связи: Тайм-аут");
    case Fault::Unplug: return QStringLiteral("Ошибка связи: Нет такого устройства");
    case Fault::Denied: return QStringLiteral("Ошибка связи: Доступ запрещен");
    default: return QStringLiteral("Ошибка связи");
    }
}

QList<int> upTo(int last)
{
    QList<int> list;
    for (int i = 0; i <= last; ++i)
        list << i;
    return list;
}

// Date, strength and names of every row: what a failed operation must leave as it was.
QStringList snapshot(const ArchiveTable &table)
{
    QStringList rows;
    for (const ArchiveRow &r : table.rows())
        rows << QStringLiteral("%1|%2|%3|%4|%5").arg(r.dateTime.toString(Qt::ISODate)).arg(r.mpa).arg(r.n).arg(r.object, r.material);
    return rows;
}

class FaultMatrix : public DeviceTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        retranslateAllHolders(0); // built-in Russian texts, the transfer errors' wording included
        ui::installScript({});
        ui::shownMessages().clear();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        ui::removeScript();
    }

    const Case &c() const { return GetParam(); }

    // The case's fault in a scenario.
    QJsonObject faulted(QJsonObject s) const
    {
        if (c().fault == Fault::Absent) {
            s["absent_scans"] = kAbsentScans;
            return s;
        }
        QJsonObject f{{"at", QLatin1String(c().at)}, {"index", c().index}, {"kind", QLatin1String(simKind(c().fault))}};
        if (c().fault == Fault::ShortLength || c().fault == Fault::LongLength)
            f["length"] = c().length;
        if (c().entry)
            f["entry"] = c().entry;
        s["faults"] = QJsonArray{f};
        return s;
    }

    // An instrument that plays s: a transport of its own binds the simulator anew.
    void plug(const QJsonObject &s)
    {
        scenario(s);
        auto fresh = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(fresh.get());
        link = std::move(fresh);
    }

    bool finish() { return DeviceOperations::instance().waitForIdle(60000); }

    QList<int> indicesOf(uint8_t code) const
    {
        QList<int> list;
        for (const auto &r : requests())
            if (r.code == code)
                list << r.index;
        return list;
    }

    // Nothing but requests reached the instrument.
    void expectOnlyRequests() const
    {
        const auto log = sim->log();
        EXPECT_EQ(simkit::sentToInstrument(log).size(), simkit::requestsSent(log).size());
    }

    // What every case must show, whatever the operation.
    void expectCommon(const QStringList *statuses)
    {
        const Outcome o = c().outcome;
        const TMesPrDownload &t = MesPrDownload();

        // The worker's messages: checksum messages, the access hint once for a refusal, the clock's.
        int crc = 0, hints = 0, clock = 0, other = 0;
        for (const WorkerMessage &m : messages.shown) {
            if (m.text == t.ErrCRC)
                ++crc;
            else if (m.text == udev::permissionHint(libUSBLanguage()))
                ++hints;
            else if (m.text.startsWith(Mes().TimeIsSuccessful + QStringLiteral(": "))) // and the time set
                ++clock;
            else
                ++other;
        }
        EXPECT_EQ(crc, c().checksumMessages);
        EXPECT_EQ(hints, c().fault == Fault::Denied ? 1 : 0);
        EXPECT_EQ(clock, c().op == Op::Clock ? 1 : 0);
        EXPECT_EQ(other, 0);

        if (statuses) {
            if (c().fault == Fault::Absent)
                EXPECT_EQ(statuses->count(t.PowerCheck), kAbsentScans) << statuses->join(u'/').toStdString();
            else
                EXPECT_EQ(statuses->count(t.PowerCheck), 0);
            // A step tried again shows why while it waits.
            if (triedTwice(o)) {
                EXPECT_TRUE(statuses->contains(linkStatus(c().fault))) << statuses->join(u'/').toStdString();
            }
            if (!statuses->isEmpty() && o != Outcome::Closed) {
                QString last = t.Ready;
                if (o == Outcome::Unsound || o == Outcome::EntrySkipped || o == Outcome::WriteStopped)
                    last = t.ErrLink;
                else if (o == Outcome::Lost)
                    last = linkStatus(c().fault);
                EXPECT_EQ(statuses->back(), last) << statuses->join(u'/').toStdString();
            }
        }

        // The instrument is closed after the last transfer, and every handle opened was closed.
        const auto log = sim->log();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.back().event, QStringLiteral("close"));
        int opened = 0, closed = 0;
        for (const auto &e : log) {
            opened += e.event == QStringLiteral("open") && e.result == 0;
            closed += e.event == QStringLiteral("close") && e.result == 0;
        }
        EXPECT_GE(opened, 1);
        EXPECT_EQ(opened, closed);
        EXPECT_EQ(opened, o == Outcome::Reconnected ? 2 : 1);
        for (const auto &e : log)
            EXPECT_NE(e.event, QStringLiteral("ignored")) << e.detail.toStdString();
        EXPECT_FALSE(DeviceOperations::instance().busy());
        EXPECT_TRUE(operationData().records.empty());
    }

    // A write needs a sound read first: the list is read from a sound instrument, then written
    // to one with this case's fault.
    template <class Form> void readSoundThenWriteFaulted(Watched<Form> &form)
    {
        plug(QJsonObject{});
        form.show();
        ASSERT_TRUE(form.startRead());
        ASSERT_TRUE(finish());
        ASSERT_TRUE(form.listRead());
        form.statuses.clear();

        plug(faulted(QJsonObject{}));
        ASSERT_TRUE(form.ButtonClick());
        ASSERT_TRUE(finish());
    }

    void download();
    void objectsRead();
    void objectsWrite();
    void materialsRead();
    void materialsWrite();
    void screen();
    void clock();
};

void FaultMatrix::download()
{
    // A row from an earlier download, which a failed one must leave as it is.
    ArchiveTable table;
    sim::RecordFields earlier;
    earlier.date = {0, 30, 9, 15, 6, 23};
    earlier.strength = 31.5f;
    earlier.object = QStringLiteral("Мост");
    const QByteArray record = simkit::record(earlier);
    FillRows(table, test::recordsOf(record, 1), Unit::MPa);
    const QStringList before = snapshot(table);

    plug(faulted(randomRecords(kRecords)));
    Watched<TForm2> form;
    form.show();
    form.setTable(&table);
    ASSERT_TRUE(run(OperationKind::Download, &form, 60000));
    expectCommon(&form.statuses);

    const Outcome o = c().outcome;
    const QString at = QLatin1String(c().at ? c().at : "");
    if (completes(o)) {
        EXPECT_EQ(table.size(), 1 + kRecords);
        EXPECT_EQ(snapshot(table).first(), before.first());
    } else {
        EXPECT_EQ(snapshot(table), before);
    }
    // The window closes when the records are in, or when the parameter block is unsound; a
    // failure leaves it open with its status.
    EXPECT_EQ(form.isVisible(), !completes(o) && o != Outcome::Closed);

    const bool versionAgain = (at == u"version" && triedTwice(o)) || (at == u"param" && o == Outcome::Reconnected);
    EXPECT_EQ(requestsOf(proto::ReqVersion), versionAgain ? 2 : 1);
    EXPECT_EQ(requestsOf(proto::ReqParameters), at == u"param" && triedTwice(o) ? 2 : 1);
    QList<int> records;
    if (completes(o))
        records = upTo(kRecords - 1);
    else if (o != Outcome::Closed)
        records = upTo(c().index);
    EXPECT_EQ(indicesOf(proto::ReqRecord), records);
    expectOnlyRequests();
}

void FaultMatrix::objectsRead()
{
    // A read before leaves a sound list in the objects block; a short reply must not pass it off
    // as the instrument's.
    plug(QJsonObject{});
    Watched<TForm3> form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    ASSERT_TRUE(messages.shown.empty());
    form.statuses.clear();

    plug(faulted(QJsonObject{}));
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    expectCommon(&form.statuses);

    const auto demo = simkit::demoObjectNames();
    ASSERT_EQ(form.MemTableEh->rowCount(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ(form.MemTableEh->name(i), demo[size_t(i)].first) << i;
    EXPECT_TRUE(form.listRead());
    EXPECT_EQ(requestsOf(proto::ReqObjectsRead), triedTwice(c().outcome) ? 2 : 1);
    expectOnlyRequests();
}

void FaultMatrix::objectsWrite()
{
    Watched<TForm3> form;
    readSoundThenWriteFaulted(form);
    if (HasFatalFailure())
        return;
    expectCommon(&form.statuses);

    // A write tried again starts from its request; the block reaches the instrument once, as built.
    QList<QByteArray> expected;
    for (int i = 0; i < (triedTwice(c().outcome) ? 2 : 1); ++i)
        expected << QByteArray::fromHex("07f8") << QByteArray::fromHex("14040000");
    expected << simkit::objectsBlock(simkit::demoObjectNames());
    EXPECT_EQ(simkit::sentToInstrument(sim->log()), expected);
}

void FaultMatrix::materialsRead()
{
    plug(faulted(QJsonObject{}));
    Watched<TForm4> form;
    form.show();
    ASSERT_TRUE(form.startRead());
    ASSERT_TRUE(finish());
    expectCommon(&form.statuses);

    if (completes(c().outcome)) {
        const auto demo = simkit::demoMaterials();
        ASSERT_EQ(form.MemTableEh->rowCount(), 25);
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(form.MemTableEh->name(i), demo[size_t(i)].names[0]) << i;
        EXPECT_TRUE(form.listRead());
        EXPECT_EQ(indicesOf(proto::ReqMaterialRead), upTo(24));
    } else {
        EXPECT_EQ(form.MemTableEh->rowCount(), 0); // the grid takes 25 sound entries or none
        EXPECT_FALSE(form.listRead());
        EXPECT_EQ(indicesOf(proto::ReqMaterialRead), upTo(c().index));
    }
    expectOnlyRequests();
}

void FaultMatrix::materialsWrite()
{
    Watched<TForm4> form;
    readSoundThenWriteFaulted(form);
    if (HasFatalFailure())
        return;
    QTest::qWait(50); // the window names the missing entries after its closing hand-off
    expectCommon(&form.statuses);

    // Per entry: the request, the length word and the entry as built from the grid (here the
    // entry as read). A failed entry is missing; after an unplug nothing more goes.
    const Outcome o = c().outcome;
    const auto demo = simkit::demoMaterials();
    QList<QByteArray> expected;
    QStringList missing;
    for (int i = 0; i < 25; ++i) {
        const bool stopped = o == Outcome::WriteStopped && i > c().index;
        if (!stopped)
            expected << simkit::toHex(QByteArray::fromHex("05fa") + char(i) + char(0)).toLatin1() << "34000000";
        if (stopped || ((o == Outcome::EntrySkipped || o == Outcome::WriteStopped) && i == c().index))
            missing << QString::number(i + 1);
        else
            expected << simkit::toHex(simkit::materialEntry(demo[size_t(i)], i)).toLatin1();
    }
    QList<QByteArray> sent;
    for (const QByteArray &b : simkit::sentToInstrument(sim->log()))
        sent << b.toHex();
    EXPECT_EQ(sent, expected);

    if (missing.isEmpty()) {
        EXPECT_TRUE(ui::shownMessages().empty());
    } else {
        ASSERT_EQ(ui::shownMessages().size(), 1u);
        EXPECT_EQ(ui::shownMessages()[0].text, configTexts(0).entriesNotWritten.arg(missing.join(QStringLiteral(", "))));
    }
}

void FaultMatrix::screen()
{
    // The picture on display before: a complete green capture.
    auto capture = [this](Watched<TForm5> &form, bool drawing) {
        const qint64 before = form.picture().cacheKey();
        if (!form.startCapture() || !finish())
            return false;
        // The timer draws a complete capture at its next tick (200 ms); a slow machine gets a
        // second, and a capture that must not be drawn two ticks.
        for (int i = 0; i < (drawing ? 50 : 20) && form.picture().cacheKey() == before; ++i)
            QTest::qWait(20);
        return form.picture().cacheKey() != before;
    };
    plug(QJsonObject{{"screen", QJsonObject{{"fill", 0x07E0}}}});
    Watched<TForm5> form;
    form.show();
    ASSERT_TRUE(capture(form, true));
    const QImage green = form.picture();
    form.statuses.clear();

    plug(faulted(QJsonObject{{"screen", QJsonObject{{"pattern", "gradient"}}}}));
    const bool drawn = capture(form, completes(c().outcome));
    expectCommon(&form.statuses);

    if (completes(c().outcome)) {
        EXPECT_TRUE(drawn);
        const QByteArray stream = sim::pictureStreamFromWords(sim::gradientPicture());
        EXPECT_EQ(form.picture(), PictureBitmap(reinterpret_cast<const uint8_t *>(stream.constData())));
        EXPECT_EQ(indicesOf(proto::ReqScreen), upTo(20));
    } else {
        EXPECT_FALSE(drawn);
        EXPECT_EQ(form.picture(), green);
        EXPECT_EQ(indicesOf(proto::ReqScreen), upTo(c().index));
    }
    expectOnlyRequests();
}

void FaultMatrix::clock()
{
    plug(faulted(QJsonObject{}));
    ASSERT_TRUE(run(OperationKind::Clock, nullptr, 60000));
    expectCommon(nullptr);

    // The request (again after a failed payload), then the payload once, with no length word.
    const QList<QByteArray> sent = simkit::sentToInstrument(sim->log());
    ASSERT_EQ(sent.size(), triedTwice(c().outcome) ? 3 : 2);
    for (qsizetype i = 0; i + 1 < sent.size(); ++i)
        EXPECT_EQ(sent[i], QByteArray::fromHex("09f6"));
    EXPECT_EQ(sent.back().size(), 6);
}

} // namespace

TEST_P(FaultMatrix, Operation)
{
    switch (GetParam().op) {
    case Op::Download: download(); break;
    case Op::ObjectsRead: objectsRead(); break;
    case Op::ObjectsWrite: objectsWrite(); break;
    case Op::MaterialsRead: materialsRead(); break;
    case Op::MaterialsWrite: materialsWrite(); break;
    case Op::Screen: screen(); break;
    case Op::Clock: clock(); break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrix, ::testing::ValuesIn(faultCases()),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });
