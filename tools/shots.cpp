// Renders the windows shown in the README: a download from the simulator's demo instrument
// into the main window, in Russian and in English, and the progress window on the way.
//   skeram-shots OUTPUT_DIR
#include "app/Mainform.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "device/Libusbwin32.h"
#include "device/ProgressDownload.h"
#include "lang/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

using namespace skeram;

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: skeram-shots OUTPUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const QString bin = QApplication::applicationDirPath() + QStringLiteral("/../bin/");

    QTemporaryDir home;
    for (const char *f : {"RUS.ini", "ENG.ini"})
        QFile::copy(bin + QLatin1String(f), home.filePath(QLatin1String(f)));
    paths::setBaseDir(home.path());
    qunsetenv("SKERA_SIM_SCENARIO");
    TLibUSB::setLibraryOverride(bin + QStringLiteral("libskeram-usb-sim.so"));

    TForm1 form;
    form.CreateForms();
    form.move(0, 0);
    form.resize(1000, 640);
    form.show();

    QTimer::singleShot(2500, &form, [&] { form.Form2->grab().save(out.filePath(QStringLiteral("progress.png"))); });
    QTimer::singleShot(0, &form, [&] {
        form.ReadFromDeviceExecute(); // returns when the download is in
        QTableView *view = form.DBGridEh->view();
        view->setCurrentIndex(form.DataSource->index(4, 0));
        QApplication::processEvents();
        form.grab().save(out.filePath(QStringLiteral("main-ru.png")));
        form.EnglishExecute();
        QApplication::processEvents();
        form.grab().save(out.filePath(QStringLiteral("main-en.png")));
        std::printf("%d rows\n", form.DataSource->rowCount());
        QApplication::quit();
    });
    return QApplication::exec();
}
