// Placeholder: the export and the report land with their own change.
#include "app/Mainform.h"

namespace skeram {
void TForm1::ExportToExelExecute() {}
void TForm1::ExportToExelAccept(const QString &) {}
void TForm1::SaveAsExcelFile(const QString &, const QString &) {}
void TForm1::PrintExecute() {}
} // namespace skeram
