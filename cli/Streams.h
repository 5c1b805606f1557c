// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's outputs that are not files it may replace: standard output ("-") and an
// existing pipe or device named as the output (a FIFO, /dev/fd/N of a shell's >(...), a
// terminal, /dev/null). They are written in place, as a stream, never through a temporary
// file renamed over them; every other output goes through the atomic writer (OutputFile).
// And standard input ("-") read whole, up to a limit.
#pragma once

#include "CardimexError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Streams {

// The most standard input gives a conversion: past it reading stops with an error rather
// than taking all the memory a producer that never ends can fill.
constexpr qint64 StandardInputLimit = qint64(4) << 30;

enum class Target {
    File, // a file, new or replaced through the atomic writer
    StandardOutput, // "-", and "/dev/stdout" which names the same
    InPlace, // an existing FIFO or character device, opened and written as it is
};

// What kind of output the name is. Looks at the file system (following links: /dev/fd/63
// is a link to the pipe) for all but "-".
Target targetOf(const QString &fileName);

// Reads fd to its end. Throws CardimexError naming what (its label in messages) when a
// read fails or more than limit bytes come.
QByteArray readAll(int fd, qint64 limit, const QString &what);

// Writes every byte to fd, through short writes and interrupted calls. Throws
// CardimexError naming what when a write fails (a full disk, a closed pipe).
void writeAll(int fd, QByteArrayView bytes, const QString &what);

// Writes bytes to standard output or, for an in-place target, opens fileName for writing
// without creating or truncating it, checks that it is still a FIFO or a character device
// (not a file put there since), writes and closes it. Throws CardimexError naming the
// output.
void writeStream(Target target, const QString &fileName, QByteArrayView bytes);

// How messages name the output: "standard output" or the quoted file name.
QString outputLabel(Target target, const QString &fileName);

} // namespace Streams
