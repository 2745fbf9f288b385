// The main window's device actions: the archive download with its progress window, and the
// clock. Each goes through the operation registry, which refuses a second operation while one
// runs; the tool bar's device actions are disabled meanwhile.
#include "app/MainWindow.h"

#include "archive/ArchiveTable.h"
#include "config/Materials.h"
#include "config/Objects.h"
#include "device/DeviceOperations.h"
#include "device/ProgressWindow.h"
#include "screen/ScreenWindow.h"

namespace skeram {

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
}

void TForm1::MaterialsExecute()
{
    Form4->setLanguage(options.LangId());
    if (Form4->startRead())
        Form4->exec();
}

void TForm1::ScreenshotExecute()
{
    Form5->setLanguage(options.LangId());
    if (Form5->startCapture())
        Form5->exec();
}

void TForm1::TimeSynchExecute()
{
    // No window: the worker announces the result itself.
    DeviceOperations::instance().start(OperationKind::Clock, nullptr);
}

} // namespace skeram
