// The profile-string INI reader over any file contents: sections, keys, strings, integers, and a
// write-through of one key, as the settings and the language files use it.

#include "FuzzInput.h"
#include "lang/IniFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace skeram;
using fuzz::fail;

namespace {

// One scratch file per fuzzer process, rewritten for every input; in memory where there is a
// memory file system, since each write-through syncs the file to its disk.
const QString &scratchFile()
{
    static const QString path = (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                                QStringLiteral("/skeram-fuzz-ini-%1.ini").arg(::getpid());
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString &path = scratchFile();
    writeFile(path, bytes);

    IniFile ini(path);
    // The sections the program reads, and whatever the file's own headers name.
    QStringList sections{QStringLiteral("Form1"), QStringLiteral("DBGrid"), QStringLiteral("MainForm"),
                         QStringLiteral("ProgressDownload"), QString()};
    // Lines end at CR LF, CR or LF, as the reader takes them.
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString &line : text.split(u'\n')) {
        if (sections.size() >= 12)
            break;
        const QString t = line.trimmed();
        if (t.startsWith(u'[') && t.contains(u']'))
            sections << t.mid(1, t.indexOf(u']') - 1).trimmed();
    }
    for (const QString &section : std::as_const(sections)) {
        const QStringList keys = ini.keys(section);
        for (const QString &key : keys.mid(0, 16)) { // each lookup walks the file
            if (!ini.hasKey(section, key))
                fail("a listed key is not found");
            const QString v = ini.readString(section, key, QString());
            if (v.size() > IniFile::kMaxValueLength)
                fail("a value longer than the limit");
            (void)ini.readInteger(section, key, -1);
            (void)ini.readBool(section, key, false);
        }
    }

    // A write keeps every other key readable as before.
    // (A name with ']' cannot be written as a header, and the program never asks for one.)
    if (!sections.back().contains(u']')) {
        const QString section = sections.back();
        const QString key = QStringLiteral("FuzzKey");
        QList<std::pair<QString, QString>> before;
        for (const QString &k : ini.keys(section).mid(0, 16))
            if (k.compare(key, Qt::CaseInsensitive) != 0)
                before.append({k, ini.readString(section, k, QString())});
        if (ini.writeString(section, key, QStringLiteral("value"))) {
            IniFile reread(path);
            if (reread.readString(section, key, QString()) != QStringLiteral("value"))
                fail("a written key does not read back");
            for (const auto &[k, v] : std::as_const(before))
                if (reread.readString(section, k, QString()) != v)
                    fail("a write changed another key");
        }
    }
    return 0;
}
