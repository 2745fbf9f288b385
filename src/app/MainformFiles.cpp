// The archive files of the main window: New, Open, Save, Save As, the save question before a new
// archive, and the numbering of new archive names.
#include "app/Mainform.h"

#include "archive/ArchiveFile.h"
#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "lang/Paths.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

namespace skeram {

namespace {

// The file dialogs' texts are the same in both languages.
const QString kOpenTitle = QStringLiteral("Открыть");
const QString kSaveAsTitle = QStringLiteral("Сохранить как...");
const QString kArchiveFilter = QStringLiteral("СКЕРА-M-1.0 (*.skr);;Все Файлы (*.*)");
const QString kArchiveSuffix = QStringLiteral("skr");
const QString kFirstName = QStringLiteral("Arhive 0.skr");

enum class SaveOutcome { NothingToSave, Declined, Saved, Failed };

// Writes the whole table, in the grid's order, whatever the search panel shows.
bool writeTable(TForm1 &form, const QString &path, ArchiveForm archiveForm)
{
    QString error;
    if (saveArchive(path, *form.MemTableEh, form.DataSource->orderedRows(false), archiveForm, &error)) {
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
    if (ui::message(&form, Mes().Save + u' ' + form.archiveFileName + QStringLiteral(" ?"), Mes().Warning,
                    ui::Icon::Question, yesNoCancel) != QMessageBox::Yes)
        return SaveOutcome::Declined;
    if (QFileInfo::exists(form.archivePath()) &&
        ui::message(&form, Mes().FileThisName + u' ' + form.archiveFileName + u' ' + Mes().ThereExists, Mes().Warning,
                    ui::Icon::Question, yesNoCancel) != QMessageBox::Yes)
        return SaveOutcome::Declined;
    // The old file is replaced only by a complete new one.
    return writeTable(form, form.archivePath(), ArchiveForm::Binary) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

} // namespace

void TForm1::NewExecute()
{
    // Rows the operator asked to keep are not emptied when they could not be written.
    if (askToSave(*this) == SaveOutcome::Failed)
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
    QString file = ui::openFileName(this, kOpenTitle, archiveFolder, kArchiveFilter);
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
    ArchiveLoadResult loaded = loadArchive(file);
    if (!loaded.ok) {
        ui::message(this, QFileInfo(file).fileName() + QStringLiteral(": ") + loaded.error, Mes().Error, ui::Icon::Error);
        return false;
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
    return true;
}

void TForm1::OpenFromCommandLine(const QStringList &args)
{
    // A path with blanks that arrived as several arguments is whole again.
    OpenAccept(args.join(u' '));
}

void TForm1::SaveAsExecute()
{
    const QString start = archiveFileName.isEmpty() ? archiveFolder : archivePath();
    const QString file = ui::saveFileName(this, kSaveAsTitle, start, kArchiveFilter, kArchiveSuffix);
    if (!file.isEmpty())
        SaveAsAccept(file);
}

void TForm1::SaveAsAccept(const QString &file)
{
    if (MemTableEh->isEmpty()) {
        ui::message(this, Mes().ArchiveNotRead, Mes().Error, ui::Icon::Error);
        return;
    }
    // Written first: an archive is named after a file only once that file holds it.
    if (!writeTable(*this, file, ArchiveForm::Text))
        return;
    if (!(archiveBits & Named)) {
        archiveBits = static_cast<quint8>((archiveBits | Named) & ~Unsaved);
        const QFileInfo info(file);
        archiveFolder = info.absolutePath();
        archiveFileName = info.fileName();
        updateCaption();
    }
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
