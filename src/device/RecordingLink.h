#pragma once
// The link every device operation talks through: it passes each call on to the real transport
// (TLibUSB, or a test's) and, at this one place where bytes move, keeps the result of a failed
// transfer for the status texts, writes the protocol log, and on Linux tells the user once per
// operation how to get access when the instrument refuses the user.

#include "device/Transport.h"

namespace skeram {

class RecordingLink : public UsbLink {
public:
    // A new operation on inner: the last transfer result is forgotten, the hint may show again.
    void begin(UsbLink &inner);

    int LoadLib() override;
    int OpenDevice() override;
    void CloseDevice() override;
    int BulkWrite(const uint8_t *bytes, int32_t count) override;
    int BulkRead(uint8_t *buffer, int32_t count) override;

private:
    void note(int result);

    UsbLink *inner_ = nullptr;
    bool hinted_ = false;
    int lastLoad_ = -1; // the last results logged, so that polling does not fill the log
    int lastOpen_ = -1;
};

} // namespace skeram
