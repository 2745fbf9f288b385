#include "device/UdevAccess.h"

#include <QFileInfo>
#include <cerrno>

namespace skeram::udev {

namespace {
const QString kReload = QStringLiteral(
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=03eb");

// One row per interface language: 0 Russian, 1 English.
struct HintTexts {
    const char *missing;   // no rule installed
    const char *installed; // a rule is there but the device is still refused
    const char *replug;
};
constexpr HintTexts kHint[2] = {
    {"Нет доступа к прибору через USB. Чтобы программа могла работать с прибором без прав "
     "администратора, установите правило udev командой в терминале:",
     "Нет доступа к прибору через USB, хотя правило udev установлено (%1). Примените его командой "
     "в терминале:",
     "Затем отключите прибор и подключите снова."},
    {"The instrument cannot be opened over USB. To let the program use it without administrator "
     "rights, install the udev rule with this command in a terminal:",
     "The instrument cannot be opened over USB, although the udev rule is installed (%1). Apply it "
     "with this command in a terminal:",
     "Then unplug the instrument and plug it in again."},
};
} // namespace

QString installedRule()
{
    for (const char *dir : {kLocalRuleDir, kPackageRuleDir}) {
        const QString path = QString::fromLatin1(dir) + QLatin1String(kRuleFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString installCommand()
{
    if (!installedRule().isEmpty())
        return kReload;
    return QStringLiteral("echo '%1' | sudo tee %2%3 && ")
               .arg(QLatin1String(kRule), QLatin1String(kLocalRuleDir), QLatin1String(kRuleFileName)) +
           kReload;
}

QString permissionHint(int lang)
{
    const HintTexts &t = kHint[lang & 1];
    const QString rule = installedRule();
    const QString head = rule.isEmpty() ? QString::fromUtf8(t.missing) : QString::fromUtf8(t.installed).arg(rule);
    return head + QStringLiteral("\n\n") + installCommand() + QStringLiteral("\n\n") + QString::fromUtf8(t.replug);
}

bool isPermissionError(int libusbResult) { return libusbResult == -EACCES || libusbResult == -EPERM; }

} // namespace skeram::udev
