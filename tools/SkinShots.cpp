// Every window in every skin and both languages, as the operator sees it on a desktop: the main
// window at 1000 × 640 with the demo archive, then each other window over it, the screen taken by
// ImageMagick's import. Run on a real X server with a window manager (tools/skin-shots.sh).
#include "app/MainWindow.h"
#include "app/RecoveredArchivesWindow.h"
#include "about/AboutWindow.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/ProgressWindow.h"
#include "device/Usb01Binding.h"
#include "lang/Mnemonic.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "screen/ScreenWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <tuple>
#include <cstdio>

using namespace skeram;

namespace {

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

bool takeScreen(const QString &file)
{
    settle(700); // the window manager maps and frames the window, Qt paints it
    const bool ok = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) == 0;
    std::printf("%s %s\n", ok ? "written:" : "FAILED: ", qPrintable(file));
    return ok;
}

} // namespace

int skinShots(const QString &outDir)
{
    const QDir out(outDir);
    QDir().mkpath(out.path());
    const QString bin = QApplication::applicationDirPath() + QStringLiteral("/../bin/");
    QTemporaryDir home;
    for (const char *f : {"RUS.ini", "ENG.ini"})
        QFile::copy(bin + QLatin1String(f), home.filePath(QLatin1String(f)));
    QDir(home.path()).mkpath(QStringLiteral("Skins"));
    for (const QString &f : QDir(bin + QStringLiteral("Skins")).entryList({QStringLiteral("*.qss")}, QDir::Files))
        QFile::copy(bin + QStringLiteral("Skins/") + f, home.filePath(QStringLiteral("Skins/") + f));
    paths::setBaseDir(home.path());
    qunsetenv("SKERA_SIM_SCENARIO");
    TLibUSB::setLibraryOverride(bin + QStringLiteral("libskeram-usb-sim.so"));

    TForm1 form;
    form.CreateForms();
    form.move(0, 0);
    form.resize(1000, 640);
    form.show();
    settle(300);
    form.ReadFromDeviceExecute(); // returns when the download is in
    form.DBGridEh->view()->setCurrentIndex(form.DataSource->index(4, 0));

    bool ok = true;
    for (QAction *entry : form.MM_Skin->actions()) {
        if (!entry->isCheckable())
            continue;
        const QString skin = mnemonic::plain(entry->text()).toLower();
        // SKIN_SHOTS_ONLY=sunlight takes one skin, for a quicker look while a skin is being made.
        const QString only = qEnvironmentVariable("SKIN_SHOTS_ONLY").toLower();
        if (!only.isEmpty() && only != skin)
            continue;
        entry->trigger();
        for (const char *lang : {"ru", "en"}) {
            if (lang[0] == 'r')
                form.RussianExecute();
            else
                form.EnglishExecute();
            const QString prefix = skin + u'-' + QLatin1String(lang) + u'-';
            ok &= takeScreen(out.filePath(prefix + QStringLiteral("main.png")));

            form.Form2->Label1->setText(QStringLiteral("45%"));
            form.Form2->ProgressBar->setValue(45);
            form.Form2->Label2->setText(MesPrDownload().ArhRd);
            form.Form2->show();
            ok &= takeScreen(out.filePath(prefix + QStringLiteral("progress.png")));
            form.Form2->hide();

            // The device windows as their actions open them, with what the simulator sends.
            const std::tuple<QDialog *, void (TForm1::*)(), const char *> devices[] = {
                {form.Form3, &TForm1::ObjectsExecute, "objects"},
                {form.Form4, &TForm1::MaterialsExecute, "materials"},
                {form.Form5, &TForm1::ScreenshotExecute, "screen"},
                {form.Form6, &TForm1::AboutExecute, "about"}};
            for (const auto &[dialog, action, name] : devices) {
                const QString file = out.filePath(prefix + QLatin1String(name) + QStringLiteral(".png"));
                QTimer::singleShot(2500, dialog, [&ok, dialog, file] {
                    ok &= takeScreen(file);
                    dialog->reject();
                });
                (form.*action)(); // returns when the window is closed
                settle(300);
            }
            RecoveredArchivesDialog recovered(form);
            recovered.show();
            ok &= takeScreen(out.filePath(prefix + QStringLiteral("recovered.png")));
            recovered.hide();
        }
    }
    return ok ? 0 : 1;
}
