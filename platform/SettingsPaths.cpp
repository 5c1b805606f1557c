// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace SettingsPaths {

QString configDir()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("cardimex"));
}

QString iniFilePath()
{
    return QDir(configDir()).filePath(QStringLiteral("cardimex.ini"));
}

} // namespace SettingsPaths
