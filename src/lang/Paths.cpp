#include "lang/Paths.h"

#include <QCoreApplication>
#include <QDir>

namespace skeram::paths {

namespace {
QString &baseOverride()
{
    static QString dir;
    return dir;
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

QString languageFile(int lang)
{
    return exeDir() + ((lang & 1) ? QStringLiteral("ENG.ini") : QStringLiteral("RUS.ini"));
}

QString settingsFile() { return exeDir() + QStringLiteral("setting.ini"); }

QString skinsDir() { return exeDir() + QStringLiteral("Skins"); }

QString helpFile() { return exeDir() + QStringLiteral("SKERAM10.chm"); }

} // namespace skeram::paths
