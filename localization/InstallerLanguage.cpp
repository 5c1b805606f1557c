// SPDX-License-Identifier: GPL-3.0-or-later
#include "InstallerLanguage.h"

#include "LocaleFacts.h"
#include "SettingsPaths.h"
#include "StringListText.h"

#include <QDir>
#include <QFile>

namespace InstallerLanguage {

QString storePath()
{
    return QDir(SettingsPaths::configDir()).filePath(QStringLiteral("installer.ini"));
}

// Read by hand rather than through QSettings: QSettings keeps ini files cached per process
// and misses a rewrite that keeps the file's size within the same second ("1049" -> "1045").
static QStringList storeLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    return StringListText::fromText(QString::fromUtf8(text));
}

static bool isValueName(QString key)
{
    // QSettings writes the blank as "%20"; the registry ignores letter case in value names.
    key.replace(QLatin1String("%20"), QLatin1String(" "));
    return key.trimmed().compare(QLatin1String("Installer Language"), Qt::CaseInsensitive) == 0;
}

static QString unquoted(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(u'"') && trimmed.endsWith(u'"'))
        return trimmed.mid(1, trimmed.size() - 2);
    return trimmed;
}

std::optional<QString> storedValue(const QString &appName)
{
    // Keys before any section or under [General] come first, then the application's section.
    std::optional<QString> general;
    std::optional<QString> application;
    QString section;
    const QStringList lines = storeLines(storePath());
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (line.startsWith(u';') || line.startsWith(u'#') || equals < 0 || !isValueName(line.left(equals)))
            continue;
        const QString value = unquoted(line.mid(equals + 1));
        if (section.isEmpty() || section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) {
            if (!general)
                general = value;
        } else if (!appName.isEmpty() && section.compare(appName, Qt::CaseInsensitive) == 0) {
            if (!application)
                application = value;
        }
    }
    return general ? general : application;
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
