#pragma once
// TLibUSB: the program's one road to the instrument. Binds the libusb 0.1 API at run time,
// finds the instrument by its vendor and product identifiers, opens it and moves bytes over
// its two bulk endpoints. Knows nothing of requests or blocks (see Exchange.h).

#include "device/Transport.h"

#include <QFunctionPointer>
#include <QString>
#include <array>

struct usb_dev_handle;

namespace skeram {

class TLibUSB : public UsbLink {
public:
    static constexpr int kEntryCount = 43;

    TLibUSB() = default;
    // The library and a still open device are left to the system at program end.
    ~TLibUSB() override = default;
    TLibUSB(const TLibUSB &) = delete;
    TLibUSB &operator=(const TLibUSB &) = delete;

    // The library file named by --usb-library; wins over SKERA_USB_LIBRARY. Empty: no override.
    // Takes effect at the next bind, so set it before the first device operation.
    static void setLibraryOverride(const QString &path);
    static QString libraryOverride();
    // The file LoadLib binds: the override, else SKERA_USB_LIBRARY, else the system's libusb 0.1.
    static QString libraryFile();
    static QString defaultLibraryFile();

    // The libusb entry points in the order of the entry table, and whether this platform needs
    // each one: the ten the program calls everywhere, all 43 where the Windows library is used.
    static const std::array<const char *, kEntryCount> &entryNames();
    static bool entryRequired(int index);

    int LoadLib() override;
    int OpenDevice() override;
    void CloseDevice() override;
    int BulkWrite(const uint8_t *bytes, int32_t count) override;
    int BulkRead(uint8_t *buffer, int32_t count) override;

    bool bound() const { return bound_; }
    bool deviceOpen() const { return device_ != nullptr; }

private:
    template <typename F> F entry(int index) const { return reinterpret_cast<F>(entries_[static_cast<size_t>(index)]); }

    bool bound_ = false; // the library handle: set from the first successful bind to program end
    usb_dev_handle *device_ = nullptr;
    std::array<QFunctionPointer, kEntryCount> entries_{};
};

// The program-wide transport.
TLibUSB &LibUSB();

} // namespace skeram
