// Writes a starting corpus for every fuzz target, made by the program's own writers and the
// simulator's block builders, so the fuzzers start from sound files and replies:
//   fuzz_seeds OUTDIR   ->  OUTDIR/<target>/<seed>

#include "archive/ArchiveFile.h"
#include "archive/ArchiveSamples.h"
#include "sim/testkit/SimTestkit.h"
#include "wire/Protocol.h"
#include "wire/RecordLayout.h"

#include <QDir>
#include <QFile>
#include <cstdio>

using namespace skeram;

namespace {

// Output root taken from the first argument; main sets it before any writer runs, and put builds
// every path from it.
QString g_out;

// Creates OUTDIR/target first; a failed open or a short write ends the whole program with status
// 1, so no incomplete corpus is left unreported.
void put(const char *target, const char *name, const QByteArray &bytes)
{
    const QString dir = g_out + u'/' + QLatin1String(target);
    QDir().mkpath(dir);
    QFile f(dir + u'/' + QLatin1String(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", target, name);
        std::exit(1);
    }
}

// Low byte first: u16(300) gives 0x2C 0x01.
QByteArray u16(uint16_t v)
{
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    return QByteArray(bytes, 2);
}
// Low half first, each half low byte first: u32(0x00010002) gives 02 00 01 00.
QByteArray u32(uint32_t v) { return u16(uint16_t(v)) + u16(uint16_t(v >> 16)); }

sim::RecordFields recordFields(int i)
{
    sim::RecordFields f;
    // The modulo keeps each field in a fixed range for any i: the first below 60, the fourth 1 to
    // 28, the fifth 1 to 12; i = 7 gives {7, 30, 10, 8, 8, 24}.
    f.date = {uint8_t(i % 60), 30, 10, uint8_t(1 + i % 28), uint8_t(1 + i % 12), 24};
    f.number = uint16_t(i);
    for (int k = 0; k < 10; ++k)
        f.impacts.push_back({35.0f + k * 0.7f, k == 3});
    f.strength = 27.5f + i;
    f.classScale = uint8_t(i % 3);
    f.object = QStringLiteral("Мост левый");
    f.objectNumber = uint16_t(i % 29);
    f.material = QStringLiteral("Бетон тяжёлый");
    return f;
}

void archives()
{
    ArchiveTable t;
    // Sample, odd and empty tables, each in both archive forms.
    t.replaceAll(test::sampleRows(5));
    put("archive_file", "rows.txt.skr", encodeArchive(t, {}, ArchiveForm::Text));
    put("archive_file", "rows.bin.skr", encodeArchive(t, {}, ArchiveForm::Binary));
    ArchiveTable odd;
    odd.replaceAll(test::oddRows());
    put("archive_file", "odd.txt.skr", encodeArchive(odd, {}, ArchiveForm::Text));
    put("archive_file", "odd.bin.skr", encodeArchive(odd, {}, ArchiveForm::Binary));
    ArchiveTable empty;
    put("archive_file", "empty.txt.skr", encodeArchive(empty, {}, ArchiveForm::Text));
    put("archive_file", "empty.bin.skr", encodeArchive(empty, {}, ArchiveForm::Binary));
    // The binary form as it was written before it carried a checksum (version 1, no last four
    // bytes), and a current one whose checksum does not match (one byte changed).
    QByteArray v1 = encodeArchive(t, {}, ArchiveForm::Binary).chopped(4);
    v1[8] = 1;
    put("archive_file", "rows.v1.bin.skr", v1);
    QByteArray damaged = encodeArchive(t, {}, ArchiveForm::Binary);
    // Flipping one bit keeps the length and every other byte, so the file differs from a sound one
    // only in that byte.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
    put("archive_file", "damaged.bin.skr", damaged);
}

void ini(const QString &dataDir)
{
    for (const char *name : {"RUS.ini", "ENG.ini"}) {
        QFile f(dataDir + u'/' + QLatin1String(name));
        // A language file that cannot be opened is skipped without error.
        if (f.open(QIODevice::ReadOnly))
            put("ini", name, f.readAll());
    }
    // A byte-order mark, CR LF lines then bare LF lines, a spaced key, $ and 0x values, a quoted
    // value with inner spaces, a comment, a negative number and a second header differing from the
    // first only in case.
    put("ini", "setting.ini",
        "\xEF\xBB\xBF[Form1]\r\nLeft=10\r\nTop = $1F\r\nLang=0x01\r\nSkin=\" Dark \"\r\n; comment\r\n"
        "[DBGrid]\nColumns=N,DateTime,Reliability\nWidth0=-12\n[form1]\nleft=99\n");
}

void records()
{
    // The leading byte becomes the fuzzer's unit (modulo 2), then the parameter block, then whole
    // records.
    QByteArray three = QByteArray(1, '\0') + simkit::paramBlock(3);
    for (int i = 0; i < 3; ++i)
        three += simkit::record(recordFields(i));
    put("records", "three", three);
    // Two records more than arrive, a same date twice, a class on scale 1, an impossible date.
    QByteArray odd = QByteArray(1, '\1') + simkit::paramBlock(320);
    sim::RecordFields f = recordFields(7);
    f.classScale = 1;
    // Two identical records, for the duplicate rule the records fuzzer's second fill meets.
    odd += simkit::record(f) + simkit::record(f);
    f.date = {0, 0, 0, 31, 2, 24};
    odd += simkit::record(f);
    put("records", "odd", odd);
}

void nameSlots()
{
    QByteArray materials;
    const auto demo = simkit::demoMaterials();
    // Entries cycle over the demo list, so the block holds kMaterialCount entries even when the
    // demo list is shorter.
    for (int i = 0; i < int(proto::kMaterialCount); ++i)
        materials += simkit::materialEntry(demo[size_t(i) % demo.size()], i);
    const QByteArray objects = simkit::objectsBlock(simkit::demoObjectNames());
    // Language byte, one name slot, the objects block, the materials block: the order the
    // name_slots fuzzer reads them.
    put("name_slots", "demo.ru", QByteArray(1, '\0') + sim::nameSlot(QStringLiteral("Колонна К-12")) + objects + materials);
    put("name_slots", "demo.en", QByteArray(1, '\1') + sim::nameSlot(QStringLiteral("Column")) + objects + materials);
}

std::vector<uint16_t> picture()
{
    // 128 × 160 = 20480 pixel words.
    std::vector<uint16_t> px(128 * 160);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = sim::pixelWord(int(i % 32), int((i / 128) % 32), int(i / 640));
    return px;
}

void screen()
{
    const auto px = picture();
    // Selector 0, which the screen fuzzer answers with restart, then every block in order.
    QByteArray all(1, '\0');
    for (int b = 0; b < int(proto::kScreenBlockCount); ++b)
        all += simkit::screenBlock(px, b);
    put("screen", "capture", all);
    QByteArray damaged = QByteArray(1, '\1') + simkit::screenBlock(px, 0);
    // Byte 10 of the array is byte 9 of the first block, since the selector comes first; the
    // second block arrives intact.
    damaged[10] = char(damaged[10] ^ 0x40);
    damaged += simkit::screenBlock(px, 1);
    put("screen", "damaged", damaged);
}

void impacts()
{
    const QByteArray list = simkit::record(recordFields(1)).mid(rec::kImpacts, rec::kImpactsSize);
    // Count, byte length and list bytes, as the impacts fuzzer reads them; the short seed claims
    // 15 impacts over 200 bytes.
    put("impacts", "ten", u16(10) + u16(300) + list);
    put("impacts", "short", u16(15) + u16(200) + list.left(200));
}

// One reply: the selector of the buffer it lands in, the length word's packet, the data's packet.
QByteArray reply(uint8_t selector, const QByteArray &block, uint32_t lengthWord)
{
    // The two 16-bit sizes are the packets the fuzz transport reads: 4 bytes for the length word,
    // then the whole block.
    return QByteArray(1, char(selector)) + u16(4) + u32(lengthWord) + u16(uint16_t(block.size())) + block;
}

void replies()
{
    const QByteArray version("SKERA-M-1.0 v2.14");
    put("reply", "download",
        reply(0, version, uint32_t(version.size())) + reply(1, simkit::paramBlock(2), proto::kParamBlockSize) +
            reply(2, simkit::record(recordFields(0)), proto::kRecordSize) +
            reply(2, simkit::record(recordFields(1)), proto::kRecordSize));
    const auto demo = simkit::demoMaterials();
    put("reply", "material", reply(3, simkit::materialEntry(demo[0], 0), proto::kMaterialEntrySize));
    put("reply", "screen", reply(4, simkit::screenBlock(picture(), 20), proto::kScreenBlockSize));
    // A long length word, a short one, a failed transfer.
    put("reply", "odd",
        reply(2, simkit::record(recordFields(2)), 4000) + reply(1, QByteArray(100, 'x'), 100) +
            QByteArray(1, '\2') + u16(0xFFFF));
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly two arguments, the output folder and the data folder holding the language files.
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR DATADIR\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    archives();
    ini(QString::fromLocal8Bit(argv[2]));
    records();
    nameSlots();
    screen();
    impacts();
    replies();
    return 0;
}
