#include "archive/ArchiveFile.h"

#include "archive/ArchiveCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace skeram {

namespace archivecodec {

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
const qint64 kFirstMSecs = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
const qint64 kLastMSecs = QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
} // namespace

qint64 wallClockMSecs(const QDateTime &dt)
{
    // The row holds the instrument's wall clock; whatever zone the value carries, its date and
    // time as shown are what is stored.
    if (dt.timeSpec() == Qt::UTC)
        return dt.toMSecsSinceEpoch();
    return QDateTime(dt.date(), dt.time(), Qt::UTC).toMSecsSinceEpoch();
}

std::optional<QDateTime> wallClockFromMSecs(qint64 ms)
{
    if (ms < kFirstMSecs || ms > kLastMSecs)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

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
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

bool TextCache::decode(QByteArrayView bytes, QString &text)
{
    quint32 h = 2166136261u; // FNV-1a
    for (const char c : bytes)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    Slot &slot = slots_[h % kSlots];
    if (slot.used && slot.bytes == bytes) {
        text = slot.text;
        return true;
    }
    if (!isValidUtf8(bytes))
        return false;
    text = ArchiveTable::fitText(QString::fromUtf8(bytes));
    slot = Slot{bytes, text, true};
    return true;
}

} // namespace archivecodec

namespace {

std::vector<int> allRows(const ArchiveTable &table, const std::vector<int> &order)
{
    if (!order.empty())
        return order;
    std::vector<int> rows(static_cast<size_t>(table.size()));
    for (int i = 0; i < table.size(); ++i)
        rows[static_cast<size_t>(i)] = i;
    return rows;
}

bool orderIsSound(const ArchiveTable &table, const std::vector<int> &order)
{
    for (int r : order)
        if (r < 0 || r >= table.size())
            return false;
    return true;
}

} // namespace

ArchiveLoadResult loadArchiveData(const QByteArray &data)
{
    using namespace archivecodec;
    const QByteArrayView view(data);
    if (view.isEmpty()) {
        ArchiveLoadResult r;
        r.error = QStringLiteral("the file is empty");
        return r;
    }
    if (view.startsWith(QByteArrayView(kBinaryMagic, sizeof kBinaryMagic)))
        return decodeBinary(view);
    // An editor may have put a byte order mark in front of the text form.
    const QByteArrayView bom("\xEF\xBB\xBF");
    const QByteArrayView text = view.startsWith(bom) ? view.sliced(bom.size()) : view;
    if (text.startsWith(QByteArrayView(kTextMagic)))
        return decodeText(text);
    ArchiveLoadResult r;
    r.error = QStringLiteral("not an archive file: it starts neither with the text nor with the binary mark");
    return r;
}

ArchiveLoadResult loadArchive(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ArchiveLoadResult r;
        r.error = QStringLiteral("cannot open %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return r;
    }
    // The largest archive worth holding is far below this; a larger file is something else.
    constexpr qint64 kMaxFileSize = qint64(1) << 30;
    if (file.size() > kMaxFileSize) {
        ArchiveLoadResult r;
        r.error = QStringLiteral("the file is too large for an archive (%1 bytes)").arg(file.size());
        return r;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        ArchiveLoadResult r;
        r.error = QStringLiteral("cannot read %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
        return r;
    }
    return loadArchiveData(data);
}

QByteArray encodeArchive(const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form)
{
    const std::vector<int> rows = allRows(table, order);
    if (!orderIsSound(table, rows))
        return {};
    return form == ArchiveForm::Binary ? archivecodec::encodeBinary(table, rows)
                                       : archivecodec::encodeText(table, rows);
}

bool saveArchive(const QString &path, const ArchiveTable &table, const std::vector<int> &order, ArchiveForm form,
                 QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!orderIsSound(table, order))
        return fail(QStringLiteral("the row order names rows the table does not have"));
    const QByteArray bytes = encodeArchive(table, order, form);
    // Written beside the target and renamed over it: a failure leaves the old file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(QStringLiteral("cannot write %1: %2").arg(path, why));
    }
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace skeram
