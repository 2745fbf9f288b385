/*
 * Finds the installed udev rule, builds the shell command that installs it or makes udev apply it,
 * and builds the localized message for a refused device. The command and the message both depend
 * on whether a rule file was found. isPermissionError sorts libusb results into refusals and other
 * failures.
 */
#include "device/UdevAccess.h"

#include "lang/OwnTexts.h"

#include <QFileInfo>
#include <cerrno>

namespace skeram::udev {

namespace {
const QString kReload = QStringLiteral(
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=usb --attr-match=idVendor=03eb");
} // namespace

QString installedRule()
{
    // The administrator's folder is looked at first, so when both folders hold the rule, the /etc
    // path is the one reported.
    for (const char *dir : {kLocalRuleDir, kPackageRuleDir}) {
        const QString path = QString::fromLatin1(dir) + QLatin1String(kRuleFileName);
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

QString installCommand()
{
    // With a rule present, only reloading and triggering are needed. Otherwise the rule is first
    // written into the local folder through sudo tee.
    if (!installedRule().isEmpty())
        return kReload;
    return QStringLiteral("echo '%1' | sudo tee %2%3 && ")
               .arg(QLatin1String(kRule), QLatin1String(kLocalRuleDir), QLatin1String(kRuleFileName)) +
           kReload;
}

QString permissionHint(int lang)
{
    const UdevHintTexts &t = udevHintTexts(lang);
    const QString rule = installedRule();
    const QString head = rule.isEmpty() ? t.missing : t.installed.arg(rule);
    return head + QStringLiteral("\n\n") + installCommand() + QStringLiteral("\n\n") + t.replug;
}

// The results are negated errno values, so the comparison is with -EACCES and -EPERM.
bool isPermissionError(int libusbResult) { return libusbResult == -EACCES || libusbResult == -EPERM; }

} // namespace skeram::udev
