// Name slots, the objects block, material entries with the range check, the coefficient format
// and the editor table, without a window or an instrument.

#include "config/Coefficient.h"
#include "config/EditorTable.h"
#include "config/MaterialEntry.h"
#include "config/NameSlot.h"
#include "config/ObjectsBlock.h"
#include "lang/Cp1251.h"
#include "sim/testkit/SimTestkit.h"
#include "support/WireViews.h"
#include "wire/EntryLayout.h"
#include "wire/Protocol.h"

#include <QByteArray>
#include <QLocale>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace skeram;

namespace {
// Checks the configuration core on raw byte blocks from the simulator kit, with no window and no
// instrument: name slots decoded and written, the objects block of 29 entries of 36 bytes rebuilt
// for one language, material entries of 52 bytes with the coefficient range check, the coefficient
// text format with locale symbols, and the editor table model. The helpers build the demo blocks
// and wrap a QByteArray in a fixed-size view. Each test then edits a copy of the same known bytes
// and compares it byte by byte with the untouched original. Each test names the bytes a build may
// change: one language's name slot, the coefficients and the checksum.
QByteArray demoObjects() { return simkit::objectsBlock(simkit::demoObjectNames()); }
// Concatenates the demo materials, each built with its own index, into one block of 52-byte
// entries; the range test later slices it as 25 entries, 1300 bytes.
QByteArray demoMaterialsBlock()
{
    QByteArray block;
    const auto list = simkit::demoMaterials();
    for (size_t i = 0; i < list.size(); ++i)
        block += simkit::materialEntry(list[i], static_cast<int>(i));
    return block;
}
// QByteArray::data() detaches, so writing through this pointer changes only this copy and never a
// shared original such as "before".
uint8_t *bytes(QByteArray &a) { return reinterpret_cast<uint8_t *>(a.data()); }
auto objectsOf(QByteArray &a) { return test::viewOf<proto::kObjectsBlockSize>(a); }
auto materialsOf(QByteArray &a) { return test::viewOf<proto::kMaterialsBlockSize>(a); }
} // namespace

// Length bytes of 0x7F and above decode to an empty name, while 14 and 126 are clamped to the 13
// characters a slot holds.
TEST(NameSlot, DecodesLengthsInsideTheSlot)
{
    struct Case {
        uint8_t length;
        const char *expected;
    } cases[] = {
        {0, ""}, {0x7F, ""}, {0x80, ""}, {0xFF, ""},
        {5, "ABCDE"}, {13, "ABCDEFGHIJKLM"},
        {14, "ABCDEFGHIJKLM"}, {126, "ABCDEFGHIJKLM"}, // never past the slot
    };
    for (const Case &c : cases) {
        // A slot followed by more letters: a reader that ran past the slot would pick them up.
        QByteArray entry(36, 'Z');
        entry[0] = static_cast<char>(c.length);
        std::memcpy(entry.data() + 1, "ABCDEFGHIJKLMN", 14);
        EXPECT_EQ(DevName2Str(bytes(entry)), QString::fromLatin1(c.expected)) << int(c.length);
    }
    // The length byte says 6, but a zero after "AB" ends the name first.
    QByteArray slot(15, 0);
    slot[0] = 6;
    std::memcpy(slot.data() + 1, "AB\0CD", 5);
    EXPECT_EQ(DevName2Str(bytes(slot)), QStringLiteral("AB")); // a zero byte ends the name
    // Windows-1251 gives one byte per letter, so the length byte is simply the encoded byte count,
    // 5 here.
    const QByteArray cyr = cp1251::encode(QStringLiteral("Плита"));
    slot.fill(0);
    slot[0] = static_cast<char>(cyr.size());
    std::memcpy(slot.data() + 1, cyr.constData(), size_t(cyr.size()));
    EXPECT_EQ(DevName2Str(bytes(slot)), QStringLiteral("Плита"));
}

// An empty name writes exactly two zero bytes, a zero length and a zero terminator, and leaves
// bytes 2-35 filled with 0x55.
TEST(NameSlot, WritesOnlyTheNameItsTerminatorAndNothingPastTheSlot)
{
    QByteArray entry(36, '\x55');
    Str2DevName(QString(), bytes(entry));
    EXPECT_EQ(entry.left(2), QByteArray(2, 0));
    EXPECT_EQ(entry.mid(2), QByteArray(34, '\x55')); // bytes 2-14 and the rest as they were

    entry.fill('\x55');
    // Eight characters: length 8, the encoded text in bytes 1-8, a zero at byte 9, and bytes 10-35
    // untouched.
    Str2DevName(QStringLiteral("Стена W1"), bytes(entry));
    EXPECT_EQ(uint8_t(entry[0]), 8);
    EXPECT_EQ(entry.mid(1, 8), cp1251::encode(QStringLiteral("Стена W1")));
    EXPECT_EQ(entry[9], 0);
    EXPECT_EQ(entry.mid(10), QByteArray(26, '\x55'));

    entry.fill('\x55');
    // Sixteen letters are cut to 13, so the terminator lands at byte 14, the last byte of the
    // slot, and byte 15 onward keeps its 0x55.
    Str2DevName(QStringLiteral("ABCDEFGHIJKLMNOP"), bytes(entry)); // 16: cut to 13
    EXPECT_EQ(uint8_t(entry[0]), 13);
    EXPECT_EQ(entry[14], 0);
    EXPECT_EQ(entry.mid(15), QByteArray(21, '\x55'));
    EXPECT_EQ(DevName2Str(bytes(entry)), QStringLiteral("ABCDEFGHIJKLM"));
}

// Thirteen characters pass and fourteen are TooLong. A character outside Windows-1251 is
// BadCharacter and is reported back in the check. A tab is refused too, even though the encoding
// has it.
TEST(NameSlot, CheckRefusesWhatASlotCannotHold)
{
    EXPECT_TRUE(checkName(QStringLiteral("Мост ABC 1234")).ok()); // 13
    EXPECT_EQ(checkName(QStringLiteral("Мост ABC 12345")).problem, NameCheck::TooLong);
    const NameCheck han = checkName(QStringLiteral("Мост 橋"));
    EXPECT_EQ(han.problem, NameCheck::BadCharacter);
    EXPECT_EQ(han.character, QChar(0x6A4B));
    EXPECT_EQ(checkName(QStringLiteral("A\tB")).problem, NameCheck::BadCharacter);
    EXPECT_TRUE(checkName(QStringLiteral("№ 5 «€»")).ok()); // all in Windows-1251
}

// For each language: read the names, rename the first, drop the last two rows and rebuild in
// place. Then only that language's slot and the checksum may differ from the original block.
TEST(ObjectsBlock, BuildReplacesOneSlotAndTheChecksum)
{
    for (int lang : {0, 1}) {
        const QByteArray before = demoObjects();
        QByteArray block = before;
        QStringList names = ReadObjectNames(objectsOf(block), lang);
        ASSERT_EQ(names.size(), 29);
        names[0] = QStringLiteral("Мост");
        names = names.mid(0, 27); // two rows short: entries 28 and 29 get empty names
        BuildObjectsBlock(objectsOf(block), names, lang);
        // The 15-byte name slot starts here; the other language's slot must come through
        // unchanged.
        const size_t slot = entry::slotOffset(lang);
        for (int i = 0; i < 29; ++i) {
            const auto *e = bytes(block) + i * 36;
            const QByteArray was = before.mid(i * 36, 36), now = block.mid(i * 36, 36);
            EXPECT_TRUE(proto::BlockIsSound(e, 36)) << i;
            // Bytes 0-33 outside the slot are compared. Bytes 34-35 hold the checksum and are left
            // out, because the build renews it.
            for (int b = 0; b < 34; ++b)
                if (b < int(slot) || b >= int(slot) + 15) {
                    EXPECT_EQ(was[b], now[b]) << "lang " << lang << " entry " << i << " byte " << b;
                }
        }
        const QStringList back = ReadObjectNames(objectsOf(block), lang);
        EXPECT_EQ(back.mid(0, 27), names);
        EXPECT_EQ(back[27], QString());
        EXPECT_EQ(back[28], QString());
        // Reading the other language from both blocks shows that its names were not disturbed.
        EXPECT_EQ(ReadObjectNames(objectsOf(block), 1 - lang), ReadObjectNames(test::viewOf<proto::kObjectsBlockSize>(before), 1 - lang));
    }
}

// Entry 3 gets one checksum bit flipped. Entry 7 gets its end marker zeroed and a renewed
// checksum. Both entries are reported, so the soundness check covers the marker as well as the
// checksum. Indices are zero-based.
TEST(ObjectsBlock, FindsUnsoundEntries)
{
    QByteArray block = demoObjects();
    block[3 * 36 + 34] = static_cast<char>(block[3 * 36 + 34] ^ 1); // checksum
    block[7 * 36 + 32] = 0;                                          // end marker
    proto::RenewCrc(bytes(block) + 7 * 36, 36);
    EXPECT_EQ(UnsoundObjectEntries(objectsOf(block)), (std::vector<int>{3, 7}));
}

// The cases bracket the accepted magnitudes: zero of either sign, and values from 3.5E-37 up to
// 3.39E+38 pass. 3.4E-37 and below, 3.4E+38 and above, the float maximum, NaN and infinity are
// refused.
TEST(Coefficient, RangeCheck)
{
    const double f = std::numeric_limits<float>::max();
    struct Case {
        double value;
        bool ok;
    } cases[] = {
        {0.0, true}, {-0.0, true}, {3.39E+38, true}, {-3.39E+38, true}, {3.5E-37, true}, {-3.5E-37, true},
        {1.0, true}, {-12.5, true},
        {3.4E+38, false}, {-3.4E+38, false}, {1.0E-37, false}, {-1.0E-37, false}, {3.4E-37, false},
        {f, false}, {1.0E-300, false}, {std::numeric_limits<double>::quiet_NaN(), false},
        {std::numeric_limits<double>::infinity(), false},
    };
    for (const Case &c : cases) {
        // The sentinel 42 shows that a refused value leaves the output float untouched.
        float stored = 42.0f;
        EXPECT_EQ(CoefficientInRange(c.value, &stored), c.ok) << c.value;
        EXPECT_EQ(stored, c.ok ? static_cast<float>(c.value) : 42.0f); // a refused value stores nothing
    }
    // Negative zero is accepted and keeps its sign bit once narrowed to float.
    float z = 1;
    ASSERT_TRUE(CoefficientInRange(-0.0, &z));
    EXPECT_TRUE(std::signbit(z));
}

TEST(Coefficient, FormatAndParse)
{
    EXPECT_EQ(formatCoefficient(12.5), QStringLiteral("1.25E+01"));
    EXPECT_EQ(formatCoefficient(0.0), QStringLiteral("0.00E+00"));
    EXPECT_EQ(formatCoefficient(-0.001), QStringLiteral("-1.00E-03"));
    EXPECT_EQ(formatCoefficient(static_cast<float>(0.1)), QStringLiteral("1.00E-01"));
    EXPECT_EQ(formatCoefficient(3.39E+38), QStringLiteral("3.39E+38"));
    // Parsing takes a point or a comma, either exponent letter, surrounding spaces, a bare leading
    // or trailing point and a plus sign. It refuses empty text, a dangling exponent, two points,
    // nan and inf words, 1e999 (beyond double) and hex.
    struct Case {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"12.5", 12.5}, {"12,5", 12.5}, {"1.25E+01", 12.5}, {"1,25e1", 12.5}, {"-1.00E-03", -0.001},
        {" .5 ", 0.5}, {"5.", 5.0}, {"+3", 3.0},
        {"", std::nullopt}, {"abc", std::nullopt}, {"1e", std::nullopt}, {"1.2.3", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseCoefficient(QString::fromLatin1(c.text)), c.value) << c.text;
    // coefficientPrefix accepts text that typing can still complete, such as a trailing "e-"
    // waiting for digits, and refuses text no digits can rescue.
    EXPECT_TRUE(coefficientPrefix(QStringLiteral("-1,5e-")));
    EXPECT_FALSE(coefficientPrefix(QStringLiteral("1x")));
}

// The windows' number rule: the locale's decimal separator and minus sign in what is shown, the
// exponent as the pattern writes it; what is shown reads back, and the C form is still taken.
TEST(Coefficient, ShownWithTheWindowsSymbols)
{
    // Taken from a real Russian locale, whose decimal separator must be the comma for the cases
    // below to mean anything.
    const NumberSymbols russian = NumberSymbols::of(QLocale(QLocale::Russian, QLocale::Russia));
    ASSERT_EQ(russian.decimal, u',');
    const NumberSymbols typographic{u',', QChar(0x2212)}; // a locale whose minus is U+2212
    struct Case {
        double value;
        const char *c, *ru, *typo; // typo in UTF-8
    } cases[] = {
        {0.92, "9.20E-01", "9,20E-01", "9,20E-01"},
        {12.5, "1.25E+01", "1,25E+01", "1,25E+01"},
        {0.0, "0.00E+00", "0,00E+00", "0,00E+00"},
        {-0.001, "-1.00E-03", "-1,00E-03", "\u22121,00E-03"},
        {-3.39E+38, "-3.39E+38", "-3,39E+38", "\u22123,39E+38"},
    };
    for (const Case &c : cases) {
        const QString typo = QString::fromUtf8(c.typo);
        EXPECT_EQ(formatCoefficient(c.value, NumberSymbols{}), QLatin1String(c.c));
        EXPECT_EQ(formatCoefficient(c.value, russian), QLatin1String(c.ru));
        EXPECT_EQ(formatCoefficient(c.value, typographic), typo);
        // Every shown form, under every symbol set, must parse back to exactly the double that the
        // C text gives.
        for (const NumberSymbols &s : {NumberSymbols{}, russian, typographic}) {
            const auto back = parseCoefficient(formatCoefficient(c.value, s), s);
            ASSERT_TRUE(back) << c.c;
            EXPECT_EQ(*back, QLocale::c().toDouble(QLatin1String(c.c))) << c.c;
        }
    }
    // Russian symbols still accept the point, the comma, and a lowercase exponent.
    for (const char *typed : {"12.5", "12,5", "1,25E+01", "1.25e1"})
        EXPECT_EQ(parseCoefficient(QLatin1String(typed), russian), 12.5) << typed;
    // The U+2212 minus of the typographic symbols is read as a sign, both in a full value and in a
    // partly typed prefix.
    EXPECT_EQ(parseCoefficient(QString(QChar(0x2212)) + QStringLiteral("2,5"), typographic), -2.5);
    EXPECT_TRUE(coefficientPrefix(QString(QChar(0x2212)) + QStringLiteral("1,"), typographic));
}

// Every entry gets name X and coefficients 1-4, then the fifth entry's a2 is set just past the
// range. The build must stop at that value, leaving earlier bytes written and later ones as they
// were.
TEST(MaterialsBlock, ARefusedCoefficientStopsTheBuildWhereItStands)
{
    const QByteArray before = demoMaterialsBlock();
    QByteArray block = before;
    std::vector<Material> list = ReadMaterials(materialsOf(block), 1);
    for (Material &m : list)
        m.name = QStringLiteral("X"), m.a = {1, 2, 3, 4};
    list[4].a[2] = 3.4E+38; // a2 of the fifth entry
    const MaterialsBuild b = BuildMaterialsBlock(materialsOf(block), list, 1);
    // The flag is the coefficient's index plus one, so a2 at index 2 gives 3; the entry index is
    // zero-based, so 4 is the fifth.
    EXPECT_EQ(b.rangeFlag, 3);
    EXPECT_EQ(b.entry, 4);
    // Offset of the fifth entry: 4 × 52 = 208. Its name slot and a0, a1 end before byte 40, where
    // a2 begins.
    const int e5 = 4 * 52;
    EXPECT_NE(block.mid(0, e5), before.mid(0, e5));                      // entries 1-4 built
    EXPECT_NE(block.mid(e5, 40), before.mid(e5, 40));                    // name, a0, a1 of the fifth
    EXPECT_EQ(block.mid(e5 + 40, 1300 - e5 - 40), before.mid(e5 + 40)); // its a2, Ks, checksum and the rest

    // A NaN in coefficient c alone gives flag c + 1, so a0 gives 1 and Ks gives 4.
    for (int c = 0; c < 4; ++c) { // the flag names the coefficient
        std::vector<Material> one(1);
        one[0].a[static_cast<size_t>(c)] = std::numeric_limits<double>::quiet_NaN();
        QByteArray b2 = before;
        EXPECT_EQ(BuildMaterialsBlock(materialsOf(b2), one, 0).rangeFlag, c + 1);
    }
}

TEST(MaterialsBlock, BuildChangesOnlyTheSlotCoefficientsAndChecksum)
{
    for (int lang : {0, 1}) {
        const QByteArray before = demoMaterialsBlock();
        QByteArray block = before;
        std::vector<Material> list = ReadMaterials(materialsOf(block), lang);
        list[0] = {QStringLiteral("Песок"), {12.5, 0.1, -0.001, 0}};
        // Resizing to 20 pads with default Materials, which the build writes as empty names and
        // zero coefficients.
        list.resize(20); // five rows short: empty names, zero coefficients
        ASSERT_TRUE(BuildMaterialsBlock(materialsOf(block), list, lang).ok());
        const int slot = int(entry::slotOffset(lang));
        for (int i = 0; i < 25; ++i) {
            const auto *e = bytes(block) + i * 52;
            EXPECT_TRUE(proto::BlockIsSound(e, 52));
            for (int b = 0; b < 52; ++b) {
                // Besides the 15-byte slot, bytes 32-47 hold the four 4-byte coefficients and
                // bytes 50-51 the checksum; every other byte must come back as it was.
                const bool mayChange = (b >= slot && b < slot + 15) || (b >= 32 && b < 48) || b >= 50;
                if (!mayChange) {
                    EXPECT_EQ(before[i * 52 + b], block[i * 52 + b]) << "lang " << lang << " entry " << i << " byte " << b;
                }
            }
        }
        const std::vector<Material> back = ReadMaterials(materialsOf(block), lang);
        EXPECT_EQ(back[0].name, QStringLiteral("Песок"));
        // Coefficients are stored as float, so 0.1 reads back as float 0.1 widened to double, not
        // as the double 0.1, and it still shows as 1.00E-01.
        EXPECT_EQ(back[0].a[1], static_cast<double>(0.1f));
        EXPECT_EQ(formatCoefficient(back[0].a[1]), QStringLiteral("1.00E-01"));
        for (size_t i = 1; i < 20; ++i)
            EXPECT_EQ(back[i].name, list[i].name);
        for (size_t i = 20; i < 25; ++i)
            EXPECT_EQ(back[i], Material{});
    }
}

// A table with a name column and one coefficient column, a0. Edits that the instrument could not
// store are refused and leave the old value. Sorting moves whole rows.
TEST(EditorTable, RefusesWhatCannotBeStoredAndSortsItsRows)
{
    EditorTable t({{QStringLiteral("Materials_Name"), EditorTable::Kind::Name, {}},
                   {QStringLiteral("a0"), EditorTable::Kind::Coefficient, QStringLiteral("a0")}});
    t.appendRow(QStringLiteral("B"), {2.0});
    t.appendRow(QStringLiteral("A"), {-1.0});
    t.appendRow(QStringLiteral("C"), {});
    // Fourteen characters, and characters outside Windows-1251, are refused, so row 0 keeps "B".
    EXPECT_FALSE(t.setData(t.index(0, 0), QStringLiteral("ABCDEFGHIJKLMN")));
    EXPECT_FALSE(t.setData(t.index(0, 0), QStringLiteral("日本")));
    EXPECT_EQ(t.name(0), QStringLiteral("B"));
    EXPECT_FALSE(t.setData(t.index(0, 1), QStringLiteral("x")));
    // Comma input is accepted; shown text then uses the default C symbols, 1.50E+00.
    EXPECT_TRUE(t.setData(t.index(0, 1), QStringLiteral("1,5E+00")));
    EXPECT_EQ(t.coefficient(0, 0), 1.5);
    EXPECT_EQ(t.data(t.index(0, 1)).toString(), QStringLiteral("1.50E+00"));
    // A row appended with no coefficient shows an empty cell, while its value reads as 0.
    EXPECT_EQ(t.data(t.index(2, 1)).toString(), QString()); // empty, written as 0
    EXPECT_EQ(t.coefficient(2, 0), 0.0);
    EXPECT_EQ(t.data(t.index(0, 0), Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);

    // A persistent index follows its row through the sort: ascending on a0 orders -1, 0, 1.5, so
    // "B" moves to row 2.
    const QPersistentModelIndex current = t.index(0, 0); // "B"
    t.sort(1, Qt::AscendingOrder);                       // -1, 0 (empty), 1.5
    EXPECT_EQ((QStringList{t.name(0), t.name(1), t.name(2)}), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(current.row(), 2);
    t.sort(0, Qt::DescendingOrder);
    EXPECT_EQ((QStringList{t.name(0), t.name(1), t.name(2)}), (QStringList{"C", "B", "A"}));
}
