#pragma once
// The instrument's 8-bit code page, Windows-1251. A fixed table rather than iconv: the same
// conversion on every platform, no locale dependence, and a character-by-character answer to
// whether a typed character can be stored at all.

#include <QByteArray>
#include <QString>

namespace skeram::cp1251 {

// Decodes bytes; a byte the code page leaves undefined (0x98) becomes U+FFFD.
QString decode(const char *bytes, qsizetype count);
inline QString decode(const QByteArray &bytes) { return decode(bytes.constData(), bytes.size()); }

// True when the character has a Windows-1251 byte.
bool canEncode(QChar c);
// Encodes text; a character without a byte becomes '?' and *ok (when given) turns false.
QByteArray encode(const QString &text, bool *ok = nullptr);

} // namespace skeram::cp1251
