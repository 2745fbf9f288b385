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
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

namespace skeram {

class TUSBThread;

// Their numbers stay as they always were: kind 0 to 6, state 0 to 10, error code 0 to 5.
enum class OperationKind : uint8_t {
    Download = 0,
    ReadObjects = 1,
    ReadMaterials = 2,
    WriteObjects = 3,
    WriteMaterials = 4,
    Screen = 5,
    Clock = 6,
};

enum class WorkerState : uint8_t {
    Connecting = 0,
    Version = 1,
    Parameters = 2,
    Records = 3,
    ReadMaterials = 4,
    WriteMaterials = 5,
    ReadObjects = 6,
    WriteObjects = 7,
    Screen = 8,
    Clock = 9,
    Closing = 10,
};

enum class ErrorCode : uint8_t {
    None = 0,
    Library = 1,   // libusb cannot be bound
    NoDevice = 2,  // the instrument is not on the bus
    Transfer = 3,  // a transfer failed, or a record, material entry or screen block is unsound
    Date = 4,      // a record carries an impossible date
    NoRecords = 5, // the instrument holds no records
};

// The state connecting leads to, by kind. Writing materials goes to closing instead when a
// coefficient is out of range (the worker checks the range flag).
inline constexpr WorkerState kFirstState[] = {
    WorkerState::Version,        // Download
    WorkerState::ReadObjects,    // ReadObjects
    WorkerState::ReadMaterials,  // ReadMaterials
    WorkerState::WriteObjects,   // WriteObjects
    WorkerState::WriteMaterials, // WriteMaterials
    WorkerState::Screen,         // Screen
    WorkerState::Clock,          // Clock
};
constexpr WorkerState firstState(OperationKind kind) { return kFirstState[static_cast<size_t>(kind)]; }
static_assert(std::size(kFirstState) == static_cast<size_t>(OperationKind::Clock) + 1);

struct OperationData {
    OperationKind kind = OperationKind::Download;
    WorkerState state = WorkerState::Connecting;
    ErrorCode errorCode = ErrorCode::None; // kept from one operation to the next
    uint8_t abortFlag = 0; // set by the worker on an unsound parameter block; the hand-off clears it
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
ErrorStatus errorStatus(ErrorCode errorCode, bool withDateText = false);
// What to check when the worker has polled for the instrument a while: the cable and power, and
// on Linux the access rule (missing, or where it is installed).
QString connectionHint();
// The reason of the last failed transfer in the interface language ("Тайм-аут"); empty when the
// last transfer went through.
QString lastUsbReason();

} // namespace skeram
