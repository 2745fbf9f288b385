// The settings file: window placement, the option byte and the grid's layout, read once at
// start-up and written once at close.
#include "app/MainWindow.h"

#include "archive/ArchiveGrid.h"
#include "lang/IniFile.h"
#include "lang/Paths.h"

#include <QGuiApplication>
#include <QScreen>

namespace skeram {

namespace {
const QString kForm = QStringLiteral("Form1");
const QString kGrid = QStringLiteral("DBGrid");

// A stored placement that no screen shows any more is moved onto the primary screen.
QRect onSomeScreen(QRect r)
{
    for (const QScreen *s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r))
            return r;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return r;
    r.moveTopLeft(primary->availableGeometry().topLeft());
    return r;
}
} // namespace

void TForm1::LoadSettings()
{
    const IniFile ini(paths::settingsFile());
    const int left = ini.readInteger(kForm, QStringLiteral("Left"), 0);
    const int width = ini.readInteger(kForm, QStringLiteral("Width"), 400);
    const int top = ini.readInteger(kForm, QStringLiteral("Top"), 0);
    const int height = ini.readInteger(kForm, QStringLiteral("Height"), 200);
    const QRect placed = onSomeScreen(QRect(left, top, std::max(width, minimumWidth()), std::max(height, minimumHeight())));
    move(placed.topLeft());
    resize(placed.size()); // the minimum size still applies: 100 wide opens 190 wide

    options.setLangId(ini.readInteger(kForm, QStringLiteral("LangId"), 0));
    options.setMinToTray(ini.readBool(kForm, QStringLiteral("MinToTray"), false));
    options.setSkinNum(ini.readInteger(kForm, QStringLiteral("SkinNum"), 0));
    options.setDimension(ini.readInteger(kForm, QStringLiteral("Dimension"), 0));
    // The grid's layout is restored by EhLibInit, once its columns exist.
}

bool TForm1::SaveSettings()
{
    IniFile ini(paths::settingsFile(true));
    const QPoint p = pos();
    const bool written = ini.writeInteger(kForm, QStringLiteral("Left"), p.x()) &&
           ini.writeInteger(kForm, QStringLiteral("Width"), width()) &&
           ini.writeInteger(kForm, QStringLiteral("Top"), p.y()) &&
           ini.writeInteger(kForm, QStringLiteral("Height"), height()) &&
           ini.writeInteger(kForm, QStringLiteral("LangId"), options.LangId()) &&
           ini.writeInteger(kForm, QStringLiteral("MinToTray"), options.MinToTray() ? 1 : 0) &&
           ini.writeInteger(kForm, QStringLiteral("SkinNum"), options.SkinNum()) &&
           ini.writeInteger(kForm, QStringLiteral("Dimension"), options.Dimension()) &&
           DBGridEh->saveLayout(ini, kGrid);
    settingsError_ = written ? QString() : ini.lastError();
    return written;
}

} // namespace skeram
