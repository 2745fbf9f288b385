/*
 * Builds an empty dialog whose object name is Form6.
 */
#include "about/About.h"

namespace skeram {

TForm6::TForm6(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form6")); }

} // namespace skeram
