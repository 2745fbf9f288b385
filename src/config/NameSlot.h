#pragma once
// The instrument's 15-byte name slot (length byte, at most 13 characters in Windows-1251, a zero
// byte) and its two conversions, shared by the object names and the materials editors and the
// command line. Neither conversion ever reaches outside its slot.

#include <QChar>
#include <QString>
#include <cstdint>

namespace skeram {

// Slot -> text. A length byte of 127 or more gives an empty name; 14 to 126 reads at most the 13
// characters the slot holds; a zero byte among the characters ends the name there.
QString DevName2Str(const uint8_t *slot);

// Text -> slot: writes byte 0 to byte n + 1 and leaves the rest of the slot as it was. A name
// longer than 13 bytes is cut to 13 (the editors refuse such names before they get here); a
// character without a Windows-1251 byte is stored as '?'.
void Str2DevName(const QString &text, uint8_t *slot);

// Whether a name can be stored whole, as the editors and the command line ask before a write.
struct NameCheck {
    enum Problem { Fits, TooLong, BadCharacter } problem = Fits;
    QChar character; // the first character refused (BadCharacter)
    bool ok() const { return problem == Fits; }
};
// Refuses names longer than 13 characters, characters without a Windows-1251 byte and control
// characters (the instrument's display has no use for them, and a zero byte would cut the name).
NameCheck checkName(const QString &text);

} // namespace skeram
