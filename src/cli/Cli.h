#pragma once
// skeram-cli: the instrument and the archive files from the command line. Every command lives
// in a file of its own (Cmd*.cpp) and registers itself with SKERAM_CLI_COMMAND.

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace skeram::cli {

// Exit statuses shared by every command.
enum Exit : int {
    Done = 0,
    Failure = 1,
    Usage = 2,
    Library = 3,   // the libusb library cannot be bound
    NoDevice = 4,  // no instrument within --wait
    Transfer = 5,  // a transfer failed or a block was unsound
    BadDate = 6,   // a record carries an impossible date
    NoRecords = 7, // the instrument holds no records
    FileError = 8,
    Refused = 9, // a value the range check or the name rules refuse; nothing was sent
};

// Options given before the command.
struct Context {
    QString usbLibrary; // --usb-library PATH (wins over SKERA_USB_LIBRARY)
    QString usbLog;     // --usb-log FILE
    int unit = 0;       // --unit mpa|kgf: 0 MPa, 1 kgf/cm²
    int lang = 0;       // --lang ru|en: name slot and texts, 0 Russian, 1 English
};

QTextStream &out();
QTextStream &err();

using CommandFn = int (*)(Context &, const QStringList &args);

struct Command {
    const char *name;
    const char *usage; // one line per form, after "skeram-cli [options] "
    const char *about; // what it does, for "skeram-cli help NAME" and "NAME --help"
    CommandFn run;
};

// Registers a command; used through SKERAM_CLI_COMMAND at namespace scope of a Cmd*.cpp.
struct Registrar {
    Registrar(const Command &command);
};

#define SKERAM_CLI_CONCAT2(a, b) a##b
#define SKERAM_CLI_CONCAT(a, b) SKERAM_CLI_CONCAT2(a, b)
#define SKERAM_CLI_COMMAND(name, usage, about, fn) \
    static const ::skeram::cli::Registrar SKERAM_CLI_CONCAT(registrar_, __LINE__){::skeram::cli::Command{name, usage, about, fn}}

} // namespace skeram::cli
