// The binary form of an archive file; every number little-endian.
//
//   offset 0   8 bytes   magic 89 53 4B 52 0D 0A 1A 0A
//   offset 8   u16       version (2; version 1 has no checksum at the end)
//   offset 10  u16       field count (10)
//   offset 12  per field: u8 name length, name (ASCII), u8 type code, u16 size
//   then       u32       row count
//   then       the rows, each field in order:
//                integer  i32
//                datetime i64 milliseconds since 1970-01-01 00:00:00 of the wall clock,
//                         INT64_MIN for a row without a date
//                float    f64 (IEEE 754 bits)
//                string   u8 byte length, UTF-8 bytes
//                blob     u32 byte length, bytes
//   then       u32       CRC-32 over every byte before it (version 2); version 1 ends with the
//                        last row.

#include "archive/ArchiveCodec.h"

#include "archive/Crc32.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace skeram::archivecodec {

namespace {

// Offsets of the header fields; used only by the assertions and as the positions reported in
// errors.
constexpr qsizetype kMagicOffset = 0;
constexpr qsizetype kMagicSize = sizeof kBinaryMagic;
constexpr qsizetype kVersionOffset = 8;
constexpr qsizetype kFieldCountOffset = 10;
constexpr qsizetype kFieldsOffset = 12;

constexpr qsizetype kU8 = 1, kU16 = 2, kU32 = 4, kI32 = 4, kI64 = 8, kF64 = 8;
constexpr qsizetype kMaxTextBytes = 255; // what the u8 length can say

// The smallest encoding of a value: an empty text is its u8 length alone, and an empty blob is its
// u32 length alone.
qsizetype minimumSize(FieldType type)
{
    switch (type) {
    case FieldType::Integer: return kI32;
    case FieldType::DateTime: return kI64;
    case FieldType::Float: return kF64;
    case FieldType::String: return kU8;
    case FieldType::Blob: return kU32;
    }
    return 0;
}

// For the ten fields this is 4+8+8+1+4+1+4+1+4+8 = 43 bytes, the least any row can occupy.
qsizetype minimumRowSize()
{
    qsizetype n = 0;
    for (const FieldDef &f : archiveFields())
        n += minimumSize(f.type);
    return n;
}

// ---- writing -------------------------------------------------------------------------------

template <typename T> void put(QByteArray &out, T v)
{
    char buf[sizeof(T)];
    qToLittleEndian(v, buf);
    out.append(buf, sizeof(T));
}

void putText(QByteArray &out, const QString &text)
{
    QByteArray utf8 = ArchiveTable::fitText(text).toUtf8();
    if (utf8.size() > kMaxTextBytes)
        utf8.truncate(kMaxTextBytes); // not reached: 15 characters take at most 45 bytes
    put<quint8>(out, static_cast<quint8>(utf8.size()));
    out.append(utf8);
}

void putBlob(QByteArray &out, const QByteArray &bytes)
{
    // A longer blob is cut to kMaxBlobSize bytes, the largest length the reader accepts.
    const qsizetype n = std::min<qsizetype>(bytes.size(), kMaxBlobSize);
    put<quint32>(out, static_cast<quint32>(n));
    out.append(bytes.constData(), n);
}

// One value of a row, by the field's type.
void putValue(QByteArray &out, qint32 v) { put<qint32>(out, v); }
// The double's bits are stored unchanged, so the value reads back exactly.
void putValue(QByteArray &out, double v) { put<quint64>(out, std::bit_cast<quint64>(v)); }
// A row without a date is written as kNoDate, which the reader turns back into a null QDateTime.
void putValue(QByteArray &out, const QDateTime &v) { put<qint64>(out, v.isValid() ? wallClockMSecs(v) : kNoDate); }
void putValue(QByteArray &out, const QString &v) { putText(out, v); }
void putValue(QByteArray &out, const QByteArray &v) { putBlob(out, v); }

// ---- reading -------------------------------------------------------------------------------

struct Cursor {
    explicit Cursor(ByteWindow &window) : in(window) {}

    ByteWindow &in;
    QString error;
    qint64 errorAt = 0;
    TextCache texts;

    qint64 left() const { return in.left(); }
    qint64 pos() const { return in.offset(); }
    // Only the first failure is kept, so a caller further up that fails again cannot hide the real
    // cause. It always returns false, so callers can write "return fail(...)".
    bool fail(const QString &why, qint64 at)
    {
        if (error.isEmpty()) {
            error = why;
            errorAt = at;
        }
        return false;
    }
    // Tells a failing source apart from a file that ends early, and reports whichever it is.
    bool need(qsizetype n, const char *what)
    {
        if (in.ensure(n))
            return true;
        if (in.readFailed())
            return fail(in.readError(), pos());
        return fail(QStringLiteral("the file ends inside %1 (it may be cut short)").arg(QLatin1String(what)), pos());
    }
    template <typename T> bool get(T &v, const char *what)
    {
        if (!need(sizeof(T), what))
            return false;
        // The value is taken from the peeked bytes before skip, while the view is still valid.
        v = qFromLittleEndian<T>(in.peek(sizeof(T)).data());
        in.skip(sizeof(T));
        return true;
    }
    bool getDouble(double &v, const char *what)
    {
        quint64 bits;
        if (!get(bits, what))
            return false;
        v = std::bit_cast<double>(bits);
        return true;
    }
    bool getText(QString &v, const char *what)
    {
        // The error offset is that of the length byte, not of the text bytes that failed to
        // decode.
        const qint64 at = pos();
        quint8 n;
        if (!get(n, what) || !need(n, what))
            return false;
        if (!texts.decode(in.peek(n), v))
            return fail(QStringLiteral("%1 is not valid UTF-8").arg(QLatin1String(what)), at);
        in.skip(n);
        return true;
    }
    bool getBlob(QByteArray &v, const char *what)
    {
        const qint64 at = pos();
        quint32 n;
        if (!get(n, what))
            return false;
        // The length is checked before need() asks the window to hold that many bytes, so a
        // damaged length cannot make it buffer up to 4 GiB.
        if (n > static_cast<quint32>(kMaxBlobSize))
            return fail(QStringLiteral("%1 claims %2 bytes, more than %3").arg(QLatin1String(what)).arg(n).arg(kMaxBlobSize), at);
        if (!need(static_cast<qsizetype>(n), what))
            return false;
        v = in.peek(static_cast<qsizetype>(n)).toByteArray();
        in.skip(static_cast<qsizetype>(n));
        return true;
    }
    bool getValue(qint32 &v, const char *what) { return get(v, what); }
    bool getValue(double &v, const char *what) { return getDouble(v, what); }
    bool getValue(QString &v, const char *what) { return getText(v, what); }
    bool getValue(QByteArray &v, const char *what) { return getBlob(v, what); }
    bool getValue(QDateTime &v, const char *what)
    {
        const qint64 at = pos();
        qint64 ms;
        if (!get(ms, what))
            return false;
        if (ms == kNoDate) {
            v = QDateTime();
            return true;
        }
        // Empty for milliseconds outside the years 1 to 9999, which is reported as an impossible
        // date at the value's offset.
        const auto dt = wallClockFromMSecs(ms);
        if (!dt)
            return fail(QStringLiteral("%1 holds an impossible date (%2 ms)").arg(QLatin1String(what)).arg(ms), at);
        v = *dt;
        return true;
    }
};

// "the field N", ..., for the messages about a row's values.
const std::array<QByteArray, ArchiveFieldCount> &fieldWords()
{
    // Built once, on first use, into static storage; the field readers then pass the constData()
    // of these strings as their messages' names.
    static const std::array<QByteArray, ArchiveFieldCount> words = [] {
        std::array<QByteArray, ArchiveFieldCount> w;
        for (int i = 0; i < ArchiveFieldCount; ++i)
            w[static_cast<size_t>(i)] = QByteArray("the field ") + archiveFields()[static_cast<size_t>(i)].name;
        return w;
    }();
    return words;
}

// The checksum at the end of a version 2 file against the bytes before it; the window is read
// on to the end for it.
bool checksumMatches(ByteWindow &in, qint64 size, quint32 &stored, quint32 &computed)
{
    // Reading on to the trailer feeds every remaining byte to the CRC. A source failure returns
    // true, so the caller reports the read error and not damage.
    if (!in.skipTo(size - kChecksumSize))
        return true; // a read error, reported as such
    computed = in.checksum();
    // The end was set before the trailer; moving it to the file's size lets ensure() reach the
    // four checksum bytes.
    in.setEnd(size);
    if (!in.ensure(kChecksumSize))
        return true;
    stored = qFromLittleEndian<quint32>(in.peek(kChecksumSize).data());
    in.skip(kChecksumSize);
    return stored == computed;
}

} // namespace

QByteArray encodeBinary(const ArchiveTable &table, const std::vector<int> &order)
{
    QByteArray out;
    // Only a size estimate for one allocation (400 bytes a row plus 256 for the header); the
    // output grows past it as needed.
    out.reserve(static_cast<qsizetype>(order.size()) * 400 + 256);
    out.append(kBinaryMagic, kMagicSize);
    put<quint16>(out, kBinaryVersion);
    put<quint16>(out, ArchiveFieldCount);
    for (const FieldDef &f : archiveFields()) {
        const auto len = static_cast<quint8>(std::strlen(f.name));
        put<quint8>(out, len);
        out.append(f.name, len);
        put<quint8>(out, typeCode(f.type));
        put<quint16>(out, static_cast<quint16>(f.size));
    }
    put<quint32>(out, static_cast<quint32>(order.size()));
    for (const int index : order) {
        const ArchiveRow &r = table.row(index);
        // The lambda returns nothing, so every field is visited, and the putValue overload is
        // picked by the member's type.
        forEachArchiveField([&](int, auto member) { putValue(out, r.*member); });
    }
    // The CRC covers every byte appended so far, from the magic to the last row.
    put<quint32>(out, crc32(out));
    return out;
}

ArchiveLoadResult decodeBinary(ByteWindow &window)
{
    ArchiveLoadResult result;
    result.form = ArchiveForm::Binary;
    Cursor in(window);
    // The window stands at offset 0, so the bytes left are the file's whole size; it is taken
    // before setEnd shrinks left().
    const qint64 size = window.left();
    bool checksummed = false;
    // Drops every row read so far and frees their memory. Both CRCs are shown as eight hex digits,
    // for example 0000abcd.
    auto damaged = [&](quint32 stored, quint32 computed) {
        result.ok = false;
        result.rows.clear();
        result.rows.shrink_to_fit();
        result.error = QStringLiteral("the file is damaged: its checksum (%1) does not match its contents (%2)")
                           .arg(stored, 8, 16, QLatin1Char('0'))
                           .arg(computed, 8, 16, QLatin1Char('0'));
        return result;
    };
    // A data error in a checksummed file first checks the trailer; a mismatch turns the report
    // into damage.
    auto failed = [&]() {
        // A damaged file says so first: its checksum tells damage from a file written wrongly.
        quint32 stored = 0, computed = 0;
        if (checksummed && !window.readFailed() && !checksumMatches(window, size, stored, computed))
            return damaged(stored, computed);
        result.ok = false;
        result.rows.clear();
        result.rows.shrink_to_fit();
        result.error = QStringLiteral("offset %1: %2").arg(in.errorAt).arg(in.error);
        return result;
    };

    Q_ASSERT(in.pos() == kMagicOffset);
    window.skip(kMagicSize);
    Q_ASSERT(in.pos() == kVersionOffset);
    quint16 version, fieldCount;
    if (!in.get(version, "the version"))
        return failed();
    if (version == kBinaryVersion) {
        // A version 2 file holds at least the 12 header bytes and the 4 checksum bytes, 16 in all.
        if (size < kFieldsOffset + kChecksumSize) {
            in.fail(QStringLiteral("the file ends before its checksum (it may be cut short)"), size);
            return failed();
        }
        // The rows end before the checksum, which covers every byte before it.
        window.setEnd(size - kChecksumSize);
        window.checksumUpTo(size - kChecksumSize);
        checksummed = true;
    } else if (version != kBinaryVersionWithoutChecksum) {
        in.fail(QStringLiteral("binary archive version %1 is not supported (this program reads versions %2 and %3)")
                    .arg(version)
                    .arg(kBinaryVersionWithoutChecksum)
                    .arg(kBinaryVersion),
                kVersionOffset);
        return failed();
    }
    if (!in.get(fieldCount, "the field count"))
        return failed();
    if (fieldCount != ArchiveFieldCount) {
        in.fail(QStringLiteral("the archive has %1 fields, not %2").arg(fieldCount).arg(ArchiveFieldCount), kFieldCountOffset);
        return failed();
    }
    Q_ASSERT(in.pos() == kFieldsOffset);

    const auto &defs = archiveFields();
    for (const FieldDef &f : defs) {
        const qint64 at = in.pos();
        quint8 len, code;
        quint16 size16;
        if (!in.get(len, "the field definitions") || !in.need(len, "the field definitions"))
            return failed();
        const QByteArray name = window.peek(len).toByteArray();
        window.skip(len);
        if (!in.get(code, "the field definitions") || !in.get(size16, "the field definitions"))
            return failed();
        // The file's field definitions must match the program's own in name, type code and size;
        // the first difference fails at that definition's offset.
        if (name != QByteArrayView(f.name) || code != typeCode(f.type) || size16 != f.size) {
            in.fail(QStringLiteral("the archive's fields differ: expected %1 (%2, size %3), found \"%4\" (type %5, size %6)")
                        .arg(QLatin1String(f.name), QLatin1String(typeName(f.type)))
                        .arg(f.size)
                        .arg(QString::fromLatin1(name))
                        .arg(code)
                        .arg(size16),
                    at);
            return failed();
        }
    }

    const qint64 countAt = in.pos();
    quint32 count;
    if (!in.get(count, "the row count"))
        return failed();
    // Checked against the bytes left, and against the memory allowed, before the rows are taken.
    if (static_cast<qint64>(count) * minimumRowSize() > in.left()) {
        in.fail(QStringLiteral("the row count %1 is more than the file can hold").arg(count), countAt);
        return failed();
    }
    // Too much memory is no damage: said as it is, without reading the file to its end.
    MemoryBudget budget{archiveMemoryAllowance(ArchiveForm::Binary, size)};
    if (!budget.take(static_cast<qint64>(count) * qint64(sizeof(ArchiveRow)))) {
        in.fail(budget.refusal(), countAt);
        // Cleared so that failed() reports the memory refusal and does not read the rest of the
        // file for the checksum.
        checksummed = false;
        return failed();
    }
    result.rows.reserve(count);

    const auto &words = fieldWords();
    for (quint32 i = 0; i < count; ++i) {
        ArchiveRow r;
        const bool read = forEachArchiveField(
            [&](int field, auto member) { return in.getValue(r.*member, words[static_cast<size_t>(field)].constData()); });
        if (!read) {
            // The 1-based row number is put before the message, while the offset of the failing
            // value is kept.
            in.error = QStringLiteral("row %1: %2").arg(i + 1).arg(in.error);
            return failed();
        }
        // Each impact list costs its size plus kAllocationOverhead. The cache's text bytes are
        // checked against the allowance without being added to used, since bytesTaken() is already
        // a running total.
        if ((!r.impacts.isEmpty() && !budget.take(r.impacts.size() + kAllocationOverhead)) ||
            budget.used + in.texts.bytesTaken() > budget.allowance) {
            in.fail(QStringLiteral("row %1: %2").arg(i + 1).arg(budget.refusal()), in.pos());
            checksummed = false;
            return failed();
        }
        result.rows.push_back(std::move(r));
    }
    // Bytes left before the trailer (or before the end, in version 1) mean the row count and the
    // contents disagree.
    if (in.left() != 0) {
        in.fail(QStringLiteral("%1 bytes follow the last row").arg(in.left()), in.pos());
        return failed();
    }
    if (checksummed) {
        // Cleared so that a failed() below does not check the trailer a second time.
        checksummed = false; // looked at here, once
        quint32 stored = 0, computed = 0;
        const bool matches = checksumMatches(window, size, stored, computed);
        // A read error wins over a mismatch, since the computed CRC may then cover only part of
        // the file.
        if (window.readFailed()) {
            in.fail(window.readError(), in.pos());
            return failed();
        }
        if (!matches)
            return damaged(stored, computed);
    }
    result.ok = true;
    return result;
}

} // namespace skeram::archivecodec
