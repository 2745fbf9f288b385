/*
 * Wraps an inner UsbLink, forwarding each call and recording what it returns. Load and open
 * outcomes go to the protocol log only when they differ from the last one logged. Each bulk
 * transfer is logged with its bytes, and its result is kept in operationData().lastUsbResult for
 * the status texts. The first refusal in an operation, on Windows or Linux, posts a warning on the
 * interface thread. begin must come before any other call, since inner_ starts null.
 */
#include "device/RecordingLink.h"

#include "device/HandOff.h"
#include "device/OperationData.h"
#include "device/ProtocolLog.h"
#include "device/Usb01Binding.h"
#include "lang/TextHolders.h"
#include "wire/Protocol.h"
#ifdef Q_OS_WIN
#include "device/Libusb0Driver.h"
#else
#include "device/UdevAccess.h"
#endif

namespace skeram {

void RecordingLink::begin(UsbLink &inner)
{
    inner_ = &inner;
    hinted_ = false;
    // -1 is none of the results LoadLib or OpenDevice give, so the first call of each in an
    // operation always logs.
    lastLoad_ = lastOpen_ = -1;
    operationData().lastUsbResult = 0;
}

int RecordingLink::LoadLib()
{
    const int r = inner_->LoadLib();
    // Connecting binds and scans on every pass: a line only when the outcome changes.
    if (r != lastLoad_)
        protocollog::event("load", r, TLibUSB::libraryFile());
    lastLoad_ = r;
    return r;
}

int RecordingLink::OpenDevice()
{
    const int r = inner_->OpenDevice();
    if (r != lastOpen_)
        protocollog::event("open", r);
    lastOpen_ = r;
    return r;
}

void RecordingLink::CloseDevice()
{
    inner_->CloseDevice();
}

int RecordingLink::BulkWrite(const uint8_t *bytes, int32_t count)
{
    const int r = inner_->BulkWrite(bytes, count);
    protocollog::transfer("out", proto::kEndpointOut, count, r, bytes);
    note(r);
    return r;
}

int RecordingLink::BulkRead(uint8_t *buffer, int32_t count)
{
    const int r = inner_->BulkRead(buffer, count);
    protocollog::transfer("in", proto::kEndpointIn, count, r, buffer);
    note(r);
    return r;
}

void RecordingLink::note(int result)
{
    // A short or complete transfer stores 0, so lastUsbReason is empty after it.
    operationData().lastUsbResult = result < 0 ? result : 0;
#if defined(Q_OS_WIN)
    if (!hinted_ && libusb0::isRefused(result)) {
        // Set before posting, so later refusals in the same operation post nothing more.
        hinted_ = true;
        runOnUiThread([] {
            messageService().show({libusb0::driverHint(libUSBLanguage()), MesPrDownload().Warning,
                                   MessageIcon::Warning, false});
        });
    }
#elif defined(Q_OS_LINUX)
    if (!hinted_ && udev::isPermissionError(result)) {
        // Same once-per-operation rule for a permission error on Linux.
        hinted_ = true;
        runOnUiThread([] {
            messageService().show({udev::permissionHint(libUSBLanguage()), MesPrDownload().Warning,
                                   MessageIcon::Warning, false});
        });
    }
#endif
}

} // namespace skeram
