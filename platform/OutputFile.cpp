// SPDX-License-Identifier: GPL-3.0-or-later
// The one atomic output. See OutputFile.h.
#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cause = OutputFile::EOutputFileError::Cause;

QString messageFor(Cause cause, const QString &fileName, const QString &reason)
{
    if (cause == Cause::NoName)
        return QStringLiteral("No output file name was given.");
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The temporary file: a QFile on the descriptor we opened, named as the target so that
// the writers' messages (which ask the device for its name) name the output. Unbuffered,
// and a write cut short (a full disk, a size limit) is an error that says so, never a
// truncated file committed.
class TemporaryFile : public QFile
{
public:
    explicit TemporaryFile(const QString &target)
        : m_target(target)
    { }

    QString fileName() const override { return m_target; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = QFile::writeData(data, size);
        if (written >= 0 && written < size) {
            setErrorString(
                QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(written).arg(size));
            return -1;
        }
        return written;
    }

private:
    QString m_target;
};

// What lstat says of the target; exists false when there is nothing of that name.
struct Target
{
    bool exists = false;
    struct stat info
    {
    };
};

QString kindOf(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (named pipe), not a regular file");
    return QStringLiteral("it is a socket, not a regular file");
}

// A link in a sticky folder that neither we nor the folder's owner own: the kernel's own
// rule (fs.protected_symlinks) would refuse to follow it, and replacing it would let one
// user's link decide what another writes over.
bool isForeignLinkInStickyFolder(const QByteArray &path, const struct stat &link)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
    struct stat info
    {
    };
    if (::stat(folder.constData(), &info) != 0)
        return true; // cannot tell: refuse
    return (info.st_mode & S_ISVTX) && link.st_uid != ::geteuid() && link.st_uid != info.st_uid;
}

Target inspect(const QString &fileName, bool overwrite)
{
    if (fileName.isEmpty())
        throw OutputFile::EOutputFileError(Cause::NoName, fileName, QStringLiteral("no file name was given"));
    const QByteArray path = QFile::encodeName(fileName);
    Target target;
    if (::lstat(path.constData(), &target.info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            return target; // a new file; a missing folder is found when the file is made
        throw OutputFile::EOutputFileError(Cause::Create, fileName, errnoText(error));
    }
    target.exists = true;
    const mode_t mode = target.info.st_mode;
    if (S_ISDIR(mode))
        throw OutputFile::EOutputFileError(Cause::Folder, fileName, QStringLiteral("it is a folder"));
    if (!S_ISREG(mode) && !S_ISLNK(mode))
        throw OutputFile::EOutputFileError(Cause::Special, fileName, kindOf(mode));
    if (S_ISLNK(mode)) {
        if (!overwrite)
            throw OutputFile::EOutputFileError(
                Cause::Exists, fileName, QStringLiteral("a symbolic link of that name already exists"));
        if (isForeignLinkInStickyFolder(path, target.info))
            throw OutputFile::EOutputFileError(Cause::Link, fileName,
                QStringLiteral("it is a symbolic link that another user owns in a shared folder"));
        return target;
    }
    if (!overwrite)
        throw OutputFile::EOutputFileError(Cause::Exists, fileName, QStringLiteral("the file already exists"));
    return target;
}

// Opens a new file beside the target, never through a link: O_EXCL fails on any entry
// of that name, a link included. Returns the descriptor; path receives the name.
int createTemporary(const QString &fileName, QByteArray &path)
{
    const QFileInfo info(fileName);
    const QByteArray prefix
        = QFile::encodeName(QDir(info.path()).filePath(u'.' + info.fileName().left(64) + QStringLiteral(".tmp-")));
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            throw OutputFile::EOutputFileError(Cause::Create, fileName, errnoText(errno));
    }
    throw OutputFile::EOutputFileError(Cause::Create, fileName, QStringLiteral("no free temporary file name"));
}

// Puts the temporary file at the target's name; a new name is never taken from a writer
// that got there first.
void commit(const QByteArray &temporary, const QString &fileName, bool replace)
{
    const QByteArray target = QFile::encodeName(fileName);
    if (replace) {
        if (::rename(temporary.constData(), target.constData()) != 0)
            throw OutputFile::EOutputFileError(Cause::Write, fileName, errnoText(errno));
        return;
    }
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
        // A file system without RENAME_NOREPLACE: link() refuses an existing name too.
        if (::link(temporary.constData(), target.constData()) == 0) {
            ::unlink(temporary.constData());
            return;
        }
        error = errno;
    }
    if (error == EEXIST)
        throw OutputFile::EOutputFileError(Cause::Exists, fileName, QStringLiteral("the file already exists"));
    throw OutputFile::EOutputFileError(Cause::Write, fileName, errnoText(error));
}

// Makes the rename itself durable; a folder that cannot be synced changes nothing.
void syncFolder(const QString &fileName)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(fileName).path());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A write past the process's file size limit would end it with SIGXFSZ and no message;
// ignored, the write fails with EFBIG and is reported as every short write is.
void ignoreFileSizeSignal()
{
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

} // namespace

namespace OutputFile {

EOutputFileError::EOutputFileError(Cause cause, const QString &fileName, const QString &reason)
    : CardimexError(messageFor(cause, fileName, reason))
    , m_cause(cause)
    , m_fileName(fileName)
    , m_reason(reason)
{ }

void checkTarget(const QString &fileName, bool overwrite)
{
    inspect(fileName, overwrite);
}

void writeAtomically(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    ignoreFileSizeSignal();
    const Target target = inspect(fileName, overwrite);
    QByteArray temporary;
    const int fd = createTemporary(fileName, temporary);
    // The replacement keeps the mode of the file it replaces (a program keeps its x bits).
    if (target.exists && S_ISREG(target.info.st_mode))
        ::fchmod(fd, target.info.st_mode & 07777);
    TemporaryFile file(fileName);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(temporary.constData());
        throw EOutputFileError(Cause::Create, fileName, file.errorString());
    }
    const auto discard = [&] {
        file.close();
        ::unlink(temporary.constData());
    };
    try {
        write(file);
    } catch (...) {
        discard();
        throw;
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        discard();
        throw EOutputFileError(Cause::Write, fileName, errnoText(error));
    }
    file.close();
    try {
        // A replacement looks again: an entry that turned into a link, a device or a
        // folder while the file was written is not replaced. A new name needs no second
        // look: the commit itself refuses any entry that appeared there.
        if (overwrite)
            inspect(fileName, overwrite);
        commit(temporary, fileName, overwrite);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(fileName);
}

} // namespace OutputFile
