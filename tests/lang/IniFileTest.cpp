// The profile-string reader and writer: the rules every language and settings file is read by.

#include "lang/IniFile.h"

#include "QtPrinters.h"
#include "support/TestEnv.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>

using skeram::IniFile;
using skeram::test::ProgramDir;

namespace {

// Returns the file's bytes, or the marker "<missing>" when it cannot be opened, so a missing file
// never compares equal to any expected content, not even an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds a string of n copies of one UTF-16 unit, used to reach the value length limit exactly.
QString repeated(QChar c, int n) { return QString(n, c); }

// ---- strings ------------------------------------------------------------------------------

struct StringCase {
    // Label streamed with a failing case, since the loop runs every case in one test.
    const char *name;
    QByteArray content;
    const char *section;
    const char *key;
    QString expected; // what readString gives with the default "DEF"
};

// Each case is a whole file and one lookup; the cases expecting def are those where no key may be
// found, such as a key under the next section or behind a comment.
std::vector<StringCase> stringCases()
{
    const QString def = QStringLiteral("DEF");
    // Quote stripping removes one matching outer pair only: "only one pair removed" turns ""x""
    // into "x", while unbalanced or mixed quotes stay as written.
    return {
        {"plain", "[Sec]\nKey=value\n", "Sec", "Key", "value"},
        {"section case", "[mainFORM]\nHeader=x\n", "MainForm", "Header", "x"},
        {"key case", "[Sec]\nHEADER=x\n", "Sec", "header", "x"},
        {"blanks around section name", "[ Sec ]\nk=v\n", "Sec", "k", "v"},
        {"blanks around key and value", "[Sec]\n   k   =   some value \t \n", "Sec", "k", "some value"},
        {"quoted keeps blanks", "[About]\nOf=\" от \"\n", "About", "Of", QString::fromUtf8(" от ")},
        {"unquoted loses blanks", "[About]\nOf= от \n", "About", "Of", QString::fromUtf8("от")},
        {"single quotes", "[S]\nk=' a '\n", "S", "k", " a "},
        {"only one pair removed", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\""},
        {"inner quotes stay", "[S]\nk=A \"B\" C\n", "S", "k", "A \"B\" C"},
        {"trailing blank inside quotes", "[S]\nk=\"ООО \"В\" \"\n", "S", "k", QString::fromUtf8("ООО \"В\" ")},
        {"unbalanced quote kept", "[S]\nk=\"open\n", "S", "k", "\"open"},
        {"mixed quotes kept", "[S]\nk=\"x'\n", "S", "k", "\"x'"},
        {"lone quote kept", "[S]\nk=\"\n", "S", "k", "\""},
        {"empty value is a value", "[S]\nk=\n", "S", "k", ""},
        {"empty quotes", "[S]\nk=\"\"\n", "S", "k", ""},
        {"equals sign in value", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"first of two equal keys", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        {"first of two equal sections", "[S]\nk=1\n[s]\nk=2\n", "S", "k", "1"},
        {"missing section", "[Other]\nk=v\n", "S", "k", def},
        {"missing key", "[S]\nother=v\n", "S", "k", def},
        {"key of the next section", "[S]\na=1\n[T]\nk=v\n", "S", "k", def},
        {"comment line", "[S]\n;k=commented\n", "S", "k", def},
        {"comment after blanks", "[S]\n   ; k=commented\nk=real\n", "S", "k", "real"},
        {"commented section header", "[S]\nk=1\n;[T]\nj=2\n", "S", "j", "2"},
        {"line without equals", "[S]\nk\nk=v\n", "S", "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        {"CRLF", "[S]\r\nk=v\r\nj=w\r\n", "S", "k", "v"},
        {"CRLF last line", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"no final newline", "[S]\nk=v", "S", "k", "v"},
        {"Cyrillic section and key", "[Раздел]\nКлюч=значение\n", "раздел", "КЛЮЧ", QString::fromUtf8("значение")},
        {"empty file", "", "S", "k", def},
    };
}

// One t.ini is overwritten for each case and a new IniFile is built on it each time, so no case
// can see an earlier case's content.
TEST(IniFileRead, StringRules)
{
    ProgramDir dir;
    for (const StringCase &c : stringCases()) {
        dir.write("t.ini", c.content);
        const IniFile ini(dir.file("t.ini"));
        EXPECT_EQ(ini.readString(c.section, c.key, QStringLiteral("DEF")), c.expected) << c.name;
    }
}

// With no file every reader answers with its own default, and no key or section is reported.
TEST(IniFileRead, MissingFileGivesDefaults)
{
    ProgramDir dir;
    const IniFile ini(dir.file("none.ini"));
    EXPECT_FALSE(ini.exists());
    EXPECT_EQ(ini.readString("S", "k", "fallback"), "fallback");
    EXPECT_EQ(ini.readInteger("S", "k", 42), 42);
    EXPECT_TRUE(ini.readBool("S", "k", true));
    EXPECT_FALSE(ini.hasKey("S", "k"));
    EXPECT_TRUE(ini.keys("S").isEmpty());
}

// exact holds kMaxValueLength units and longer adds four more; the unquoted and quoted long values
// must both come back equal to exact, which only holds if the quote pair is removed before the
// value is cut.
TEST(IniFileRead, ValueCutAt2047Characters)
{
    ProgramDir dir;
    const QString exact = repeated(u'я', IniFile::kMaxValueLength);
    const QString longer = exact + QStringLiteral("tail");
    dir.write("t.ini", ("[S]\nexact=" + exact + "\nlong=" + longer + "\nquoted=\"" + longer + "\"\n").toUtf8());
    const IniFile ini(dir.file("t.ini"));
    EXPECT_EQ(ini.readString("S", "exact", {}), exact);
    EXPECT_EQ(ini.readString("S", "long", {}).size(), IniFile::kMaxValueLength);
    EXPECT_EQ(ini.readString("S", "long", {}), exact);
    EXPECT_EQ(ini.readString("S", "quoted", {}), exact);
}

// head is kMaxValueLength - 1 units long, so in split the emoji's surrogate pair straddles the
// limit and is dropped whole; in fits head is one unit shorter, the pair ends exactly at the limit
// and is kept, and only "tail" is cut.
TEST(IniFileRead, TheCutKeepsWholeCharacters)
{
    ProgramDir dir;
    // The 2047th unit is the first half of a pair: the value ends before the pair.
    const QString head = repeated(u'я', IniFile::kMaxValueLength - 1);
    dir.write("t.ini", ("[S]\nsplit=" + head + QStringLiteral("😀tail") + "\nfits=" + head.left(head.size() - 1) +
                        QStringLiteral("😀tail") + "\n")
                           .toUtf8());
    const IniFile ini(dir.file("t.ini"));
    EXPECT_EQ(ini.readString("S", "split", {}), head);
    EXPECT_EQ(ini.readString("S", "fits", {}), head.left(head.size() - 1) + QStringLiteral("😀"));
}

// The section is found case-insensitively, the commented key is skipped, blanks around " Three "
// are trimmed, and keys come back spelt and ordered as in the file.
TEST(IniFileRead, KeysOfASection)
{
    ProgramDir dir;
    dir.write("t.ini", "[A]\none=1\n;two=2\n Three = 3\n\n[B]\nfour=4\n");
    const IniFile ini(dir.file("t.ini"));
    EXPECT_EQ(ini.keys("a"), (QStringList{"one", "Three"}));
    EXPECT_TRUE(ini.hasKey("A", "three"));
    EXPECT_FALSE(ini.hasKey("A", "four"));
}

// ---- integers and booleans ----------------------------------------------------------------

struct IntCase {
    const char *value; // written after "k="; nullptr: the key is missing
    bool parses;
    int expected;
};

// Decimal with an optional minus, $ or 0x/0X hexadecimal, outer blanks and quotes are accepted; a
// plus sign, a sign or blank after the prefix, fractions, trailing text and values outside int are
// refused. "$1F " passes because outer blanks are trimmed, "$ 1F" fails because the blank sits
// inside.
TEST(IniFileRead, IntegerRules)
{
    const IntCase cases[] = {
        {"0", true, 0},
        {"12", true, 12},
        {"007", true, 7},
        {"-5", true, -5},
        {"  7  ", true, 7},
        {"\"12\"", true, 12},
        {"$1F", true, 31},
        {"$1f", true, 31},
        {"$7FFFFFFF", true, INT_MAX},
        {"0x2", true, 2},
        {"0X1f", true, 31},
        {"2147483647", true, INT_MAX},
        {"-2147483648", true, INT_MIN},
        {"0x", false, 0},
        {"0X", false, 0},
        {"$", false, 0},
        {"$G", false, 0},
        {"0xZZ", false, 0},
        {"0x-1", false, 0},
        {"0x+1", false, 0},
        {"0x 1", false, 0},
        {"$+1F", false, 0},
        {"$ 1F", false, 0},
        {"$1F ", true, 31},
        {"yes", false, 0},
        {"true", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"--5", false, 0},
        {"5-", false, 0},
        {"+5", false, 0},
        {"1.5", false, 0},
        {"1 2", false, 0},
        {"12abc", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$123456789", false, 0},
        {"\xD9\xA3", false, 0}, // an Arabic-Indic digit three
        {nullptr, false, 0},
    };
    ProgramDir dir;
    // No case expects -777, so any refused value shows up as exactly this default.
    constexpr int def = -777;
    for (const IntCase &c : cases) {
        // For a missing key the section still exists but holds another key.
        const QByteArray content = c.value ? QByteArray("[S]\nk=") + c.value + "\n" : QByteArray("[S]\nother=1\n");
        dir.write("t.ini", content);
        const IniFile ini(dir.file("t.ini"));
        const char *shown = c.value ? c.value : "<missing>";
        EXPECT_EQ(ini.readInteger("S", "k", def), c.parses ? c.expected : def) << shown;
    }
}

// Booleans follow the integer rules: any nonzero number, such as -1, 2 or 0x10, is true, zero in
// any notation is false, and words or an empty value give the default.
TEST(IniFileRead, BoolRules)
{
    struct BoolCase {
        const char *value;
        int expected; // 1 true, 0 false, -1 the default
    };
    const BoolCase cases[] = {
        {"1", 1}, {"0", 0}, {"-1", 1}, {"2", 1}, {"$0", 0}, {"0x10", 1},
        {"yes", -1}, {"true", -1}, {"no", -1}, {"", -1}, {nullptr, -1},
    };
    ProgramDir dir;
    for (const BoolCase &c : cases) {
        dir.write("t.ini", c.value ? QByteArray("[S]\nk=") + c.value + "\n" : QByteArray("[S]\n"));
        const IniFile ini(dir.file("t.ini"));
        const char *shown = c.value ? c.value : "<missing>";
        // Both defaults are tried so a case meant to return the default cannot pass by chance with
        // the matching one.
        for (bool def : {false, true}) {
            const bool want = c.expected < 0 ? def : c.expected == 1;
            EXPECT_EQ(ini.readBool("S", "k", def), want) << shown << " default " << def;
        }
    }
}

// ---- writing ------------------------------------------------------------------------------

TEST(IniFileWrite, EveryWriteReachesTheDiskAtOnce)
{
    ProgramDir dir;
    const QString path = dir.file("setting.ini");
    IniFile ini(path);
    EXPECT_FALSE(ini.exists());

    // The first write creates the file; reading it through a new IniFile at once shows the value
    // is already on disk.
    ASSERT_TRUE(ini.writeInteger("Form1", "Left", 10));
    EXPECT_EQ(IniFile(path).readInteger("Form1", "Left", -1), 10);
    ASSERT_TRUE(ini.writeInteger("Form1", "Width", 400));
    ASSERT_TRUE(ini.writeString("DBGrid", "(Default)", "18,1"));
    // Read by another reader while the writer still lives: nothing waits for a close.
    const IniFile other(path);
    EXPECT_EQ(other.readInteger("Form1", "Left", -1), 10);
    EXPECT_EQ(other.readInteger("Form1", "Width", -1), 400);
    EXPECT_EQ(other.readString("DBGrid", "(Default)", {}), "18,1");
    // The writer's own reads also match section and key names case-insensitively.
    EXPECT_EQ(ini.readInteger("form1", "width", -1), 400);
    // The bytes show the layout writes produce: keys in write order under their section, sections
    // apart by one blank line, LF line ends.
    EXPECT_EQ(readAll(path), "[Form1]\nLeft=10\nWidth=400\n\n[DBGrid]\n(Default)=18,1\n");
}

// The section is matched as "form1", but the header keeps its spelling, the comment line and the
// other lines stay byte for byte, and only the value changes.
TEST(IniFileWrite, UpdatesAnExistingKeyInPlace)
{
    ProgramDir dir;
    dir.write("s.ini", "; settings\n[Form1]\nLeft=1\nLangId=0\n\n[DBGrid]\nx=1\n");
    IniFile ini(dir.file("s.ini"));
    ASSERT_TRUE(ini.writeInteger("form1", "LangId", 1));
    EXPECT_EQ(readAll(dir.file("s.ini")), "; settings\n[Form1]\nLeft=1\nLangId=1\n\n[DBGrid]\nx=1\n");
    EXPECT_EQ(ini.readInteger("Form1", "LangId", -1), 1);
}

// A new key goes after the last key of its section, before the blank line; an unknown section is
// added at the end after a blank line.
TEST(IniFileWrite, NewKeyJoinsItsSectionNewSectionIsAppended)
{
    ProgramDir dir;
    dir.write("s.ini", "[A]\na=1\n\n[B]\nb=2\n");
    IniFile ini(dir.file("s.ini"));
    ASSERT_TRUE(ini.writeString("A", "c", "3"));
    EXPECT_EQ(readAll(dir.file("s.ini")), "[A]\na=1\nc=3\n\n[B]\nb=2\n");
    ASSERT_TRUE(ini.writeString("C", "d", "4"));
    EXPECT_EQ(readAll(dir.file("s.ini")), "[A]\na=1\nc=3\n\n[B]\nb=2\n\n[C]\nd=4\n");
}

TEST(IniFileWrite, ReadOnlyFileIsLeftUnchanged)
{
    ProgramDir dir;
    const QByteArray before = "[Form1]\nLeft=5\n";
    dir.write("s.ini", before);
    const QString path = dir.file("s.ini");
    // With no write permission for anyone, every kind of write below must fail.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    IniFile ini(path);
    // The three writes cover changing an existing key, adding a key to a section and adding a
    // section.
    EXPECT_FALSE(ini.writeInteger("Form1", "Left", 99));
    EXPECT_FALSE(ini.writeInteger("Form1", "Top", 1));
    EXPECT_FALSE(ini.writeString("New", "k", "v"));
    EXPECT_EQ(readAll(path), before);
    // The failed writes leave nothing behind in the reader either.
    EXPECT_EQ(ini.readInteger("Form1", "Left", -1), 5);
    EXPECT_FALSE(ini.hasKey("Form1", "Top"));

    // Gives the owner write permission back once the checks are done.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// Folders are not created: the write fails and no file appears.
TEST(IniFileWrite, UnwritableFolderFails)
{
    ProgramDir dir;
    IniFile ini(dir.file("no/such/folder/s.ini"));
    EXPECT_FALSE(ini.writeString("S", "k", "v"));
    EXPECT_FALSE(QFile::exists(dir.file("no/such/folder/s.ini")));
}

} // namespace
