// The main window's device actions: the archive download with its progress window, and the
// clock with its waiting window. Each goes through the operation registry, which refuses a second
// operation while one runs; the device actions are disabled meanwhile, and when an operation goes
// on after its window closed (finishing an exchange), the status bar says why they are grey.
#include "app/MainWindow.h"

#include "archive/ArchiveTable.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/ClockWindow.h"
#include "device/DeviceOperations.h"
#include "device/ProgressWindow.h"
#include "lang/TextHolders.h"
#include "screen/ScreenWindow.h"

#include <QStatusBar>
#include <memory>

namespace skeram {

namespace {
// The operation's window has closed but the worker still finishes: the status bar says so until
// the device actions come back.
void noteFinishing(TForm1 *form)
{
    DeviceOperations &ops = DeviceOperations::instance();
    if (!ops.busy())
        return;
    const QString text = MesPrDownload().Finishing;
    form->statusBar()->showMessage(text);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&ops, &DeviceOperations::busyChanged, form, [form, text, connection](bool busy) {
        if (busy)
            return;
        if (form->statusBar()->currentMessage() == text)
            form->statusBar()->clearMessage();
        QObject::disconnect(*connection);
    });
}
} // namespace

void TForm1::ReadFromDeviceExecute()
{
    if (!Form2 || !MemTableEh)
        return;
    Form2->setTable(MemTableEh);
    Form2->setUnit(options.Dimension() ? Unit::Kgf : Unit::MPa);
    if (!DeviceOperations::instance().start(OperationKind::Download, Form2))
        return;
    // The hand-off closes the window when the rows are in; closing it by hand stops the download.
    const int before = MemTableEh->size();
    Form2->exec();
    noteFinishing(this);
    if (MemTableEh->size() > before) {
        unfiledRows_ = true;
        markUnsaved(); // a named archive now has rows its file lacks
    }
}

// The configuration and screen windows read at once and stay open until the operator closes
// them; their own buttons start the writes and further captures.
void TForm1::ObjectsExecute()
{
    Form3->setLanguage(options.LangId());
    if (Form3->startRead())
        Form3->exec();
    noteFinishing(this);
}

void TForm1::MaterialsExecute()
{
    Form4->setLanguage(options.LangId());
    if (Form4->startRead())
        Form4->exec();
    noteFinishing(this);
}

void TForm1::ScreenshotExecute()
{
    Form5->setLanguage(options.LangId());
    if (Form5->startCapture())
        Form5->exec();
    noteFinishing(this);
}

void TForm1::TimeSynchExecute()
{
    // A small window shows the clock waiting for the instrument, with Cancel; the worker
    // announces the time it set itself.
    auto *clock = findChild<ClockWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!clock) {
        clock = new ClockWindow(this);
        connect(clock, &QDialog::rejected, this, [this] { noteFinishing(this); });
    }
    clock->start();
}

} // namespace skeram
