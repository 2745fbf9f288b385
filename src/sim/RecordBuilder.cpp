/*
 * Turns simulator fields into the instrument's fixed-size blocks: records, the record map and
 * parameter block, object and material entries, and screen blocks cut from a picture stream. Each
 * builder starts from a zero-filled block of the protocol size, writes fields at offsets from the
 * layout headers and calls proto::SealBlock last. Any byte changed after sealing would no longer
 * match the seal. Names go through writeName as CP1251 bytes behind a length byte.
 */
#include "sim/RecordBuilder.h"

#include "lang/Cp1251.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"
#include "wire/ScreenLayout.h"

#include <algorithm>
#include <cstring>

namespace skeram::sim {

namespace {

uint8_t *bytesOf(QByteArray &block) { return reinterpret_cast<uint8_t *>(block.data()); }

// Length byte, then the characters, then a zero byte when the field has room for it.
void writeName(uint8_t *field, size_t fieldSize, const QString &text, size_t maxChars)
{
    // The text is cut to maxChars bytes after encoding. "Tank" becomes the byte 4, then T, a, n,
    // k, then zeros to the end of the field.
    const QByteArray bytes = cp1251::encode(text).left(static_cast<qsizetype>(maxChars));
    std::memset(field, 0, fieldSize);
    field[0] = static_cast<uint8_t>(bytes.size());
    std::memcpy(field + 1, bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

QByteArray buildRecord(const RecordFields &f)
{
    QByteArray block(proto::kRecordSize, '\0');
    uint8_t *p = bytesOf(block);
    std::copy(f.date.begin(), f.date.end(), p + rec::kDate);
    proto::writeU16(p + rec::kNumber, f.number);

    // Impacts beyond kImpactEntries are dropped. impactCount, when set, overrides the stored
    // count, so the two can be made to disagree.
    const size_t stored = std::min(f.impacts.size(), rec::kImpactEntries);
    proto::writeU16(p + rec::kImpactCount, f.impactCount ? *f.impactCount : static_cast<uint16_t>(stored));
    for (size_t i = 0; i < stored; ++i) {
        uint8_t *e = p + rec::kImpacts + i * rec::kImpactEntrySize;
        proto::writeF32(e + rec::kImpactValue, f.impacts[i].value);
        e[rec::kImpactMark] = f.impacts[i].marked ? 1 : 0;
    }

    writeName(p + rec::kObjectName, rec::kObjectNameField, f.object, rec::kObjectNameField - 1);
    p[rec::kClassScale] = f.classScale;
    proto::writeU16(p + rec::kObjectNumber, f.objectNumber);
    proto::writeF32(p + rec::kStrength, f.strength);
    writeName(p + rec::kMaterialName, rec::kMaterialNameField, f.material, rec::kMaterialNameField - 1);

    // Sealing comes last so it covers every field written above.
    proto::SealBlock(p, proto::kRecordSize);
    return block;
}

// Place i is bit i % 8 of byte i / 8, so n = 10 gives 0xFF then 0x03. n is clamped to 0 through
// kMaxRecords.
QByteArray recordMapForCount(int n)
{
    QByteArray map(rec::kRecordMapSize, '\0');
    const int places = std::clamp(n, 0, static_cast<int>(proto::kMaxRecords));
    for (int i = 0; i < places; ++i)
        map[i / 8] = static_cast<char>(static_cast<uint8_t>(map[i / 8]) | (1u << (i % 8)));
    return map;
}

QByteArray buildParamBlock(const QByteArray &recordMap)
{
    QByteArray block(proto::kParamBlockSize, '\0');
    uint8_t *p = bytesOf(block);
    // Copies at most kRecordMapSize bytes of the map; a shorter map leaves zeros after it.
    std::memcpy(p + rec::kRecordMapOffset, recordMap.constData(),
                std::min(static_cast<size_t>(recordMap.size()), rec::kRecordMapSize));
    // The rest is the instrument's own business; a fixed pattern keeps it from looking empty.
    for (size_t i = rec::kRecordMapSize; i < proto::markerOffset(proto::kParamBlockSize); ++i)
        p[i] = static_cast<uint8_t>(i * 7);
    proto::SealBlock(p, proto::kParamBlockSize);
    return block;
}

// A single name slot, laid out the same way as each slot inside an entry.
QByteArray nameSlot(const QString &name)
{
    QByteArray slot(entry::kSlotSize, '\0');
    writeName(bytesOf(slot), entry::kSlotSize, name, entry::kSlotMaxChars);
    return slot;
}

// Slot 0 takes the Russian name and slot 1 the English one. The two untouched bytes are copied as
// given.
QByteArray buildObjectEntry(const QString &russian, const QString &english, std::array<uint8_t, 2> untouched)
{
    QByteArray block(proto::kObjectEntrySize, '\0');
    uint8_t *p = bytesOf(block);
    writeName(p + entry::slotOffset(0), entry::kSlotSize, russian, entry::kSlotMaxChars);
    writeName(p + entry::slotOffset(1), entry::kSlotSize, english, entry::kSlotMaxChars);
    p[entry::kUntouched] = untouched[0];
    p[entry::kUntouched + 1] = untouched[1];
    proto::SealBlock(p, proto::kObjectEntrySize);
    return block;
}

// Laid out like an object entry, with the four coefficients written as floats at their own
// offsets.
QByteArray buildMaterialEntry(const MaterialFields &f, std::array<uint8_t, 2> untouched)
{
    QByteArray block(proto::kMaterialEntrySize, '\0');
    uint8_t *p = bytesOf(block);
    writeName(p + entry::slotOffset(0), entry::kSlotSize, f.names[0], entry::kSlotMaxChars);
    writeName(p + entry::slotOffset(1), entry::kSlotSize, f.names[1], entry::kSlotMaxChars);
    p[entry::kUntouched] = untouched[0];
    p[entry::kUntouched + 1] = untouched[1];
    proto::writeF32(p + entry::kA0, f.a0);
    proto::writeF32(p + entry::kA1, f.a1);
    proto::writeF32(p + entry::kA2, f.a2);
    proto::writeF32(p + entry::kKs, f.ks);
    proto::SealBlock(p, proto::kMaterialEntrySize);
    return block;
}

// The stream is sized for every screen block. Pixel words beyond kPictureBytes / 2 are ignored,
// and bytes after the picture stay zero.
QByteArray pictureStreamFromWords(const std::vector<uint16_t> &pixels)
{
    QByteArray stream(static_cast<qsizetype>(screen::kBlockPictureBytes * proto::kScreenBlockCount), '\0');
    uint8_t *p = bytesOf(stream);
    const size_t words = std::min(pixels.size(), screen::kPictureBytes / 2);
    for (size_t i = 0; i < words; ++i)
        proto::writeU16(p + 2 * i, pixels[i]);
    return stream;
}

// Block index takes the kBlockPictureBytes bytes starting at index * kBlockPictureBytes. A block
// past the end of the stream comes out zero-filled but still sealed.
QByteArray buildScreenBlock(const QByteArray &stream, int index)
{
    QByteArray block(proto::kScreenBlockSize, '\0');
    const qsizetype from = static_cast<qsizetype>(index) * static_cast<qsizetype>(screen::kBlockPictureBytes);
    const qsizetype n = std::clamp<qsizetype>(stream.size() - from, 0, screen::kBlockPictureBytes);
    if (n > 0)
        std::memcpy(block.data(), stream.constData() + from, static_cast<size_t>(n));
    proto::SealBlock(bytesOf(block), proto::kScreenBlockSize);
    return block;
}

} // namespace skeram::sim
