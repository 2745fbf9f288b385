#pragma once
// The text holders: one per window, one program-wide instance each, filled from the language
// file of the interface language ("RUS.ini" for 0, "ENG.ini" for 1) with the built-in Russian
// texts as defaults. A retranslate routine touches only its holder, never a window.

#include <QString>
#include <array>
#include <vector>

namespace skeram {

// Section "MainForm", every key in reading order. UpdateLang applies the captions and hints to
// the main window's actions and keeps the texts used later in TMes.
struct MainFormTexts {
    QString Header, File, New, Open, Save, SaveAs, ExportToExcel, Print, Exit, Settings, Language,
        Russian, English, MinimizeToTray, Skin, Dimension, Help, Information, WebSite, About, Download,
        DownloadHidl, Objects, ObjectsHidl, Materials, MaterialsHidl, Screenshot, ScreenHidl, TimeSynch,
        TimeSynchHidl, TimeIsSuccessful, UnLoadSkin, ArhivIzmereniy, ArchiveNotRead, ExelProbably,
        ExportError, FileThisName, ThereExists, Error, Warning;
    std::array<QString, 9> DBHand;    // "DBHand_0" … "DBHand_8"
    std::array<QString, 2> DimensionName; // "Dimension_0", "Dimension_1"
    QString AllocError;
    std::array<QString, 2> PageOf;    // "PageOf_0", "PageOf_1"
    // Write failures, the recovery copies and their list.
    QString FileNotWritten, RecoveryNotWritten, SaveUnderOtherName, RecoveredArchives, RecoveredFound, DeleteFile,
        DeleteFileQuestion;
    // Keys of the program's own, after those it has always read: Help → Information when no
    // help file or manual opens.
    QString NoHelp, HelpNotOpened;
    // The file dialogs: titles, and the names of their filters (the patterns are the program's).
    QString OpenDialog, SaveAsDialog, ExportDialog, ArchiveFiles, AllFiles;

    bool operator==(const MainFormTexts &) const = default;
};

// The main window's holder: the texts used after the retranslation.
struct TMes {
    QString Header, UnLoadSkin, ArhivIzmereniy, ArchiveNotRead, ExelProbably, ExportError, FileThisName,
        ThereExists, Save, Error, Warning;
    std::array<QString, 9> DBHand;
    std::array<QString, 2> Dimension;
    QString AllocError;
    std::array<QString, 2> PageOf;
    QString TimeIsSuccessful;
    QString FileNotWritten, RecoveryNotWritten, SaveUnderOtherName, RecoveredArchives, RecoveredFound, DeleteFile,
        DeleteFileQuestion;
    QString NoHelp, HelpNotOpened;
    QString OpenDialog, SaveAsDialog, ExportDialog, ArchiveFiles, AllFiles;

    bool operator==(const TMes &) const = default;
};

// Section "LibUSB": 31 texts, slot order of the table (0 time-out, 1…14 the classic C error
// numbers 1…14, then the rest in the order of their numbers).
struct TMesLibUSB {
    enum Slot {
        TimeOut, OperationNotPermitted, NoEntryENOFILE, NoSuchProcess, InterruptedFunctionCall, I_O_Error,
        NoSuchAddress, ArgListTooLong, ExecFormatError, BadFileDescriptor, NoChildProcesses,
        ResourceTemporarilyUnavailable, NotEnoughSpace, PermissionDenied, BadAddress, FileExists, ImproperLink,
        NoSuchDevice, NotADirectory, InvalidArgument, TooManyOpenFilesInSystem, TooManyOpenFiles,
        Inappropriate_I_O_control_operation, FileTooLarge, NoSpaceLeftOnDevice, ReadOnlyFileSystem, TooManyLinks,
        BrokenPipe, ResultTooLarge, FilenameTooLong, DirectoryNotEmpty, SlotCount
    };
    std::array<QString, SlotCount> text;
    // The text for a negative libusb result (-errno, or the time-out); empty when none fits.
    QString forError(int libusbResult) const;

    bool operator==(const TMesLibUSB &) const = default;
};

// Section "ProgressDownload".
struct TMesPrDownload {
    QString Handle, PowerCheck, ErrLink, NoData, Connection, RdVersion, RdFAT, RdData, ArhRd, MatRd, MatWr, ObjRd,
        ObjWr, Ready, ErrCRC, Warning, AllocError, DateTimeError, ErrorValue;

    bool operator==(const TMesPrDownload &) const = default;
};

// Section "Objects".
struct TMesObjects {
    QString Handle, Hint, Button, ObjectName;

    bool operator==(const TMesObjects &) const = default;
};

// Section "Materials".
struct TMesMaterials {
    QString Handle, Hint, Button, MaterialName;

    bool operator==(const TMesMaterials &) const = default;
};

// Section "ScreenShot".
struct TMesScreenShot {
    QString Handle, Hint, Button, CheckBox1, CheckBox2, ScreenNoRead, Warning;

    bool operator==(const TMesScreenShot &) const = default;
};

// Sections "About" and "Month".
struct TMesAbout {
    QString Handle, Hint, Button, ProductName, Company, Of, Tel, Multichannel, Version, OpenSiteHint, WriteMail;
    std::array<QString, 12> Month; // January first

    bool operator==(const TMesAbout &) const = default;
};

// Section "Statistics": the statistics panel beside the impact chart, the figures of the current
// measurement under it, the spreadsheet's statistics sheet and the report's statistics section.
struct TMesStatistics {
    QString Handle, Impacts, AllRows, FoundRows, SelectedRows, Rows, Count, Mean, Median, Stdev, CV, Min, Max,
        Characteristic, Class, Excluded, Indicative, Note, Range, Marked;

    bool operator==(const TMesStatistics &) const = default;
};

// The program-wide instances; empty until the first retranslation.
TMes &Mes();
TMesLibUSB &MesLibUSB();
TMesPrDownload &MesPrDownload();
TMesObjects &MesObjects();
TMesMaterials &MesMaterials();
TMesScreenShot &MesScreenShot();
TMesAbout &MesAbout();
TMesStatistics &MesStatistics();

// Reads section "MainForm" of the language file of lang.
MainFormTexts readMainFormTexts(int lang);
// The built-in Russian texts, whatever the language files say.
MainFormTexts builtInMainFormTexts();
TMesStatistics builtInStatisticsTexts();
// Keeps the texts of TMes out of the main window's section.
void fillMes(const MainFormTexts &texts, TMes &mes);

// The retranslate routines, each opening the language file anew.
void retranslateLibUSB(int lang);
// The language of the last retranslateLibUSB (0 Russian, 1 English), for texts kept in code.
int libUSBLanguage();
void retranslateProgressDownload(int lang);
void retranslateObjects(int lang);
void retranslateMaterials(int lang);
void retranslateScreenShot(int lang);
void retranslateAbout(int lang); // "About", then "Month"
void retranslateStatistics(int lang);

// Every holder but the main window's, in the order UpdateLang calls them.
void retranslateAllHolders(int lang);

// One text of the language files: its section, its key and the built-in Russian default.
struct LanguageKey {
    QString section, key, defaultText;
};
// Every key the program reads from a language file, section by section in reading order
// (MainForm first, then the holders in the order of retranslateAllHolders).
const std::vector<LanguageKey> &languageKeys();

} // namespace skeram
