// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateInstaller.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to run while that still belongs to the failed call.
QString systemError(const char *what, const QByteArray &path)
{
    return QStringLiteral("%1 %2: %3")
        .arg(QLatin1String(what), QFile::decodeName(path), QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray folderOf(const QByteArray &path)
{
    return path.left(path.lastIndexOf('/'));
}

// A name beside target that nothing uses yet: ".<name>.<tag>-<16 hex digits>".
QByteArray besideName(const QByteArray &target, const char *tag)
{
    unsigned char random[8];
    randombytes_buf(random, sizeof random);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    // Staying in the target's folder keeps the later link and rename within one file system. The
    // cut at 100 bytes holds the new name to 122 bytes, however long the target's is.
    return folderOf(target) + "/." + name.left(100) + '.' + tag + '-'
        + QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
}

// write may take fewer bytes than asked or be interrupted by a signal; both go round again. Zero
// bytes written counts as a failure, as the loop might otherwise not end.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Flushing a folder makes its changed names durable. A failure is not reported: the files are
// already in place and verified by then.
void syncFolder(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TInstallTransaction::TInstallTransaction(const QString &root)
    : m_root(QFile::encodeName(root))
{
    // makeFolders cuts the root off by its length plus one slash, so extra slashes must go; a lone
    // "/" stays.
    while (m_root.size() > 1 && m_root.endsWith('/'))
        m_root.chop(1);
}

TInstallTransaction::~TInstallTransaction()
{
    if (!m_committed)
        rollBack();
}

// The first error is kept, later ones are dropped. Once set, it makes Commit refuse the whole set.
bool TInstallTransaction::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = text;
    return false;
}

bool TInstallTransaction::makeFolders(const QByteArray &target)
{
    // Each folder between the root and the target: an existing one must be a real folder
    // (not a link), a missing one is made (and removed again when the update fails).
    const QByteArray relative = folderOf(target).mid(m_root.size() + 1);
    // With root /opt/app, target /opt/app/bin/x gives "bin"; a file directly in the root needs no
    // folder.
    if (relative.isEmpty() || folderOf(target) == m_root)
        return true;
    QByteArray path = m_root;
    for (const QByteArray &part : relative.split('/')) {
        path += '/' + part;
        struct stat info;
        // lstat looks at a link itself; with stat, a link to a folder would pass and lead the
        // files elsewhere.
        if (::lstat(path.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return fail(QStringLiteral("%1 is not a folder").arg(QFile::decodeName(path)));
            continue;
        }
        if (errno != ENOENT || ::mkdir(path.constData(), 0755) != 0)
            return fail(systemError("cannot make the folder", path));
        m_createdFolders.append(path);
    }
    return true;
}

// Writes the new content beside the target, which stays untouched until Commit. One failed file
// spoils the whole transaction.
bool TInstallTransaction::Stage(const UpdatePackage::TFile &file, const TRead &read)
{
    if (m_committed || !UpdatePackage::IsPlainRelativePath(file.Path) || !m_root.startsWith('/'))
        return fail(QStringLiteral("%1 cannot be installed").arg(file.Path));
    TStaged staged;
    staged.File = file;
    staged.Target = m_root + '/' + QFile::encodeName(file.Path);
    if (!makeFolders(staged.Target))
        return false;
    struct stat old;
    const bool hadOld = ::lstat(staged.Target.constData(), &old) == 0;
    if (hadOld && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("%1 is not a regular file; it is left alone").arg(QFile::decodeName(staged.Target)));
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        staged.Staged = besideName(staged.Target, "new");
        // O_EXCL refuses a name that exists, even a link, so nothing is overwritten and the loop
        // tries another name. Mode 0600 keeps the file private until its content has been checked.
        fd = ::open(staged.Staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(systemError("cannot create", staged.Staged));
    m_files.append(staged); // removed again by the roll-back from here on
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 remaining = file.Size;
    bool ok = true;
    while (ok && remaining > 0) {
        const qint64 got = read(buffer.data(), std::min<qint64>(remaining, buffer.size()));
        if (got <= 0) {
            ok = fail(QStringLiteral("%1 ends early").arg(file.Path));
            break;
        }
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char *>(buffer.constData()), quint64(got));
        if (!writeAll(fd, buffer.constData(), got))
            ok = fail(systemError("cannot write", staged.Staged));
        remaining -= got;
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&hash, reinterpret_cast<unsigned char *>(digest.data()));
    if (ok && digest != file.Sha256)
        ok = fail(QStringLiteral("%1 is not the file the manifest names").arg(file.Path));
    // Without this, a run as root would turn a user's file into root's.
    if (ok && hadOld && ::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        ok = fail(systemError("cannot give the owner to", staged.Staged));
    // fchmod ignores the umask, and verifyInPlace later demands exactly these modes.
    if (ok && ::fchmod(fd, file.Executable ? 0755 : 0644) != 0)
        ok = fail(systemError("cannot give the mode to", staged.Staged));
    // The content must be on disk before Commit's rename, or a crash could leave the target's name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0)
        ok = fail(systemError("cannot flush", staged.Staged));
    if (::close(fd) != 0 && ok)
        ok = fail(systemError("cannot close", staged.Staged));
    return ok;
}

bool TInstallTransaction::Stage(const UpdatePackage::TFile &file, QByteArrayView bytes)
{
    qsizetype offset = 0;
    // When bytes is shorter than file.Size the count drops to 0, which the other Stage reports as
    // ending early.
    return Stage(file, [&](char *buffer, qint64 n) -> qint64 {
        const qint64 count = std::min<qint64>(n, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, size_t(count));
        offset += count;
        return count;
    });
}

// Reads the target again after the rename, through a fresh descriptor, so the check covers what
// the name now leads to. O_NOFOLLOW makes a link there fail.
bool TInstallTransaction::verifyInPlace(const TStaged &staged)
{
    const int fd = ::open(staged.Target.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == staged.File.Size
        && (info.st_mode & 07777) == mode_t(staged.File.Executable ? 0755 : 0644);
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    ssize_t got = 0;
    while (ok && (got = ::read(fd, buffer.data(), size_t(buffer.size()))) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char *>(buffer.constData()), quint64(got));
    }
    ::close(fd);
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&hash, reinterpret_cast<unsigned char *>(digest.data()));
    return ok && digest == staged.File.Sha256;
}

bool TInstallTransaction::Commit()
{
    // An error kept from Stage stops the update here, before a target is touched; the destructor
    // then removes the staged files.
    if (m_committed || m_files.isEmpty() || !m_error.isEmpty())
        return fail(QStringLiteral("nothing to install"));
    bool ok = true;
    for (TStaged &staged : m_files) {
        struct stat old;
        staged.HadOld = ::lstat(staged.Target.constData(), &old) == 0;
        if (staged.HadOld && !S_ISREG(old.st_mode)) {
            ok = fail(QStringLiteral("%1 is not a regular file").arg(QFile::decodeName(staged.Target)));
            break;
        }
        if (staged.HadOld) {
            staged.Backup = besideName(staged.Target, "old");
            // A second hard link keeps the old content while the target's name stays in place, so
            // there is no moment without a file there; rename then swaps in the new one in a
            // single step.
            if (::link(staged.Target.constData(), staged.Backup.constData()) != 0) {
                // Cleared because rollBack must not remove a name this transaction did not make.
                staged.Backup.clear();
                ok = fail(systemError("cannot keep the old", staged.Target));
                break;
            }
        }
        if (::rename(staged.Staged.constData(), staged.Target.constData()) != 0) {
            ok = fail(systemError("cannot put in place", staged.Target));
            break;
        }
        staged.Renamed = true;
    }
    for (const TStaged &staged : m_files)
        if (ok && !verifyInPlace(staged))
            ok = fail(QStringLiteral("%1 is not what was installed").arg(QFile::decodeName(staged.Target)));
    if (!ok) {
        rollBack();
        return false;
    }
    // Comes before the backups go, so the old content is not dropped first.
    for (const TStaged &staged : std::as_const(m_files))
        syncFolder(folderOf(staged.Target)); // the renames reach the disk
    for (TStaged &staged : m_files)
        if (!staged.Backup.isEmpty())
            ::unlink(staged.Backup.constData());
    m_committed = true;
    return true;
}

void TInstallTransaction::rollBack()
{
    // Backwards, so that a target staged twice ends with its oldest content.
    for (auto staged = m_files.rbegin(); staged != m_files.rend(); ++staged) {
        if (staged->Renamed && !staged->Backup.isEmpty())
            ::rename(staged->Backup.constData(), staged->Target.constData());
        else if (staged->Renamed)
            ::unlink(staged->Target.constData());
        else
            ::unlink(staged->Staged.constData());
        // The backup was linked but the rename did not happen: both names are the same file, and
        // renaming one onto the other would do nothing, so the extra name is removed.
        if (!staged->Renamed && !staged->Backup.isEmpty())
            ::unlink(staged->Backup.constData());
    }
    // Deepest first; rmdir leaves a folder that holds anything else.
    for (auto folder = m_createdFolders.rbegin(); folder != m_createdFolders.rend(); ++folder)
        ::rmdir(folder->constData());
    // After a failed Commit the destructor calls this again and must find nothing to do.
    m_files.clear();
    m_createdFolders.clear();
}
