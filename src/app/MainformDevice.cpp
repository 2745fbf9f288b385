// Placeholder: the device operations land with the device link.
#include "app/Mainform.h"

namespace skeram {
void TForm1::ReadFromDeviceExecute() {}
void TForm1::ObjectsExecute() {}
void TForm1::MaterialsExecute() {}
void TForm1::ScreenshotExecute() {}
void TForm1::TimeSynchExecute() {}
} // namespace skeram
