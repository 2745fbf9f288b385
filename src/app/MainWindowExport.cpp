// The spreadsheet export and the printed report of the main window.
#include "app/MainWindow.h"

#include "app/ActionIcons.h"

#include "archive/ArchiveProxy.h"
#include "archive/ArchiveTable.h"
#include "archive/CsvExport.h"
#include "archive/Report.h"
#include "archive/XlsxExport.h"
#include "lang/OwnTexts.h"
#include "lang/TextHolders.h"
#include "ui/Dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>
#include <QStyle>
#include <QToolBar>

#include <memory>
#include <new>

namespace skeram {

namespace {

// CSV beside the workbooks: in the separator and decimal mark of the interface language.
const QString kExportFilter = QStringLiteral("Excel 2003 (*.xls);;Excel 2007 (*.xlsx);;CSV (*.csv)");
// The default suffix handed to the save dialog, the same one as the Excel 2007 filter that
// ExportToExelExecute starts the dialog with.
const QString kExportSuffix = QStringLiteral("xlsx");

// Below this many rows the export is quick and a busy cursor is enough.
constexpr int kProgressFrom = 5000;

// Sets the wait cursor for as long as the object lives, so every way out of its scope, a return or
// an exception, restores it; each instance undoes only its own override.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

// Proposes the archive's base name with .xlsx in the archive folder, e.g. folder C:/A and file
// "Arhive 3.skr" give C:/A/Arhive 3.xlsx; with no archive name only the folder is offered. An
// empty answer means the dialog was dismissed and nothing is written.
void TForm1::ExportToExelExecute()
{
    QString filter = QStringLiteral("Excel 2007 (*.xlsx)");
    const QString start = archiveFileName.isEmpty()
                              ? archiveFolder
                              : archiveFolder + u'/' + QFileInfo(archiveFileName).completeBaseName() + QStringLiteral(".xlsx");
    const QString file = ui::saveFileName(this, Mes().ExportDialog, start, kExportFilter, kExportSuffix, &filter);
    if (!file.isEmpty())
        ExportToExelAccept(file);
}

// The sheet takes the interface language's title for the measurement archive.
void TForm1::ExportToExelAccept(const QString &file) { SaveAsExcelFile(Mes().ArhivIzmereniy, file); }

void TForm1::SaveAsExcelFile(const QString &sheetName, const QString &file)
{
    // The format follows the suffix alone, ignoring case: any suffix other than xls or csv is
    // written as xlsx.
    const bool xls = QFileInfo(file).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
    const bool csv = QFileInfo(file).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
    QString converter;
    // An .xls file is made through an external converter; when none is found, two messages are
    // shown and no file is written.
    if (xls) {
        converter = spreadsheetConverter();
        if (converter.isEmpty()) {
            ui::message(this, Mes().ExelProbably, Mes().Error, ui::Icon::Error);
            ui::message(this, Mes().ExportError, Mes().Error, ui::Icon::Error);
            return;
        }
    }
    // The rows the grid shows, in its order; titles, statistics and footer in the interface language.
    const std::vector<int> order = DataSource->orderedRows(true);
    WorkbookSetup setup(Mes(), MesStatistics(), options.Dimension() ? Unit::Kgf : Unit::MPa);
    setup.sheetName = sheetName;

    bool ok;
    QString error;
    {
        // Scoped so that the cursor and any progress dialog are gone before the error message
        // below appears.
        BusyCursor busy;
        std::unique_ptr<QProgressDialog> progress;
        // The dialog appears from 5000 rows on, or for any .xls because of the converter step;
        // e.g. 4999 rows to .xlsx get only the busy cursor.
        if (static_cast<int>(order.size()) >= kProgressFrom || xls) {
            progress = std::make_unique<QProgressDialog>(this);
            progress->setWindowTitle(Mes().ExportDialog);
            // A label of its own: the dialog's would render a file name such as "<b>x</b>.xlsx" as markup.
            auto *label = new QLabel(progress.get());
            label->setTextFormat(Qt::PlainText);
            progress->setLabel(label);
            progress->setLabelText(QFileInfo(file).fileName());
            // Without a cancel button the export cannot be interrupted; the 300 ms minimum keeps
            // quick exports from flashing a dialog.
            progress->setCancelButton(nullptr);
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(300);
            // At least 1, so that an empty order still has a counting range and not the 0..0 busy
            // indicator.
            progress->setRange(0, std::max(1, static_cast<int>(order.size())));
            progress->setValue(0);
        }
        // Without a dialog the callback does nothing. A total of 0 marks the converter phase: the
        // range 0..0 turns the bar into a busy indicator, and processEvents lets it repaint before
        // the converter holds the thread.
        const ExportProgress step = [&](int done, int total) {
            if (!progress)
                return;
            if (total == 0) {
                progress->setRange(0, 0); // the converter runs: no count to show
                QCoreApplication::processEvents();
            } else {
                progress->setValue(done);
            }
        };
        // Running out of memory is reported as an allocation error instead of ending the program;
        // other exceptions are not caught here.
        try {
            if (csv)
                ok = exportCsv(file, *MemTableEh, order, &error, csvFormatFor(options.LangId()));
            else
                ok = xls ? exportXls(file, *MemTableEh, order, setup, converter, &error, step)
                         : exportXlsx(file, *MemTableEh, order, setup, &error, step);
        } catch (const std::bad_alloc &) {
            ok = false;
            error = Mes().AllocError;
        }
    }
    // The file and the reason, after the export's own words.
    if (!ok)
        ui::message(this, Mes().ExportError + u'\n' + error, Mes().Error, ui::Icon::Error);
}

// The report takes the rows in the grid's order and the texts in the current unit; the preview
// asks it to paint each time it redraws or prints.
void TForm1::PrintExecute()
{
    QPrinter printer(QPrinter::HighResolution);
    ArchiveReport::applyPageLayout(printer);
    const ReportTexts texts = reportTexts(Mes(), MesStatistics(), options.Dimension() ? Unit::Kgf : Unit::MPa);
    const std::vector<int> order = DataSource->orderedRows(true);
    ArchiveReport report(*MemTableEh, order, texts);

    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("ReportPreview"));
    preview.setWindowTitle(texts.heading);
    // The lambdas capture report, printer and preview by reference, which holds because exec below
    // blocks until the dialog closes.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *p) {
        QString error;
        // A result of 0 is treated as a failure and shown with its error.
        if (report.print(*p, &error) == 0)
            ui::message(&preview, error, Mes().Error, ui::Icon::Error);
    });

    // PDF beside print: the same report on the page set up in the preview.
    const QIcon pdfIcon = themeOrOwnIcon("application-pdf", "pdf");
    // Parented to the preview and deleted with it; the PDF is written with the printer's page
    // layout, so a page set up in the preview carries over.
    auto *pdf = new QAction(pdfIcon, exportPdfText(options.LangId()), &preview);
    pdf->setObjectName(QStringLiteral("ExportPdf"));
    connect(pdf, &QAction::triggered, &preview, [&] {
        const QString start = archiveFileName.isEmpty()
                                  ? archiveFolder
                                  : archiveFolder + u'/' + QFileInfo(archiveFileName).completeBaseName() + QStringLiteral(".pdf");
        const QString file =
            ui::saveFileName(&preview, exportPdfText(options.LangId()), start, QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
        if (file.isEmpty())
            return;
        QString error;
        BusyCursor busy;
        bool written = false;
        try {
            written = writeReportPdf(file, *MemTableEh, order, texts, &error, nullptr, printer.pageLayout());
        } catch (const std::bad_alloc &) {
            error = Mes().AllocError;
        }
        if (!written)
            ui::message(&preview, error, Mes().Error, ui::Icon::Error);
    });
    // The action goes on the preview's tool bar when one is found, otherwise onto the dialog
    // itself.
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(pdf);
    } else {
        preview.addAction(pdf);
    }
    // The page at its own size, as the report has always opened; the fit buttons then show off.
    if (auto *view = preview.findChild<QPrintPreviewWidget *>())
        view->setZoomFactor(1.0);
    // In an exclusive group a checked action cannot be unchecked directly, so exclusivity is
    // lifted, the action is unchecked, and then exclusivity is restored; neither fit button then
    // looks pressed at zoom 1.0.
    for (const char *name : {"fitWidthAction", "fitPageAction"}) {
        if (auto *fit = preview.findChild<QAction *>(QLatin1String(name))) {
            QActionGroup *group = fit->actionGroup();
            if (group)
                group->setExclusive(false);
            fit->setChecked(false);
            if (group)
                group->setExclusive(true);
        }
    }
    preview.exec();
}

} // namespace skeram
