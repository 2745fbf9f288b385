#pragma once
// Where the program's own files lie. Two layouts:
//
// Portable (the build tree, an unpacked folder): everything beside the executable — "RUS.ini",
// "ENG.ini", "setting.ini", the folder "Skins", the help file, the user manual ("manual").
//
// Installed (a package under /usr or another prefix): recognised when the executable's folder
// holds neither language file and "<exe dir>/../share/skeram/" exists. Language files, skins and
// the help file are read from the user's data folder "~/.local/share/skeram/" when present there
// (a whole file overrides the installed one), else from "<prefix>/share/skeram/"; the settings
// live in "~/.config/skeram/setting.ini"; new archives start in the user's documents folder.
// XDG_DATA_HOME and XDG_CONFIG_HOME move the two user folders as usual.
//
// On Windows the installed layout is recognised when the executable's folder lies in a Program
// Files folder, or holds the installer's "uninstall.exe" (an installation for one user only).
// Language files, skins and the help file are then read from the executable's folder (a file of
// the same name in "%APPDATA%\skeram\" wins, whole file for whole file), the settings live in
// "%APPDATA%\skeram\setting.ini", and the user's own skins in "%APPDATA%\skeram\Skins\".

#include <QString>
#include <QStringList>

namespace skeram::paths {

// The executable's folder with its trailing separator.
QString exeDir();

// True in the installed layout.
bool installed();
// The installed data folder "<prefix>/share/skeram/" (Windows: the executable's folder) and the
// user's data and settings folders, each with a trailing separator; empty in the portable layout.
QString systemDataDir();
QString userDataDir();
QString userConfigDir();

// Language file of the interface language: 0 "RUS.ini", 1 "ENG.ini".
QString languageFile(int lang);
// With forWriting its folder is created first (the installed layout's folder may not exist yet).
QString settingsFile(bool forWriting = false);
// The first skin folder (portable: the only one).
QString skinsDir();
// Every skin folder, in menu order: the installed skins, then the user's own; a user skin
// with the name of an installed one takes that one's place.
QStringList skinsDirs();
QString helpFile();
// The user manual's page in the interface language (0 "manual/ru/index.html", 1 "manual/en/
// index.html"): beside the executable, or in the installed data (the user's copy first).
QString manualFile(int lang);
// The folder a new archive is first named in.
QString archiveDir();
// Where closing the program keeps downloaded rows that were never written to a file:
// "Recovered/" beside the executable, or "recovered/" in the user's data folder when installed.
QString recoveryDir();
// The instrument simulator library (skeram-usb-sim.dll on Windows): beside the executable, else
// "<prefix>/lib/skeram/".
QString simulatorLibrary();

// Tests place the program's files in a folder of their own.
void setBaseDir(const QString &dir);

} // namespace skeram::paths
