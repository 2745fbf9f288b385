// The main window's device actions against the simulator.

#include "DeviceTestKit.h"
#include "app/MainWindow.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "config/EditorTable.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/ClockWindow.h"
#include "device/DeviceOperations.h"
#include "device/ProgressStrip.h"
#include "device/ProgressWindow.h"
#include "device/WorkerMessages.h"
#include "screen/ScreenWindow.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace skeram;
using namespace skeram::test;

class MainformDevice : public DeviceTest {
protected:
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
    QTimer::singleShot(400, form.get(), [&] { disabledMeanwhile = !form->DownloadArchive->isEnabled(); });
    form->DownloadArchive->trigger(); // returns when the progress window has closed
    EXPECT_EQ(form->MemTableEh->size(), 2);
    EXPECT_FALSE(form->Form2->isVisible());
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(deviceActionsEnabled());
}

// The progress window is made once, at start; each download opens it titled in the language the
// main window shows now, before the worker's first hand-off renames it.
TEST_F(MainformDevice, TheProgressWindowOpensTitledInTheLanguageShown)
{
    dir.copyFromBin(QStringLiteral("ENG.ini"));
    form->EnglishExecute();
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    struct TitleAtShow : QObject {
        QString title;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            // Sent once the window's own show handling is done, just before it appears.
            if (e->type() == QEvent::ShowToParent && title.isEmpty())
                title = static_cast<QWidget *>(o)->windowTitle();
            return false;
        }
    } watch;
    form->Form2->installEventFilter(&watch);
    QTimer::singleShot(300, form.get(), [&] { form->Form2->CancelButton->click(); });
    form->DownloadArchive->trigger(); // returns when the progress window has closed
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_EQ(watch.title, QStringLiteral("Downloading the Archive"));
}

TEST_F(MainformDevice, ClockAction)
{
    scenario(QJsonObject{});
    form->TimeSynch->trigger();
    EXPECT_FALSE(deviceActionsEnabled());
    auto *clock = form->findChild<ClockWindow *>();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isVisible()); // waiting for the instrument, with Cancel
    EXPECT_EQ(clock->windowTitle(), QStringLiteral("Установка времени"));
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(5000));
    EXPECT_FALSE(clock->isVisible());
    EXPECT_TRUE(deviceActionsEnabled());
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_TRUE(ui::shownMessages()[0].text.startsWith(QStringLiteral("Время установлено: ")))
        << ui::shownMessages()[0].text.toStdString();
    EXPECT_EQ(ui::shownMessages()[0].icon, ui::Icon::Information);
    const auto sent = simkit::sentToInstrument(sim->log());
    ASSERT_EQ(sent.size(), 2);
    // The message names the time that went out.
    const auto *p = reinterpret_cast<const uint8_t *>(sent[1].constData());
    const QDateTime time(QDate(2000 + p[5], p[4], p[3]), QTime(p[2], p[1], p[0]));
    EXPECT_TRUE(ui::shownMessages()[0].text.endsWith(time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))));
}

// With no instrument the clock's window says it waits and what to check; Cancel (or Escape)
// stops it, the device actions come back, and an instrument plugged in later gets nothing.
TEST_F(MainformDevice, ClockWaitingForTheInstrumentCanBeCancelled)
{
    for (const int lang : {0, 1}) {
        SCOPED_TRACE(lang);
        if (lang == 1) {
            dir.copyFromBin(QStringLiteral("ENG.ini"));
            form->EnglishExecute();
        }
        scenario(QJsonObject{{"absent_scans", 8}});
        link = std::make_unique<TLibUSB>();
        DeviceOperations::instance().setLink(link.get());
        form->TimeSynch->trigger();
        auto *clock = form->findChild<ClockWindow *>();
        ASSERT_NE(clock, nullptr);
        QTest::qWait(900);
        EXPECT_TRUE(clock->isVisible());
        EXPECT_EQ(clock->Strip->status()->text(), MesPrDownload().PowerCheck);
        EXPECT_EQ(clock->CancelButton->text(), MesPrDownload().Cancel);
        EXPECT_FALSE(deviceActionsEnabled());
        if (lang == 0)
            clock->CancelButton->click();
        else
            QTest::keyClick(clock, Qt::Key_Escape);
        EXPECT_FALSE(clock->isVisible());
        ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
        EXPECT_TRUE(deviceActionsEnabled());
        QTest::qWait(2500); // the instrument is on the bus by now
        EXPECT_TRUE(ui::shownMessages().empty());
        EXPECT_TRUE(simkit::sentToInstrument(sim->log()).isEmpty());
    }
}

// A window closed while its operation still finishes leaves grey device actions: the status bar
// says why until they come back.
TEST_F(MainformDevice, GreyActionsAfterAClosedWindowSayWhy)
{
    scenario(QJsonObject{{"absent_scans", 1 << 30}});
    bool busyAfterClose = false;
    QString shownAfterClose;
    QTimer::singleShot(700, form.get(), [&] { form->Form2->CancelButton->click(); });
    form->DownloadArchive->trigger(); // returns when the progress window has closed
    busyAfterClose = DeviceOperations::instance().busy();
    shownAfterClose = form->statusBar()->currentMessage();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    if (busyAfterClose) {
        EXPECT_EQ(shownAfterClose, MesPrDownload().Finishing);
    }
    EXPECT_TRUE(form->statusBar()->currentMessage().isEmpty());
    EXPECT_TRUE(deviceActionsEnabled());
}

// The configuration and screen windows open from the tool bar, read at once, and stay open
// until the operator closes them.
TEST_F(MainformDevice, ObjectsMaterialsAndScreenOpenWithTheirReads)
{
    scenario(QJsonObject{});
    form->EnglishExecute();
    struct Case {
        QAction *action;
        QDialog *window;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {form->Objects, form->Form3, [&] { return form->Form3->MemTableEh->rowCount() == 29; }},
        {form->Materials, form->Form4, [&] { return form->Form4->MemTableEh->rowCount() == 25; }},
        {form->Screenshot, form->Form5, [&] { return !form->Form5->Image->image().isNull(); }},
    };
    for (const Case &c : cases) {
        bool filled = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, form.get(), [&] {
            if (c.done() && !DeviceOperations::instance().busy()) {
                filled = true;
                c.window->close();
            }
        });
        poll.start(50);
        QTimer::singleShot(15000, c.window, [&] { c.window->close(); });
        c.action->trigger(); // returns when the window is closed
        poll.stop();
        EXPECT_TRUE(filled) << c.action->objectName().toStdString();
        EXPECT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    }
    // The editors read the English slot.
    EXPECT_EQ(form->Form3->language(), 1);
}

// Closing does not ask about unsaved rows; downloaded rows no file holds are kept in a
// recovery copy instead, and rows that went into a file are not copied again.
TEST_F(MainformDevice, ClosingKeepsDownloadedRowsInARecoveryCopy)
{
    scenario(randomRecords(2));
    form->DownloadArchive->trigger();
    ASSERT_EQ(form->MemTableEh->size(), 2);
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_TRUE(form->hasUnfiledRows());
    form->close();
    const QDir recovered(dir.file(QStringLiteral("Recovered")));
    const QStringList files = recovered.entryList({QStringLiteral("*.skr")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const ArchiveLoadResult copy = loadArchive(recovered.filePath(files.front()));
    ASSERT_TRUE(copy.ok) << copy.error.toStdString();
    EXPECT_EQ(copy.rows.size(), 2u);
    EXPECT_TRUE(ui::shownMessages().empty()); // no question on the way out

    // Saved rows leave nothing behind.
    QDir(recovered).removeRecursively();
    form->archiveFolder = dir.path();
    form->archiveFileName = QStringLiteral("kept.skr");
    form->SaveAsAccept(dir.file(QStringLiteral("kept.skr")));
    EXPECT_FALSE(form->hasUnfiledRows());
    form->close();
    EXPECT_FALSE(QDir(dir.file(QStringLiteral("Recovered"))).exists());
}

// Opening does not ask either: downloaded rows no file holds go to a recovery copy before the
// opened archive replaces them, and stay on screen when no copy can be written.
TEST_F(MainformDevice, OpeningOverDownloadedRowsKeepsThemFirst)
{
    ArchiveTable other;
    ArchiveRow r;
    r.n = 7;
    r.dateTime = makeWallClock(2024, 5, 6, 7, 8, 9);
    other.appendRow(r);
    const QString archive = dir.file(QStringLiteral("other.skr"));
    ASSERT_TRUE(saveArchive(archive, other, {}, ArchiveForm::Text, nullptr));

    scenario(randomRecords(3));
    for (const bool copyPossible : {false, true}) {
        SCOPED_TRACE(copyPossible);
        const QString recovered = dir.file(QStringLiteral("Recovered"));
        if (!copyPossible)
            dir.write(QStringLiteral("Recovered"), "a file where the folder should be");
        else
            QFile::remove(recovered);
        form->NewExecute();
        form->DownloadArchive->trigger();
        ASSERT_EQ(form->MemTableEh->size(), 3);
        ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
        ui::shownMessages().clear();

        EXPECT_EQ(form->OpenAccept(archive), copyPossible);
        if (!copyPossible) {
            ASSERT_EQ(ui::shownMessages().size(), 1u);
            EXPECT_EQ(ui::shownMessages()[0].icon, ui::Icon::Error);
            EXPECT_TRUE(ui::shownMessages()[0].text.contains(QDir::toNativeSeparators(recovered)));
            EXPECT_EQ(form->MemTableEh->size(), 3) << "the downloaded rows are still on screen";
            EXPECT_TRUE(form->hasUnfiledRows());
            continue;
        }
        EXPECT_TRUE(ui::shownMessages().empty());
        EXPECT_EQ(form->MemTableEh->size(), 1);
        const QStringList files = QDir(recovered).entryList({QStringLiteral("*.skr")}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const ArchiveLoadResult copy = loadArchive(QDir(recovered).filePath(files.front()));
        ASSERT_TRUE(copy.ok) << copy.error.toStdString();
        EXPECT_EQ(copy.rows.size(), 3u);
        EXPECT_TRUE(form->statusBar()->currentMessage().contains(files.front()));
        EXPECT_FALSE(form->hasUnfiledRows());
    }
}

// A download into a named archive, and a deleted row, are changes Save writes: the caption shows
// "*" until then, and the file then holds what the grid holds, in the text form.
TEST_F(MainformDevice, SaveWritesDownloadsAndDeletionsIntoTheNamedArchive)
{
    ArchiveTable first;
    ArchiveRow r;
    r.n = 1;
    r.dateTime = makeWallClock(2023, 5, 6, 7, 8, 9);
    first.appendRow(r);
    const QString archive = dir.file(QStringLiteral("site.skr"));
    ASSERT_TRUE(saveArchive(archive, first, {}, ArchiveForm::Binary, nullptr));
    ASSERT_TRUE(form->OpenAccept(archive));
    const QString header = QStringLiteral("СКЕРА-М-1.0 - site.skr");
    EXPECT_EQ(form->windowTitle(), header);

    scenario(randomRecords(2));
    form->DownloadArchive->trigger();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    ASSERT_EQ(form->MemTableEh->size(), 3);
    EXPECT_EQ(form->archiveBits, Named | Unsaved);
    EXPECT_EQ(form->windowTitle(), header + u'*');

    form->Save->trigger();
    EXPECT_TRUE(ui::shownMessages().empty());
    EXPECT_EQ(form->archiveBits, Named);
    EXPECT_EQ(form->windowTitle(), header);
    ArchiveLoadResult saved = loadArchive(archive);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.form, ArchiveForm::Text);
    EXPECT_EQ(saved.rows.size(), 3u);
    EXPECT_FALSE(form->hasUnfiledRows());

    // The grid's delete command, answered Yes.
    form->DBGridEh->view()->setCurrentIndex(form->DataSource->index(0, 0));
    ASSERT_TRUE(form->DBGridEh->deleteSelectedRows());
    EXPECT_EQ(form->archiveBits, Named | Unsaved);
    EXPECT_EQ(form->windowTitle(), header + u'*');
    form->Save->trigger();
    EXPECT_EQ(form->windowTitle(), header);
    saved = loadArchive(archive);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.rows.size(), 2u);

    // Right after Open, Save still does nothing.
    ASSERT_TRUE(form->OpenAccept(archive));
    const QByteArray bytes = [&] {
        QFile f(archive);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QFile::remove(archive);
    form->Save->trigger();
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_FALSE(bytes.isEmpty());
}

// Rows downloaded right after start have no file name yet: Save asks for one (Save As).
TEST_F(MainformDevice, SaveWithoutANameOpensSaveAs)
{
    QStringList asked;
    const QString chosen = dir.file(QStringLiteral("chosen.skr"));
    ui::installScript({{}, [&](const QString &title) {
                           asked << title;
                           return chosen;
                       }});
    scenario(randomRecords(2));
    form->DownloadArchive->trigger();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    EXPECT_EQ(form->archiveBits, 0) << "no name, nothing to mark";
    form->Save->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Сохранить как...")});
    const ArchiveLoadResult saved = loadArchive(chosen);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.rows.size(), 2u);
    EXPECT_EQ(form->archiveBits, Named);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("СКЕРА-М-1.0 - chosen.skr"));
    EXPECT_FALSE(form->hasUnfiledRows());
}

// Ctrl+Q leaves the way the title bar's close button does: with unfiled rows whose recovery copy
// cannot be written it asks first, and Cancel keeps the window.
TEST_F(MainformDevice, CtrlQClosesThroughTheCloseButtonsPath)
{
    dir.write(QStringLiteral("Recovered"), "a file where the folder should be");
    scenario(randomRecords(2));
    form->DownloadArchive->trigger();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    ASSERT_TRUE(form->hasUnfiledRows());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    ui::installScript({[&](const ui::ShownMessage &) { return answer; }, {}});
    ui::shownMessages().clear();
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(ui::shownMessages().size(), 1u);
    EXPECT_TRUE(ui::shownMessages().front().text.startsWith(Mes().RecoveryNotWritten));
    EXPECT_TRUE(form->isVisible());

    answer = QMessageBox::Discard;
    QTest::keyClick(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

// Closing with downloaded rows whose recovery copy cannot be written (a file where the folder
// should be, a full disk) does not close: it asks, and only Save under another name that
// succeeds, or Close without saving, lets the window go.
TEST_F(MainformDevice, ClosingAsksWhenTheRecoveryCopyCannotBeWritten)
{
    dir.write(QStringLiteral("Recovered"), "a file where the folder should be");
    scenario(randomRecords(2));
    form->DownloadArchive->trigger();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    ASSERT_TRUE(form->hasUnfiledRows());

    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QString chosen;
    ui::installScript({[&](const ui::ShownMessage &) { return answer; }, [&](const QString &) { return chosen; }});
    const struct {
        QMessageBox::StandardButton answer;
        QString file; // the Save As dialog's answer
        bool closes;
    } steps[] = {
        {QMessageBox::Cancel, {}, false},
        {QMessageBox::Save, {}, false},                                // the dialog was cancelled
        {QMessageBox::Save, dir.file(QStringLiteral("gone/a.skr")), false}, // the file could not be written
        {QMessageBox::Save, dir.file(QStringLiteral("kept.skr")), true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.file.toStdString() + " " + std::to_string(s.answer));
        ui::shownMessages().clear();
        answer = s.answer;
        chosen = s.file;
        EXPECT_EQ(form->close(), s.closes);
        ASSERT_FALSE(ui::shownMessages().empty());
        const ui::ShownMessage &asked = ui::shownMessages().front();
        EXPECT_EQ(asked.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        EXPECT_TRUE(asked.text.startsWith(Mes().RecoveryNotWritten)) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.contains(QDir::toNativeSeparators(dir.file(QStringLiteral("Recovered")))));
        EXPECT_TRUE(asked.text.contains(QStringLiteral("Нет такой папки"))) << asked.text.toStdString(); // ENOTDIR
        EXPECT_TRUE(asked.text.endsWith(Mes().SaveUnderOtherName));
        EXPECT_EQ(form->MemTableEh->size(), 2);
    }
    const ArchiveLoadResult kept = loadArchive(dir.file(QStringLiteral("kept.skr")));
    ASSERT_TRUE(kept.ok) << kept.error.toStdString();
    EXPECT_EQ(kept.rows.size(), 2u);

    // Close without saving: the operator's word.
    form = std::make_unique<TForm1>();
    form->CreateForms();
    form->DownloadArchive->trigger();
    ASSERT_TRUE(DeviceOperations::instance().waitForIdle(3000));
    answer = QMessageBox::Discard;
    EXPECT_TRUE(form->close());
}
