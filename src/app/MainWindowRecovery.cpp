// Recovery copies: downloaded rows that no file holds are written to the recovery folder before
// the program closes or opens another archive. Start-up names the copies found there, and
// File → "Recovered archives…" lists them to open or delete.
#include "app/MainWindow.h"

#include "app/RecoveredArchivesWindow.h"
#include "archive/ArchiveFile.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStatusBar>

#include <new>

namespace skeram {

QString TForm1::saveRecoveryCopy(QString *error)
{
    const QString dir = paths::recoveryDir();
    // A folder that cannot be made shows in the write below, with the system's reason.
    QDir().mkpath(dir);
    const QDateTime now = QDateTime::currentDateTime();
    QString path = dir + now.toString(QStringLiteral("'Arhive' yyyy-MM-dd HH-mm-ss'.skr'"));
    for (int i = 1; QFileInfo::exists(path); ++i)
        path = dir + now.toString(QStringLiteral("'Arhive' yyyy-MM-dd HH-mm-ss")) + QStringLiteral(" (%1).skr").arg(i);
    QString why;
    bool written = false;
    try {
        written = saveArchive(path, *MemTableEh, DataSource->orderedRows(false), ArchiveForm::Binary, &why);
    } catch (const std::bad_alloc &) {
        why = Mes().AllocError;
    }
    if (!written) {
        if (error)
            *error = why;
        return {};
    }
    unfiledRows_ = false;
    return path;
}

bool TForm1::mayCloseWithUnfiledRows()
{
    QString why;
    if (!saveRecoveryCopy(&why).isEmpty())
        return true;
    // No copy: the rows would be lost. Save them under another name, close without them, or stay.
    const auto answer = ui::message(this, Mes().RecoveryNotWritten + u'\n' + why + QStringLiteral("\n\n") + Mes().SaveUnderOtherName,
                                    Mes().Warning, ui::Icon::Warning,
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    SaveAsExecute();
    // Closed only when the rows are in a file now: a cancelled dialog or a failed write keeps the
    // window open (Save As of a named archive writes a copy, which holds the rows all the same).
    return !hasUnfiledRows();
}

QStringList TForm1::recoveryCopies()
{
    const QDir dir(paths::recoveryDir());
    QStringList out;
    const QFileInfoList found =
        dir.entryInfoList({QStringLiteral("*.skr")}, QDir::Files | QDir::Hidden, QDir::Time);
    for (const QFileInfo &f : found)
        out << f.absoluteFilePath();
    return out;
}

void TForm1::announceRecoveryCopies()
{
    const QStringList copies = recoveryCopies();
    if (copies.isEmpty())
        return;
    QStringList names;
    for (const QString &c : copies)
        names << QFileInfo(c).fileName();
    statusBar()->showMessage(Mes().RecoveredFound + u' ' + names.join(QStringLiteral(", ")));
}

void TForm1::RecoveredArchivesExecute()
{
    RecoveredArchivesDialog dialog(*this);
    dialog.exec();
}

bool TForm1::OpenRecoveryCopy(const QString &file)
{
    if (!OpenAccept(file))
        return false;
    // The copy is named after itself but not saved anywhere the operator chose.
    archiveBits |= Named | Unsaved;
    updateCaption();
    return true;
}

} // namespace skeram
