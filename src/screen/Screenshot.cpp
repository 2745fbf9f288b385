/*
 * Builds the Form5 dialog; so far it only sets the object name.
 */
#include "screen/Screenshot.h"

namespace skeram {

TForm5::TForm5(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form5")); }

} // namespace skeram
