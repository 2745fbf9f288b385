#pragma once
// Tests of the program's real USB stack: TLibUSB bound to the system's libusb 0.1, which talks to
// usbfs, where the instrument is emulated (UsbfsInstrument). The fixture reuses the device tests'
// kit (scenario file, transfer log, recorder, message log) and plugs the instrument in from the
// same scenario file the drop-in library reads.

#include "UsbfsInstrument.h"
#include "device/DeviceTestKit.h"
#include "device/ProgressWindow.h"

#include <QLabel>
#include <QStringList>

namespace skeram::test {

// The emulated bus of this test process; made before the first test, so before libusb is bound.
UsbfsInstrument &usbfsBus();

// Passes every hand-off to the real progress window and notes what it then shows.
struct FormWatch : HandOffTarget {
    TForm2 &form;
    std::vector<Step> steps;
    QStringList statuses; // the status line after each hand-off
    std::function<void(const Step &)> onHandOff;

    explicit FormWatch(TForm2 &f) : form(f) {}
    void handOff(const Step &s) override
    {
        steps.push_back(s);
        form.handOff(s);
        statuses << form.Label2->text();
        if (onHandOff)
            onHandOff(s);
    }
    void closeWindow() override { form.closeWindow(); }
};

class UsbfsTest : public DeviceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the scenario file and plugs in an instrument that plays it.
    void plugIn(const QJsonObject &scenario);
    UsbfsInstrument &bus() { return usbfsBus(); }
};

} // namespace skeram::test
