// The main window's device actions: the archive download with its progress window, and the
// clock. Each goes through the operation registry, which refuses a second operation while one
// runs; the tool bar's device actions are disabled meanwhile.
#include "app/Mainform.h"

#include "archive/ArchiveTable.h"
#include "device/DeviceOperations.h"
#include "device/ProgressDownload.h"

#include <QPointer>
#include <functional>

namespace skeram {

namespace {
// Wires the registry's busy signal to the form once; nothing can be busy before the first
// device action.
void followDeviceOperations(TForm1 *form, const std::function<void(bool busy)> &onBusy)
{
    static QPointer<TForm1> wired;
    if (wired == form)
        return;
    wired = form;
    QObject::connect(&DeviceOperations::instance(), &DeviceOperations::busyChanged, form, onBusy);
}
} // namespace

void TForm1::ReadFromDeviceExecute()
{
    followDeviceOperations(this, [this](bool busy) { setDeviceActionsEnabled(!busy); });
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
    followDeviceOperations(this, [this](bool busy) { setDeviceActionsEnabled(!busy); });
    // No window: the worker announces the result itself.
    DeviceOperations::instance().start(KindClock, nullptr);
}

} // namespace skeram
