#pragma once
// Runs skeram-cli of this build as the operator runs it.
#include "support/TestEnv.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace skeram::test {

struct CliResult {
    int status = -1;
    QString out, err;
};

inline CliResult runCli(const QStringList &args)
{
    QProcess p;
    p.start(binDir() + QStringLiteral("/skeram-cli"), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// The usual call: the tool with these arguments, the environment as it is.
inline CliResult cli(const QStringList &args) { return runCli(args); }

inline QString simLibraryFile() { return binDir() + QStringLiteral("/libskeram-usb-sim.so"); }

} // namespace skeram::test
