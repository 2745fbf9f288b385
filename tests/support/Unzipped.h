#pragma once
// One member of a zip package (a workbook's sheet, its styles), as unzip(1) gives it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace skeram::test {

inline QByteArray unzipped(const QString &zip, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    EXPECT_TRUE(p.waitForFinished(60000));
    return p.readAllStandardOutput();
}

} // namespace skeram::test
