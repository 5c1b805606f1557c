// SPDX-License-Identifier: GPL-3.0-or-later
// Opening an input file: only a regular file is read. A device (/dev/zero) would be read
// without end and a FIFO without a writer would wait for ever; both are refused at once.
#pragma once

#include <QString>

class QFile;

namespace InputFile {

// Opens file (its name set) read-only when it is a regular file. Returns an empty text on
// success; otherwise the reason as a clause ("it is a FIFO (named pipe), not a regular
// file", or the system's reason), and the file stays closed. Never blocks on a FIFO.
QString openRegular(QFile &file);

} // namespace InputFile
