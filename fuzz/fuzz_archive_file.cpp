// The archive file reader, both forms. Whatever the bytes, loading gives every row or an error;
// and what loads must save and load again to the same bytes in either form.

#include "archive/ArchiveFile.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>

using namespace skeram;

namespace {

[[noreturn]] void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "%s %s\n", what, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    ArchiveLoadResult r = loadArchiveData(bytes);
    if (!r.ok) {
        if (r.error.isEmpty())
            fail("a refused file without a reason");
        if (!r.rows.empty())
            fail("a refused file came with rows");
        return 0;
    }

    ArchiveTable table;
    table.replaceAll(std::move(r.rows));
    for (int row = 0; row < table.size() && row < 8; ++row)
        for (int f = 0; f < ArchiveFieldCount; ++f)
            (void)table.displayText(row, f);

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
    }
    return 0;
}
