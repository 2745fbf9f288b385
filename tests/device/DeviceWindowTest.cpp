// What every device window shares: a window that goes away while its operation runs stops the
// operation and waits for its end, even when the worker is just then waiting for a hand-off to
// it. (A window closing itself when its operation has done its part is in the main window's
// clock and download tests.)

#include "DeviceTestKit.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/ClockWindow.h"
#include "device/ProgressWindow.h"
#include "screen/ScreenWindow.h"
#include "ui/Dialogs.h"

#include <QTest>
#include <QThread>
#include <functional>
#include <memory>

using namespace skeram;
using namespace skeram::test;

namespace {

class DeviceWindows : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        retranslateObjects(0);
        retranslateMaterials(0);
        retranslateScreenShot(0);
        ui::installScript({});
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        ui::removeScript();
    }
};

// A window made and its operation started, as the main window does.
struct Case {
    const char *name;
    std::function<std::unique_ptr<DeviceWindow>()> open;
};

const Case kCases[] = {
    {"progress window",
     [] {
         auto w = std::make_unique<TForm2>();
         w->show();
         return DeviceOperations::instance().start(OperationKind::Download, w.get()) ? std::move(w) : nullptr;
     }},
    {"clock window",
     [] {
         auto w = std::make_unique<ClockWindow>();
         return w->start() ? std::move(w) : nullptr;
     }},
    {"screen window",
     [] {
         auto w = std::make_unique<TForm5>();
         w->show();
         return w->startCapture() ? std::move(w) : nullptr;
     }},
    {"objects editor",
     [] {
         auto w = std::make_unique<TForm3>();
         w->show();
         return w->startRead() ? std::move(w) : nullptr;
     }},
    {"materials editor",
     [] {
         auto w = std::make_unique<TForm4>();
         w->show();
         return w->startRead() ? std::move(w) : nullptr;
     }},
};

} // namespace

TEST_F(DeviceWindows, AWindowGoneWhileItsWorkerWaitsForAHandOffStopsTheOperation)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        scenario(QJsonObject{});
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        std::unique_ptr<DeviceWindow> window = c.open();
        ASSERT_TRUE(window);
        // The worker's first step is a hand-off: without the event loop it stays queued, and the
        // window goes before it is served.
        QThread::msleep(150);
        window.reset();
        EXPECT_FALSE(DeviceOperations::instance().busy());
        EXPECT_EQ(DeviceOperations::instance().currentWindow(), nullptr);
        EXPECT_TRUE(requests().isEmpty());
        EXPECT_TRUE(messages.shown.empty());
        // The next operation runs as ever.
        Recorder next;
        ASSERT_TRUE(run(OperationKind::ReadObjects, &next));
        EXPECT_EQ(next.steps.back().state, WorkerState::Closing);
        EXPECT_EQ(next.steps.back().error, ErrorCode::None);
    }
}
