// A failed transfer shows its reason after the link error text, in every window through the one
// status rule; a user the instrument refuses is told once per operation how to install the udev
// rule.
#include "app/MainWindow.h"
#include "archive/ArchiveTable.h"
#include "device/DeviceTestKit.h"
#include "device/ProgressWindow.h"
#include "device/ProtocolLog.h"
#include "device/UdevAccess.h"
#include "device/WorkerMessages.h"
#include "lang/Mnemonic.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include "ui/Dialogs.h"

#include <QLabel>

using namespace skeram;
using namespace skeram::test;

namespace {

// Each test starts in language 0 with a created form and an empty dialog script; TearDown removes
// the script and restores language 0 so a test that switched to English does not leak it.
class StatusWording : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        retranslateAllHolders(0); // the reasons are the LibUSB section's texts
        form.FormCreate();
        installDialogMessages();
        ui::installScript({});
        ui::shownMessages().clear();
    }
    void TearDown() override
    {
        ui::removeScript();
        retranslateAllHolders(0);
        DeviceTest::TearDown();
    }
    // Each call builds a new TLibUSB so the simulator takes this scenario, and clears the shown
    // messages so hints() counts only this operation. Returns what run reports.
    bool download(const QJsonObject &s)
    {
        scenario(s);
        link = std::make_unique<TLibUSB>(); // binds the simulator anew, with this scenario
        DeviceOperations::instance().setLink(link.get());
        ui::shownMessages().clear();
        form.show();
        form.setTable(&table);
        return run(OperationKind::Download, &form);
    }
    // A shown message is taken as the access hint when its text contains "udevadm".
    QStringList hints() const
    {
        QStringList found;
        for (const ui::ShownMessage &m : ui::shownMessages())
            if (m.text.contains(QStringLiteral("udevadm")))
                found << m.text;
        return found;
    }

    TForm2 form;
    ArchiveTable table;
};

TEST_F(StatusWording, ATransferFailureCarriesItsReason)
{
    // kind is the simulator's fault kind, status the expected status line, hints how many access
    // hints must be shown.
    struct Case {
        const char *kind;
        const char *status;
        int hints;
    };
    const Case cases[] = {
        {"timeout", "Ошибка связи: Тайм-аут", 0},
        {"fail", "Ошибка связи: Ошибка ввода/вывода", 0},
        {"denied", "Ошибка связи: Доступ запрещен", 1},
        {"bad_crc", "Ошибка связи", 0}, // an unsound block has no transfer reason
    };
    // Each case fails record 1 of a three-record download; form.reject() closes the window so the
    // next case shows it afresh.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        QJsonObject s = randomRecords(3);
        s["faults"] = QJsonArray{fault("record", 1, c.kind)};
        ASSERT_TRUE(download(s));
        EXPECT_EQ(form.Label2->text(), QString::fromUtf8(c.status));
        // A failed download adds no rows to the table.
        EXPECT_TRUE(table.isEmpty());
        EXPECT_EQ(hints().size(), c.hints);
        form.reject();
    }
}

TEST_F(StatusWording, ARefusedUserIsToldOnceHowToInstallTheRule)
{
    // Every transfer is refused: the version step retries until the operation is stopped.
    int handOffs = 0;
    // Forwards every hand-off to the form and aborts the operation on the eighth, which is what
    // ends the retries of the refused version step.
    struct Watch : HandOffTarget {
        TForm2 &form;
        int &count;
        Watch(TForm2 &f, int &n) : form(f), count(n) {}
        void handOff(const Step &s) override
        {
            form.handOff(s);
            if (++count == 8)
                DeviceOperations::instance().abort();
        }
        void closeWindow() override { form.closeWindow(); }
    } watch(form, handOffs);
    scenario(QJsonObject{{"denied", true}});
    link = std::make_unique<TLibUSB>();
    DeviceOperations::instance().setLink(link.get());
    form.setTable(&table);
    ASSERT_TRUE(run(OperationKind::Download, &watch));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Ошибка связи: Доступ запрещен"));
    const QStringList shown = hints();
    ASSERT_EQ(shown.size(), 1);
    // The hint either contains the rule text or a rule is already installed on this machine, in
    // which case the hint may not repeat it.
    EXPECT_TRUE(shown[0].contains(QLatin1String(udev::kRule)) || !udev::installedRule().isEmpty()) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(
        QStringLiteral("udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=03eb")));
    EXPECT_EQ(ui::shownMessages()[0].caption, QStringLiteral("Внимание"));

    // The next operation may tell again, in the interface language of the moment.
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    retranslateAllHolders(1);
    QJsonObject s = randomRecords(2);
    s["faults"] = QJsonArray{fault("record", 0, "denied")};
    ASSERT_TRUE(download(s));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Communication error: Permission denied"));
    // One hint again: the limit is one per operation, not one per session.
    ASSERT_EQ(hints().size(), 1);
    EXPECT_TRUE(hints()[0].startsWith(QStringLiteral("The instrument cannot be opened over USB"))) << hints()[0].toStdString();
}

TEST_F(StatusWording, TheRuleInThePackageIsTheRuleInTheHint)
{
    // Blank and comment lines are dropped and the rest trimmed; exactly one line must remain and
    // equal udev::kRule.
    QFile rules(QStringLiteral(SKERAM_SOURCE_DIR "/packaging/") + QLatin1String(udev::kRuleFileName));
    ASSERT_TRUE(rules.open(QIODevice::ReadOnly));
    QStringList lines;
    for (const QByteArray &line : rules.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            lines << QString::fromUtf8(line.trimmed());
    EXPECT_EQ(lines, QStringList{QLatin1String(udev::kRule)});
}

TEST_F(StatusWording, HelpLogsTheNextOperationOnly)
{
    TForm1 main;
    ASSERT_NE(main.SaveProtocolLog, nullptr);
    EXPECT_EQ(mnemonic::plain(main.SaveProtocolLog->text()), QStringLiteral("Сохранить протокол обмена…"));
    EXPECT_FALSE(mnemonic::of(main.SaveProtocolLog->text()).isNull()); // a letter of its own in the Help menu
    const QString file = dir.file(QStringLiteral("usb.jsonl"));
    // The script answers the file question with file, so triggering the action sets the log file
    // without a real dialog.
    ui::installScript({nullptr, [&](const QString &) { return file; }});
    main.SaveProtocolLog->trigger();
    EXPECT_EQ(protocollog::file(), file);

    ASSERT_TRUE(download(randomRecords(2)));
    QString error;
    const QList<simkit::LogEntry> log = simkit::readLog(file, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    int transfers = 0;
    for (const simkit::LogEntry &e : log)
        transfers += e.isTransfer();
    EXPECT_EQ(transfers, 3 * (2 + 2)); // version, parameters, two records: each a request, a length, the data
    // The log is switched off again after one operation.
    EXPECT_TRUE(protocollog::file().isEmpty());

    const qint64 size = QFileInfo(file).size();
    ASSERT_TRUE(download(randomRecords(2)));
    // The second download writes nothing, so the file keeps its size.
    EXPECT_EQ(QFileInfo(file).size(), size);
}

} // namespace
