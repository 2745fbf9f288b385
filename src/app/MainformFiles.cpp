// Placeholder: the archive files land with their own change.
#include "app/Mainform.h"

namespace skeram {
void TForm1::NewExecute() {}
void TForm1::IsSaveCurrentDataExecute() {}
void TForm1::SaveExecute() {}
void TForm1::OpenExecute() {}
bool TForm1::OpenAccept(const QString &) { return false; }
void TForm1::OpenFromCommandLine(const QStringList &) {}
void TForm1::SaveAsExecute() {}
void TForm1::SaveAsAccept(const QString &) {}
QString TForm1::ChangeMyProjName(const QString &name) { return name; }
} // namespace skeram
