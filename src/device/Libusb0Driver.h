#pragma once
// Letting the program reach the instrument on Windows: libusb-win32 sees a USB device only when
// its driver (or its filter driver) is installed for it, and libusb0.dll comes with that driver.
// The words that tell the user so take the place of the udev hint on Linux.

#include <QString>

namespace skeram::libusb0 {

// The message for an instrument that cannot be opened or claimed, or that the library does not
// list at all: which driver, for which device, how, and replugging. lang 0 Russian, 1 English.
QString driverHint(int lang);

// Where libusb0.dll comes from, for a library that cannot be loaded.
QString libraryHint();

// True for the results that mean the instrument is refused to this program (-EACCES, -EPERM,
// -EBUSY): a wrong driver, or another program holding it.
bool isRefused(int libusbResult);

} // namespace skeram::libusb0
