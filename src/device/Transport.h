#pragma once
// What the worker needs of the USB link, as two small interfaces: the program-wide TLibUSB
// implements them over libusb, tests and fuzz targets over fakes.

#include <cerrno>
#include <cstdint>

namespace skeram {

// True for a transfer result that says the instrument has left the bus (unplugged, or its port
// shut down): its handle will never work again, only a new scan and open can reach it.
inline bool deviceGone(int result)
{
    if (result == -ENODEV || result == -ENXIO)
        return true;
#ifdef ESHUTDOWN
    if (result == -ESHUTDOWN)
        return true;
#endif
    return false;
}

// Moves bytes over the instrument's two bulk endpoints. A negative result is a failure
// (libusb's negative error number); anything else is the number of bytes moved, which the
// exchange layer judges (libusb 0.1 reports a stalled transfer as a short success).
class Transport {
public:
    virtual ~Transport() = default;
    virtual int BulkWrite(const uint8_t *bytes, int32_t count) = 0;
    virtual int BulkRead(uint8_t *buffer, int32_t count) = 0;
};

// The whole link: binding the library and opening the instrument, then the transfers.
class UsbLink : public Transport {
public:
    // 0 bound (also when it already was), 1 the library file cannot be loaded, 2 an entry point is missing.
    virtual int LoadLib() = 0;
    // 0 the instrument is open, 1 no instrument found or it could not be opened.
    virtual int OpenDevice() = 0;
    virtual void CloseDevice() = 0;
};

} // namespace skeram
