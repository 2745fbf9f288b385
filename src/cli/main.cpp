#include "cli/Cli.h"

#include "BuildInfo.h"
#include "device/ProtocolLog.h"
#include "lang/TextHolders.h"

#include <QGuiApplication>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace skeram::cli {

namespace {
std::vector<Command> &commands()
{
    static std::vector<Command> list;
    return list;
}

void printUsage(QTextStream &s)
{
    s << "Usage: skeram-cli [--usb-library PATH] [--usb-log FILE] [--unit mpa|kgf] [--lang ru|en] COMMAND ...\n"
      << "       skeram-cli --version | --help | -h\n"
      << "       skeram-cli help [COMMAND]     (or COMMAND --help): what one command does\n";
    if (!commands().empty())
        s << "\nCommands:\n";
    for (const Command &c : commands()) {
        const QStringList lines = QString::fromUtf8(c.usage).split(u'\n');
        for (const QString &l : lines)
            s << "  skeram-cli " << l << '\n';
    }
    s.flush();
}

const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

void printCommandHelp(QTextStream &s, const Command &c)
{
    const char *lead = "Usage: ";
    for (const QString &l : QString::fromUtf8(c.usage).split(u'\n')) {
        s << lead << "skeram-cli [OPTIONS] " << l << '\n';
        lead = "       ";
    }
    s << '\n' << QString::fromUtf8(c.about) << '\n'
      << "\nOPTIONS come before the command: --usb-library PATH, --usb-log FILE, --unit mpa|kgf,\n"
      << "--lang ru|en (see skeram-cli --help).\n";
    s.flush();
}

bool asksForHelp(const QString &arg) { return arg == QLatin1String("--help") || arg == QLatin1String("-h"); }

// "help", "help COMMAND": on standard output, exit status 0; an unknown command is a usage error.
int help(const QStringList &args)
{
    if (args.isEmpty()) {
        printUsage(out());
        return Done;
    }
    if (const Command *c = findCommand(args.front()); c && args.size() == 1) {
        printCommandHelp(out(), *c);
        return Done;
    }
    err() << "skeram-cli: no command " << args.join(u' ') << " to explain\n";
    printUsage(err());
    return Usage;
}
} // namespace

Registrar::Registrar(const Command &command) { commands().push_back(command); }

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

} // namespace skeram::cli

int main(int argc, char **argv)
{
    using namespace skeram::cli;
    // The report paints text, which needs Qt's GUI side (offscreen: the tool shows no window).
    bool paints = false;
    for (int i = 1; i < argc; ++i)
        paints = paints || std::strcmp(argv[i], "report") == 0;
    if (paints && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    // The offscreen platform takes its fonts from a folder (Qt's own "lib/fonts" unless told),
    // which a Windows installation lacks: without the system's fonts the report has no text.
    if (paints && !qEnvironmentVariableIsSet("QT_QPA_FONTDIR") && qEnvironmentVariableIsSet("WINDIR"))
        qputenv("QT_QPA_FONTDIR", (qEnvironmentVariable("WINDIR") + QStringLiteral("\\Fonts")).toLocal8Bit());
#endif
    std::unique_ptr<QCoreApplication> app(paints ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    // The application object has adopted the user's locale in the C library, so that printf and
    // strtod would write and read "39,3" under a Russian one; the spreadsheet library and every
    // number written to a file need the point.
    std::setlocale(LC_NUMERIC, "C");
    QCoreApplication::setApplicationName(QStringLiteral("skeram-cli"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(skeram::build::kProductVersion));

    QStringList args = QCoreApplication::arguments().mid(1);
    Context ctx;
    ctx.usbLibrary = qEnvironmentVariable("SKERA_USB_LIBRARY");
    while (!args.isEmpty() && (args.front().startsWith(QLatin1String("--")) || asksForHelp(args.front()))) {
        const QString opt = args.takeFirst();
        auto value = [&](QString &into) {
            if (args.isEmpty()) {
                err() << "skeram-cli: option " << opt << " needs a value\n";
                return false;
            }
            into = args.takeFirst();
            return true;
        };
        QString v;
        if (opt == QLatin1String("--version")) {
            out() << "skeram-cli " << skeram::build::kProductVersion << '\n';
            return Done;
        } else if (asksForHelp(opt)) {
            printUsage(out());
            return Done;
        } else if (opt == QLatin1String("--usb-library")) {
            if (!value(ctx.usbLibrary))
                return Usage;
        } else if (opt == QLatin1String("--usb-log")) {
            if (!value(ctx.usbLog))
                return Usage;
        } else if (opt == QLatin1String("--unit")) {
            if (!value(v))
                return Usage;
            if (v == QLatin1String("mpa"))
                ctx.unit = 0;
            else if (v == QLatin1String("kgf"))
                ctx.unit = 1;
            else {
                err() << "skeram-cli: --unit takes mpa or kgf, not " << v << '\n';
                return Usage;
            }
        } else if (opt == QLatin1String("--lang")) {
            if (!value(v))
                return Usage;
            if (v == QLatin1String("ru"))
                ctx.lang = 0;
            else if (v == QLatin1String("en"))
                ctx.lang = 1;
            else {
                err() << "skeram-cli: --lang takes ru or en, not " << v << '\n';
                return Usage;
            }
        } else {
            err() << "skeram-cli: unknown option " << opt << '\n';
            printUsage(err());
            return Usage;
        }
    }
    if (args.isEmpty()) {
        printUsage(err());
        return Usage;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("help"))
        return help(args);
    const Command *command = findCommand(name);
    if (command && std::any_of(args.cbegin(), args.cend(), asksForHelp)) {
        printCommandHelp(out(), *command);
        return Done;
    }
    if (!ctx.usbLog.isEmpty()) {
        // Every transfer of the command's device operations, for support and the simulator's replay.
        QString why;
        if (!skeram::protocollog::setFile(ctx.usbLog, &why)) {
            err() << "skeram-cli: cannot write the protocol log " << ctx.usbLog << ": " << why << '\n';
            return FileError;
        }
    }
    skeram::retranslateAllHolders(ctx.lang);
    if (command) {
        int status = Done;
        try {
            status = command->run(ctx, args);
        } catch (const std::bad_alloc &) {
            // A file or a table larger than this computer's memory: said, never an abort.
            // Written with the C library: a stream of Qt's would allocate to format the message.
            out().flush();
            err().flush();
            std::fprintf(stderr, "skeram-cli: %s: not enough memory; nothing was written\n", command->name);
            return FileError;
        }
        // A protocol log that could not take every line is a file error of its own.
        QString logError;
        if (skeram::protocollog::takeFailure(&logError)) {
            err() << "skeram-cli: " << logError << '\n';
            if (status == Done)
                status = FileError;
        }
        return status;
    }
    err() << "skeram-cli: unknown command " << name << '\n';
    printUsage(err());
    return Usage;
}
