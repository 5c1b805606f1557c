// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output file whole or not at all: every writer (CSV, workbooks, vCard) saves
// through writeAtomically, so a failed or cut-short write leaves an existing file as it
// was and no partial file behind. The target's name is never followed: a symbolic link
// there is refused, or with overwrite replaced itself, and the file it points to is
// never written; only a regular file is ever replaced.
#pragma once

#include "CardimexError.h"

#include <QString>

#include <functional>

class QIODevice;

namespace OutputFile {

// Why an output file was not written. message() is a whole sentence naming the file; a
// writer with wording of its own builds it from cause(), fileName() and reason().
class EOutputFileError : public CardimexError
{
public:
    enum class Cause {
        NoName, // the file name is empty
        Folder, // the name is a folder's
        Exists, // the file, or a link of that name, exists and may not be replaced
        Link, // a symbolic link another user owns in a shared (sticky) folder
        Special, // a device, FIFO or socket: never replaced by a file (a caller that
                 // means to write such a target in place opens it itself)
        Create, // no temporary file beside the target (a missing or read-only folder)
        Write, // a write failed or fell short (a full disk), or the rename did
    };

    EOutputFileError(Cause cause, const QString &fileName, const QString &reason);

    Cause cause() const { return m_cause; }
    const QString &fileName() const { return m_fileName; }
    const QString &reason() const { return m_reason; }

private:
    Cause m_cause;
    QString m_fileName;
    QString m_reason;
};

// Throws EOutputFileError when fileName cannot be a new output: no name, a folder, a
// device, FIFO or socket, an existing file or link while overwrite is off, and with it a
// link another user owns in a sticky folder. The name is looked at with lstat, never
// followed. writeAtomically checks this itself; a caller asks early only to refuse before
// long work.
void checkTarget(const QString &fileName, bool overwrite);

// Checks the target, then has write fill a new temporary file beside it (created with
// O_EXCL and O_NOFOLLOW), unbuffered so that every write reports a short write, syncs it
// and, once write returns, commits it: a new name with renameat2(RENAME_NOREPLACE) (or
// link and unlink where the file system lacks it), so that of two writers of one new
// name the second gets Cause::Exists; with overwrite a rename over the regular file (the
// new file keeps its mode). Anything write throws cancels the file and goes on to the
// caller unchanged; every other failure is an EOutputFileError. Never writes the target
// in place. A file size limit (SIGXFSZ ignored) is a failed write like a full disk.
void writeAtomically(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write);

} // namespace OutputFile
