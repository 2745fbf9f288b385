#pragma once
// A recording hand-off target, a recording message service, and a fixture that points a fresh
// transport at the instrument simulator for each test.

#include "device/DeviceOperations.h"
#include "device/HandOff.h"
#include "device/OperationData.h"
#include "device/Usb01Binding.h"
#include "device/UsbThread.h"
#include "lang/TextHolders.h"
#include "sim/testkit/SimTestkit.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace skeram {

// The numbers in test messages.
inline std::ostream &operator<<(std::ostream &os, OperationKind k) { return os << "kind " << int(k); }
inline std::ostream &operator<<(std::ostream &os, WorkerState s) { return os << "state " << int(s); }
inline std::ostream &operator<<(std::ostream &os, ErrorCode e) { return os << 'e' << int(e); }
inline std::ostream &operator<<(std::ostream &os, const Step &s)
{
    return os << '(' << int(s.kind) << ": " << int(s.state) << ", " << s.progress << ", e" << int(s.error) << ')';
}

} // namespace skeram

namespace skeram::test {

// Keeps every hand-off value that reaches the window.
struct Recorder : HandOffTarget {
    std::vector<Step> steps;
    std::vector<qint64> times; // milliseconds since the recorder was made
    int closes = 0;
    std::function<void(const Step &)> onHandOff;
    QElapsedTimer clock;

    Recorder() { clock.start(); }
    void handOff(const Step &s) override
    {
        steps.push_back(s);
        times.push_back(clock.elapsed());
        if (onHandOff)
            onHandOff(s);
    }
    void closeWindow() override { ++closes; }
};

struct MessageLog : MessageService {
    std::vector<WorkerMessage> shown;
    void show(const WorkerMessage &m) override { shown.push_back(m); }
};

inline QString simLibrary() { return binDir() + u'/' + QLatin1String(simkit::kLibraryFile); }

// Scenario pieces.
inline QJsonObject recordJson(int second, int minute, int hour, int day, int month, int year, double strength = 25.0)
{
    return QJsonObject{{"date", QJsonArray{second, minute, hour, day, month, year}}, {"strength", strength}};
}
inline QJsonObject fault(const char *at, int index, const char *kind)
{
    return QJsonObject{{"at", QLatin1String(at)}, {"index", index}, {"kind", QLatin1String(kind)}};
}
inline QJsonObject randomRecords(int count) { return QJsonObject{{"random_records", QJsonObject{{"count", count}}}}; }

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        retranslateProgressDownload(0); // the built-in Russian texts: the program folder has no language file
        fillMes(readMainFormTexts(0), Mes());
        OperationData &op = operationData();
        op.errorCode = ErrorCode::None;
        op.abortFlag = 0;
        op.materialsRangeFlag = 0;
        setMessageService(&messages);
        TLibUSB::setLibraryOverride(simLibrary());
        // A transport of its own binds the simulator anew, which then reads this test's scenario.
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
    }
    void TearDown() override
    {
        DeviceOperations::instance().shutdown();
        DeviceOperations::instance().setLink(nullptr);
        setMessageService(nullptr);
        TLibUSB::setLibraryOverride(QString());
    }

    void scenario(const QJsonObject &s)
    {
        sim.reset(); // an old session unsets the variables when it goes
        sim = std::make_unique<simkit::SimSession>(s);
    }

    // Starts the operation and waits until it ends.
    bool run(OperationKind kind, HandOffTarget *window, int timeoutMs = 30000)
    {
        if (!DeviceOperations::instance().start(kind, window))
            return false;
        return DeviceOperations::instance().waitForIdle(timeoutMs);
    }

    QList<simkit::SentRequest> requests() const { return simkit::requestsSent(sim->log()); }
    int requestsOf(uint8_t code) const
    {
        int n = 0;
        for (const auto &r : requests())
            n += r.code == code;
        return n;
    }

    ProgramDir dir;
    MessageLog messages;
    std::unique_ptr<TLibUSB> link;
    std::unique_ptr<simkit::SimSession> sim;
};

} // namespace skeram::test
