/*
 * Converts between QString and the instrument's length-prefixed name slot, and checks a name
 * before it is stored. Reading caps the count at the slot's capacity and stops at the first zero
 * byte. Writing cuts the encoded bytes to capacity, then stores the length, the bytes and a
 * closing zero.
 */
#include "config/NameSlot.h"

#include "lang/Cp1251.h"
#include "wire/EntryLayout.h"

#include <algorithm>
#include <cstring>

namespace skeram {

namespace {
constexpr uint8_t kNoName = 127; // a length from here on marks an unused slot

bool isControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }
} // namespace

QString DevName2Str(const uint8_t *slot)
{
    const uint8_t n = slot[0];
    if (n >= kNoName)
        return {};
    // A corrupt length such as 20 still reads only kSlotMaxChars characters, so the read stays
    // inside the slot.
    const size_t count = std::min<size_t>(n, entry::kSlotMaxChars);
    const auto *chars = reinterpret_cast<const char *>(slot + 1);
    const void *zero = std::memchr(chars, 0, count);
    // With no zero byte, the whole count is decoded. A zero at offset 3 gives a 3-character name.
    const size_t len = zero ? static_cast<size_t>(static_cast<const char *>(zero) - chars) : count;
    return cp1251::decode(chars, static_cast<qsizetype>(len));
}

void Str2DevName(const QString &text, uint8_t *slot)
{
    QByteArray bytes = cp1251::encode(text);
    // The cut is made on the encoded bytes. Windows-1251 uses one byte per character, so this also
    // cuts characters.
    if (bytes.size() > static_cast<qsizetype>(entry::kSlotMaxChars))
        bytes.truncate(entry::kSlotMaxChars);
    const auto n = static_cast<size_t>(bytes.size());
    slot[0] = static_cast<uint8_t>(n);
    std::memcpy(slot + 1, bytes.constData(), n);
    // The zero lands at byte n + 1. A full 13-byte name therefore puts it in byte 14.
    slot[n + 1] = 0;
}

NameCheck checkName(const QString &text)
{
    // Characters are checked before the length, so an overlong name holding a control character
    // reports BadCharacter.
    for (const QChar c : text)
        if (isControl(c) || !cp1251::canEncode(c))
            return {NameCheck::BadCharacter, c};
    if (text.size() > static_cast<qsizetype>(entry::kSlotMaxChars))
        return {NameCheck::TooLong, QChar()};
    return {};
}

} // namespace skeram
