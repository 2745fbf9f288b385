#pragma once
// The data every device operation shares: one program-wide copy. The user-interface thread
// writes it only before a worker starts and inside hand-offs (while the worker waits); the
// worker writes it otherwise. The configuration and screen windows read and write their
// blocks here in their hand-offs.

#include "wire/Protocol.h"
#include "wire/RecordLayout.h"

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace skeram {

class TUSBThread;

enum OperationKind : uint8_t {
    KindDownload = 0,
    KindReadObjects = 1,
    KindReadMaterials = 2,
    KindWriteObjects = 3,
    KindWriteMaterials = 4,
    KindScreen = 5,
    KindClock = 6,
};

enum WorkerState : uint8_t {
    StConnecting = 0,
    StVersion = 1,
    StParameters = 2,
    StRecords = 3,
    StReadMaterials = 4,
    StWriteMaterials = 5,
    StReadObjects = 6,
    StWriteObjects = 7,
    StScreen = 8,
    StClock = 9,
    StClosing = 10,
};

enum ErrorCode : uint8_t {
    ErrNone = 0,
    ErrLibrary = 1,   // libusb cannot be bound
    ErrNoDevice = 2,  // the instrument is not on the bus
    ErrTransfer = 3,  // a transfer failed, or a record, material entry or screen block is unsound
    ErrDate = 4,      // a record carries an impossible date
    ErrNoRecords = 5, // the instrument holds no records
};

struct OperationData {
    uint8_t kind = KindDownload;
    uint8_t state = StConnecting;
    uint8_t errorCode = ErrNone; // kept from one operation to the next
    uint8_t abortFlag = 0;       // set by the worker on an unsound parameter block; the hand-off clears it
    uint32_t recordCount = 0;
    std::array<uint8_t, proto::kParamBlockSize> paramBlock{};
    std::vector<uint8_t> records; // recordCount records of 372 bytes during a download, empty otherwise
    std::array<uint8_t, proto::kMaterialsBlockSize> materials{}; // 25 material entries of 52 bytes
    std::array<uint8_t, proto::kObjectsBlockSize> objects{};     // 29 object entries of 36 bytes
    std::array<uint8_t, proto::kScreenBlockSize> screen{};       // the last screen block received
    int32_t materialsRangeFlag = 0; // 0: every coefficient to be written is in range
    // The result of the last transfer when it failed (libusb's negative error number), 0 after a
    // good one; cleared when an operation starts. Words the reason of a transfer failure.
    int lastUsbResult = 0;
    QPointer<TUSBThread> currentWorker;

    // Slot i of the record buffer, entry i of the materials and objects blocks.
    std::span<uint8_t, proto::kRecordSize> record(uint32_t i)
    {
        return std::span(records).subspan(size_t(i) * proto::kRecordSize).first<proto::kRecordSize>();
    }
    std::span<uint8_t, proto::kMaterialEntrySize> materialEntry(size_t i)
    {
        return std::span(materials).subspan(i * proto::kMaterialEntrySize).first<proto::kMaterialEntrySize>();
    }
    std::span<uint8_t, proto::kObjectEntrySize> objectEntry(size_t i)
    {
        return std::span(objects).subspan(i * proto::kObjectEntrySize).first<proto::kObjectEntrySize>();
    }
    // The records of the running download as they stand: complete once all have arrived.
    rec::Records downloaded() const { return {records, recordCount}; }
};

// The program-wide copy.
OperationData &operationData();

// The status an error code gives in every window's hand-off: code 0 clears the status, 2, 3
// and 5 show their texts and end that hand-off; 1 and codes without a text leave the status as
// it was and the hand-off goes on. The progress window also shows the date text for code 4.
// A failed transfer adds its reason to code 3: "Ошибка связи: Тайм-аут".
struct ErrorStatus {
    bool change = false; // set the status to text
    QString text;
    bool ends = false;   // the window's part ends here for this hand-off
};
ErrorStatus errorStatus(uint8_t errorCode, bool withDateText = false);
// The reason of the last failed transfer in the interface language ("Тайм-аут"); empty when the
// last transfer went through.
QString lastUsbReason();

} // namespace skeram
