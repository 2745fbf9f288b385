// Placeholder: skins land with their own change.
#include "app/Mainform.h"

#include <QStringList>

namespace skeram {
void TForm1::SkinInit() {}
int TForm1::LookDir(const QString &, const QString &, int, QStringList &) { return 0; }
void TForm1::EnebleSkinExecute() {}
void TForm1::RefreshSkinExecute() {}
} // namespace skeram
