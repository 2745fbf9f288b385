// Request bytes, reply and send framing, block checks and the clock payload.

#include "FakeTransport.h"
#include "device/Exchange.h"
#include "wire/Protocol.h"

#include <QDateTime>
#include <cstring>
#include <gtest/gtest.h>

using namespace skeram;
using skeram::test::FakeTransport;

namespace {
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }
// Builds a block of size bytes of one fill character and lets proto::SealBlock write its check
// fields in place, giving the tests a block that passes the block check.
QByteArray sealed(size_t size, char fill)
{
    QByteArray b(qsizetype(size), fill);
    proto::SealBlock(reinterpret_cast<uint8_t *>(b.data()), size);
    return b;
}
// Runs the block check over the array's whole length.
bool sound(const QByteArray &b) { return proto::BlockIsSound(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size())); }
} // namespace

// The nine-character string is a fixed input whose CRC is known; the second check expects the CRC
// taken over a whole sealed block, its stored check bytes included, to come out as zero.
TEST(Framing, CrcOfTheCheckString)
{
    const char *s = "123456789";
    EXPECT_EQ(proto::BlockCrc(reinterpret_cast<const uint8_t *>(s), 9), 0xBB3D);
    const QByteArray b = sealed(proto::kRecordSize, 'x');
    EXPECT_EQ(proto::BlockCrc(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size())), 0);
}

TEST(Framing, RequestBytes)
{
    struct Case {
        uint8_t code;
        uint16_t index;
        QByteArray bytes;
    } cases[] = {
        {proto::ReqVersion, 0, hex("01fe")},       {proto::ReqParameters, 0, hex("02fd")},
        {proto::ReqRecord, 300, hex("03fc2c01")},   {proto::ReqRecord, 0, hex("03fc0000")},
        {proto::ReqMaterialRead, 24, hex("04fb1800")}, {proto::ReqMaterialWrite, 7, hex("05fa0700")},
        {proto::ReqObjectsRead, 0, hex("06f9")},   {proto::ReqObjectsWrite, 0, hex("07f8")},
        {proto::ReqScreen, 20, hex("08f71400")},   {proto::ReqClock, 0, hex("09f6")},
    };
    // Each case gets a fresh transport so writes[0] is that request alone. The bytes are the code,
    // then its complement, then for indexed requests the index low byte first: 300 is 0x012C, sent
    // as 2c 01. A record request for index 0 still carries 00 00.
    for (const Case &c : cases) {
        FakeTransport t;
        ASSERT_TRUE(SendRequest(t, c.code, c.index));
        ASSERT_EQ(t.writes.size(), 1u);
        EXPECT_EQ(t.writes[0], c.bytes) << int(c.code);
    }
}

TEST(Framing, ReplyIsCutToTheLimitAndShortRepliesLeaveTheTailStale)
{
    struct Case {
        const char *what;
        uint32_t lengthWord;
        uint32_t limit;
        int expectRead; // bytes asked for after the length word
        bool expectSound;
    } cases[] = {
        {"length 5000 to a parameter request", 5000, proto::kParamBlockSize, int(proto::kParamBlockSize), true},
        {"exact record", uint32_t(proto::kRecordSize), proto::kRecordSize, int(proto::kRecordSize), true},
        {"length 100 to a record", 100, proto::kRecordSize, 100, false},
        {"length 0", 0, proto::kRecordSize, 0, false},
    };
    for (const Case &c : cases) {
        // The block is sealed to the limit, so only a full read of it passes the check.
        const QByteArray block = sealed(c.limit, 'a');
        FakeTransport t;
        // Eight extra bytes follow the block, so a read that ignored the limit would show up in
        // the destination.
        t.reply(block + QByteArray(8, 'z'), c.lengthWord);
        // The 0xEE fill marks every byte the reply never reached.
        QByteArray dest(qsizetype(c.limit), char(0xEE));
        ASSERT_TRUE(ReceiveReply(t, {reinterpret_cast<uint8_t *>(dest.data()), c.limit})) << c.what;
        EXPECT_EQ(t.readSizes, (std::vector<int>{4, c.expectRead})) << c.what;
        EXPECT_EQ(dest.left(c.expectRead), block.left(c.expectRead)) << c.what;
        // The length word lands in the first four bytes before the data overwrite them.
        const int stale = std::max(c.expectRead, 4);
        // This span is empty unless fewer than four data bytes came. For length 0, expectRead is 0
        // and stale is 4, so dest[0..3] must hold the all-zero length word and everything after it
        // keeps 0xEE.
        EXPECT_EQ(dest.mid(c.expectRead, stale - c.expectRead), QByteArray(stale - c.expectRead, '\0')) << c.what;
        // Past the stale span the old 0xEE bytes stay, so the block check rejects any reply
        // shorter than the block.
        EXPECT_EQ(dest.mid(stale), QByteArray(qsizetype(c.limit) - stale, char(0xEE))) << c.what;
        EXPECT_EQ(sound(dest), c.expectSound) << c.what;
    }
}

TEST(Framing, FailedReadsFailTheReply)
{
    uint8_t dest[proto::kRecordSize];
    FakeTransport none; // no reply at all: the length word times out
    // With no reply queued, BulkRead returns -110 at once.
    EXPECT_FALSE(ReceiveReply(none, dest));
    FakeTransport half;
    half.replies.push_back(hex("74010000")); // the length word, then nothing
    EXPECT_FALSE(ReceiveReply(half, dest));
    // A buffer that cannot hold the length word gets nothing, not a write past its end.
    std::array<uint8_t, proto::kLengthWordSize - 1> tiny{};
    FakeTransport small;
    small.reply(QByteArray(8, 'x'), 8);
    EXPECT_FALSE(ReceiveReply(small, tiny));
    // No reads at all shows the buffer is refused before the length word is asked for.
    EXPECT_TRUE(small.readSizes.empty());
}

TEST(Framing, ReceivedDataAreTheBytesThatCame)
{
    struct Case {
        const char *what;
        QByteArray reply; // what the instrument sends
        bool fail;        // the read fails instead
        uint32_t length;
        size_t expect;
    } cases[] = {
        {"all of them", QByteArray(36, 'o'), false, 36, 36},
        {"a short read", QByteArray(10, 'o'), false, 36, 10},
        {"more than the destination holds", QByteArray(64, 'o'), false, 5000, 36},
        {"a length of 0", QByteArray(), false, 0, 0},
        {"a failed read", QByteArray(), true, 36, 0},
    };
    for (const Case &c : cases) {
        FakeTransport t;
        if (!c.fail)
            t.replies.push_back(c.reply);
        std::array<uint8_t, 36> dest{};
        // ReceiveData asks for min(length, 36) bytes: a length of 5000 asks for 36, and the
        // 64-byte reply is cut to 36 by the transport.
        const auto received = ReceiveData(t, dest, c.length);
        ASSERT_EQ(received.has_value(), !c.fail) << c.what;
        if (!received)
            continue;
        // The result is a view into dest, not a copy.
        EXPECT_EQ(received->data(), dest.data()) << c.what;
        EXPECT_EQ(received->size(), c.expect) << c.what;
        // A length of 0 still issues one read of 0 bytes and yields an empty view.
        EXPECT_EQ(t.readSizes, (std::vector<int>{int(std::min<uint32_t>(c.length, 36))})) << c.what;
    }
}

TEST(Framing, ShortWritesAndShortLengthWordsFail)
{
    // libusb 0.1 reports a transfer that ended in a stall as a success with fewer bytes.
    const QByteArray entry = sealed(proto::kMaterialEntrySize, 'e');
    const auto *bytes = reinterpret_cast<const uint8_t *>(entry.constData());
    // Index 0 shortens the length-word write, index 1 the block write.
    for (int at : {0, 1}) {
        FakeTransport t;
        t.shortWriteAt = at; // the length word, then the block
        EXPECT_FALSE(SendBlock(t, bytes, proto::kMaterialEntrySize)) << at;
        EXPECT_EQ(t.writes.size(), size_t(at + 1)) << "nothing follows a short write";
    }
    FakeTransport request;
    request.shortWriteAt = 0;
    EXPECT_FALSE(SendRequest(request, proto::ReqRecord, 7));
    FakeTransport payload;
    payload.shortWriteAt = 0;
    EXPECT_FALSE(SendBytes(payload, bytes, 6));

    // A length word of 2 bytes would leave the upper half stale.
    uint8_t dest[proto::kRecordSize];
    std::memset(dest, 0x01, sizeof dest);
    FakeTransport half;
    // Only two bytes arrive for the four-byte length word; the reply fails without reading the
    // data queued after it.
    half.replies.push_back(hex("7401"));
    half.replies.push_back(QByteArray(qsizetype(proto::kRecordSize), 'r'));
    EXPECT_FALSE(ReceiveReply(half, dest));
    EXPECT_EQ(half.readSizes, (std::vector<int>{4})) << "no data read after a short length word";

    // Data may come short: the block check judges it.
    FakeTransport shortData;
    // The length word promises a full record but ten bytes come; ReceiveReply still succeeds and
    // leaves the block check to reject it.
    shortData.reply(QByteArray(10, 'd'), uint32_t(proto::kRecordSize));
    EXPECT_TRUE(ReceiveReply(shortData, dest));
}

TEST(Framing, UnsoundBlocks)
{
    const QByteArray good = sealed(proto::kMaterialEntrySize, 'm');
    EXPECT_TRUE(sound(good));
    QByteArray badCrc = good;
    // One flipped bit in the stored CRC is enough to fail the check.
    badCrc[int(proto::crcOffset(good.size()))] ^= 1;
    EXPECT_FALSE(sound(badCrc));
    QByteArray badMarker = good;
    badMarker[int(proto::markerOffset(good.size()))] = char(0xAB);
    // After the marker is spoiled, the CRC is renewed so the CRC alone passes, as the next line
    // shows; BlockIsSound must still reject the block because of the marker.
    proto::RenewCrc(reinterpret_cast<uint8_t *>(badMarker.data()), size_t(badMarker.size()));
    EXPECT_EQ(proto::BlockCrc(reinterpret_cast<const uint8_t *>(badMarker.constData()), size_t(badMarker.size())), 0);
    EXPECT_FALSE(sound(badMarker));
}

TEST(Framing, MaterialWriteIsThreeWrites)
{
    const QByteArray entry = sealed(proto::kMaterialEntrySize, 'e');
    FakeTransport t;
    ASSERT_TRUE(SendRequest(t, proto::ReqMaterialWrite, 3));
    ASSERT_TRUE(SendBlock(t, reinterpret_cast<const uint8_t *>(entry.constData()), proto::kMaterialEntrySize));
    ASSERT_EQ(t.writes.size(), 3u);
    EXPECT_EQ(t.writes[0], hex("05fa0300"));
    // The second write is the entry's length as a four-byte word, low byte first, the same form
    // FakeTransport::reply builds for replies.
    EXPECT_EQ(t.writes[1], hex("34000000"));
    EXPECT_EQ(t.writes[2], entry);
}

TEST(Framing, FailedLengthWordSendsNoBlock)
{
    const QByteArray entry = sealed(proto::kMaterialEntrySize, 'e');
    FakeTransport t;
    t.failWriteAt = 0;
    EXPECT_FALSE(SendBlock(t, reinterpret_cast<const uint8_t *>(entry.constData()), proto::kMaterialEntrySize));
    // The one entry is the failed length-word write; the block never goes out.
    EXPECT_EQ(t.writes.size(), 1u);
}

TEST(Framing, ClockPayload)
{
    struct Case {
        QDateTime when;
        QByteArray bytes;
    } cases[] = {
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), QByteArray::fromHex("3a3b171f0c18")}, // 58 59 23 31 12 24
        {QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)), QByteArray::fromHex("000000010100")},
        {QDateTime(QDate(2255, 6, 15), QTime(12, 30, 5)), QByteArray::fromHex("051e0c0f06ff")},
    };
    // The payload is six bytes, seconds first and year last, the year as year minus 2000: 2000
    // gives 00 and 2255 gives ff, the most one byte holds.
    for (const Case &c : cases) {
        const auto p = ClockPayload(c.when);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(p.data()), qsizetype(p.size())), c.bytes)
            << c.when.toString(Qt::ISODate).toStdString();
    }
}
