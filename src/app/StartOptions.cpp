/*
 * Turns the program's command-line words into a StartOptions record and supplies the usage text
 * printed with it. parseStartOptions reads the words once, left to right. Its own options set
 * fields, and Help or Version returns at once. An unknown option, or one of its own with no value
 * after it, returns Refuse with a one-line error. Qt's options, matched by isQtOption against the
 * two lists below, are stepped over together with any separate value. Every other word, and every
 * word after "--", goes into archive.
 */
#include "app/StartOptions.h"

#include <algorithm>
#include <array>

namespace skeram {

namespace {
// Qt's generic options (QGuiApplication, QApplication, the xcb platform), which Qt reads from
// argv itself. Qt also accepts each with two dashes.
constexpr std::array kQtWithValue{"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                  "-qwindowgeometry", "-qwindowicon", "-qwindowtitle", "-session",
                                  "-style", "-stylesheet", "-display", "-geometry", "-name", "-title",
                                  "-visual"};
constexpr std::array kQtFlag{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync", "-testability"};

// True when word equals one of the list's spellings exactly; the comparison is case-sensitive.
template <size_t N>
bool among(const std::array<const char *, N> &list, const QString &word)
{
    return std::any_of(list.begin(), list.end(), [&](const char *o) { return word == QLatin1String(o); });
}

// "-style", "--style", "-style=fusion" and "-qmljsdebugger=..." as Qt itself reads them.
bool isQtOption(const QString &arg, bool *takesValue)
{
    // Dropping one dash makes "--style" compare as "-style", so the single-dash lists serve both
    // spellings.
    QString word = arg.startsWith(QLatin1String("--")) ? arg.mid(1) : arg;
    const qsizetype eq = word.indexOf(u'=');
    // For "-style=fusion", eq is 6 and word becomes "-style"; the value travels inside the same
    // word.
    const bool joined = eq > 0;
    if (joined)
        word.truncate(eq);
    *takesValue = false;
    // The debugger option is recognised only in its joined form; a bare "-qmljsdebugger" falls
    // through to the caller's refusal.
    if (word == QLatin1String("-qmljsdebugger"))
        return joined;
    if (among(kQtWithValue, word)) {
        *takesValue = !joined;
        return true;
    }
    // A flag written with "=value" is not Qt's, so the caller refuses it as unknown.
    return !joined && among(kQtFlag, word);
}
} // namespace

StartOptions parseStartOptions(const QStringList &args)
{
    StartOptions o;
    // Refuse returns a copy of o with the action and the error set; fields parsed before the bad
    // word stay in it.
    auto refuse = [&o](const QString &why) {
        o.action = StartOptions::Action::Refuse;
        o.error = why;
        return o;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // A lone "-" and any word without a leading dash are archive words. For "a -b" with "-b"
        // unknown, the loop refuses at "-b".
        if (optionsEnded || !a.startsWith(u'-') || a == QLatin1String("-")) {
            o.archive << a;
            continue;
        }
        const bool hasNext = i + 1 < args.size();
        bool qtValue = false;
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.action = StartOptions::Action::Help;
            return o;
        } else if (a == QLatin1String("--version")) {
            o.action = StartOptions::Action::Version;
            return o;
        } else if (a == QLatin1String("--simulate")) {
            o.simulate = true;
        } else if (a == QLatin1String("--check-start")) {
            o.checkStart = true;
        } else if (a == QLatin1String("--usb-library") || a == QLatin1String("--usb-log")) {
            // The value is taken as it stands, so "--usb-log --simulate" logs to a file named
            // "--simulate".
            if (!hasNext)
                return refuse(QStringLiteral("option %1 needs a value").arg(a));
            (a == QLatin1String("--usb-library") ? o.usbLibrary : o.usbLog) = args[++i];
        } else if (isQtOption(a, &qtValue)) {
            // "-style fusion" consumes "fusion" too; when the option is the last word, ++i simply
            // ends the loop without a refusal.
            if (qtValue)
                ++i;
        } else {
            return refuse(QStringLiteral("unknown option %1").arg(a));
        }
    }
    return o;
}

QString usageText()
{
    return QStringLiteral(
        "Usage: skeram [--simulate] [--usb-library PATH] [--usb-log FILE] [--check-start] [--] [ARCHIVE.skr]\n"
        "       skeram --version | --help | -h\n"
        "\n"
        "The companion program of the SKERA-M-1.0 concrete strength meter. The words that are not\n"
        "options name an archive to open at start-up (joined with blanks); after \"--\" every word does.\n"
        "\n"
        "Options:\n"
        "  --simulate          bind the built-in instrument simulator instead of libusb\n"
        "  --usb-library PATH  bind the libusb 0.1 library file PATH (wins over SKERA_USB_LIBRARY)\n"
        "  --usb-log FILE      append every transfer of every device operation to FILE\n"
        "  --check-start       start without showing the window, print what was found, and quit\n"
        "  --version           print the version and exit\n"
        "  -h, --help          print this help and exit\n"
        "\n"
        "Exit status: 0 closed normally; 1 the settings could not be written or the program could\n"
        "not start (--check-start: something was missing); 2 wrong usage.\n");
}

} // namespace skeram
