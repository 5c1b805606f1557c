// SPDX-License-Identifier: GPL-3.0-or-later
// The one atomic output. See OutputFile.h.
#include "OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// A buffered QSaveFile flushes its last block at commit, and a write cut short there (a
// full disk, a size limit) goes unreported: the truncated file would be committed. This
// one is opened unbuffered, and a short write is an error that says so.
class UnbufferedSaveFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = QSaveFile::writeData(data, size);
        if (written >= 0 && written < size) {
            setErrorString(
                QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(written).arg(size));
            return -1;
        }
        return written;
    }
};

QString messageFor(OutputFile::EOutputFileError::Cause cause, const QString &fileName, const QString &reason)
{
    if (cause == OutputFile::EOutputFileError::Cause::NoName)
        return QStringLiteral("No output file name was given.");
    return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason);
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
    using Cause = EOutputFileError::Cause;
    if (fileName.isEmpty())
        throw EOutputFileError(Cause::NoName, fileName, QStringLiteral("no file name was given"));
    const QFileInfo info(fileName);
    if (info.isDir())
        throw EOutputFileError(Cause::Folder, fileName, QStringLiteral("it is a folder"));
    if (!overwrite && info.exists())
        throw EOutputFileError(Cause::Exists, fileName, QStringLiteral("the file already exists"));
}

void writeAtomically(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    using Cause = EOutputFileError::Cause;
    checkTarget(fileName, overwrite);
    UnbufferedSaveFile file(fileName);
    // Without this a read-only folder would make QSaveFile write the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw EOutputFileError(Cause::Create, fileName, file.errorString());
    try {
        write(file);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    // A file that appeared while this one was written is not replaced either.
    if (!overwrite && QFileInfo::exists(fileName)) {
        file.cancelWriting();
        throw EOutputFileError(Cause::Exists, fileName, QStringLiteral("the file already exists"));
    }
    if (!file.commit())
        throw EOutputFileError(Cause::Write, fileName, file.errorString());
}

} // namespace OutputFile
