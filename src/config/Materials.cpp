#include "config/Materials.h"

namespace skeram {

TForm4::TForm4(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form4")); }

} // namespace skeram
