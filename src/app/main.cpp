// Start-up: the application object, the six windows in their order, an archive named on the
// command line, then the message loop until the main window closes.
#include "app/Mainform.h"

#include "BuildInfo.h"
#include "device/Libusbwin32.h"
#include "ui/Dialogs.h"

#include <QDir>

#include <QApplication>
#include <exception>

using namespace skeram;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("skeram"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kProductVersion));

    // Program options come first; everything else names the archive to open.
    QStringList args = QApplication::arguments().mid(1);
    QStringList archive;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--simulate")) {
            // The built-in instrument simulator instead of the real libusb.
            TLibUSB::setLibraryOverride(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("libskeram-usb-sim.so")));
        } else if (a == QLatin1String("--usb-library") && i + 1 < args.size()) {
            TLibUSB::setLibraryOverride(args[++i]);
        } else if (a == QLatin1String("--usb-log") && i + 1 < args.size()) {
            ++i;
        } else {
            archive << a;
        }
    }

    try {
        TForm1 form;
        form.CreateForms();
        if (!archive.isEmpty())
            form.OpenFromCommandLine(archive);
        form.show();
        const int rc = app.exec();
        return form.settingsWriteFailed() ? 1 : rc;
    } catch (const std::exception &e) {
        ui::message(nullptr, QString::fromLocal8Bit(e.what()), QStringLiteral("skeram"), ui::Icon::Error);
        return 1;
    }
}
