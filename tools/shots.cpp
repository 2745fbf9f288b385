// Renders the windows shown in the README: a download from the simulator's demo instrument
// into the main window, in Russian and in English, and the progress window on the way.
//   skeram-shots OUTPUT_DIR
// With --statistics, on the display the environment names (tools/statistics-shot.sh starts a
// real X server with a window manager for it): the main window maximized with the demo archive,
// a few rows selected and the statistics panel shown, the screen taken by ImageMagick's import.
//   skeram-shots --statistics OUTPUT.png
// With --skins, on such a display: every window in every skin and both languages (SkinShots.cpp).
//   skeram-shots --skins OUTPUT_DIR
#include "app/MainWindow.h"
#include "archive/ArchiveGrid.h"
#include "archive/ArchiveProxy.h"
#include "archive/StatisticsPanel.h"
#include "device/ProgressWindow.h"
#include "device/Usb01Binding.h"
#include "lang/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

using namespace skeram;

namespace {

int statisticsShot(const QString &out)
{
    const QString bin = QApplication::applicationDirPath() + QStringLiteral("/../bin/");
    QTemporaryDir home;
    for (const char *f : {"RUS.ini", "ENG.ini"})
        QFile::copy(bin + QLatin1String(f), home.filePath(QLatin1String(f)));
    paths::setBaseDir(home.path());
    qunsetenv("SKERA_SIM_SCENARIO");
    TLibUSB::setLibraryOverride(bin + QStringLiteral("libskeram-usb-sim.so"));

    TForm1 form;
    form.CreateForms();
    form.showMaximized();
    int status = 1;
    QTimer::singleShot(500, &form, [&] {
        form.ReadFromDeviceExecute(); // returns when the download is in
        QTableView *view = form.DBGridEh->view();
        // Six measurements of the first days, the current row among them.
        view->setCurrentIndex(form.DataSource->index(2, 0));
        view->selectionModel()->select(QItemSelection(form.DataSource->index(2, 0), form.DataSource->index(7, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form.DBGridEh->detailTabs()->setCurrentWidget(form.DBGridEh->statistics());
        const int height = form.DBGridEh->splitter()->height();
        form.DBGridEh->splitter()->setSizes({height - 300, 300});
        // The window manager's frame and the panel's figures settle before the screen is taken.
        QTimer::singleShot(1500, &form, [&] {
            status = QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), out});
            QApplication::quit();
        });
    });
    QApplication::exec();
    return status;
}

} // namespace

int skinShots(const QString &outDir);

int main(int argc, char **argv)
{
    const bool statistics = argc == 3 && std::strcmp(argv[1], "--statistics") == 0;
    const bool skins = argc == 3 && std::strcmp(argv[1], "--skins") == 0;
    if (!statistics && !skins)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (statistics)
        return statisticsShot(QString::fromLocal8Bit(argv[2]));
    if (skins)
        return skinShots(QString::fromLocal8Bit(argv[2]));
    if (argc < 2) {
        std::fprintf(stderr, "usage: skeram-shots OUTPUT_DIR | --statistics OUTPUT.png | --skins OUTPUT_DIR\n");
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
