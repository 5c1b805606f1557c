#include "InstallerLanguage.h"

#include "LocaleFacts.h"
#include "SettingsPaths.h"

#include <QDir>
#include <QSettings>

namespace InstallerLanguage {

static const QString s_valueName = QStringLiteral("Installer Language");

QString storePath()
{
    return QDir(SettingsPaths::configDir()).filePath(QStringLiteral("installer.ini"));
}

static std::optional<QString> valueInGroup(QSettings &store, const QString &group)
{
    store.beginGroup(group);
    std::optional<QString> result;
    const QStringList keys = store.childKeys();
    for (const QString &key : keys) {
        if (key.compare(s_valueName, Qt::CaseInsensitive) == 0) {
            result = store.value(key).toString();
            break;
        }
    }
    store.endGroup();
    return result;
}

std::optional<QString> storedValue(const QString &appName)
{
    const QString path = storePath();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QSettings store(path, QSettings::IniFormat);
    // Keys outside any section and those under [General] both come out of the root group.
    if (std::optional<QString> value = valueInGroup(store, QString()))
        return value;
    const QStringList groups = store.childGroups();
    for (const QString &group : groups) {
        if (!appName.isEmpty() && group.compare(appName, Qt::CaseInsensitive) == 0)
            return valueInGroup(store, group);
    }
    return std::nullopt;
}

std::optional<int> localeIdFromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    int number = 0;
    if (trimmed.startsWith(u'$'))
        number = trimmed.mid(1).toInt(&ok, 16);
    else if (trimmed.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = trimmed.mid(2).toInt(&ok, 16);
    else
        number = trimmed.toInt(&ok, 10);
    if (ok)
        return number;
    return LocaleFacts::idForLocaleName(trimmed);
}

} // namespace InstallerLanguage
