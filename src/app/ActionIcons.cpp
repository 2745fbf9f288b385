/*
 * Loads action pictures from the compiled-in ":/icons" resources, preferring the desktop theme's
 * picture of a given name where the theme has one.
 */
#include "app/ActionIcons.h"

namespace skeram {

QIcon ownIcon(const char *name) { return QIcon(QStringLiteral(":/icons/") + QLatin1String(name) + QStringLiteral(".svg")); }

QIcon themeOrOwnIcon(const char *themeName, const char *own)
{
    const QString name = QLatin1String(themeName);
    return QIcon::hasThemeIcon(name) ? QIcon::fromTheme(name) : ownIcon(own);
}

} // namespace skeram
