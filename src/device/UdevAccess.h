#pragma once
// Letting a desktop user open the instrument on Linux: the udev rule that tags it for the user
// at the seat, where it is installed, and the words that tell the user how to install it.

#include <QString>

namespace skeram::udev {

inline constexpr char kRuleFileName[] = "60-skeram.rules";
// Below 73, so that systemd-logind's uaccess handling sees the tag.
inline constexpr char kRule[] =
    R"(SUBSYSTEM=="usb", ATTR{idVendor}=="03eb", ATTR{idProduct}=="0102", TAG+="uaccess")";
// Where a package puts the rule, and where an administrator does.
inline constexpr char kPackageRuleDir[] = "/usr/lib/udev/rules.d/";
inline constexpr char kLocalRuleDir[] = "/etc/udev/rules.d/";

// The installed rule file, or empty when neither folder has one.
QString installedRule();

// The shell command that installs the rule (or, when it is installed, makes udev apply it).
QString installCommand();

// The message for a refused transfer or claim: what is wrong, the command, replugging.
// lang 0 Russian, 1 English.
QString permissionHint(int lang);

// True for the results that mean the user may not use the device (-EACCES, -EPERM).
bool isPermissionError(int libusbResult);

} // namespace skeram::udev
