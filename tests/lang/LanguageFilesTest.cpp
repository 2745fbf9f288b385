// The shipped language files: RUS.ini says exactly what the program says without it, ENG.ini
// knows every key, and both lie in bin/ beside the program.

#include "lang/IniFile.h"
#include "lang/TextHolders.h"

#include "HolderSnapshot.h"
#include "QtPrinters.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace skeram;
using skeram::test::binDir;
using skeram::test::HolderSnapshot;
using skeram::test::ProgramDir;
using skeram::test::retranslateEverything;

namespace {

// Turns a UTF-8 literal into a QString for texts that are not plain ASCII.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// Groups languageKeys by section, keeping within each section the order languageKeys gives; QMap
// sorts the sections by name.
QMap<QString, QStringList> expectedKeysBySection()
{
    QMap<QString, QStringList> out;
    for (const LanguageKey &k : languageKeys())
        out[k.section] << k.key;
    return out;
}

// Reads a file from binDir, or gives an empty array, which the tests treat as a failure.
QByteArray shipped(const QString &name)
{
    QFile f(binDir() + u'/' + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ShippedFile : public ::testing::TestWithParam<const char *> {};

// The decoder keeps its error state, so hasError reports any invalid byte; the file must open with
// a comment line, and the note naming UTF-8 must lie in its first three lines.
TEST_P(ShippedFile, LiesInBinAsUtf8WithItsNote)
{
    const QString name = QString::fromLatin1(GetParam());
    ASSERT_TRUE(QFile::exists(binDir() + u'/' + name)) << "missing in " << binDir().toStdString();
    const QByteArray bytes = shipped(name);
    ASSERT_FALSE(bytes.isEmpty());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    EXPECT_FALSE(utf8.hasError()) << "not valid UTF-8";
    EXPECT_TRUE(text.startsWith(u';'));
    EXPECT_TRUE(text.section(u'\n', 0, 2).contains(QLatin1String("UTF-8")));
}

// Every key of every section exactly once, no key the program does not know, no section twice.
TEST_P(ShippedFile, DefinesEveryKeyOnce)
{
    const QString name = QString::fromLatin1(GetParam());
    const QString text = QString::fromUtf8(shipped(name));
    const QMap<QString, QStringList> expected = expectedKeysBySection();

    QMap<QString, int> sectionCount;
    QMap<QString, QStringList> found;
    QString section;
    // The file is parsed by hand rather than through IniFile, which keeps only the first of two
    // equal keys or sections, so duplicates stay visible here.
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // The section name is what lies between '[' and the first ']'.
            section = line.mid(1, line.indexOf(u']') - 1);
            ++sectionCount[section];
            continue;
        }
        ASSERT_TRUE(line.contains(u'=')) << "stray line: " << line.toStdString();
        found[section] << line.left(line.indexOf(u'=')).trimmed();
    }
    // QMap keys are sorted, so this compares the sets of sections regardless of their order in the
    // file.
    EXPECT_EQ(sectionCount.keys(), expected.keys());
    for (auto it = sectionCount.cbegin(); it != sectionCount.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Same keys, spelt as the program spells them, in the program's order.
        EXPECT_EQ(found.value(it.key()), it.value()) << it.key().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LanguageFiles, ShippedFile, ::testing::Values("RUS.ini", "ENG.ini"));

TEST(LanguageFiles, RussianFileGivesExactlyTheBuiltInTexts)
{
    ProgramDir dir;
    // Taken before RUS.ini is copied into the program folder, so these are the built-in texts.
    const HolderSnapshot builtIn = retranslateEverything(0);
    dir.copyFromBin("RUS.ini");
    const HolderSnapshot fromFile = retranslateEverything(0);
    EXPECT_TRUE(fromFile == builtIn);

    // Key by key, for a failure that names the key.
    const IniFile ini(dir.file("RUS.ini"));
    for (const LanguageKey &k : languageKeys()) {
        EXPECT_TRUE(ini.hasKey(k.section, k.key)) << k.section.toStdString() << "/" << k.key.toStdString();
        EXPECT_EQ(ini.readString(k.section, k.key, QString()), k.defaultText)
            << k.section.toStdString() << "/" << k.key.toStdString();
    }
}

TEST(LanguageFiles, EnglishFileIsCompleteAndEnglish)
{
    ProgramDir dir;
    dir.copyFromBin("ENG.ini");
    const IniFile ini(dir.file("ENG.ini"));
    const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    for (const LanguageKey &k : languageKeys()) {
        const std::string where = QString(k.section + u'/' + k.key).toStdString();
        ASSERT_TRUE(ini.hasKey(k.section, k.key)) << where;
        const QString value = ini.readString(k.section, k.key, QString());
        EXPECT_FALSE(value.trimmed().isEmpty()) << where;
        EXPECT_FALSE(value.contains(cyrillic)) << where << " = " << value.toStdString();
        // Texts that are joined to others keep the blanks where the Russian ones have them.
        EXPECT_EQ(value.startsWith(u' '), k.defaultText.startsWith(u' ')) << where;
        EXPECT_EQ(value.endsWith(u' '), k.defaultText.endsWith(u' ')) << where;
    }
}

TEST(LanguageFiles, EnglishHoldersReadTheEnglishTexts)
{
    ProgramDir dir;
    dir.copyFromBin("ENG.ini");
    const HolderSnapshot s = retranslateEverything(1);
    EXPECT_EQ(s.mes.Header, "SKERA-M-1.0");
    EXPECT_EQ(s.main.Download, "Download");
    EXPECT_EQ(s.main.DownloadHidl, "Download the archive from the instrument");
    EXPECT_EQ(s.mes.DBHand[3], "Strength");
    EXPECT_EQ(s.mes.Dimension[0], "MPa");
    EXPECT_EQ(s.mes.Dimension[1], u("kgf/cm²"));
    EXPECT_EQ(s.mes.PageOf[0], "Page ");
    EXPECT_EQ(s.mes.PageOf[1], "of ");
    EXPECT_EQ(s.about.Of, " of ");
    EXPECT_EQ(s.about.Month[0], " January ");
    EXPECT_EQ(s.about.Month[11], " December ");
    EXPECT_EQ(s.about.Button, "OK");
    EXPECT_EQ(s.progress.Connection, "Connecting");
    EXPECT_EQ(s.mes.OpenDialog, "Open");
    EXPECT_EQ(s.mes.SaveAsDialog, "Save As");
    EXPECT_EQ(s.mes.ExportDialog, "Export to Excel");
    EXPECT_EQ(s.mes.ArchiveFiles, "SKERA-M-1.0");
    EXPECT_EQ(s.mes.AllFiles, "All files");

    // The English file changes the texts, not merely some of them.
    ProgramDir empty;
    const HolderSnapshot russian = retranslateEverything(1);
    EXPECT_NE(s.mes, russian.mes);
    EXPECT_NE(s.usb, russian.usb);
    EXPECT_NE(s.progress, russian.progress);
    EXPECT_NE(s.objects, russian.objects);
    EXPECT_NE(s.materials, russian.materials);
    EXPECT_NE(s.screen, russian.screen);
    EXPECT_NE(s.about, russian.about);
}

} // namespace
