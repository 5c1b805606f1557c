// SPDX-License-Identifier: GPL-3.0-or-later
#include "Streams.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Streams {

namespace {

QString systemReason(int error)
{
    // strerror answers in the locale's character set, so its text is decoded as local 8-bit.
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isStream(mode_t mode)
{
    // Regular files, folders, sockets and block devices all give false, which makes targetOf
    // answer File.
    return S_ISFIFO(mode) || S_ISCHR(mode);
}

} // namespace

Target targetOf(const QString &fileName)
{
    // Decided by name, before stat: with standard output redirected to a regular file, /dev/stdout
    // would otherwise count as File and be replaced instead of written through the open
    // descriptor.
    if (fileName == u"-" || fileName == u"/dev/stdout")
        return Target::StandardOutput;
    struct stat status
    {
    };
    // A failed stat, as for a name that does not exist yet, falls through to File.
    if (::stat(QFile::encodeName(fileName).constData(), &status) == 0 && isStream(status.st_mode))
        return Target::InPlace;
    return Target::File;
}

QString outputLabel(Target target, const QString &fileName)
{
    if (target == Target::StandardOutput)
        return QStringLiteral("standard output");
    return u'"' + QDir::toNativeSeparators(fileName) + u'"';
}

QByteArray readAll(int fd, qint64 limit, const QString &what)
{
    QByteArray bytes;
    // size counts the bytes read; bytes.size() is the room allocated, so the tail past size is
    // filler until the truncate.
    qsizetype size = 0;
    for (;;) {
        // Grows by doubling, never past the limit and the one byte that tells it was passed.
        if (bytes.size() - size < 65536 && bytes.size() <= limit)
            bytes.resize(std::min<qsizetype>(std::max<qsizetype>(bytes.size() * 2, 1 << 20), limit + 1));
        // At least 1 on each pass, since a read of 0 bytes would look like the end of input. With
        // limit 10 the buffer is 11 bytes: 10 bytes of input leave room for 1, the next read
        // returns 0 and the loop ends; an 11th byte makes size 11 and throws.
        const qsizetype room = std::min<qsizetype>(bytes.size() - size, limit + 1 - size);
        const ssize_t n = ::read(fd, bytes.data() + size, static_cast<size_t>(room));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CardimexError(QStringLiteral("cannot read %1: %2").arg(what, systemReason(errno)));
        }
        if (n == 0)
            break;
        size += n;
        if (size > limit)
            throw CardimexError(QStringLiteral("cannot read %1: it holds more than %2 bytes; save it to a file and "
                                               "name the file instead")
                                    .arg(what)
                                    .arg(limit));
    }
    bytes.truncate(size);
    // Doubling can leave much of the buffer unused; this gives it back.
    bytes.squeeze();
    return bytes;
}

void writeAll(int fd, QByteArrayView bytes, const QString &what)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        // One call asks for at most 1 GiB; data and left move on by what was really taken.
        const ssize_t n = ::write(fd, data, static_cast<size_t>(std::min<qsizetype>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CardimexError(QStringLiteral("cannot write %1: %2").arg(what, systemReason(errno)));
        }
        data += n;
        left -= n;
    }
}

void writeStream(Target target, const QString &fileName, QByteArrayView bytes)
{
    const QString what = outputLabel(target, fileName);
    if (target == Target::StandardOutput) {
        // Descriptor 1 stays open: it belongs to the process, not to this call.
        writeAll(STDOUT_FILENO, bytes, what);
        return;
    }
    // No O_CREAT and no O_TRUNC: what is there is written as it is, nothing is made. A FIFO
    // waits here for its reader.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw CardimexError(QStringLiteral("cannot open %1: %2").arg(what, systemReason(errno)));
    struct stat status
    {
    };
    // Asks about the opened descriptor, not the name, which may point elsewhere since targetOf
    // looked.
    if (::fstat(fd, &status) != 0 || !isStream(status.st_mode)) {
        ::close(fd);
        throw CardimexError(
            QStringLiteral("cannot write %1: it is no longer a pipe or a device (it was replaced)").arg(what));
    }
    try {
        writeAll(fd, bytes, what);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // close can report a write error that came late. EINTR is no failure here: Linux has already
    // released the descriptor, so it is not closed again.
    if (::close(fd) != 0 && errno != EINTR)
        throw CardimexError(QStringLiteral("cannot write %1: %2").arg(what, systemReason(errno)));
}

} // namespace Streams
