// SPDX-License-Identifier: GPL-3.0-or-later
// See InputFile.h.
#include "InputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InputFile {

// Opens the path first and judges it afterwards by its descriptor, handing that same descriptor to
// the QFile if it passes. The first check that fails sets the reason returned to the caller; a
// regular file has its non-blocking flag cleared again before it is handed over.
QString openRegular(QFile &file)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info
    {
    };
    QString reason;
    // Asking the descriptor rather than the path means the file checked is the file read, even if
    // the name is changed meanwhile.
    if (::fstat(fd, &info) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(info.st_mode))
        reason = QStringLiteral("it is a folder");
    else if (S_ISFIFO(info.st_mode))
        reason = QStringLiteral("it is a FIFO (named pipe), not a regular file");
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        reason = QStringLiteral("it is a device, not a regular file");
    else if (!S_ISREG(info.st_mode))
        reason = QStringLiteral("it is not a regular file");
    else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (!reason.isEmpty()) {
        ::close(fd);
        return reason;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return QString();
}

} // namespace InputFile
