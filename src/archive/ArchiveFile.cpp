/*
 * Reads and writes archive files. Loading takes its bytes from a ByteSource, either a byte array
 * in memory or a native file handle, through a ByteWindow that buffers only what parsing needs and
 * can keep a CRC over a leading span. The first bytes decide between decodeBinary and decodeText,
 * and a UTF-8 byte order mark is allowed only before the text mark. The helpers give the decoders
 * field type codes, wall-clock millisecond conversion, strict UTF-8 checking and a TextCache that
 * reuses decoded strings and tallies their memory. Saving checks the row order, encodes it in the
 * chosen form, then writes it whole or in 1 MiB pieces with progress.
 */
#include "archive/ArchiveFile.h"

#include "archive/ArchiveCodec.h"
#include "archive/Crc32.h"
#include "lang/CheckedFile.h"
#include "lang/NativeFile.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

namespace skeram {

namespace archivecodec {

// Gives each FieldType a code from 1 to 5; a value outside the enumeration falls through the
// switch and gets 0.
quint8 typeCode(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return 1;
    case FieldType::DateTime: return 2;
    case FieldType::Float: return 3;
    case FieldType::String: return 4;
    case FieldType::Blob: return 5;
    }
    return 0;
}

const char *typeName(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return "integer";
    case FieldType::DateTime: return "datetime";
    case FieldType::Float: return "float";
    case FieldType::String: return "string";
    case FieldType::Blob: return "blob";
    }
    return "";
}

namespace {
// These bound what wallClockFromMSecs accepts: from the first millisecond of year 1 to the last
// millisecond of year 9999, both in UTC.
const qint64 kFirstMSecs = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 kLastMSecs = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
} // namespace

qint64 wallClockMSecs(const QDateTime &dt)
{
    // The row holds the instrument's wall clock; whatever zone the value carries, its date and
    // time as shown are what is stored.
    if (dt.timeSpec() == Qt::UTC)
        return dt.toMSecsSinceEpoch();
    // The date and time as shown are re-stamped as UTC, so 12:00 in a UTC+3 zone is stored as
    // 12:00 UTC, not 09:00.
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch();
}

std::optional<QDateTime> wallClockFromMSecs(qint64 ms)
{
    // A stored value outside years 1 to 9999 gives nullopt instead of a date the rest of the
    // program could not show.
    if (ms < kFirstMSecs || ms > kLastMSecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Accepts only well-formed UTF-8. Lead bytes C0, C1 and F5 to FF are refused, which rules out
// two-byte overlong forms. Overlong three- and four-byte forms, surrogates and code points above
// U+10FFFF are refused after decoding.
bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and `extra` continuation bytes must all remain. For "E2 82" at the end,
        // end - p is 2 and extra is 2, so the sequence is refused.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Examples: E0 80 80 decodes to 0, which is below 0x800 and so an overlong form. ED A0 80
        // decodes to 0xD800, a surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

// Each slot holds one entry, picked by the FNV-1a hash of the bytes. A hit returns the stored text
// without checking the bytes again. A miss validates, converts, fits the text with
// ArchiveTable::fitText, and overwrites whatever the slot held before.
bool TextCache::decode(QByteArrayView bytes, QString &text)
{
    quint32 h = 2166136261u; // FNV-1a
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    Slot &slot = slots_[h % kSlots];
    // The stored bytes are compared too, so two different strings with the same hash count as a
    // miss, never as the wrong text.
    if (slot.used && QByteArrayView(slot.bytes) == bytes) {
        text = slot.text;
        return true;
    }
    if (!isValidUtf8(bytes))
        return false;
    text = ArchiveTable::fitText(QString::fromUtf8(bytes));
    // Memory is counted only on a miss: two bytes per QChar plus kAllocationOverhead. A repeated
    // name that hits its slot adds nothing.
    if (!text.isEmpty())
        taken_ += text.size() * qint64(sizeof(QChar)) + kAllocationOverhead;
    slot.bytes = bytes.toByteArray();
    slot.text = text;
    slot.used = true;
    return true;
}

QString MemoryBudget::refusal() const
{
    return QStringLiteral("its rows would need more memory than this program takes for an archive file of its size "
                          "(at most %1 MB)")
        .arg(allowance / (1024 * 1024));
}

qint64 MemorySource::read(char *into, qint64 max)
{
    // When the position is already at the end, n is 0 and the read returns 0, which ByteWindow
    // treats as the end of the source.
    const qint64 n = std::min(max, size_ - pos_);
    std::memcpy(into, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

bool ByteWindow::fill(qsizetype want)
{
    // What was read is dropped first, so the window stays as small as the largest item.
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        base_ += pos_;
        pos_ = 0;
    }
    // Each read asks for at least 256 KiB or whatever is still missing, capped at the source's
    // remaining size. For want 10 on an empty window over 1 MB, it reads 256 KiB.
    constexpr qsizetype kChunk = 256 * 1024;
    while (buffer_.size() < want) {
        // `fed` is the file offset of the next byte to be read.
        const qint64 fed = base_ + buffer_.size();
        const qint64 rest = source_.size() - fed;
        if (rest <= 0)
            return false;
        const qsizetype at = buffer_.size();
        const qsizetype take = static_cast<qsizetype>(std::min<qint64>(rest, std::max(kChunk, want - at)));
        buffer_.resize(at + take);
        const qint64 got = source_.read(buffer_.data() + at, take);
        if (got <= 0) {
            buffer_.resize(at);
            if (got == 0 && source_.error.isEmpty())
                source_.error = QStringLiteral("the file ended before its size said (it changed while it was read)");
            return false;
        }
        buffer_.resize(at + static_cast<qsizetype>(got));
        // Only the bytes just read are passed on, so no byte is counted twice in the checksum.
        addToChecksum(fed, at, got);
    }
    return true;
}

// Counts only bytes that lie before checksumEnd_. With checksumEnd_ 100, fed 90 and count 256 KiB,
// only 10 bytes are added.
void ByteWindow::addToChecksum(qint64 fed, qsizetype at, qint64 count)
{
    if (checksumEnd_ <= fed)
        return;
    const qint64 counted = std::min<qint64>(count, checksumEnd_ - fed);
    crc_ = crc32(QByteArrayView(buffer_.constData() + at, static_cast<qsizetype>(counted)), crc_);
}

// Restarts the CRC at 0 and counts everything already buffered. Later fills add the rest up to
// `end`.
void ByteWindow::checksumUpTo(qint64 end)
{
    // Set before anything was dropped: what is in the window already counts from its start.
    Q_ASSERT(base_ == 0);
    checksumEnd_ = end;
    crc_ = 0;
    addToChecksum(0, 0, buffer_.size());
}

// Refuses more bytes than left() allows, and reads only when the unread bytes already buffered
// fall short of n.
bool ByteWindow::ensure(qsizetype n)
{
    if (n > left())
        return false;
    return buffer_.size() - pos_ >= n || fill(n);
}

// The line leaves out its '\n' and any trailing '\r'. The view points into the buffer, and the
// next fill removes or moves those bytes, so it must be used before the window reads again.
bool ByteWindow::nextLine(QByteArrayView &line, qsizetype maxLength, bool &tooLong)
{
    tooLong = false;
    if (left() <= 0)
        return false;
    qsizetype searched = 0; // bytes after the position known to hold no line end
    while (true) {
        const qsizetype have = static_cast<qsizetype>(std::min<qint64>(buffer_.size() - pos_, left()));
        const char *begin = buffer_.constData() + pos_;
        const auto *nl = static_cast<const char *>(std::memchr(begin + searched, '\n', static_cast<size_t>(have - searched)));
        // The last line may lack a newline; it is accepted once everything that is left is in the
        // buffer.
        if (nl || have >= left()) {
            const qsizetype len = nl ? nl - begin : have;
            if (len > maxLength) {
                tooLong = true;
                return false;
            }
            line = QByteArrayView(begin, len);
            pos_ += len + (nl ? 1 : 0);
            if (line.endsWith('\r'))
                line.chop(1);
            return true;
        }
        // More than maxLength bytes without a newline can never become a line that fits, so it
        // stops before reading further.
        if (have > maxLength) {
            tooLong = true;
            return false;
        }
        searched = have;
        // Asks for at least twice what is buffered (at least 4096 more), and `searched` skips
        // bytes already scanned, so a long line is searched in linear time. It gives up only when
        // nothing new arrived.
        if (!fill(have + std::max<qsizetype>(have, 4096)) && buffer_.size() - pos_ <= have)
            return false; // a read error: readFailed says so
    }
}

// Moves forward to an absolute offset. Bytes passed over still come through fill, so they still
// enter the checksum. Returns false if the source ends first.
bool ByteWindow::skipTo(qint64 target)
{
    while (offset() < target) {
        const qint64 have = buffer_.size() - pos_;
        if (have > 0)
            pos_ += static_cast<qsizetype>(std::min(have, target - offset()));
        else if (!fill(1))
            return false;
    }
    return true;
}

} // namespace archivecodec

namespace {

// An empty order stands for every row in table order.
std::vector<int> allRows(const ArchiveTable &table, const std::vector<int> &order)
{
    if (!order.empty())
        return order;
    std::vector<int> rows(static_cast<size_t>(table.size()));
    for (int i = 0; i < table.size(); ++i)
        rows[static_cast<size_t>(i)] = i;
    return rows;
}

// Checks only that each index is in range. Duplicate indices pass, and an empty order is sound.
bool orderIsSound(const ArchiveTable &table, const std::vector<int> &order)
{
    for (int r : order)
        if (r < 0 || r >= table.size())
            return false;
    return true;
}

} // namespace

// For example, a 10 MB text file allows 40 MB. A 1 MB binary file gives 2 MB, raised to the 16 MB
// minimum. An 800 MB text file is capped at 1 GiB.
qint64 archiveMemoryAllowance(ArchiveForm form, qint64 fileSize)
{
    const qint64 factor = form == ArchiveForm::Text ? 4 : 2;
    return std::clamp(fileSize * factor, kMinArchiveMemory, kMaxArchiveMemory);
}

namespace {

// An archive file read piece by piece through the one wrapper of the system's file calls.
class FileSource final : public archivecodec::ByteSource {
public:
    // The source owns the handle and closes it when destroyed. `progress` is held by reference, so
    // the caller's FileProgress must outlive the source.
    explicit FileSource(native::Handle handle, qint64 size, const FileProgress &progress)
        : handle_(handle), progress_(progress)
    {
        size_ = size;
    }
    ~FileSource() override { native::close(handle_); }
    qint64 read(char *into, qint64 max) override
    {
        qint64 got = 0;
        // A non-zero code is a failure: the text is kept in `error`, and -1 makes fill stop
        // without replacing it.
        if (const int code = native::read(handle_, into, max, got)) {
            error = QStringLiteral("cannot read the file: %1").arg(native::errorText(code));
            return -1;
        }
        done_ += got;
        if (progress_)
            progress_(done_, size_);
        return got;
    }

private:
    native::Handle handle_;
    const FileProgress &progress_;
    qint64 done_ = 0;
};

ArchiveLoadResult refused(const QString &why)
{
    ArchiveLoadResult r;
    r.error = why;
    return r;
}

// Reads the first `head` bytes only to choose the form, then hands the same window to the matching
// decoder.
ArchiveLoadResult decode(archivecodec::ByteSource &source)
{
    using namespace archivecodec;
    if (source.size() == 0)
        return refused(QStringLiteral("the file is empty"));
    // Enough of the start to tell the forms apart: a byte order mark and the longer mark.
    ByteWindow in(source);
    const QByteArrayView bom("\xEF\xBB\xBF");
    // The length is capped at the file's size, so a file shorter than the mark plus the byte order
    // mark is still read and refused with words.
    const qsizetype head = static_cast<qsizetype>(std::min<qint64>(source.size(), bom.size() + sizeof kTextMagic));
    if (!in.ensure(head))
        return refused(in.readError());
    const QByteArrayView first = in.peek(head);
    // The binary mark is checked on the raw bytes; a byte order mark is tolerated only in front of
    // the text mark.
    if (first.startsWith(QByteArrayView(kBinaryMagic, sizeof kBinaryMagic)))
        return decodeBinary(in);
    // An editor may have put a byte order mark in front of the text form; it is read over.
    const bool marked = first.startsWith(bom);
    if ((marked ? first.sliced(bom.size()) : first).startsWith(QByteArrayView(kTextMagic))) {
        if (marked)
            in.skip(bom.size());
        return decodeText(in);
    }
    return refused(QStringLiteral("not an archive file: it starts neither with the text nor with the binary mark"));
}

} // namespace

ArchiveLoadResult loadArchiveData(const QByteArray &data)
{
    archivecodec::MemorySource source(data);
    return decode(source);
}

ArchiveLoadResult loadArchive(const QString &path, const FileProgress &progress)
{
    // Opened without waiting and looked at before a byte is read: a FIFO, a device or a folder
    // is refused here, and so is a file larger than any archive may be.
    native::Handle handle = native::kNoHandle;
    native::Kind kind = native::Kind::Other;
    qint64 size = 0;
    if (const int code = native::openForReading(path, handle, kind, size))
        return refused(QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), native::errorText(code)));
    if (kind == native::Kind::Folder)
        return refused(QStringLiteral("a folder, not an archive file"));
    if (kind != native::Kind::Regular)
        return refused(QStringLiteral("not a regular file (a device, a FIFO or a socket); nothing was read from it"));
    // The source is built before the size check, so its destructor closes the handle on every
    // return after the open succeeds.
    FileSource source(handle, size, progress);
    if (size > kMaxArchiveMemory)
        return refused(QStringLiteral("the file holds %1 bytes; an archive this program reads holds at most %2")
                           .arg(size)
                           .arg(kMaxArchiveMemory));
    // Running out of memory in any allocation during decoding becomes a refusal instead of ending
    // the program.
    try {
        return decode(source);
    } catch (const std::bad_alloc &) {
        return refused(QStringLiteral("there is not enough memory to read the file"));
    }
}

// Returns an empty array when the order names a row the table does not have.
QByteArray encodeArchive(const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form)
{
    const std::vector<int> rows = allRows(table, order);
    if (!orderIsSound(table, rows))
        return {};
    return form == ArchiveForm::Binary ? archivecodec::encodeBinary(table, rows)
                                       : archivecodec::encodeText(table, rows);
}

bool saveArchive(const QString &path, const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form,
                 QString *error, const FileProgress &progress)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Checked here as well so the failure comes with words; encodeArchive alone would only return
    // empty bytes.
    if (!orderIsSound(table, order))
        return fail(QStringLiteral("the row order names rows the table does not have"));
    const QByteArray bytes = encodeArchive(table, order, form);
    // Written beside the target and renamed over it: a failure leaves the old file whole.
    if (!progress) {
        files::FileError failure;
        if (!files::writeFile(path, bytes, &failure))
            return fail(failure.text());
        return true;
    }
    // The same, piece by piece, telling how far it got.
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    files::CheckedFile file(path);
    if (!file.open())
        return fail(file.failure().text());
    // Writing stops at the first failed write; commit then reports that failure.
    for (qsizetype at = 0; at < bytes.size() && !file.failed(); at += kPiece) {
        const qsizetype n = std::min(kPiece, bytes.size() - at);
        file.write(bytes.constData() + at, n);
        progress(at + n, bytes.size());
    }
    if (!file.commit())
        return fail(file.failure().text());
    return true;
}

} // namespace skeram
