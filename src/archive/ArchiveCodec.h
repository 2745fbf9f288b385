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
// Version 2 ends in a CRC-32 over everything before it; version 1 files, which end with their
// last row, are still read.
inline constexpr int kBinaryVersion = 2;
inline constexpr int kBinaryVersionWithoutChecksum = 1;
inline constexpr qsizetype kChecksumSize = 4;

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
// the rows share its characters.
class TextCache {
public:
    // False when bytes are not valid UTF-8. The text is cut to the table's field size.
    bool decode(QByteArrayView bytes, QString &text);
    // Memory taken by the texts decoded so far (each one that was not in the cache).
    qint64 bytesTaken() const { return taken_; }

private:
    // Direct-mapped: a cheap hash picks the one slot a text may sit in; a clash replaces it.
    struct Slot {
        QByteArray bytes; // a copy: the bytes it came from are gone when the window moves on
        QString text;
        bool used = false;
    };
    static constexpr size_t kSlots = 512;
    std::array<Slot, kSlots> slots_;
    qint64 taken_ = 0;
};

// The bytes of an archive in order: a file read piece by piece, or bytes in memory. The readers
// never hold a whole file, so that reading takes little more than the rows themselves.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    qint64 size() const { return size_; }
    // Up to max bytes; 0 at the end; -1 on a read error, with error saying why.
    virtual qint64 read(char *into, qint64 max) = 0;
    QString error;

protected:
    qint64 size_ = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView data) : data_(data) { size_ = data.size(); }
    qint64 read(char *into, qint64 max) override;

private:
    QByteArrayView data_;
    qint64 pos_ = 0;
};

// A window that slides over a source. Views it hands out stay valid until the next call that
// moves or fills it. Bytes before checksumEnd are added to a CRC-32 as they come in.
class ByteWindow {
public:
    explicit ByteWindow(ByteSource &source) : source_(source), end_(source.size()) {}

    qint64 offset() const { return base_ + pos_; }       // of the next byte
    qint64 left() const { return end_ - offset(); }      // bytes from there to the end
    void setEnd(qint64 end) { end_ = end; }              // the data stops before a trailer
    void checksumUpTo(qint64 end); // from the start of the source; set before any skip
    // Makes n bytes available at the position; false when the data ends before or a read fails.
    bool ensure(qsizetype n);
    QByteArrayView peek(qsizetype n) const { return QByteArrayView(buffer_).sliced(pos_, n); }
    void skip(qsizetype n) { pos_ += n; }
    // The next line without its line end; false at the end of the data, or with tooLong when a
    // line runs on past maxLength bytes.
    bool nextLine(QByteArrayView &line, qsizetype maxLength, bool &tooLong);
    // Reads on (over the end set) until the position is target; false when the source fails.
    bool skipTo(qint64 target);
    // The CRC-32 of the bytes read so far.
    quint32 checksum() const { return crc_; }
    bool readFailed() const { return !source_.error.isEmpty(); }
    const QString &readError() const { return source_.error; }

private:
    bool fill(qsizetype want); // want bytes from the position on
    void addToChecksum(qint64 fed, qsizetype at, qint64 count);

    ByteSource &source_;
    QByteArray buffer_; // the bytes from base_ on
    qsizetype pos_ = 0;
    qint64 base_ = 0;
    qint64 end_;
    qint64 checksumEnd_ = -1;
    quint32 crc_ = 0;
};

// The memory reading may take for the rows (archiveMemoryAllowance) and what it has taken: the
// row list, counted in full before it is allocated, then each impact list and each new text as it
// is decoded.
struct MemoryBudget {
    qint64 allowance = 0;
    qint64 used = 0;
    bool take(qint64 bytes)
    {
        used += bytes;
        return used <= allowance;
    }
    QString refusal() const;
};
// What a decoded text or blob of n bytes takes besides the row: its characters or bytes, the
// allocation's header and the allocator's own share.
inline constexpr qint64 kAllocationOverhead = 48;

QByteArray encodeText(const ArchiveTable &table, const std::vector<int> &order);
QByteArray encodeBinary(const ArchiveTable &table, const std::vector<int> &order);
// The window stands at the first byte of the form's mark.
ArchiveLoadResult decodeText(ByteWindow &in);
ArchiveLoadResult decodeBinary(ByteWindow &in);

} // namespace skeram::archivecodec
