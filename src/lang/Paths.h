#pragma once
// Where the program's own files lie. Files named without a folder ("RUS.ini", "ENG.ini",
// "setting.ini", the folder "Skins", the help file) are taken from the executable's folder.

#include <QString>

namespace skeram::paths {

// The executable's folder with its trailing separator.
QString exeDir();
// Language file of the interface language: 0 "RUS.ini", 1 "ENG.ini".
QString languageFile(int lang);
QString settingsFile();
QString skinsDir();
QString helpFile();

// Tests place the program's files in a folder of their own.
void setBaseDir(const QString &dir);

} // namespace skeram::paths
