#pragma once
// The program's command line: its own options first, everything else naming the archive to open
// (joined with single blanks, so a name with blanks may come unquoted). Read before the window
// system is reached, so that --help and --version work without a display.

#include <QString>
#include <QStringList>

namespace skeram {

struct StartOptions {
    enum class Action {
        Run,     // start the window
        Help,    // print usageText() on standard output, exit 0
        Version, // print the version on standard output, exit 0
        Refuse,  // print error and usageText() on standard error, exit 2
    };
    Action action = Action::Run;
    QString error; // Refuse: what is wrong, one line

    bool simulate = false;
    QString usbLibrary; // --usb-library PATH
    QString usbLog;     // --usb-log FILE
    bool checkStart = false;
    QStringList archive; // the words that name the archive
};

// args without the program's name. Qt's own options (-platform X, -style X, -reverse, ...) are
// passed over: Qt takes them out of the arguments it reports, but they are still in argv when
// the line is first read. "--" ends the options: what follows names the archive even when it
// begins with a dash.
StartOptions parseStartOptions(const QStringList &args);

// The usage text, ending with a newline.
QString usageText();

} // namespace skeram
