// SPDX-License-Identifier: GPL-3.0-or-later
// Writing an output file whole or not at all: every writer (CSV, workbooks, vCard) saves
// through writeAtomically, so a failed or cut-short write leaves an existing file as it
// was and no partial file behind.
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
        Exists, // the file exists and may not be replaced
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

// Throws EOutputFileError when fileName cannot be a new output: no name, a folder, or an
// existing file while overwrite is off. writeAtomically checks this itself; a caller asks
// early only to refuse before long work.
void checkTarget(const QString &fileName, bool overwrite);

// Checks the target, then has write fill a temporary file beside it, unbuffered so that
// every write reports a short write, and renames it over the target once write returns.
// Anything write throws cancels the file and goes on to the caller unchanged; every other
// failure is an EOutputFileError. Never writes the target in place.
void writeAtomically(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write);

} // namespace OutputFile
