// Start-up: the application object, the six windows in their order, an archive named on the
// command line, then the message loop until the main window closes.
#include "app/MainWindow.h"
#include "app/StartOptions.h"

#include "BuildInfo.h"
#include "archive/ArchiveTable.h"
#include "device/ProtocolLog.h"
#include "device/Usb01Binding.h"
#include "lang/Paths.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>
#include <clocale>
#include <cstdio>
#include <exception>

using namespace skeram;

namespace {
// The desktop entry's name without ".desktop": the window manager matches windows to it.
constexpr char kDesktopId[] = "com.example.Skeram";

// --check-start: what a started program found, for support and the package test, without a
// human: the files it reads, the libusb library it would bind, the caption and the rows of the
// archive given. Messages the
// program would have shown are printed instead. 0 when texts were found and nothing went wrong.
int reportStart(TForm1 &form, const QStringList &archive)
{
    QTextStream out(stdout);
    int rc = 0;
    for (const auto &shown : ui::shownMessages()) {
        out << "message: " << shown.caption << ": " << shown.text << '\n';
        rc = 1;
    }
    out << "layout: " << (paths::installed() ? "installed" : "portable") << '\n';
    const QString texts = paths::languageFile(form.options.LangId());
    out << "texts: " << texts << '\n';
    if (!QFileInfo::exists(texts)) {
        out << "warning: no language file, the built-in Russian texts are shown\n";
        rc = 1;
    }
    out << "skins: " << paths::skinsDirs().join(QStringLiteral(", ")) << '\n';
    out << "settings: " << paths::settingsFile() << '\n';
    out << "usb library: " << TLibUSB::libraryFile() << '\n';
    out << "caption: " << form.windowTitle() << '\n';
    out << "rows: " << form.MemTableEh->size() << '\n';
    if (!archive.isEmpty() && form.MemTableEh->isEmpty())
        rc = 1;
    return rc;
}
} // namespace

int main(int argc, char **argv)
{
    // The options are read from argv before the application object reaches the window system,
    // so that --help, --version and a wrong option are answered without a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const StartOptions first = parseStartOptions(raw);
    switch (first.action) {
    case StartOptions::Action::Help:
        std::fputs(qPrintable(usageText()), stdout);
        return 0;
    case StartOptions::Action::Version:
        std::printf("skeram %s\n", build::kProductVersion);
        return 0;
    case StartOptions::Action::Refuse:
        std::fprintf(stderr, "skeram: %s\n%s", qPrintable(first.error), qPrintable(usageText()));
        return 2;
    case StartOptions::Action::Run: break;
    }

    QApplication app(argc, argv);
    // The application object has adopted the user's locale in the C library, so that printf and
    // strtod would write and read "39,3" under a Russian one; the spreadsheet library and every
    // number written to a file need the point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("skeram"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kProductVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));

    // Read again as the application reports them (on Windows in full Unicode, not the ANSI argv).
    const StartOptions options = parseStartOptions(QApplication::arguments().mid(1));
    if (options.simulate) // the built-in instrument simulator instead of the real libusb
        TLibUSB::setLibraryOverride(paths::simulatorLibrary());
    if (!options.usbLibrary.isEmpty())
        TLibUSB::setLibraryOverride(options.usbLibrary);
    if (!options.usbLog.isEmpty()) {
        QString why;
        if (!protocollog::setFile(options.usbLog, &why))
            std::fprintf(stderr, "skeram: cannot write the protocol log %s: %s\n", qPrintable(options.usbLog), qPrintable(why));
    }
    if (options.checkStart)
        ui::installScript({}); // boxes are answered and reported, never shown
    const QStringList &archive = options.archive;
    const bool checkStart = options.checkStart;

    try {
        TForm1 form;
        form.CreateForms();
        if (!archive.isEmpty())
            form.OpenFromCommandLine(archive);
        if (checkStart)
            return reportStart(form, archive);
        form.show();
        const int rc = app.exec();
        return form.settingsWriteFailed() ? 1 : rc;
    } catch (const std::exception &e) {
        ui::message(nullptr, QString::fromLocal8Bit(e.what()), QStringLiteral("skeram"), ui::Icon::Error);
        return 1;
    }
}
