/*
 * A bare dialog named Form2 with no contents of its own.
 */
#include "device/ProgressDownload.h"

namespace skeram {

TForm2::TForm2(QWidget *parent) : QDialog(parent) { setObjectName(QStringLiteral("Form2")); }

} // namespace skeram
