// SPDX-License-Identifier: GPL-3.0-or-later
// Where the per-user files live: the configuration folder (QStandardPaths'
// config location, e.g. ~/.config) and the settings file cardimex.ini in it.
#pragma once

#include <QString>

namespace SettingsPaths {

// The folder that holds cardimex.ini and installer.ini (not created here).
QString configDir();
// Full path of cardimex.ini.
QString iniFilePath();

} // namespace SettingsPaths
