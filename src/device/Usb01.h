#pragma once
// The libusb 0.1 declarations, for binding the library at run time (never for linking): the
// system's <usb.h> on Linux, libusb-win32's layout on Windows.
#ifdef _WIN32
#include "device/Usb01Win32.h"
#else
#include <usb.h>
#endif
