#pragma once
// The simulated instrument as the kernel shows it to libusb 0.1: a umockdev test bed whose
// /dev/bus/usb/001 holds the root hub and, while the instrument is plugged in, its device node,
// with the matching sysfs devices. The usbfs requests libusb sends on the node (connection info,
// configuration, interface claim, bulk URBs, reaping, discarding) are answered on umockdev's own
// thread, and the bytes of every bulk URB go to or come from the same Instrument that the drop-in
// library plays, so a scenario file and a transfer log work the same with both.
//
// Needs libumockdev-preload.so.0 in LD_PRELOAD. Make the object before the process first binds
// libusb: libusb 0.1 looks for /dev/bus/usb once, when it is initialised.

#include <QString>
#include <memory>

namespace skeram::test {

class UsbfsInstrument {
public:
    UsbfsInstrument();
    ~UsbfsInstrument();
    UsbfsInstrument(const UsbfsInstrument &) = delete;
    UsbfsInstrument &operator=(const UsbfsInstrument &) = delete;

    // False without the preload library: then libusb sees the real /dev and nothing is emulated.
    static bool emulating();

    // Plugs in a new instrument that plays the scenario file (the drop-in library's format) and
    // logs its transfers to logFile. False, with the reason, when the scenario cannot be used.
    bool plug(const QString &scenarioFile, const QString &logFile, QString *error = nullptr);
    // Puts the same instrument back on the bus, under the next device number, as a replugged
    // cable does.
    void replug();
    // Takes the instrument off the bus: its node goes, and every handle opened on it fails from
    // now on with ENODEV. The instrument also leaves by itself through an "unplug" fault.
    void unplug();
    bool plugged() const;
    // The device number on bus 001 of the current (or last) plug; the root hub is 1.
    int deviceNumber() const;
    QString node() const; // "/dev/bus/usb/001/002"

    // Makes the instrument refuse the interface claim with this errno (0: claims succeed), as the
    // kernel does for a process without the right to the device. Bulk URBs then fail the same
    // way, since usbfs claims the interface for them.
    void refuseClaim(int error);

    // How many times libusb sent this usbfs request (USBDEVFS_…) since the last plug().
    int count(unsigned long request) const;

    struct Impl; // the test bed and the handler's state, out of sight of the tests

private:
    std::unique_ptr<Impl> d;
};

} // namespace skeram::test
