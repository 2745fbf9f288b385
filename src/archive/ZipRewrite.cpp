/*
 * Copies a ZIP archive from one device to another, letting per-member editors rewrite chosen
 * members on the way. readDirectory parses the end record and central directory into Member
 * entries. rewriteZip then walks those entries in directory order and rebuilds each local header.
 * It either copies a member's compressed bytes unchanged or runs editMember, which inflates the
 * member, streams it through a ZipMemberEditor and deflates the result through a Deflater. Each
 * member's new offset and fields are patched into a copy of its directory record, and the new
 * directory and end record are written last, so output goes forward in one pass.
 */
#include "archive/ZipRewrite.h"

#include "archive/Crc32.h"

#include <QIODevice>
#include <QtEndian>
#include <charconv>
#include <vector>

#include <zlib.h>

namespace skeram {

namespace {

// A record's signature and the size of its fixed part (APPNOTE 4.3.7, 4.3.12, 4.3.16).
struct RecordHead {
    quint32 signature;
    int size;
};
// Fixed-part sizes: a local header has 30 bytes before its name, a central record 46 before its
// name, extra field and comment, and the end record 22 before its comment.
constexpr RecordHead kLocal{0x04034b50, 30};
constexpr RecordHead kCentral{0x02014b50, 46};
constexpr RecordHead kEnd{0x06054b50, 22};
constexpr quint32 kDescriptorSig = 0x08074b50; // 4.3.9
constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kVersionDeflate = 20;
// Flag bit 0 marks an encrypted member and bit 3 a data descriptor; 0xFFFFFFFF in a 32-bit field
// means the real value is in a ZIP64 extra field, which this code does not read.
constexpr quint16 kEncrypted = 0x0001;
constexpr quint16 kDataDescriptor = 0x0008;
constexpr quint32 kZip64Mark = 0xFFFFFFFF;
// 64 KiB, the size of each read from in and of the Deflater's output buffer.
constexpr qint64 kChunk = qint64(1) << 16;

// ZIP stores every integer little-endian; these read from raw bytes and append to them in that
// order.
quint16 u16(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const char *p) { return qFromLittleEndian<quint32>(p); }
void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

// One member as the central directory gives it; rewriteZip later overwrites flags, method, crc and
// sizes with what it writes, while central keeps the original bytes so the name, extra field and
// comment pass through unchanged.
struct Member {
    QByteArray central; // the whole central directory record, name, extra and comment included
    quint16 flags, method;
    quint32 crc, packed, size, localOffset;
    QByteArray name;
};

// Reads exactly n bytes at offset at; a failed seek or a short read past the end of the file gives
// false.
bool readAt(QIODevice &in, qint64 at, qint64 n, QByteArray &into)
{
    if (!in.seek(at))
        return false;
    into = in.read(n);
    return into.size() == n;
}

// The archive's members from its end record and central directory; false when it is none this
// reads.
bool readDirectory(QIODevice &in, std::vector<Member> &members)
{
    const qint64 total = in.size();
    // The end record lies within its 22 fixed bytes plus a comment of at most 65535 bytes from the
    // end, so only that tail is read: for a 1,000-byte file the whole file, for a 10 MB one the
    // last 65,557 bytes.
    const qint64 tail = std::min<qint64>(total, kEnd.size + 0xFFFF);
    QByteArray end;
    if (total < kEnd.size || !readAt(in, total - tail, tail, end))
        return false;
    // Scans backwards from the last position where a whole fixed part fits, so the signature
    // nearest the end is taken.
    qsizetype e = end.size() - kEnd.size;
    while (e >= 0 && u32(end.constData() + e) != kEnd.signature)
        --e;
    if (e < 0)
        return false;
    const char *eocd = end.constData() + e;
    const quint16 entries = u16(eocd + 10);
    const quint32 dirSize = u32(eocd + 12), dirOffset = u32(eocd + 16);
    // Offsets 4 and 6 are disk numbers and 8 the entries on this disk, so anything but a
    // single-disk archive is refused, as are a ZIP64 directory offset and a directory reaching
    // past the end of the file.
    if (u16(eocd + 4) != 0 || u16(eocd + 6) != 0 || u16(eocd + 8) != entries || dirOffset == kZip64Mark ||
        qint64(dirOffset) + dirSize > total)
        return false;
    QByteArray dir;
    if (!readAt(in, dirOffset, dirSize, dir))
        return false;
    qsizetype at = 0;
    for (int i = 0; i < entries; ++i) {
        if (at + kCentral.size > dir.size() || u32(dir.constData() + at) != kCentral.signature)
            return false;
        const char *c = dir.constData() + at;
        // A record is 46 fixed bytes plus the name, extra and comment lengths at offsets 28, 30
        // and 32; a name of 14 bytes with no extra field or comment gives 60 bytes.
        const qsizetype length = kCentral.size + u16(c + 28) + u16(c + 30) + u16(c + 32);
        if (at + length > dir.size())
            return false;
        Member m;
        m.central = dir.mid(at, length);
        m.flags = u16(c + 8);
        m.method = u16(c + 10);
        m.crc = u32(c + 16);
        m.packed = u32(c + 20);
        m.size = u32(c + 24);
        m.localOffset = u32(c + 42);
        m.name = dir.mid(at + kCentral.size, u16(c + 28));
        // Refused before any output is written: encrypted members, ZIP64 markers in sizes or
        // offset, methods other than stored or deflate, and a local header that cannot fit in the
        // file.
        if ((m.flags & kEncrypted) || m.packed == kZip64Mark || m.size == kZip64Mark || m.localOffset == kZip64Mark ||
            (m.method != kStored && m.method != kDeflated) || qint64(m.localOffset) + kLocal.size > total)
            return false;
        members.push_back(std::move(m));
        at += length;
    }
    return true;
}

// Compression of the edited members: at zlib's default (6) a sheet of 65,534 rows takes about
// 0.7 s more to write for 5 % less; level 5 keeps the size within that and takes 0.4 s.
constexpr int kLevel = 5;

// Deflates what an editor gives, in one raw deflate stream, into out.
class Deflater {
public:
    // Negative window bits give a raw deflate stream with no zlib header or trailer, which is the
    // form a ZIP member holds; a failed init leaves ok_ false, which editMember checks first.
    Deflater(QIODevice &out) : out_(out) { ok_ = deflateInit2(&z_, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
    ~Deflater() { deflateEnd(&z_); }
    // Keeps a running CRC and length of the uncompressed input for the data descriptor, and counts
    // the compressed bytes written.
    bool add(const QByteArray &plain, bool last)
    {
        crc_ = crc32(plain, crc_);
        size_ += plain.size();
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
        z_.avail_in = static_cast<uInt>(plain.size());
        char buffer[kChunk];
        int rc;
        do {
            z_.next_out = reinterpret_cast<Bytef *>(buffer);
            z_.avail_out = sizeof buffer;
            rc = deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
            if (rc == Z_STREAM_ERROR)
                return ok_ = false;
            const qint64 n = qint64(sizeof buffer) - z_.avail_out;
            if (out_.write(buffer, n) != n)
                return ok_ = false;
            packed_ += n;
        } while (z_.avail_out == 0 || (last && rc != Z_STREAM_END));
        return ok_;
    }
    bool ok() const { return ok_; }
    quint32 crc() const { return crc_; }
    qint64 size() const { return size_; }
    qint64 packed() const { return packed_; }

private:
    QIODevice &out_;
    z_stream z_{};
    bool ok_ = false;
    quint32 crc_ = 0;
    qint64 size_ = 0, packed_ = 0;
};

// NotZip covers unreadable or inconsistent input and WriteFailed a short write to out, so
// rewriteZip can report which device failed.
enum class Outcome { Done, NotZip, WriteFailed };

// Inflates a member's bytes from in (at dataAt), hands them to the editor and deflates the result
// to out; the checksum and size of what was read are checked against the directory's.
Outcome editMember(QIODevice &in, qint64 dataAt, const Member &m, ZipMemberEditor &editor, Deflater &deflater)
{
    if (!deflater.ok() || !in.seek(dataAt))
        return Outcome::NotZip;
    // The checksum and size of the original bytes read, checked against the directory; the
    // deflater keeps its own for the edited bytes.
    quint32 crc = 0;
    qint64 size = 0;
    auto pass = [&](QByteArrayView plain) {
        crc = crc32(plain, crc);
        size += plain.size();
        return deflater.add(editor.feed(plain), false);
    };
    z_stream z{};
    if (m.method == kDeflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return Outcome::NotZip;
    // Ends the inflater on every return path, but only when inflateInit2 was called.
    struct End {
        z_stream &z;
        bool on;
        ~End()
        {
            if (on)
                inflateEnd(&z);
        }
    } end{z, m.method == kDeflated};
    std::vector<char> plain(1 << 18); // what one inflate call may give
    bool streamEnded = m.method == kStored;
    // left counts compressed bytes still to read; each read takes at most 64 KiB, and an empty
    // read before the end means the member is cut short.
    for (qint64 left = m.packed; left > 0;) {
        const QByteArray chunk = in.read(std::min(left, kChunk));
        if (chunk.isEmpty())
            return Outcome::NotZip;
        left -= chunk.size();
        if (m.method == kStored) {
            if (!pass(chunk))
                return Outcome::WriteFailed;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(chunk.constData()));
        z.avail_in = static_cast<uInt>(chunk.size());
        // Once the stream has ended, any compressed bytes left are read but not inflated.
        while (z.avail_in > 0 && !streamEnded) {
            z.next_out = reinterpret_cast<Bytef *>(plain.data());
            z.avail_out = static_cast<uInt>(plain.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                return Outcome::NotZip;
            const qsizetype n = static_cast<qsizetype>(plain.size() - z.avail_out);
            if (n > 0 && !pass(QByteArrayView(plain.data(), n)))
                return Outcome::WriteFailed;
            streamEnded = rc == Z_STREAM_END;
            // Z_BUF_ERROR with no output means inflate needs more input, so the next chunk is
            // read.
            if (rc == Z_BUF_ERROR && n == 0)
                break;
        }
    }
    // What was held back in the inflater's window.
    while (!streamEnded && m.method == kDeflated) {
        z.next_out = reinterpret_cast<Bytef *>(plain.data());
        z.avail_out = static_cast<uInt>(plain.size());
        const int rc = inflate(&z, Z_FINISH);
        const qsizetype n = static_cast<qsizetype>(plain.size() - z.avail_out);
        if (n > 0 && !pass(QByteArrayView(plain.data(), n)))
            return Outcome::WriteFailed;
        // With no input left, a call that yields nothing without reaching the stream's end means
        // the data is truncated.
        if (rc == Z_STREAM_END)
            streamEnded = true;
        else if (n == 0)
            return Outcome::NotZip;
    }
    // A member that inflates to other bytes or another length than its directory record states is
    // reported as an unreadable archive.
    if (crc != m.crc || size != m.size)
        return Outcome::NotZip;
    // The editor's held-back bytes are the final piece, and last set to true closes the deflate
    // stream.
    return deflater.add(editor.finish(), true) ? Outcome::Done : Outcome::WriteFailed;
}

// Buffers the whole member and returns nothing from feed, so all of its output comes from one call
// of edit at finish.
class WholeMember final : public ZipMemberEditor {
public:
    explicit WholeMember(std::function<QByteArray(QByteArray)> edit) : edit_(std::move(edit)) {}
    QByteArray feed(QByteArrayView piece) override
    {
        all_ += piece;
        return {};
    }
    QByteArray finish() override { return edit_(std::move(all_)); }

private:
    std::function<QByteArray(QByteArray)> edit_;
    QByteArray all_;
};

// Rewrites the contents of each <v>...</v> with shortestNumber while streaming, holding back any
// tail that could be an unfinished tag or number.
class SheetNumbers final : public ZipMemberEditor {
public:
    QByteArray feed(QByteArrayView piece) override
    {
        held_ += piece;
        QByteArray out;
        out.reserve(held_.size());
        qsizetype pos = 0;
        while (true) {
            const qsizetype open = held_.indexOf("<v>", pos);
            if (open < 0) {
                // Up to the last two bytes, which may begin a "<v>".
                const qsizetype keep = std::max<qsizetype>(pos, held_.size() - 2);
                out.append(held_.constData() + pos, keep - pos);
                pos = keep;
                break;
            }
            // A <v> whose </v> has not arrived yet is held from the <v> on, so its number is
            // edited whole once a later piece completes it; a piece ending in <v>67.5999 emits
            // nothing of that cell.
            const qsizetype close = held_.indexOf("</v>", open + 3);
            if (close < 0) {
                out.append(held_.constData() + pos, open - pos);
                pos = open;
                break;
            }
            out.append(held_.constData() + pos, open + 3 - pos);
            out += shortestNumber(QByteArrayView(held_).sliced(open + 3, close - open - 3));
            out += "</v>";
            pos = close + 4;
        }
        // What was emitted is dropped, so held_ keeps only the unprocessed tail for the next
        // piece.
        held_.remove(0, pos);
        return out;
    }
    // Whatever is still held at the end of the member goes out unedited.
    QByteArray finish() override { return std::exchange(held_, {}); }

private:
    QByteArray held_;
};

} // namespace

// The text must parse in full as a double, or it is returned as it is. std::to_chars without a
// precision gives the shortest form that reads back as the same value: 67.59999999999999 parses to
// the double nearest 67.6 and comes back as 67.6.
QByteArray shortestNumber(QByteArrayView text)
{
    double v = 0;
    const char *first = text.data(), *last = text.data() + text.size();
    // std::from_chars takes no leading "+", nor does a number a spreadsheet library writes.
    const auto parsed = std::from_chars(first, last, v);
    if (text.isEmpty() || parsed.ec != std::errc() || parsed.ptr != last)
        return text.toByteArray();
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (written.ec != std::errc())
        return text.toByteArray();
    return QByteArray(buffer, written.ptr - buffer);
}

std::unique_ptr<ZipMemberEditor> wholeMemberEditor(std::function<QByteArray(QByteArray)> edit)
{
    return std::make_unique<WholeMember>(std::move(edit));
}

std::unique_ptr<ZipMemberEditor> sheetNumberEditor() { return std::make_unique<SheetNumbers>(); }

// Members are written in directory order, and written counts the bytes so far to give each one's
// new offset; out is only appended to, never sought.
bool rewriteZip(QIODevice &in, QIODevice &out, const ZipEditorFor &editorFor, QString *why)
{
    auto fail = [&](const QString &w) {
        if (why)
            *why = w;
        return false;
    };
    const QString notZip = QStringLiteral("the workbook is not a ZIP archive this program can rewrite");
    const auto writeFailed = [&] { return QStringLiteral("cannot write the workbook: %1").arg(out.errorString()); };
    std::vector<Member> members;
    if (!readDirectory(in, members))
        return fail(notZip);

    auto write = [&](const QByteArray &bytes) { return out.write(bytes) == bytes.size(); };
    QByteArray newDir;
    qint64 written = 0;
    for (Member &m : members) {
        QByteArray local;
        if (!readAt(in, m.localOffset, kLocal.size, local) || u32(local.constData()) != kLocal.signature)
            return fail(notZip);
        // Data starts after the local header's own name and extra lengths, at offsets 26 and 28,
        // which may differ from the directory's.
        const qint64 dataAt = qint64(m.localOffset) + kLocal.size + u16(local.constData() + 26) + u16(local.constData() + 28);
        if (dataAt + m.packed > in.size())
            return fail(notZip);
        const std::unique_ptr<ZipMemberEditor> editor = editorFor(m.name);
        // The member's new local offset is the byte count written before it; the check after each
        // member keeps it within 32 bits.
        const quint32 offset = static_cast<quint32>(written);
        quint16 version = u16(m.central.constData() + 6);
        if (editor) {
            // Sizes and checksum follow the data; the directory has them too.
            m.flags = static_cast<quint16>((m.flags & ~kDataDescriptor) | kDataDescriptor);
            m.method = kDeflated;
            m.crc = m.packed = m.size = 0;
            version = std::max(version, kVersionDeflate);
        } else {
            m.flags &= ~kDataDescriptor; // sizes and checksum stand in the local header
        }

        // The local header, rebuilt from the directory; no extra field.
        QByteArray header;
        put32(header, kLocal.signature);
        put16(header, version);
        put16(header, m.flags);
        put16(header, m.method);
        // Offsets 12 to 15 of the directory record hold the modification time and date, which the
        // new header keeps.
        header.append(m.central.constData() + 12, 4); // time and date
        put32(header, m.crc);
        put32(header, m.packed);
        put32(header, m.size);
        put16(header, static_cast<quint16>(m.name.size()));
        // Extra field length 0, so local extra fields are not carried over.
        put16(header, 0);
        header += m.name;
        if (!write(header))
            return fail(writeFailed());
        written += header.size();

        if (editor) {
            // m already has its method, CRC and sizes set for the new header, so the reading
            // checks use a copy restored from the original directory bytes.
            Member original = m;
            // The directory's own record of the member, for the checks while reading.
            original.method = u16(m.central.constData() + 10);
            original.crc = u32(m.central.constData() + 16);
            original.packed = u32(m.central.constData() + 20);
            original.size = u32(m.central.constData() + 24);
            Deflater deflater(out);
            switch (editMember(in, dataAt, original, *editor, deflater)) {
            case Outcome::NotZip: return fail(notZip);
            case Outcome::WriteFailed: return fail(writeFailed());
            case Outcome::Done: break;
            }
            // Sizes at or above 0xFFFFFFFF would need ZIP64, which this writer does not produce.
            if (deflater.packed() >= qint64(kZip64Mark) || deflater.size() >= qint64(kZip64Mark))
                return fail(notZip);
            m.crc = deflater.crc();
            m.packed = static_cast<quint32>(deflater.packed());
            m.size = static_cast<quint32>(deflater.size());
            QByteArray descriptor;
            // The data descriptor is 16 bytes: signature, CRC, compressed size and uncompressed
            // size.
            put32(descriptor, kDescriptorSig);
            put32(descriptor, m.crc);
            put32(descriptor, m.packed);
            put32(descriptor, m.size);
            if (!write(descriptor))
                return fail(writeFailed());
            written += m.packed + descriptor.size();
        } else {
            if (!in.seek(dataAt))
                return fail(notZip);
            // Unedited members are copied in chunks of at most 64 KiB without being inflated.
            for (qint64 left = m.packed; left > 0;) {
                const QByteArray chunk = in.read(std::min(left, kChunk));
                if (chunk.isEmpty())
                    return fail(notZip);
                if (!write(chunk))
                    return fail(writeFailed());
                left -= chunk.size();
            }
            written += m.packed;
        }
        if (written >= qint64(kZip64Mark))
            return fail(notZip);

        // The directory record: the same, with what changed.
        QByteArray record = m.central;
        // Only version needed, flags, method, CRC, sizes and local offset change; version made by,
        // time, attributes, name, extra field and comment stay as read.
        qToLittleEndian(version, record.data() + 6);
        qToLittleEndian(m.flags, record.data() + 8);
        qToLittleEndian(m.method, record.data() + 10);
        qToLittleEndian(m.crc, record.data() + 16);
        qToLittleEndian(m.packed, record.data() + 20);
        qToLittleEndian(m.size, record.data() + 24);
        qToLittleEndian(offset, record.data() + 42);
        newDir += record;
    }
    QByteArray endRecord;
    put32(endRecord, kEnd.signature);
    // Single disk, the entry count twice, the directory's size and its offset right after the last
    // member, and no archive comment.
    put16(endRecord, 0);
    put16(endRecord, 0);
    put16(endRecord, static_cast<quint16>(members.size()));
    put16(endRecord, static_cast<quint16>(members.size()));
    put32(endRecord, static_cast<quint32>(newDir.size()));
    put32(endRecord, static_cast<quint32>(written));
    put16(endRecord, 0);
    if (!write(newDir) || !write(endRecord))
        return fail(writeFailed());
    return true;
}

} // namespace skeram
