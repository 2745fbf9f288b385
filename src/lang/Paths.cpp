/*
 * Works out where the language files, settings, skins, help, manual, archives, recovery copies and
 * simulator library lie. Everything depends on systemDataDir: it is empty in the portable layout
 * and a folder in the installed one. installed() only tests that result. Nothing is cached, so
 * each query checks the file system again, and a folder given to setBaseDir replaces the
 * executable's folder for every later call.
 */
#include "lang/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace skeram::paths {

namespace {
const QString kAppFolder = QStringLiteral("skeram");
#ifdef Q_OS_WIN
const QString kSimulator = QStringLiteral("skeram-usb-sim.dll");
// Written beside the program by the installer, and nowhere else.
const QString kUninstaller = QStringLiteral("uninstall.exe");
#else
const QString kSimulator = QStringLiteral("libskeram-usb-sim.so");
#endif

QString &baseOverride()
{
    static QString dir;
    return dir;
}

QString withSlash(const QString &dir) { return dir.endsWith(u'/') ? dir : dir + u'/'; }

QString languageName(int lang) { return (lang & 1) ? QStringLiteral("ENG.ini") : QStringLiteral("RUS.ini"); }

// A file of the installed data, taken from the user's data folder when it is there.
QString dataFile(const QString &name)
{
    // Callers use this only in the installed layout, where userDataDir is not empty. The user's
    // file wins as a whole file; keys are not merged.
    const QString user = userDataDir() + name;
    return QFileInfo::exists(user) ? user : systemDataDir() + name;
}
} // namespace

void setBaseDir(const QString &dir)
{
    // An empty dir clears the override. Otherwise the folder is made absolute against the current
    // folder, for example "tests/tmp" becomes "/work/tests/tmp/".
    baseOverride() = dir.isEmpty() ? QString() : QDir(dir).absolutePath() + u'/';
}

QString exeDir()
{
    if (!baseOverride().isEmpty())
        return baseOverride();
    QString dir = QCoreApplication::applicationDirPath();
    // When Qt gives no folder, the current folder is used instead.
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir + u'/';
}

#ifdef Q_OS_WIN
namespace {
// The folder lies in one of the Program Files folders, where a user may not write.
bool underProgramFiles(const QString &dir)
{
    // The 32-bit and 64-bit folders have separate variables. Each folder gets a trailing '/'
    // before the comparison, so "C:/Program Files" matches "C:/Program Files/app/" but not
    // "C:/Program Files2/app/". Case is ignored.
    for (const char *var : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"}) {
        const QString folder = QDir::fromNativeSeparators(qEnvironmentVariable(var));
        if (!folder.isEmpty() && dir.startsWith(withSlash(folder), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// %APPDATA%\skeram\, the user's own folder for settings, texts and skins.
QString appDataDir()
{
    QString base = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return withSlash(base) + kAppFolder + u'/';
}
} // namespace

QString systemDataDir()
{
    // The installed program keeps its texts and skins in its own folder.
    const QString exe = exeDir();
    // Either sign marks the installed layout. The folder returned is then exeDir itself, which
    // makes installed() true.
    return QFileInfo::exists(exe + kUninstaller) || underProgramFiles(exe) ? exe : QString();
}

bool installed() { return !systemDataDir().isEmpty(); }

QString userDataDir() { return installed() ? appDataDir() : QString(); }

QString userConfigDir() { return userDataDir(); }
#else
QString systemDataDir()
{
    const QString exe = exeDir();
    // A language file beside the executable keeps a copy portable wherever it stands.
    if (QFileInfo::exists(exe + languageName(0)) || QFileInfo::exists(exe + languageName(1)))
        return {};
    // cleanPath removes the ".." and the trailing slash: "/usr/bin/" gives "/usr/share/" plus
    // kAppFolder. This is why '/' is added back after the isDir check.
    const QString share = QDir::cleanPath(exe + QStringLiteral("../share/") + kAppFolder);
    return QFileInfo(share).isDir() ? share + u'/' : QString();
}

bool installed() { return !systemDataDir().isEmpty(); }

QString userDataDir()
{
    if (!installed())
        return {};
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)) + kAppFolder + u'/';
}

QString userConfigDir()
{
    if (!installed())
        return {};
    return withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + kAppFolder + u'/';
}
#endif

QString languageFile(int lang)
{
    // In the installed layout the user's copy is used when it exists, else the system one. In the
    // portable layout the file beside the executable is used, whether or not it exists.
    return installed() ? dataFile(languageName(lang)) : exeDir() + languageName(lang);
}

QString settingsFile(bool forWriting)
{
    if (!installed())
        return exeDir() + QStringLiteral("setting.ini");
    const QString dir = userConfigDir();
    // Only writing creates the folder, so reading the settings creates none.
    if (forWriting)
        QDir().mkpath(dir);
    return dir + QStringLiteral("setting.ini");
}

QStringList skinsDirs()
{
    if (!installed())
        return {exeDir() + QStringLiteral("Skins")};
    return {systemDataDir() + QStringLiteral("Skins"), userDataDir() + QStringLiteral("Skins")};
}

// Both branches of skinsDirs give at least one folder, so constFirst never meets an empty list.
QString skinsDir() { return skinsDirs().constFirst(); }

QString helpFile()
{
    const QString name = QStringLiteral("SKERAM10.chm");
    return installed() ? dataFile(name) : exeDir() + name;
}

QString manualFile(int lang)
{
    const QString page = (lang & 1) ? QStringLiteral("manual/en/index.html") : QStringLiteral("manual/ru/index.html");
    return installed() ? dataFile(page) : exeDir() + page;
}

QString archiveDir()
{
    if (!installed())
        return exeDir();
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // If the Documents location is not an existing folder, the home folder is used instead.
    return withSlash(QFileInfo(docs).isDir() ? docs : QDir::homePath());
}

QString recoveryDir()
{
    return installed() ? userDataDir() + QStringLiteral("recovered/") : exeDir() + QStringLiteral("Recovered/");
}

QString simulatorLibrary()
{
    const QString beside = exeDir() + kSimulator;
    if (QFileInfo::exists(beside))
        return beside;
    const QString lib = QDir::cleanPath(exeDir() + QStringLiteral("../lib/") + kAppFolder + u'/' + kSimulator);
    // If neither file is found, the path beside the executable is returned even though nothing is
    // there.
    return QFileInfo::exists(lib) ? lib : beside;
}

} // namespace skeram::paths
