#include "config/Objects.h"

namespace skeram {

TForm3::TForm3(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form3")); }

} // namespace skeram
