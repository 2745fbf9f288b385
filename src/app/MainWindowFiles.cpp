// The archive files of the main window: New, Open, Save, Save As, the save question before a new
// archive, and the numbering of new archive names.
#include "app/MainWindow.h"

#include "archive/ArchiveFile.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "lang/OwnTexts.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>

#include <limits>
#include <new>

namespace skeram {

namespace {

const QString kArchiveSuffix = QStringLiteral("skr");
const QString kFirstName = QStringLiteral("Arhive 0.skr");

// The archive dialogs' filters: names from the language file, patterns of the program's own.
QString archiveFilter()
{
    return Mes().ArchiveFiles + QStringLiteral(" (*.skr);;") + Mes().AllFiles + QStringLiteral(" (*.*)");
}

// The one local file a drag carries, or nothing.
QString droppedFile(const QMimeData *data)
{
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QString file = urls.front().toLocalFile();
    return QFileInfo(file).isFile() ? file : QString();
}

enum class SaveOutcome { NothingToSave, Declined, Cancelled, Saved, Failed };

// Writes the whole table, in the grid's order, whatever the search panel shows. A failure is
// shown with the file and the system's reason; the table, the bits and the caption stay.
bool writeTable(TForm1 &form, const QString &path, ArchiveForm archiveForm)
{
    QString error;
    bool written = false;
    try {
        written = saveArchive(path, *form.MemTableEh, form.DataSource->orderedRows(false), archiveForm, &error);
    } catch (const std::bad_alloc &) {
        error = Mes().AllocError;
    }
    if (written) {
        form.markArchiveWritten();
        return true;
    }
    ui::message(&form, error, Mes().Error, ui::Icon::Error);
    return false;
}

// The save question before a new archive; the outcome tells New whether it may empty the table.
SaveOutcome askToSave(TForm1 &form)
{
    if (form.MemTableEh->isEmpty() || !(form.archiveBits & Unsaved))
        return SaveOutcome::NothingToSave;
    const auto yesNoCancel = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    const auto outcome = [](int answer) {
        return answer == QMessageBox::Cancel ? SaveOutcome::Cancelled : SaveOutcome::Declined;
    };
    const int save = ui::message(&form, Mes().Save + u' ' + form.archiveFileName + QStringLiteral(" ?"),
                                 Mes().Warning, ui::Icon::Question, yesNoCancel);
    if (save != QMessageBox::Yes)
        return outcome(save);
    if (QFileInfo::exists(form.archivePath())) {
        const int replace = ui::message(&form, Mes().FileThisName + u' ' + form.archiveFileName + u' ' + Mes().ThereExists,
                                        Mes().Warning, ui::Icon::Question, yesNoCancel);
        if (replace != QMessageBox::Yes)
            return outcome(replace);
    }
    // The old file is replaced only by a complete new one.
    return writeTable(form, form.archivePath(), ArchiveForm::Binary) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

} // namespace

void TForm1::NewExecute()
{
    // Cancel keeps everything as it is, and so does a save the operator asked for that failed:
    // the rows are emptied only when they were written or the operator said No.
    const SaveOutcome saved = askToSave(*this);
    if (saved == SaveOutcome::Cancelled || saved == SaveOutcome::Failed)
        return;
    if (!MemTableEh->isEmpty())
        MemTableEh->clear();
    archiveBits |= Unsaved | Named;
    if (archiveFolder.isEmpty() && archiveFileName.isEmpty()) {
        archiveFolder = QDir(paths::archiveDir()).absolutePath();
        archiveFileName = kFirstName;
    }
    while (QFileInfo::exists(archivePath()))
        archiveFileName = ChangeMyProjName(archiveFileName);
    updateCaption();
}

void TForm1::IsSaveCurrentDataExecute() { askToSave(*this); }

void TForm1::SaveExecute()
{
    // Rows that have no file name yet (a download right after start) need one first.
    if (!(archiveBits & Named)) {
        if (!MemTableEh->isEmpty())
            SaveAsExecute();
        return;
    }
    if (!(archiveBits & Unsaved))
        return;
    if (MemTableEh->isEmpty()) {
        ui::message(this, Mes().ArchiveNotRead, Mes().Warning, ui::Icon::Error);
        return;
    }
    if (!writeTable(*this, archivePath(), ArchiveForm::Text))
        return;
    archiveBits = static_cast<quint8>((archiveBits | Named) & ~Unsaved);
    updateCaption();
}

void TForm1::OpenExecute()
{
    QString file = ui::openFileName(this, Mes().OpenDialog, archiveFolder, archiveFilter());
    if (file.isEmpty())
        return;
    // A name typed without its extension finds the archive file.
    if (!QFileInfo::exists(file) && QFileInfo::exists(file + u'.' + kArchiveSuffix))
        file += u'.' + kArchiveSuffix;
    OpenAccept(file);
}

bool TForm1::OpenAccept(const QString &file)
{
    // Read and checked before anything changes: a file that cannot be loaded leaves the table,
    // the name, the bits, the caption and the opened row count as they were.
    ArchiveLoadResult loaded;
    try {
        loaded = loadArchive(file);
    } catch (const std::bad_alloc &) {
        loaded = ArchiveLoadResult();
        loaded.error = Mes().AllocError;
    }
    if (!loaded.ok) {
        ui::message(this, QFileInfo(file).fileName() + QStringLiteral(": ") + loaded.error, Mes().Error, ui::Icon::Error);
        return false;
    }
    // Opening does not ask about the rows on screen, so downloaded rows that no file holds are
    // first kept in a recovery copy; when even that cannot be written, they stay on screen.
    const RecoveryCopyTexts &texts = recoveryCopyTexts(options.LangId());
    QString kept;
    if (hasUnfiledRows()) {
        kept = saveRecoveryCopy();
        if (kept.isEmpty()) {
            QString saveAs = SaveAs->text();
            saveAs.remove(u'&');
            ui::message(this, texts.notKept.arg(QDir::toNativeSeparators(paths::recoveryDir()), saveAs),
                        Mes().Error, ui::Icon::Error);
            return false;
        }
    }
    const QFileInfo info(file);
    archiveFolder = info.absolutePath();
    archiveFileName = info.fileName();
    MemTableEh->replaceAll(std::move(loaded.rows)); // the grid hides Impacts and MPa again

    // Reliability in the current unit: flip the unit bit and switch back to it.
    if (options.Dimension() == 1) {
        options.setDimension(0);
        kgs_cm2Execute();
    } else {
        options.setDimension(1);
        MPaExecute();
    }
    UpdateLang(options.LangId());
    openedRowCount = MemTableEh->size();
    archiveBits = static_cast<quint8>((archiveBits | Named) & ~Unsaved);
    updateCaption();
    if (!kept.isEmpty())
        statusBar()->showMessage(texts.kept.arg(QDir::toNativeSeparators(kept)));
    return true;
}

// An archive file dropped on the window opens as if chosen in the open dialog.
void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QString file = droppedFile(event->mimeData());
    if (file.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drag has ended, so that a message about the file does not hold up the
    // program it came from.
    QMetaObject::invokeMethod(
        this,
        [this, file] {
            activateWindow();
            OpenAccept(file);
        },
        Qt::QueuedConnection);
}

void TForm1::OpenFromCommandLine(const QStringList &args)
{
    // A path with blanks that arrived as several arguments is whole again.
    OpenAccept(args.join(u' '));
}

void TForm1::SaveAsExecute()
{
    const QString start = archiveFileName.isEmpty() ? archiveFolder : archivePath();
    const QString file = ui::saveFileName(this, Mes().SaveAsDialog, start, archiveFilter(), kArchiveSuffix);
    if (!file.isEmpty())
        SaveAsAccept(file);
}

bool TForm1::SaveAsAccept(const QString &file)
{
    if (MemTableEh->isEmpty()) {
        ui::message(this, Mes().ArchiveNotRead, Mes().Error, ui::Icon::Error);
        return false;
    }
    // Written first: an archive is named after a file only once that file holds it.
    if (!writeTable(*this, file, ArchiveForm::Text))
        return false;
    if (!(archiveBits & Named)) {
        archiveBits = static_cast<quint8>((archiveBits | Named) & ~Unsaved);
        const QFileInfo info(file);
        archiveFolder = info.absolutePath();
        archiveFileName = info.fileName();
        updateCaption();
    }
    return true;
}

QString TForm1::ChangeMyProjName(const QString &name)
{
    QString rest = name;
    rest.remove(QStringLiteral(".skr"), Qt::CaseSensitive);
    qsizetype start = rest.size();
    while (start > 0 && rest[start - 1] >= u'0' && rest[start - 1] <= u'9')
        --start;
    const QString digits = rest.mid(start);
    rest.truncate(start);
    if (digits.isEmpty())
        return rest + QStringLiteral(" 0.skr");
    bool ok = false;
    const int number = digits.toInt(&ok);
    // A number past the largest one starts the numbering again instead of failing.
    if (!ok || number == std::numeric_limits<int>::max())
        return rest + QStringLiteral("0.skr");
    return rest + QString::number(number + 1) + QStringLiteral(".skr");
}

} // namespace skeram
