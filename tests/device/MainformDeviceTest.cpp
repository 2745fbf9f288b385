// The main window's device actions against the simulator.

#include "DeviceTestKit.h"
#include "app/Mainform.h"
#include "archive/ArchiveTable.h"
#include "device/ProgressDownload.h"
#include "device/WorkerMessages.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QTimer>

using namespace skeram;
using namespace skeram::test;

class MainformDevice : public DeviceTest {
protected:
    // The base set-up runs first, and the message list is emptied before the form is built, so the
    // message counts these tests check start from zero.
    void SetUp() override
    {
        DeviceTest::SetUp();
        installDialogMessages();
        ui::installScript({});
        ui::shownMessages().clear();
        form = std::make_unique<TForm1>();
        form->CreateForms();
    }
    void TearDown() override
    {
        DeviceTest::TearDown();
        form.reset();
        ui::removeScript();
    }
    // True only while all five device actions are enabled. The tests expect all of them off while
    // an operation runs and all back on once it is idle.
    bool deviceActionsEnabled() const
    {
        return form->DownloadArchive->isEnabled() && form->Objects->isEnabled() && form->Materials->isEnabled() &&
               form->Screenshot->isEnabled() && form->TimeSynch->isEnabled();
    }

    std::unique_ptr<TForm1> form;
};

TEST_F(MainformDevice, DownloadFillsTheArchiveTable)
{
    scenario(randomRecords(2));
    bool disabledMeanwhile = false;
    // Fires 400 ms in, while trigger() is still blocked in the download, and records whether the
    // action was disabled at that moment. Passing form.get() as the context object keeps the
    // callback from running once the form is gone.
    QTimer::singleShot(400, form.get(), [&] { disabledMeanwhile = !form->DownloadArchive->isEnabled(); });
    form->DownloadArchive->trigger(); // returns when the progress window has closed
    EXPECT_EQ(form->MemTableEh->size(), 2);
    EXPECT_FALSE(form->Form2->isVisible());
    // The progress window can close before the operation counts as idle, so the actions are
    // checked only after waitForIdle.
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(deviceActionsEnabled());
}

TEST_F(MainformDevice, ClockAction)
{
    scenario(QJsonObject{});
    form->TimeSynch->trigger();
    // Unlike the download, this trigger returns while the operation still runs, so the actions are
    // already off here.
    EXPECT_FALSE(deviceActionsEnabled());
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(5000));
    EXPECT_TRUE(deviceActionsEnabled());
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_EQ(ui::shownMessages()[0].text, QStringLiteral("Время установлено"));
    EXPECT_EQ(ui::shownMessages()[0].icon, ui::Icon::Information);
    // Two messages must have reached the instrument, counted from the simulator's log.
    EXPECT_EQ(simkit::sentToInstrument(sim->log()).size(), 2);
}
