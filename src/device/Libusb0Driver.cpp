/*
 * Builds the texts shown when the instrument cannot be reached through libusb-win32 on Windows,
 * and sorts out the libusb results that mean access is refused. driverHint picks a row of the
 * two-language table and joins its two sentences. libraryHint is English only. isRefused tests a
 * transfer result against three negated errno codes.
 */
#include "device/Libusb0Driver.h"

#include <cerrno>

namespace skeram::libusb0 {

namespace {
// One row per interface language: 0 Russian, 1 English.
struct HintTexts {
    const char *driver;
    const char *replug;
};
// Row index is the interface language. Each row keeps the driver sentence and the replug sentence
// apart, so they can be joined with a gap.
constexpr HintTexts kHint[2] = {
    {"Прибор не открывается через USB. Чтобы программа видела прибор, Windows нужен для него драйвер "
     "libusb-win32: установите его для устройства 03EB:0102 (например, мастером фильтра libusb-win32 "
     "или программой Zadig, выбрав драйвер libusb-win32) и закройте другие программы, работающие с "
     "прибором.",
     "Затем отключите прибор и подключите снова."},
    {"The instrument cannot be opened over USB. For the program to see it, Windows needs the "
     "libusb-win32 driver for it: install that driver for the device 03EB:0102 (for example with "
     "libusb-win32's filter wizard, or with Zadig choosing the libusb-win32 driver), and close other "
     "programs that use the instrument.",
     "Then unplug the instrument and plug it in again."},
};
} // namespace

QString driverHint(int lang)
{
    // The index is masked with lang & 1, so any int lands on a row: 2 gives Russian, 3 gives
    // English.
    const HintTexts &t = kHint[lang & 1];
    // The driver sentence, a blank line, then the replug sentence.
    return QString::fromUtf8(t.driver) + QStringLiteral("\n\n") + QString::fromUtf8(t.replug);
}

QString libraryHint()
{
    return QStringLiteral("Install libusb-win32 (its installer puts libusb0.dll into the Windows system folder), "
                          "or put libusb0.dll beside the program");
}

bool isRefused(int libusbResult)
{
    // Results are libusb's negated errno values, so 0 and positive byte counts are never refused.
    return libusbResult == -EACCES || libusbResult == -EPERM || libusbResult == -EBUSY;
}

} // namespace skeram::libusb0
