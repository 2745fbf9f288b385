#pragma once
// Inside the archive file reader and writer: what both forms share. docs/archive-format.md
// describes the same layouts for other tools.

#include "archive/ArchiveFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>

namespace skeram::archivecodec {

// First line of the text form: the magic word, one blank, the version.
inline constexpr char kTextMagic[] = "SKERAM-ARCHIVE-TEXT";
inline constexpr int kTextVersion = 1;

// First eight bytes of the binary form. The high first byte and the CR LF / LF pair make a file
// that went through a text-mode transfer fail at once instead of loading damaged.
inline constexpr char kBinaryMagic[8] = {'\x89', 'S', 'K', 'R', '\r', '\n', '\x1A', '\n'};
inline constexpr int kBinaryVersion = 1;

// An impact list is 300 bytes; anything far larger is not an archive of this instrument, and a
// count read from a damaged file must never decide how much memory is taken.
inline constexpr int kMaxBlobSize = 65536;

// Field type codes of the binary form, and their names in the text form.
quint8 typeCode(FieldType type);
const char *typeName(FieldType type);

// The wall clock of a row as milliseconds since 1970-01-01 00:00:00 (no zone), and back.
qint64 wallClockMSecs(const QDateTime &dt);
// Empty when ms lies outside the years 1 to 9999.
std::optional<QDateTime> wallClockFromMSecs(qint64 ms);
inline constexpr qint64 kNoDate = INT64_MIN; // a row without a date (binary form)

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(QByteArrayView bytes);

// Names repeat from row to row: each distinct text of a file is checked and decoded once, and
// the rows share its characters. The keys point into the file's data, which outlives the cache.
class TextCache {
public:
    // False when bytes are not valid UTF-8. The text is cut to the table's field size.
    bool decode(QByteArrayView bytes, QString &text);

private:
    // Direct-mapped: a cheap hash picks the one slot a text may sit in; a clash replaces it.
    struct Slot {
        QByteArrayView bytes;
        QString text;
        bool used = false;
    };
    static constexpr size_t kSlots = 512;
    std::array<Slot, kSlots> slots_;
};

QByteArray encodeText(const ArchiveTable &table, const std::vector<int> &order);
QByteArray encodeBinary(const ArchiveTable &table, const std::vector<int> &order);
ArchiveLoadResult decodeText(QByteArrayView data);
ArchiveLoadResult decodeBinary(QByteArrayView data);

} // namespace skeram::archivecodec
