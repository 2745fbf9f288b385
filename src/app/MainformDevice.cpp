// The main window's device actions: the archive download with its progress window, and the
// clock. Each goes through the operation registry, which refuses a second operation while one
// runs; the tool bar's device actions are disabled meanwhile.
#include "app/Mainform.h"

#include "archive/ArchiveTable.h"
#include "device/DeviceOperations.h"
#include "device/ProgressDownload.h"

namespace skeram {

void TForm1::ReadFromDeviceExecute()
{
    if (!Form2 || !MemTableEh)
        return;
    Form2->setUnit(options.Dimension() ? Unit::Kgf : Unit::MPa);
    if (!DeviceOperations::instance().start(KindDownload, Form2, MemTableEh))
        return;
    // The hand-off closes the window when the rows are in; closing it by hand stops the download.
    Form2->exec();
}

// The objects, materials and screen windows plug in here when they land.
void TForm1::ObjectsExecute() {}
void TForm1::MaterialsExecute() {}
void TForm1::ScreenshotExecute() {}

void TForm1::TimeSynchExecute()
{
    // No window: the worker announces the result itself.
    DeviceOperations::instance().start(KindClock, nullptr);
}

} // namespace skeram
