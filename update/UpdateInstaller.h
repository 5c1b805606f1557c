// SPDX-License-Identifier: GPL-3.0-or-later
// Puts the files of an update in place in one step: every file or none. Used by the
// window when this user may write the installation, and by cardimex-update-install, the
// command pkexec runs as root otherwise (it reads the update from its standard input).
//
// Stage writes each new file beside its target under a fresh hidden name (O_CREAT |
// O_EXCL | O_NOFOLLOW, mode 0600 while written), checks its size and SHA-256 as it goes,
// flushes it to disk and gives it its mode (and, as root, the old file's owner). Commit
// keeps the old file under a second name (a hard link), renames the new one over the
// target, then reads every target back and compares it with the manifest; on any failure
// the old files go back, new ones that had no old file are removed. A target that is a
// symbolic link or anything but a regular file is never replaced.
#pragma once

#include "UpdatePackage.h"

#include <QList>
#include <QString>

#include <functional>

class TInstallTransaction
{
public:
    // root: the installation's folder (absolute).
    explicit TInstallTransaction(const QString &root);
    // Removes staged files and backups that were not committed.
    ~TInstallTransaction();
    TInstallTransaction(const TInstallTransaction &) = delete;
    TInstallTransaction &operator=(const TInstallTransaction &) = delete;

    // Reads the file's bytes through read (which fills up to n bytes and returns how many,
    // 0 at the end, -1 on failure) into a new file beside the target.
    using TRead = std::function<qint64(char *buffer, qint64 n)>;
    bool Stage(const UpdatePackage::TFile &file, const TRead &read);
    bool Stage(const UpdatePackage::TFile &file, QByteArrayView bytes);
    bool Commit();

    const QString &Error() const { return m_error; }

private:
    struct TStaged
    {
        UpdatePackage::TFile File;
        QByteArray Target;
        QByteArray Staged;
        QByteArray Backup; // empty while no old file is kept
        bool HadOld = false;
        bool Renamed = false;
    };
    bool fail(const QString &text);
    bool makeFolders(const QByteArray &target);
    bool verifyInPlace(const TStaged &staged);
    void rollBack();

    QByteArray m_root;
    QList<TStaged> m_files;
    QList<QByteArray> m_createdFolders;
    QString m_error;
    bool m_committed = false;
};
