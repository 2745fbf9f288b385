// The binary form of an archive file; every number little-endian.
//
//   offset 0   8 bytes   magic 89 53 4B 52 0D 0A 1A 0A
//   offset 8   u16       version (1)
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
//   the file ends with the last row.

#include "archive/ArchiveCodec.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace skeram::archivecodec {

namespace {

constexpr qsizetype kMagicOffset = 0;
constexpr qsizetype kMagicSize = sizeof kBinaryMagic;
constexpr qsizetype kVersionOffset = 8;
constexpr qsizetype kFieldCountOffset = 10;
constexpr qsizetype kFieldsOffset = 12;

constexpr qsizetype kU8 = 1, kU16 = 2, kU32 = 4, kI32 = 4, kI64 = 8, kF64 = 8;
constexpr qsizetype kMaxTextBytes = 255; // what the u8 length can say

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
    const qsizetype n = std::min<qsizetype>(bytes.size(), kMaxBlobSize);
    put<quint32>(out, static_cast<quint32>(n));
    out.append(bytes.constData(), n);
}

// ---- reading -------------------------------------------------------------------------------

struct Cursor {
    QByteArrayView data;
    qsizetype pos = 0;
    QString error;
    qsizetype errorAt = 0;
    TextCache texts;

    qsizetype left() const { return data.size() - pos; }
    bool fail(const QString &why, qsizetype at)
    {
        if (error.isEmpty()) {
            error = why;
            errorAt = at;
        }
        return false;
    }
    bool need(qsizetype n, const char *what)
    {
        if (left() >= n)
            return true;
        return fail(QStringLiteral("the file ends inside %1 (it may be cut short)").arg(QLatin1String(what)), pos);
    }
    template <typename T> bool get(T &v, const char *what)
    {
        if (!need(sizeof(T), what))
            return false;
        v = qFromLittleEndian<T>(data.data() + pos);
        pos += sizeof(T);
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
        const qsizetype at = pos;
        quint8 n;
        if (!get(n, what) || !need(n, what))
            return false;
        if (!texts.decode(data.sliced(pos, n), v))
            return fail(QStringLiteral("%1 is not valid UTF-8").arg(QLatin1String(what)), at);
        pos += n;
        return true;
    }
    bool getBlob(QByteArray &v, const char *what)
    {
        const qsizetype at = pos;
        quint32 n;
        if (!get(n, what))
            return false;
        if (n > static_cast<quint32>(kMaxBlobSize))
            return fail(QStringLiteral("%1 claims %2 bytes, more than %3").arg(QLatin1String(what)).arg(n).arg(kMaxBlobSize), at);
        if (!need(n, what))
            return false;
        v = data.sliced(pos, n).toByteArray();
        pos += n;
        return true;
    }
    bool getDateTime(QDateTime &v, const char *what)
    {
        const qsizetype at = pos;
        qint64 ms;
        if (!get(ms, what))
            return false;
        if (ms == kNoDate) {
            v = QDateTime();
            return true;
        }
        const auto dt = wallClockFromMSecs(ms);
        if (!dt)
            return fail(QStringLiteral("%1 holds an impossible date (%2 ms)").arg(QLatin1String(what)).arg(ms), at);
        v = *dt;
        return true;
    }
};

} // namespace

QByteArray encodeBinary(const ArchiveTable &table, const std::vector<int> &order)
{
    QByteArray out;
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
        put<qint32>(out, r.n);
        put<qint64>(out, r.dateTime.isValid() ? wallClockMSecs(r.dateTime) : kNoDate);
        put<quint64>(out, std::bit_cast<quint64>(r.reliability));
        putText(out, r.cls);
        put<qint32>(out, r.numberImp);
        putText(out, r.object);
        put<qint32>(out, r.nObject);
        putText(out, r.material);
        putBlob(out, r.impacts);
        put<quint64>(out, std::bit_cast<quint64>(r.mpa));
    }
    return out;
}

ArchiveLoadResult decodeBinary(QByteArrayView data)
{
    ArchiveLoadResult result;
    result.form = ArchiveForm::Binary;
    Cursor in;
    in.data = data;
    auto failed = [&]() {
        result.ok = false;
        result.rows.clear();
        result.error = QStringLiteral("offset %1: %2").arg(in.errorAt).arg(in.error);
        return result;
    };

    in.pos = kMagicOffset + kMagicSize;
    Q_ASSERT(in.pos == kVersionOffset);
    quint16 version, fieldCount;
    if (!in.get(version, "the version"))
        return failed();
    if (version != kBinaryVersion) {
        in.fail(QStringLiteral("binary archive version %1 is not supported (this program reads version %2)")
                    .arg(version)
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
    Q_ASSERT(in.pos == kFieldsOffset);

    const auto &defs = archiveFields();
    for (const FieldDef &f : defs) {
        const qsizetype at = in.pos;
        quint8 len, code;
        quint16 size;
        if (!in.get(len, "the field definitions") || !in.need(len, "the field definitions"))
            return failed();
        const QByteArrayView name = data.sliced(in.pos, len);
        in.pos += len;
        if (!in.get(code, "the field definitions") || !in.get(size, "the field definitions"))
            return failed();
        if (name != QByteArrayView(f.name) || code != typeCode(f.type) || size != f.size) {
            in.fail(QStringLiteral("the archive's fields differ: expected %1 (%2, size %3), found \"%4\" (type %5, size %6)")
                        .arg(QLatin1String(f.name), QLatin1String(typeName(f.type)))
                        .arg(f.size)
                        .arg(QString::fromLatin1(name.toByteArray()))
                        .arg(code)
                        .arg(size),
                    at);
            return failed();
        }
    }

    const qsizetype countAt = in.pos;
    quint32 count;
    if (!in.get(count, "the row count"))
        return failed();
    // Checked against the bytes left before anything is taken for the rows.
    if (static_cast<qint64>(count) * minimumRowSize() > in.left()) {
        in.fail(QStringLiteral("the row count %1 is more than the file can hold").arg(count), countAt);
        return failed();
    }
    result.rows.reserve(count);

    for (quint32 i = 0; i < count; ++i) {
        ArchiveRow r;
        if (!in.get(r.n, "the field N") || !in.getDateTime(r.dateTime, "the field DateTime") ||
            !in.getDouble(r.reliability, "the field Reliability") || !in.getText(r.cls, "the field Class") ||
            !in.get(r.numberImp, "the field NumberImp.") || !in.getText(r.object, "the field Object") ||
            !in.get(r.nObject, "the field N_Object") || !in.getText(r.material, "the field Material") ||
            !in.getBlob(r.impacts, "the field Impacts") || !in.getDouble(r.mpa, "the field MPa")) {
            in.error = QStringLiteral("row %1: %2").arg(i + 1).arg(in.error);
            return failed();
        }
        result.rows.push_back(std::move(r));
    }
    if (in.left() != 0) {
        in.fail(QStringLiteral("%1 bytes follow the last row").arg(in.left()), in.pos);
        return failed();
    }
    result.ok = true;
    return result;
}

} // namespace skeram::archivecodec
