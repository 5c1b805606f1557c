// SPDX-License-Identifier: GPL-3.0-or-later
// The files whose contacts are loaded in the main window, as absolute paths: a target
// that is one of them (or a link to one) is asked about before it is replaced.
#pragma once

#include <QFileInfo>
#include <QString>
#include <QStringList>

class TLoadedFiles
{
public:
    void clear() { m_files.clear(); }
    void add(const QString &fileName)
    {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        if (!m_files.contains(path))
            m_files.append(path);
    }
    // Whether fileName is (or links to) a file whose contacts are loaded.
    bool contains(const QString &fileName) const
    {
        const QFileInfo info(fileName);
        const QString path = info.absoluteFilePath();
        const QString canonical = info.canonicalFilePath();
        for (const QString &loaded : m_files) {
            if (loaded == path || (!canonical.isEmpty() && QFileInfo(loaded).canonicalFilePath() == canonical))
                return true;
        }
        return false;
    }

private:
    QStringList m_files;
};
