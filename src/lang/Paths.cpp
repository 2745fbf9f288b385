#include "lang/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace skeram::paths {

namespace {
const QString kAppFolder = QStringLiteral("skeram");
const QString kSimulator = QStringLiteral("libskeram-usb-sim.so");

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
    const QString user = userDataDir() + name;
    return QFileInfo::exists(user) ? user : systemDataDir() + name;
}
} // namespace

void setBaseDir(const QString &dir)
{
    baseOverride() = dir.isEmpty() ? QString() : QDir(dir).absolutePath() + u'/';
}

QString exeDir()
{
    if (!baseOverride().isEmpty())
        return baseOverride();
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty())
        dir = QDir::currentPath();
    return dir + u'/';
}

QString systemDataDir()
{
    const QString exe = exeDir();
    // A language file beside the executable keeps a copy portable wherever it stands.
    if (QFileInfo::exists(exe + languageName(0)) || QFileInfo::exists(exe + languageName(1)))
        return {};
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

QString languageFile(int lang)
{
    return installed() ? dataFile(languageName(lang)) : exeDir() + languageName(lang);
}

QString settingsFile(bool forWriting)
{
    if (!installed())
        return exeDir() + QStringLiteral("setting.ini");
    const QString dir = userConfigDir();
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
    return QFileInfo::exists(lib) ? lib : beside;
}

} // namespace skeram::paths
