/*
 * A ProgramDir makes the program take its own temporary folder as its base folder while the object
 * lives, and sets the base folder back to empty when it goes. binDir finds the build's bin folder
 * from SKERAM_BIN_DIR, or from the built-in default when that variable is empty.
 */
#include "TestEnv.h"

#include "lang/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <gtest/gtest.h>

namespace skeram::test {

ProgramDir::ProgramDir()
{
    paths::setBaseDir(dir_.path());
}

ProgramDir::~ProgramDir() { paths::setBaseDir(QString()); }

void ProgramDir::write(const QString &name, const QByteArray &content) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

void ProgramDir::copyFromBin(const QString &name) const
{
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file.
    QFile::remove(file(name));
    QDir().mkpath(QFileInfo(file(name)).absolutePath());
    ASSERT_TRUE(QFile::copy(binDir() + u'/' + name, file(name))) << name.toStdString();
}

QString binDir()
{
    const QByteArray env = qgetenv("SKERAM_BIN_DIR");
    return env.isEmpty() ? QStringLiteral(SKERAM_BIN_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

} // namespace skeram::test
