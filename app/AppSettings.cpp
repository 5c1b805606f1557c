// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

TAppSettings::TAppSettings(const QString &fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    m_settings = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
}

TAppSettings::~TAppSettings() = default;

QString TAppSettings::fileName() const
{
    return m_settings->fileName();
}

// "installed" -> "main/installed"; "fmMain\NormPos" -> "fmMain/NormPos".
QString TAppSettings::qtKey(const QString &path)
{
    const qsizetype slash = path.indexOf(u'\\');
    if (slash < 0)
        return QStringLiteral("main/") + path;
    return path.left(slash) + u'/' + path.mid(slash + 1);
}

QString TAppSettings::ReadString(const QString &path, const QString &defaultValue) const
{
    const QVariant value = m_settings->value(qtKey(path));
    if (!value.isValid())
        return defaultValue;
    // A value with a comma that was written by hand without quotes reads back as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(u',');
    return value.toString();
}

void TAppSettings::WriteString(const QString &path, const QString &value)
{
    m_settings->setValue(qtKey(path), value);
    m_settings->sync();
}

bool TAppSettings::ReadBoolean(const QString &path, bool defaultValue) const
{
    if (!ValueExists(path))
        return defaultValue;
    return TextToBoolean(ReadString(path), defaultValue);
}

void TAppSettings::WriteBoolean(const QString &path, bool value)
{
    WriteString(path, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

bool TAppSettings::ValueExists(const QString &path) const
{
    return m_settings->contains(qtKey(path));
}

void TAppSettings::Flush()
{
    m_settings->sync();
}

bool TAppSettings::TextToBoolean(const QString &text, bool defaultValue)
{
    const QString word = text.trimmed().toUpper();
    if (word == u"TRUE" || word == u"YES" || word == u"Y")
        return true;
    if (word == u"FALSE" || word == u"NO" || word == u"N")
        return false;
    return defaultValue;
}

// ---------------------------------------------------------------------------------------
// Recent files

static QString recentFileKey(int number)
{
    return QStringLiteral("recent\\file%1").arg(number);
}

QStringList TAppSettings::RecentFiles() const
{
    QStringList files;
    for (int i = 1; i <= RecentFileCount; ++i) {
        const QString file = ReadString(recentFileKey(i));
        if (!file.isEmpty() && !files.contains(file))
            files.append(file);
    }
    return files;
}

void TAppSettings::writeRecentFiles(const QStringList &files)
{
    for (int i = 1; i <= RecentFileCount; ++i) {
        if (i <= files.size())
            m_settings->setValue(qtKey(recentFileKey(i)), files.at(i - 1));
        else
            m_settings->remove(qtKey(recentFileKey(i)));
    }
    m_settings->sync();
}

void TAppSettings::AddRecentFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return;
    QStringList files = RecentFiles();
    files.removeAll(fileName);
    files.prepend(fileName);
    writeRecentFiles(files);
}

void TAppSettings::RemoveRecentFile(const QString &fileName)
{
    QStringList files = RecentFiles();
    if (files.removeAll(fileName) > 0)
        writeRecentFiles(files);
}

void TAppSettings::ClearRecentFiles()
{
    writeRecentFiles({});
}
