// The reply framing over a link that answers with the fuzzer's bytes: each bulk read takes the
// next packet (a 16-bit size, then that many bytes, cut to what was asked for), a size of 0xFFFF
// or the end of the input is a failed transfer. Every reply lands in a buffer of exactly the
// size the worker gives it and is then checked and decoded as the worker does.

#include "FuzzInput.h"

#include "archive/RecordDecode.h"
#include "device/Exchange.h"
#include "wire/Protocol.h"

#include <algorithm>
#include <cstring>

using namespace skeram;

namespace {

class FuzzTransport : public Transport {
public:
    explicit FuzzTransport(fuzz::FuzzInput &in) : in_(in) {}
    int BulkWrite(const uint8_t *, int32_t count) override { return count; }
    int BulkRead(uint8_t *buffer, int32_t count) override
    {
        if (in_.left() < 2)
            return -110; // timed out
        const uint16_t packet = in_.u16();
        if (packet == 0xFFFF)
            return -5;
        const size_t n = std::min<size_t>({packet, static_cast<size_t>(std::max(count, 0)), in_.left()});
        const auto bytes = in_.block(n);
        if (n)
            std::memcpy(buffer, bytes.get(), n);
        return static_cast<int>(n);
    }

private:
    fuzz::FuzzInput &in_;
};

// The replies the worker asks for, with the buffer each one lands in.
constexpr uint32_t kLimits[] = {proto::kVersionLimit, proto::kParamBlockSize, proto::kRecordSize,
                                proto::kMaterialEntrySize, proto::kScreenBlockSize};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInput in(data, size);
    FuzzTransport link(in);
    while (in.left() > 0) {
        const uint32_t limit = kLimits[in.byte() % std::size(kLimits)];
        const size_t bufferSize = std::max<size_t>(limit, proto::kLengthWordSize);
        auto buffer = std::make_unique<uint8_t[]>(bufferSize);
        if (!SendRequest(link, proto::ReqRecord, 0) || !ReceiveReply(link, {buffer.get(), limit}))
            continue;
        if (limit == proto::kVersionLimit || !proto::BlockIsSound(buffer.get(), limit))
            continue;
        if (limit == proto::kParamBlockSize)
            (void)CountRecords(rec::ParamBlock(buffer.get(), proto::kParamBlockSize));
        else if (limit == proto::kRecordSize) {
            const rec::Record r(buffer.get(), proto::kRecordSize);
            if (RecordDateIsPossible(r))
                (void)RecordToRow(r, Unit::MPa);
        }
    }
    return 0;
}
