// The archive download end to end: the real worker, the progress window and the archive table,
// against the instrument simulator.

#include "DeviceTestKit.h"
#include "archive/RecordDecode.h"
#include "device/ProgressStrip.h"
#include "device/ProgressWindow.h"
#include "device/WorkerMessages.h"
#include "support/WireViews.h"
#include "ui/Dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

using namespace skeram;
using namespace skeram::test;

namespace {

// Passes every hand-off to the progress window and notes what it then shows.
struct Watch : HandOffTarget {
    // The real progress window. Each hand-off is passed to it first, so the entry recorded
    // afterwards shows what that step left on screen.
    TForm2 &form;
    // One entry per hand-off, in order, read from the window title and Label2.
    QStringList seen; // "caption | status"
    explicit Watch(TForm2 &f) : form(f) {}
    void handOff(const Step &s) override
    {
        form.handOff(s);
        seen << form.windowTitle() + QStringLiteral(" | ") + form.Label2->text();
    }
    void closeWindow() override { form.closeWindow(); }
};

} // namespace

class ProgressWindow : public DeviceTest {
protected:
    // The form member is built with the fixture, before the base set-up has run, which is why
    // FormCreate is repeated below.
    void SetUp() override
    {
        DeviceTest::SetUp();
        form.FormCreate(); // again, now that the texts are in, as at start-up
        installDialogMessages();
        ui::installScript({});
        ui::shownMessages().clear();
    }
    // Undoes the set-up in reverse order: the dialog script goes before the base tear-down.
    void TearDown() override
    {
        ui::removeScript();
        DeviceTest::TearDown();
    }

    // Shows the window, points it at the fixture's table and runs a download whose hand-offs go to
    // window, which is either the form itself or a wrapper around it. Returns what run() returns
    // within timeoutMs.
    bool download(HandOffTarget *window, int timeoutMs = 30000)
    {
        form.show();
        form.setTable(&table);
        return run(OperationKind::Download, window, timeoutMs);
    }

    TForm2 form;
    // Kept between downloads within one test, so a second download adds to the rows of the first.
    ArchiveTable table;
};

TEST_F(ProgressWindow, DownloadFillsTheTableAndCloses)
{
    // As the expected date 2025-01-02 03:04:05 shows, the first six arguments are second, minute,
    // hour, day, month and year after 2000. The last argument, 30.04, is the strength in MPa.
    QJsonObject r0 = recordJson(5, 4, 3, 2, 1, 25, 30.04);
    r0["class_scale"] = 1;
    r0["object"] = QStringLiteral("Мост");
    r0["material"] = QStringLiteral("Бетон");
    // The row's n is the record number plus one, so 41 comes back as 42.
    r0["number"] = 41;
    // Two impacts are sent, but row.impacts holds the whole fixed impacts area of 300 bytes, while
    // numberImp counts the two.
    r0["impacts"] = QJsonArray{QJsonArray{31.5, false}, QJsonArray{28.5, true}};
    scenario(QJsonObject{{"records", QJsonArray{r0, recordJson(0, 0, 12, 3, 1, 25, 12.0), recordJson(0, 0, 13, 3, 1, 25)}}});
    // With kgf, the reliability column holds kgf/cm² computed from the unrounded 30.04 MPa, which
    // gives 306.3; the mpa column stays 30.0.
    form.setUnit(Unit::Kgf);
    ASSERT_TRUE(download(&form));

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Готово"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("100%"));
    EXPECT_EQ(form.ProgressBar->value(), 100);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Чтение данных"));
    ASSERT_EQ(table.size(), 3);
    const ArchiveRow &row = table.row(0);
    EXPECT_EQ(row.n, 42);
    EXPECT_EQ(row.dateTime, makeWallClock(2025, 1, 2, 3, 4, 5));
    EXPECT_DOUBLE_EQ(row.reliability, 306.3);
    EXPECT_DOUBLE_EQ(row.mpa, 30.0);
    // Class scale 1 puts 30 MPa in B 22.5, where scale 0 would give B 15.
    EXPECT_EQ(row.cls, QStringLiteral("B 22.5"));
    EXPECT_EQ(row.numberImp, 2);
    EXPECT_EQ(row.object, QStringLiteral("Мост"));
    EXPECT_EQ(row.material, QStringLiteral("Бетон"));
    EXPECT_EQ(row.impacts.size(), 300);
    EXPECT_DOUBLE_EQ(table.row(1).reliability, 122.4); // 12 MPa
    EXPECT_TRUE(ui::shownMessages().empty());
}

TEST_F(ProgressWindow, WholeArchive)
{
    // 320 records fill every place of the record map, the count an all-ones map gives.
    scenario(randomRecords(320));
    ASSERT_TRUE(download(&form, 60000));
    EXPECT_FALSE(form.isVisible());
    ASSERT_EQ(table.size(), 320);
    // Every one of the 320 rows must carry the full impacts area.
    for (int i = 0; i < 320; ++i)
        ASSERT_EQ(table.row(i).impacts.size(), 300) << i;
}

TEST_F(ProgressWindow, FailedDownloadLeavesTheTableAsItWas)
{
    // status is the Label2 text expected after the failure. message is the expected message box
    // text, or nullptr when no message may appear.
    struct Case {
        const char *what;
        QJsonObject scenario;
        const char *status;
        const char *message;
    };
    QJsonObject unsound = randomRecords(10);
    // Only record 5 fails its checksum, yet none of the ten records may be added.
    unsound["faults"] = QJsonArray{fault("record", 5, "bad_crc")};
    const Case cases[] = {
        {"record 5 of 10 unsound", unsound, "Ошибка связи", "Ошибка контрольной суммы"},
        {"no records", QJsonObject{}, "Данных нет", nullptr},
        {"day 30 of February", QJsonObject{{"records", QJsonArray{recordJson(0, 0, 9, 30, 2, 24)}}},
         "Не корректная дата в Архиве", "Не корректная дата в Архиве"},
    };
    // The table holds one row before any case runs, so a size of 1 afterwards shows that nothing
    // was added and nothing was removed.
    table.appendRow(RecordToRow(recordOf(simkit::record({})), Unit::MPa));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scenario(c.scenario);
        // Each case runs with a new TLibUSB given to DeviceOperations before its download.
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        ui::shownMessages().clear();
        ASSERT_TRUE(download(&form));
        EXPECT_TRUE(form.isVisible()); // stays open with the failure until the operator closes it
        EXPECT_EQ(form.Label2->text(), QString::fromUtf8(c.status));
        EXPECT_EQ(table.size(), 1);
        ASSERT_EQ(ui::shownMessages().size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(ui::shownMessages()[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(ui::shownMessages()[0].caption, QStringLiteral("Внимание"));
            EXPECT_EQ(ui::shownMessages()[0].icon, ui::Icon::Error);
        }
        // The window stays open after a failure, so it is closed here before the next case.
        form.reject();
    }
}

// Unlike a failed record, a failed parameter block closes the window, and no record is ever
// requested.
TEST_F(ProgressWindow, UnsoundParameterBlockClosesTheWindow)
{
    QJsonObject s = randomRecords(3);
    s["faults"] = QJsonArray{fault("param", 0, "bad_marker")};
    scenario(s);
    ASSERT_TRUE(download(&form));
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(table.isEmpty());
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_EQ(ui::shownMessages()[0].text, QStringLiteral("Ошибка контрольной суммы"));
    EXPECT_EQ(requestsOf(proto::ReqRecord), 0);
}

TEST_F(ProgressWindow, PollingShowsTheConnectionTextsThenGoesOn)
{
    QJsonObject s = randomRecords(2);
    // The instrument stays absent for three scans, which produces the three Проверьте подключение
    // entries below.
    s["absent_scans"] = 3;
    scenario(s);
    // Set so that the first hand-off, before any scan, still shows the status of this earlier
    // failure.
    operationData().errorCode = ErrorCode::Transfer; // the previous operation ended with a link failure
    Watch watch(form);
    ASSERT_TRUE(download(&watch));
    // Twelve hand-offs in all: one with the old status, three while polling, one for the version,
    // two for the parameters and five while reading, the last of them with Готово.
    const QStringList expected = {
        QStringLiteral("Загрузка Архива | Ошибка связи"), // the old code, the caption from creation
        QStringLiteral("Загрузка Архива | Проверьте подключение"),
        QStringLiteral("Загрузка Архива | Проверьте подключение"),
        QStringLiteral("Загрузка Архива | Проверьте подключение"),
        QStringLiteral("Чтение версии | "),
        QStringLiteral("Чтение параметров | "),
        QStringLiteral("Чтение параметров | "),
        QStringLiteral("Чтение данных | Чтение архива"),
        QStringLiteral("Чтение данных | Чтение архива"),
        QStringLiteral("Чтение данных | Чтение архива"),
        QStringLiteral("Чтение данных | Чтение архива"),
        QStringLiteral("Чтение данных | Готово"),
    };
    EXPECT_EQ(watch.seen, expected);
    EXPECT_EQ(table.size(), 2);
}

// Each download gets a fresh link, and the second one runs against the table the first one filled.
TEST_F(ProgressWindow, DuplicateRule)
{
    // Two records with one date and time, then a third.
    const QJsonArray records{recordJson(0, 0, 10, 1, 3, 24, 20.0), recordJson(0, 0, 10, 1, 3, 24, 21.0),
                             recordJson(0, 0, 11, 1, 3, 24, 22.0)};
    scenario(QJsonObject{{"records", records}});
    ASSERT_TRUE(download(&form));
    EXPECT_EQ(table.size(), 3); // into an empty table both equal ones stay
    link = std::make_unique<TLibUSB>();
    DeviceOperations::instance().setLink(link.get());
    ASSERT_TRUE(download(&form));
    EXPECT_EQ(table.size(), 3); // the same archive again adds nothing
}

TEST_F(ProgressWindow, ClosingTheWindowStopsAPollingDownload)
{
    // An absent count of 1 << 30 scans keeps the instrument away for the whole test, so only
    // closing the window can end the download within 5000 ms.
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    QTimer::singleShot(800, &form, [this] { form.reject(); }); // the title bar's close button
    ASSERT_TRUE(download(&form, 5000));
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(DeviceOperations::instance().busy());
    // No request ever reached the instrument, because it never appeared.
    EXPECT_TRUE(requests().isEmpty());
}

// Cancel and Escape do what the title bar's close button does.
TEST_F(ProgressWindow, CancelAndEscapeStopAPollingDownload)
{
    // The two ways of closing, each tried in its own download with a fresh scenario and link.
    const std::function<void(TForm2 &)> ways[] = {
        [](TForm2 &f) { f.CancelButton->click(); },
        [](TForm2 &f) { QTest::keyClick(&f, Qt::Key_Escape); },
    };
    for (const auto &way : ways) {
        scenario(QJsonObject{{"absent_scans", 1 << 30}});
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        // way is captured by reference. It stays valid because the timer fires during the download
        // below, which returns before the loop moves on.
        QTimer::singleShot(800, &form, [&] { way(form); });
        ASSERT_TRUE(download(&form, 5000));
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        EXPECT_FALSE(DeviceOperations::instance().busy());
        EXPECT_TRUE(requests().isEmpty());
    }
    // Closing either way leaves the button's text as it was.
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("Отмена"));
}

// After a while of polling, a line under the status says what to check; it goes once the
// instrument answers.
TEST_F(ProgressWindow, LongPollingSaysWhatToCheck)
{
    // The hint delay is cut to 600 ms for this test; the old value is saved and put back after the
    // download.
    const int delay = std::exchange(ProgressStrip::hintDelayMs(), 600);
    QJsonObject s = randomRecords(1);
    s["absent_scans"] = 5; // about 1.5 s of polling
    scenario(s);
    // The hint label is found by its object name, and the test cannot go on without it.
    QLabel *hint = form.findChild<QLabel *>(QStringLiteral("WaitHint"));
    ASSERT_NE(hint, nullptr);
    QList<bool> shown; // per hand-off while polling
    QString text;
    bool shownAfterConnecting = false;
    Watch watch(form);
    Recorder steps;
    // Forwards each step to the window, then samples the hint. Polling steps are those in
    // Connecting with NoDevice, and every step past Connecting must find the hint hidden.
    steps.onHandOff = [&](const Step &st) {
        watch.handOff(st);
        if (st.state == WorkerState::Connecting && st.error == ErrorCode::NoDevice) {
            shown << hint->isVisible();
            if (hint->isVisible())
                text = hint->text();
        } else if (st.state != WorkerState::Connecting) {
            shownAfterConnecting = shownAfterConnecting || hint->isVisible();
        }
    };
    ASSERT_TRUE(download(&steps));
    ProgressStrip::hintDelayMs() = delay;
    // At least four polling samples are needed, so that the first, taken at once, and the last,
    // taken past the 600 ms delay, can differ.
    ASSERT_GE(shown.size(), 4);
    EXPECT_FALSE(shown.front()) << "not at once";
    EXPECT_TRUE(shown.back()) << "after the delay";
    EXPECT_FALSE(shownAfterConnecting);
    // The hint must begin with the check-cable text; on Linux it must also contain the two strings
    // checked below.
    EXPECT_TRUE(text.startsWith(MesPrDownload().CheckCable)) << text.toStdString();
#ifdef Q_OS_LINUX
    EXPECT_TRUE(text.contains(QStringLiteral("udev"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("skeram-cli doctor"))) << text.toStdString();
#endif
    // The one record still arrives once the instrument answers.
    EXPECT_EQ(table.size(), 1);
}

TEST_F(ProgressWindow, ProgressAboveHundredIsCut)
{
    // The common part cuts the value the worker handed off; the worker keeps the cut value.
    Step step{OperationKind::Download, WorkerState::Records, 150, ErrorCode::None};
    // HandOffCommon takes the step by reference and clamps it, so 150 becomes 100 in both the step
    // and the window.
    HandOffCommon(&form, step);
    EXPECT_EQ(step.progress, 100);
    EXPECT_EQ(form.ProgressBar->value(), 100);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("100%"));
}

// Checks the state right after construction; once shown, the window must be at least 347 by 45.
TEST_F(ProgressWindow, CreatedWithTheHandleText)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Загрузка Архива"));
    EXPECT_EQ(form.Label1->text(), QStringLiteral("0%"));
    EXPECT_TRUE(form.Label2->text().isEmpty());
    EXPECT_EQ(form.ProgressBar->maximum(), 100);
    form.show();
    EXPECT_GE(form.width(), 347);
    EXPECT_GE(form.height(), 45);
}
