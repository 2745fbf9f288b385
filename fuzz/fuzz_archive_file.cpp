// The archive file reader, both forms. Whatever the bytes, loading gives every row or an error;
// what loads must save and load again to the same bytes in either form; a saved binary file with
// one byte changed never loads (its checksum); no name keeps half of a surrogate pair; and the
// rows' CSV carries no character a spreadsheet file should not.
//
// The fuzzer's changes to a binary file would nearly always meet the checksum first and never
// reach the rows, so a binary file of the current version is also read with the checksum its
// changed bytes call for.

#include "archive/ArchiveFile.h"
#include "archive/Crc32.h"
#include "archive/CsvExport.h"

#include <QByteArray>
#include <QtEndian>
#include <cstdio>
#include <cstdlib>

using namespace skeram;

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

constexpr char kBinaryMark[] = "\x89SKR\r\n\x1A\n";
constexpr qsizetype kVersionAt = 8;
constexpr quint16 kCheckedVersion = 2;

bool wholeCharacters(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

bool isCheckedBinary(const QByteArray &bytes)
{
    return bytes.size() >= kVersionAt + 2 + 4 && bytes.startsWith(QByteArrayView(kBinaryMark, 8)) &&
           qFromLittleEndian<quint16>(bytes.constData() + kVersionAt) == kCheckedVersion;
}

QByteArray withFreshChecksum(QByteArray bytes)
{
    const quint32 crc = crc32(QByteArrayView(bytes).chopped(4));
    qToLittleEndian(crc, bytes.data() + bytes.size() - 4);
    return bytes;
}

void check(const QByteArray &bytes, size_t seed)
{
    ArchiveLoadResult r = loadArchiveData(bytes);
    if (!r.ok) {
        if (r.error.isEmpty())
            fail("a refused file without a reason");
        if (!r.rows.empty())
            fail("a refused file came with rows");
        return;
    }

    ArchiveTable table;
    table.replaceAll(std::move(r.rows));
    for (int row = 0; row < table.size() && row < 8; ++row)
        for (int f = 0; f < ArchiveFieldCount; ++f)
            (void)table.displayText(row, f);
    for (const ArchiveRow &row : table.rows())
        for (const QString *name : {&row.cls, &row.object, &row.material})
            if (!wholeCharacters(*name))
                fail("a loaded name holds half of a surrogate pair:", *name);

    std::vector<int> order;
    for (int row = 0; row < table.size() && row < 64; ++row)
        order.push_back(row);
    const QString csv = QString::fromUtf8(encodeCsv(table, order));
    for (const QChar c : csv) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || (u >= 0x7F && u <= 0x9F) || u == 0xFFFE || u == 0xFFFF)
            fail("the CSV holds a control character or a non-character");
    }

    for (const ArchiveForm form : {ArchiveForm::Text, ArchiveForm::Binary}) {
        const QByteArray saved = encodeArchive(table, {}, form);
        ArchiveLoadResult again = loadArchiveData(saved);
        if (!again.ok)
            fail("a loaded archive does not load again after a save:", again.error);
        if (static_cast<int>(again.rows.size()) != table.size())
            fail("a save and load changed the row count");
        ArchiveTable back;
        back.replaceAll(std::move(again.rows));
        if (encodeArchive(back, {}, form) != saved)
            fail("a save and load changed the rows");
        if (form == ArchiveForm::Binary) {
            QByteArray damaged = saved;
            const qsizetype at = static_cast<qsizetype>(seed % static_cast<size_t>(damaged.size()));
            damaged[at] = static_cast<char>(damaged[at] ^ static_cast<char>(1 + seed % 255));
            if (loadArchiveData(damaged).ok)
                fail("a binary file with one byte changed loaded");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    size_t seed = 0;
    for (const char c : bytes)
        seed = seed * 31 + static_cast<unsigned char>(c);
    check(bytes, seed);
    if (isCheckedBinary(bytes))
        check(withFreshChecksum(bytes), seed);
    return 0;
}
