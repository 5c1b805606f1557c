// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file cardimex.ini: an ini file with the default section "main", every
// write reaching the file at once. Keys are "key" (section main) or "section\key".
// Booleans are written TRUE/FALSE; reading accepts TRUE, YES, Y, FALSE, NO, N in any
// letter case and gives the default for anything else.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

class TAppSettings
{
public:
    explicit TAppSettings(const QString &fileName);
    ~TAppSettings();
    TAppSettings(const TAppSettings &) = delete;
    TAppSettings &operator=(const TAppSettings &) = delete;

    QString fileName() const;

    QString ReadString(const QString &path, const QString &defaultValue = QString()) const;
    void WriteString(const QString &path, const QString &value);
    bool ReadBoolean(const QString &path, bool defaultValue) const;
    void WriteBoolean(const QString &path, bool value);
    bool ValueExists(const QString &path) const;
    // Writes pending changes to the file (writes already do; kept for the close path).
    void Flush();

    // The recent files ("Open Recent"), kept as recent\file1 (the newest) to fileN, each
    // once: only files that loaded are added, a file that no longer loads is removed.
    static constexpr int RecentFileCount = 8;
    // The list, newest first, without repeats or empty entries.
    QStringList RecentFiles() const;
    // A file that loaded: first in the list (moved there when it is in it already); the
    // oldest beyond RecentFileCount drops off.
    void AddRecentFile(const QString &fileName);
    // A file that could not be read: off the list (nothing when it is not in it).
    void RemoveRecentFile(const QString &fileName);
    // "Clear List": no recent file.
    void ClearRecentFiles();

    // The boolean a stored text means, or defaultValue when it means none.
    static bool TextToBoolean(const QString &text, bool defaultValue);

private:
    static QString qtKey(const QString &path);
    void writeRecentFiles(const QStringList &files);
    std::unique_ptr<QSettings> m_settings;
};
