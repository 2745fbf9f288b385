#pragma once
// The pictures of the program's actions. Every action has a picture of the program's own
// (data/icons, compiled in), so that none depends on the desktop's icon theme: the instrument's
// operations, Print and Export always show ours; the common file and help actions take the
// theme's picture where the desktop has one, so that they look like the other programs there,
// and ours otherwise.

#include <QIcon>

namespace skeram {

// ":/icons/NAME.svg".
QIcon ownIcon(const char *name);
// The theme's picture called themeName, else ownIcon(own).
QIcon themeOrOwnIcon(const char *themeName, const char *own);

} // namespace skeram
