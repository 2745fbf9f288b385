#pragma once
// Everything one retranslation fills, taken as a value so tests can compare whole languages.

#include "lang/TextHolders.h"

namespace skeram::test {

struct HolderSnapshot {
    MainFormTexts main;
    TMes mes;
    TMesLibUSB usb;
    TMesPrDownload progress;
    TMesObjects objects;
    TMesMaterials materials;
    TMesScreenShot screen;
    TMesAbout about;
    TMesStatistics statistics;

    bool operator==(const HolderSnapshot &) const = default;
};

// Runs the whole retranslation for lang the way the main window does and copies the holders.
inline HolderSnapshot retranslateEverything(int lang)
{
    HolderSnapshot s;
    s.main = readMainFormTexts(lang);
    fillMes(s.main, Mes());
    retranslateAllHolders(lang);
    s.mes = Mes();
    s.usb = MesLibUSB();
    s.progress = MesPrDownload();
    s.objects = MesObjects();
    s.materials = MesMaterials();
    s.screen = MesScreenShot();
    s.about = MesAbout();
    s.statistics = MesStatistics();
    return s;
}

} // namespace skeram::test
