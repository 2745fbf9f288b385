// The .xls export: the .xlsx workbook converted by a spreadsheet application run headless, with a
// profile of its own that is kept from one export to the next.
#include "archive/XlsxExport.h"

#include "lang/CheckedFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace skeram {

namespace {

constexpr int kConvertTimeoutMs = 180000;

// Copies a finished file over the target through a file written beside it and renamed.
bool copyIntoPlace(const QString &from, const QString &to, QString *error)
{
    files::FileError failure;
    if (files::copyFile(from, to, &failure))
        return true;
    *error = failure.text();
    return false;
}

enum class Run { Converted, Failed, NotRun };

// Runs the converter on xlsx with the given profile; the .xls lands in outDir. Failed: the
// converter ran and said no (which a damaged profile can be the cause of).
Run convert(const QString &converter, const QString &profile, const QString &xlsx, const QString &outDir,
            QString *error, const ExportProgress &progress)
{
    QProcess proc;
    proc.setProgram(converter);
    // A profile of its own keeps the conversion away from a spreadsheet the user has open.
    proc.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                       QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                       QStringLiteral("--convert-to"), QStringLiteral("xls"), QStringLiteral("--outdir"),
                       QDir::toNativeSeparators(outDir), QDir::toNativeSeparators(xlsx)});
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start();
    if (!proc.waitForStarted()) {
        *error = QStringLiteral("cannot start %1: %2").arg(converter, proc.errorString());
        return Run::NotRun;
    }
    QElapsedTimer clock;
    clock.start();
    while (!proc.waitForFinished(100)) {
        if (proc.state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() > kConvertTimeoutMs) {
            proc.kill();
            proc.waitForFinished();
            *error = QStringLiteral("%1 did not finish the conversion in time").arg(converter);
            return Run::NotRun;
        }
        if (progress)
            progress(0, 0);
    }
    const QString xls = QDir(outDir).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".xls"));
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0 || QFileInfo(xls).size() <= 0) {
        *error = QStringLiteral("%1 could not convert the workbook: %2")
                     .arg(converter, QString::fromLocal8Bit(proc.readAll()).trimmed());
        QFile::remove(xls);
        return Run::Failed;
    }
    return Run::Converted;
}

} // namespace

QString converterProfileFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("skeram/office-profile"));
}

QString spreadsheetConverter()
{
    for (const char *name : {"soffice", "libreoffice"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty())
            return found;
    }
#ifdef Q_OS_WIN
    // LibreOffice's installer does not put it on the PATH: its registry key names the program
    // folder; failing that, the usual folder in Program Files.
    QStringList folders;
    for (const char *key : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\LibreOffice\\UNO\\InstallPath",
                            "HKEY_CURRENT_USER\\SOFTWARE\\LibreOffice\\UNO\\InstallPath"}) {
        const QSettings registry(QString::fromLatin1(key), QSettings::NativeFormat);
        folders << registry.value(QStringLiteral("Default")).toString();
    }
    for (const char *var : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)"})
        if (qEnvironmentVariableIsSet(var))
            folders << qEnvironmentVariable(var) + QStringLiteral("/LibreOffice/program");
    for (const QString &folder : folders) {
        const QString exe = QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("soffice.exe"));
        if (!folder.isEmpty() && QFileInfo(exe).isFile())
            return exe;
    }
#endif
    return {};
}

bool exportXls(const QString &path, const ArchiveTable &table, const std::vector<int> &order,
               const WorkbookSetup &setup, const QString &converter, QString *error, const ExportProgress &progress)
{
    QString why;
    auto fail = [&](const QString &w) {
        if (error)
            *error = w;
        return false;
    };
    if (converter.isEmpty())
        return fail(QStringLiteral("no spreadsheet application to convert to .xls"));
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("cannot create a scratch folder: %1").arg(scratch.errorString()));
    // The workbook the .xlsx export gives, converted.
    const QString raw = scratch.filePath(QStringLiteral("raw.xlsx"));
    const QString xlsx = scratch.filePath(QStringLiteral("export.xlsx"));
    if (!detail::writeWorkbook(raw, scratch.path(), table, order, setup, &why, progress))
        return fail(why);
    {
        QFile in(raw), out(xlsx);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write a scratch file: %1").arg(out.errorString()));
        const bool finished = detail::finishWorkbook(in, out, &why);
        out.close();
        if (!finished && (out.error() != QFileDevice::NoError || !QFile::remove(xlsx) || !QFile::copy(raw, xlsx)))
            return fail(why);
    }
    const QString outDir = scratch.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);

    // The kept profile, while no other export uses it (a lock beside it; one left by a process
    // that ended is taken over). Busy, or failing, the conversion runs with a fresh profile.
    const QString kept = converterProfileFolder();
    Run run = Run::Failed;
    bool tried = false;
    if (!kept.isEmpty() && QDir().mkpath(QFileInfo(kept).path())) {
        QLockFile lock(kept + QStringLiteral(".lock"));
        lock.setStaleLockTime(kConvertTimeoutMs + 60000);
        if (lock.tryLock(0)) {
            tried = true;
            run = convert(converter, kept, xlsx, outDir, &why, progress);
            // A profile the converter cannot work with (damaged, from another version) goes.
            if (run == Run::Failed)
                QDir(kept).removeRecursively();
        }
    }
    if (tried && run == Run::NotRun)
        return fail(why); // not started, or out of time: a second run would fare no better
    if (run != Run::Converted &&
        convert(converter, scratch.filePath(QStringLiteral("profile")), xlsx, outDir, &why, progress) != Run::Converted)
        return fail(why);
    if (!copyIntoPlace(QDir(outDir).filePath(QStringLiteral("export.xls")), path, &why))
        return fail(why);
    return true;
}

} // namespace skeram
