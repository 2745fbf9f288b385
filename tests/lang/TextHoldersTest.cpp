// The text holders: Russian defaults without any file, every key landing in its own member,
// and a language file changing exactly the texts it defines.

#include "lang/TextHolders.h"

#include "HolderSnapshot.h"
#include "QtPrinters.h"
#include "support/TestEnv.h"

#include <QSet>
#include <cerrno>
#include <climits>
#include <gtest/gtest.h>

using namespace skeram;
using skeram::test::HolderSnapshot;
using skeram::test::ProgramDir;
using skeram::test::retranslateEverything;

namespace {

// Reads the literal as UTF-8, so every expectation holding Cyrillic text is built the same way
// before it is compared with a holder's QString.
QString u(const char *utf8) { return QString::fromUtf8(utf8); }

// A language file in which every key has the value "Section/Key", so that each member shows
// which key filled it.
QByteArray fileNamingEveryKey()
{
    // The file opens with a ';' comment line, so the reader has to pass over it before any key can
    // fill its member.
    QByteArray out = "; every key names itself\n";
    QString section;
    // A section header is written only when the section changes, so this relies on languageKeys()
    // keeping each section's keys together; the catalogue test below checks that order.
    for (const LanguageKey &k : languageKeys()) {
        if (k.section != section) {
            section = k.section;
            out += "[" + section.toUtf8() + "]\n";
        }
        // For example, the key Header in section MainForm gives the line "Header=MainForm/Header".
        out += (k.key + u'=' + k.section + u'/' + k.key + u'\n').toUtf8();
    }
    return out;
}

// Pairs a pointer to a QString member of Holder with the key expected to fill it, so one table per
// holder drives all its comparisons.
template <typename Holder>
struct Member {
    QString Holder::*member;
    const char *key;
};

// Reads each table entry's member through h.*member and expects "section/key"; the streamed
// section and key name the failing entry.
template <typename Holder, std::size_t N>
void expectMembers(const Holder &h, const char *section, const Member<Holder> (&table)[N])
{
    for (const Member<Holder> &m : table)
        EXPECT_EQ(h.*m.member, QString::fromLatin1(section) + u'/' + QString::fromLatin1(m.key))
            << section << " " << m.key;
}

// Element i must read "section/prefix" followed by i. The first arg() fills both %1 and %2, the
// second fills %3; for example, MainForm, DBHand_ and index 3 give "MainForm/DBHand_3".
template <std::size_t N>
void expectArray(const std::array<QString, N> &a, const char *section, const char *keyPrefix)
{
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_EQ(a[i], QStringLiteral("%1/%2%3").arg(section, keyPrefix).arg(i)) << keyPrefix << i;
}

// With no language file, the holders hold their built-in texts, and these are Russian whichever
// language number is asked for.
TEST(TextHolders, WithoutLanguageFileEverythingIsRussian)
{
    ProgramDir dir; // empty: neither RUS.ini nor ENG.ini
    // Language 1 is checked too: a missing ENG.ini falls back to the Russian built-ins, not to an
    // English set.
    for (int lang : {0, 1}) {
        const HolderSnapshot s = retranslateEverything(lang);
        EXPECT_EQ(s.mes.Header, u("СКЕРА-М-1.0"));
        EXPECT_EQ(s.main.SaveAs, u("Сохранить как..."));
        EXPECT_EQ(s.mes.OpenDialog, u("Открыть"));
        EXPECT_EQ(s.mes.SaveAsDialog, u("Сохранить как..."));
        EXPECT_EQ(s.mes.ExportDialog, u("Экспорт в Excel"));
        EXPECT_EQ(s.mes.ArchiveFiles, u("СКЕРА-M-1.0"));
        EXPECT_EQ(s.mes.ArchiveFiles.at(6).unicode(), 0x004D); // a Latin M, as the filter always had
        EXPECT_EQ(s.mes.AllFiles, u("Все Файлы"));
        EXPECT_EQ(s.main.DownloadHidl, u("Загрузить архив из прибора"));
        // "cуществует" begins with a Latin c followed by Cyrillic letters.
        ASSERT_FALSE(s.mes.ThereExists.isEmpty());
        EXPECT_EQ(s.mes.ThereExists.at(0).unicode(), 0x0063);
        EXPECT_EQ(s.mes.ThereExists.at(1).unicode(), 0x0443);
        EXPECT_EQ(s.mes.ThereExists, u("c") + u("уществует, Заменить его?"));
        EXPECT_EQ(s.mes.DBHand[0], u("№"));
        EXPECT_EQ(s.mes.Dimension[1], u("кгс/см2"));
        EXPECT_EQ(s.mes.PageOf[0], u("Страница "));
        EXPECT_EQ(s.mes.PageOf[1], u("из "));
        EXPECT_EQ(s.usb.text[TMesLibUSB::TimeOut], u("Тайм-аут"));
        EXPECT_EQ(s.usb.text[TMesLibUSB::DirectoryNotEmpty], u("Папка не пуста"));
        EXPECT_EQ(s.progress.MatWr, u("Сохранение метериалов"));
        EXPECT_EQ(s.progress.ErrorValue,
                  u("Значения должны вписываться в диапазон, -3.4E+38 ... -3.4E-37 или 3.4E-37 ... 3.4E+38"));
        EXPECT_EQ(s.objects.ObjectName, u("Имя Объекта"));
        EXPECT_EQ(s.materials.Handle, u("Настройка материалов"));
        EXPECT_EQ(s.screen.CheckBox2, u("Копировать в файл"));
        EXPECT_EQ(s.about.Button, u("ОК"));
        EXPECT_EQ(s.about.Button.at(0).unicode(), 0x041E); // Cyrillic, not Latin "OK"
        EXPECT_EQ(s.about.Company, u("ООО НПП \"Ворлант\" "));
        EXPECT_EQ(s.about.Of, u(" от "));
        EXPECT_EQ(s.about.Multichannel, u(" многоканальный "));
        EXPECT_EQ(s.about.OpenSiteHint, u("Открыть страничку ООО НПП \"Ворлант\" в интернете"));
        EXPECT_EQ(s.about.Month[0], u(" января "));
        EXPECT_EQ(s.about.Month[11], u(" декабря "));
        EXPECT_EQ(s.statistics.Handle, u("Статистика"));
        EXPECT_EQ(s.statistics.Characteristic, u("Характеристическая прочность"));
        EXPECT_EQ(s.statistics.CV, u("Коэф. вариации, %"));
    }
}

// Every member's value names the key that filled it, so a key wired to the wrong member, or not
// read at all, shows up as a mismatch.
TEST(TextHolders, EveryKeyFillsItsOwnMember)
{
    ProgramDir dir;
    dir.write("RUS.ini", fileNamingEveryKey());
    // Language 0 reads RUS.ini, where the self-naming file was written.
    const HolderSnapshot s = retranslateEverything(0);

    using MF = MainFormTexts;
    static const Member<MF> mainForm[] = {
        {&MF::Header, "Header"}, {&MF::File, "File"}, {&MF::New, "New"}, {&MF::Open, "Open"},
        {&MF::Save, "Save"}, {&MF::SaveAs, "SaveAs"}, {&MF::ExportToExcel, "ExportToExcel"},
        {&MF::Print, "Print"}, {&MF::Exit, "Exit"}, {&MF::Settings, "Settings"}, {&MF::Language, "Language"},
        {&MF::Russian, "Russian"}, {&MF::English, "English"}, {&MF::MinimizeToTray, "MinimizeToTray"},
        {&MF::Skin, "Skin"}, {&MF::Dimension, "Dimension"}, {&MF::Help, "Help"},
        {&MF::Information, "Information"}, {&MF::WebSite, "WebSite"}, {&MF::About, "About"},
        {&MF::Download, "Download"}, {&MF::DownloadHidl, "DownloadHidl"}, {&MF::Objects, "Objects"},
        {&MF::ObjectsHidl, "ObjectsHidl"}, {&MF::Materials, "Materials"}, {&MF::MaterialsHidl, "MaterialsHidl"},
        {&MF::Screenshot, "Screenshot"}, {&MF::ScreenHidl, "ScreenHidl"}, {&MF::TimeSynch, "TimeSynch"},
        {&MF::TimeSynchHidl, "TimeSynchHidl"}, {&MF::TimeIsSuccessful, "TimeIsSuccessful"},
        {&MF::UnLoadSkin, "UnLoadSkin"}, {&MF::ArhivIzmereniy, "ArhivIzmereniy"},
        {&MF::ArchiveNotRead, "ArchiveNotRead"}, {&MF::ExelProbably, "ExelProbably"},
        {&MF::ExportError, "ExportError"}, {&MF::FileThisName, "FileThisName"},
        {&MF::ThereExists, "ThereExists"}, {&MF::Error, "Error"}, {&MF::Warning, "Warning"},
        {&MF::AllocError, "AllocError"}, {&MF::NoHelp, "NoHelp"}, {&MF::HelpNotOpened, "HelpNotOpened"},
        {&MF::OpenDialog, "OpenDialog"}, {&MF::SaveAsDialog, "SaveAsDialog"}, {&MF::ExportDialog, "ExportDialog"},
        {&MF::ArchiveFiles, "ArchiveFiles"}, {&MF::AllFiles, "AllFiles"},
    };
    expectMembers(s.main, "MainForm", mainForm);
    // Array elements come from numbered keys; DimensionName is filled from the Dimension_ keys,
    // not from keys named after the member.
    expectArray(s.main.DBHand, "MainForm", "DBHand_");
    expectArray(s.main.DimensionName, "MainForm", "Dimension_");
    expectArray(s.main.PageOf, "MainForm", "PageOf_");

    // TMes is filled from the same MainForm keys as the main form texts, so its expected values
    // name MainForm too.
    static const Member<TMes> mes[] = {
        {&TMes::Header, "Header"}, {&TMes::UnLoadSkin, "UnLoadSkin"}, {&TMes::ArhivIzmereniy, "ArhivIzmereniy"},
        {&TMes::ArchiveNotRead, "ArchiveNotRead"}, {&TMes::ExelProbably, "ExelProbably"},
        {&TMes::ExportError, "ExportError"}, {&TMes::FileThisName, "FileThisName"},
        {&TMes::ThereExists, "ThereExists"}, {&TMes::Save, "Save"}, {&TMes::Error, "Error"},
        {&TMes::Warning, "Warning"}, {&TMes::AllocError, "AllocError"},
        {&TMes::TimeIsSuccessful, "TimeIsSuccessful"}, {&TMes::NoHelp, "NoHelp"},
        {&TMes::HelpNotOpened, "HelpNotOpened"}, {&TMes::OpenDialog, "OpenDialog"},
        {&TMes::SaveAsDialog, "SaveAsDialog"}, {&TMes::ExportDialog, "ExportDialog"},
        {&TMes::ArchiveFiles, "ArchiveFiles"}, {&TMes::AllFiles, "AllFiles"},
    };
    expectMembers(s.mes, "MainForm", mes);
    expectArray(s.mes.DBHand, "MainForm", "DBHand_");
    // The message holder's Dimension array reads the same Dimension_ keys as main.DimensionName.
    expectArray(s.mes.Dimension, "MainForm", "Dimension_");
    expectArray(s.mes.PageOf, "MainForm", "PageOf_");

    using PD = TMesPrDownload;
    static const Member<PD> progress[] = {
        {&PD::Handle, "Handle"}, {&PD::PowerCheck, "PowerCheck"}, {&PD::ErrLink, "ErrLink"},
        {&PD::NoData, "NoData"}, {&PD::Connection, "Connection"}, {&PD::RdVersion, "RdVersion"},
        {&PD::RdFAT, "RdFAT"}, {&PD::RdData, "RdData"}, {&PD::ArhRd, "ArhRd"}, {&PD::MatRd, "MatRd"},
        {&PD::MatWr, "MatWr"}, {&PD::ObjRd, "ObjRd"}, {&PD::ObjWr, "ObjWr"}, {&PD::Ready, "Ready"},
        {&PD::ErrCRC, "ErrCRC"}, {&PD::Warning, "Warning"}, {&PD::AllocError, "AllocError"},
        {&PD::DateTimeError, "DateTimeError"}, {&PD::ErrorValue, "ErrorValue"},
    };
    expectMembers(s.progress, "ProgressDownload", progress);

    static const Member<TMesObjects> objects[] = {
        {&TMesObjects::Handle, "Handle"}, {&TMesObjects::Hint, "Hint"},
        {&TMesObjects::Button, "Button"}, {&TMesObjects::ObjectName, "ObjectName"},
    };
    expectMembers(s.objects, "Objects", objects);

    static const Member<TMesMaterials> materials[] = {
        {&TMesMaterials::Handle, "Handle"}, {&TMesMaterials::Hint, "Hint"},
        {&TMesMaterials::Button, "Button"}, {&TMesMaterials::MaterialName, "MaterialName"},
    };
    expectMembers(s.materials, "Materials", materials);

    using SS = TMesScreenShot;
    static const Member<SS> screen[] = {
        {&SS::Handle, "Handle"}, {&SS::Hint, "Hint"}, {&SS::Button, "Button"}, {&SS::CheckBox1, "CheckBox1"},
        {&SS::CheckBox2, "CheckBox2"}, {&SS::ScreenNoRead, "ScreenNoRead"}, {&SS::Warning, "Warning"},
    };
    expectMembers(s.screen, "ScreenShot", screen);

    using AB = TMesAbout;
    static const Member<AB> about[] = {
        {&AB::Handle, "Handle"}, {&AB::Hint, "Hint"}, {&AB::Button, "Button"},
        {&AB::ProductName, "ProductName"}, {&AB::Company, "Company"}, {&AB::Of, "Of"}, {&AB::Tel, "Tel"},
        {&AB::Multichannel, "Multichannel"}, {&AB::Version, "Version"}, {&AB::OpenSiteHint, "OpenSiteHint"},
        {&AB::WriteMail, "WriteMail"},
    };
    expectMembers(s.about, "About", about);
    // The months live in their own Month section, under three-letter keys, yet fill the Month
    // array of the About holder.
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(s.about.Month[i], u("Month/") + u(months[i])) << months[i];

    using ST = TMesStatistics;
    static const Member<ST> statistics[] = {
        {&ST::Handle, "Handle"}, {&ST::Impacts, "Impacts"}, {&ST::AllRows, "AllRows"}, {&ST::FoundRows, "FoundRows"},
        {&ST::SelectedRows, "SelectedRows"}, {&ST::Rows, "Rows"}, {&ST::Count, "Count"}, {&ST::Mean, "Mean"},
        {&ST::Median, "Median"}, {&ST::Stdev, "Stdev"}, {&ST::CV, "CV"}, {&ST::Min, "Min"}, {&ST::Max, "Max"},
        {&ST::Characteristic, "Characteristic"}, {&ST::Class, "Class"}, {&ST::Excluded, "Excluded"},
        {&ST::Indicative, "Indicative"}, {&ST::Note, "Note"}, {&ST::Range, "Range"}, {&ST::Marked, "Marked"},
    };
    expectMembers(s.statistics, "Statistics", statistics);
}

// The LibUSB slots, checked through the libusb results that pick them.
TEST(TextHolders, LibUsbResultPicksItsText)
{
    ProgramDir dir;
    dir.write("ENG.ini", fileNamingEveryKey());
    // Only the LibUSB holder is retranslated here, and language 1 picks ENG.ini.
    retranslateLibUSB(1);
    const TMesLibUSB &usb = MesLibUSB();

    struct Case {
        int result;
        const char *key; // nullptr: no text
    };
    // Both -110 and -ETIMEDOUT must give TimeOut. Results the table does not map, zero, positive
    // values and the extremes of int must all give an empty text.
    const Case cases[] = {
        {-110, "TimeOut"}, {-ETIMEDOUT, "TimeOut"},
        {-EPERM, "OperationNotPermitted"}, {-ENOENT, "NoEntryENOFILE"}, {-ESRCH, "NoSuchProcess"},
        {-EINTR, "InterruptedFunctionCall"}, {-EIO, "I_O_Error"}, {-ENXIO, "NoSuchAddress"},
        {-E2BIG, "ArgListTooLong"}, {-ENOEXEC, "ExecFormatError"}, {-EBADF, "BadFileDescriptor"},
        {-ECHILD, "NoChildProcesses"}, {-EAGAIN, "ResourceTemporarilyUnavailable"},
        {-ENOMEM, "NotEnoughSpace"}, {-EACCES, "PermissionDenied"}, {-EFAULT, "BadAddress"},
        {-EEXIST, "FileExists"}, {-EXDEV, "ImproperLink"}, {-ENODEV, "NoSuchDevice"},
        {-ENOTDIR, "NotADirectory"}, {-EINVAL, "InvalidArgument"}, {-ENFILE, "TooManyOpenFilesInSystem"},
        {-EMFILE, "TooManyOpenFiles"}, {-ENOTTY, "Inappropriate_I_O_control_operation"},
        {-EFBIG, "FileTooLarge"}, {-ENOSPC, "NoSpaceLeftOnDevice"}, {-EROFS, "ReadOnlyFileSystem"},
        {-EMLINK, "TooManyLinks"}, {-EPIPE, "BrokenPipe"}, {-ERANGE, "ResultTooLarge"},
        {-ENAMETOOLONG, "FilenameTooLong"}, {-ENOTEMPTY, "DirectoryNotEmpty"},
        // Numbers the table leaves out, successes and nonsense.
        {-EBUSY, nullptr}, {-EISDIR, nullptr}, {-ESPIPE, nullptr}, {-EDOM, nullptr},
        {0, nullptr}, {1, nullptr}, {110, nullptr}, {-1000, nullptr}, {INT_MIN, nullptr}, {INT_MAX, nullptr},
    };
    // Collects each distinct text reached; the two TimeOut rows count once, so the size equals the
    // number of slots that have at least one result leading to them.
    QSet<QString> seen;
    for (const Case &c : cases) {
        // An empty QString is the expectation for every case without a key.
        const QString want = c.key ? u("LibUSB/") + u(c.key) : QString();
        EXPECT_EQ(usb.forError(c.result), want) << c.result;
        if (c.key)
            seen.insert(want);
    }
    EXPECT_EQ(seen.size(), TMesLibUSB::SlotCount); // every slot is reachable
}

// Language 0 reads RUS.ini and language 1 reads ENG.ini, and each call reads the file again rather
// than keeping what it read before.
TEST(TextHolders, LanguageNumberPicksTheFileAndEachRoutineRereadsIt)
{
    ProgramDir dir;
    dir.write("RUS.ini", "[Objects]\nHandle=RussianFile\n");
    retranslateObjects(0);
    EXPECT_EQ(MesObjects().Handle, "RussianFile");
    retranslateObjects(1); // no ENG.ini: the built-in text, not the Russian file's
    EXPECT_EQ(MesObjects().Handle, u("Имена Объектов"));

    // ENG.ini is rewritten between the two calls, so the second value can only come from reading
    // the file a second time.
    dir.write("ENG.ini", "[Objects]\nHandle=First\n");
    retranslateObjects(1);
    EXPECT_EQ(MesObjects().Handle, "First");
    dir.write("ENG.ini", "[Objects]\nHandle=Second\n");
    retranslateObjects(1);
    EXPECT_EQ(MesObjects().Handle, "Second");
}

TEST(TextHolders, PartialFileChangesExactlyItsKeys)
{
    ProgramDir dir;
    // Taken with no file present, so these are the built-in texts for language 1.
    const HolderSnapshot defaults = retranslateEverything(1);

    // The file uses a lower-case section and key, blanks around '=', quoted values, a UTF-8 value,
    // an unknown key and an unknown section; only the recognised keys may change anything.
    dir.write("ENG.ini",
              "; a file that knows only a few texts\n"
              "[mainform]\n"
              "header = SKERA-M-1.0\n"
              "DBHand_3=Strength\n"
              "Dimension_1=kgf/cm\xC2\xB2\n"
              "PageOf_0=\"Page \"\n"
              "NotAKey=ignored\n"
              "[LibUSB]\n"
              "BrokenPipe=Broken pipe\n"
              "[ProgressDownload]\n"
              "Ready=Done\n"
              "[About]\n"
              "Of=\" of \"\n"
              "Tel= tel. \n"
              "[Month]\n"
              "Jan=\" January \"\n"
              "[Unknown]\n"
              "Handle=ignored\n");
    const HolderSnapshot s = retranslateEverything(1);

    HolderSnapshot want = defaults;
    // One MainForm key sets both the main form member and the matching message member.
    want.main.Header = want.mes.Header = "SKERA-M-1.0";
    want.main.DBHand[3] = want.mes.DBHand[3] = "Strength";
    want.main.DimensionName[1] = want.mes.Dimension[1] = u("kgf/cm²");
    want.main.PageOf[0] = want.mes.PageOf[0] = "Page ";
    want.usb.text[TMesLibUSB::BrokenPipe] = "Broken pipe";
    want.progress.Ready = "Done";
    want.about.Of = " of ";
    want.about.Tel = "tel."; // unquoted: its blanks are gone
    want.about.Month[0] = " January ";
    // Comparing whole snapshots catches any member the file changed without meaning to, not only
    // those named below.
    EXPECT_TRUE(s == want);
    // Spelled out for a readable failure.
    EXPECT_EQ(s.mes.Header, want.mes.Header);
    // Only Dimension_1 is in the file, so Dimension[0] keeps its built-in text.
    EXPECT_EQ(s.mes.Dimension[0], u("МПа"));
    EXPECT_EQ(s.about.Month[1], u(" февраля "));
    EXPECT_EQ(s.about.Tel, "tel.");
    // No Objects section is in the file, so every Objects text must equal its default.
    EXPECT_EQ(s.objects, defaults.objects);
}

TEST(TextHolders, CatalogueListsEverySectionInReadingOrder)
{
    const std::vector<LanguageKey> &keys = languageKeys();
    // The terms follow the section order checked below: 68 for MainForm, 31 for LibUSB, 19 for
    // ProgressDownload and so on, 176 in all. The 19 and 31 match the ProgressDownload table and
    // the LibUSB cases above.
    ASSERT_EQ(keys.size(), 68u + 31 + 19 + 4 + 4 + 7 + 11 + 12 + 20);
    QStringList order;
    // Only changes of section are recorded, so a section split into two runs would appear twice
    // and fail the list comparison.
    for (const LanguageKey &k : keys)
        if (order.isEmpty() || order.back() != k.section)
            order << k.section;
    EXPECT_EQ(order, (QStringList{"MainForm", "LibUSB", "ProgressDownload", "Objects", "Materials", "ScreenShot",
                                  "About", "Month", "Statistics"}));
    QSet<QString> unique;
    for (const LanguageKey &k : keys) {
        EXPECT_FALSE(k.defaultText.isEmpty()) << k.key.toStdString();
        // Keys are made unique after lower-casing, since the reader matches "[mainform]" and
        // "header" to MainForm/Header regardless of case.
        unique.insert(k.section.toLower() + u'/' + k.key.toLower());
    }
    EXPECT_EQ(unique.size(), int(keys.size()));
}

} // namespace
