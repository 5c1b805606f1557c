// SPDX-License-Identifier: GPL-3.0-or-later
// The language the user picked in the installer. A package's post-install step records it
// per user as the value "Installer Language" of installer.ini in the configuration folder:
//
//   [General]                ; or the application's own section, e.g. [Cardimex]
//   Installer Language=1031  ; a Windows locale identifier: 1031, $407, 0x407; or de_DE
#pragma once

#include <QString>
#include <optional>

namespace InstallerLanguage {

// Full path of installer.ini.
QString storePath();
// The stored text of "Installer Language" (letter case ignored), nullopt when absent or unreadable.
std::optional<QString> storedValue(const QString &appName);
// A stored text as a locale identifier: decimal, "$" or "0x" hexadecimal, or a locale name.
std::optional<int> localeIdFromText(const QString &text);

} // namespace InstallerLanguage
