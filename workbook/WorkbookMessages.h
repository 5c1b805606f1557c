// SPDX-License-Identifier: GPL-3.0-or-later
// The texts users see from the workbook library, kept in one place. The placeholders are
// filled here so that every thrower words a failure the same way.
#pragma once

#include <QString>

namespace WorkbookMessages {

// Only builds the text; raising the error is left to the caller. The functions here are inline
// because their bodies sit in a header, and several source files including it would otherwise
// clash at link time.
inline QString noOpenFile()
{
    return QStringLiteral("There is no open file.");
}

// The 64-bit parameter lets an index too big for an int appear in the message as it was passed.
inline QString invalidRowIndex(qint64 row)
{
    return QStringLiteral("Invalid row index: \"%1\"").arg(row);
}

inline QString invalidColumnIndex(qint64 col)
{
    return QStringLiteral("Invalid column index: \"%1\"").arg(col);
}

inline QString invalidParameter(const QString &name, qint64 value, qint64 low, qint64 high)
{
    // Each arg call fills the lowest-numbered placeholder still left, so the calls must keep this
    // order: "Zoom", 5, 10, 400 ends as "Zoom": 5 is not on the range 10 - 400.
    return QStringLiteral("Invalid value for parameter \"%1\": %2 is not on the range %3 - %4")
        .arg(name)
        .arg(value)
        .arg(low)
        .arg(high);
}

// The start of a text quoted in a message: at most a few dozen characters, control
// characters (ESC, BEL, line breaks) shown as spaces, so that a cell of megabytes or a
// terminal sequence never goes to the user's screen whole.
inline QString quotedStart(const QString &text)
{
    constexpr qsizetype shown = 40;
    QString start = text.left(shown);
    for (QChar &c : start) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = u' ';
    }
    if (text.size() > shown)
        start += QStringLiteral("...");
    return start;
}

inline QString stringTooLong(const QString &text, int maximum)
{
    return QStringLiteral(
        "The string \"%1\" (%2 characters) is longer than the maximum allowed by Excel (%3 characters)")
        .arg(quotedStart(text))
        .arg(text.size())
        .arg(maximum);
}

// The limit is passed in because it depends on the file format. Both parameters share a type, so
// swapped arguments still compile: 70000, 65536 reports 70000 rows against a maximum of 65536.
inline QString tooManyRows(qint64 row, qint64 maximum)
{
    return QStringLiteral("Too many rows (%1): The maximum number of rows supported by this file format is %2.")
        .arg(row)
        .arg(maximum);
}

inline QString tooManyColumns(qint64 col, qint64 maximum)
{
    return QStringLiteral("Too many columns (%1): The maximum number of columns supported by this file format is %2.")
        .arg(col)
        .arg(maximum);
}

inline QString cannotEncode()
{
    return QStringLiteral("The file contains a string that can't be encoded in the encoding.");
}

inline QString xmlWriterInternal()
{
    return QStringLiteral("Internal error in xml writer.");
}

inline QString fileNameTooLong()
{
    return QStringLiteral("File name is too long.");
}

inline QString compressionNotSupported()
{
    return QStringLiteral("Compression mode not supported.");
}

inline QString invalidRecords()
{
    return QStringLiteral("Error reading Excel records. File invalid");
}

// Saving over an existing file while overwriting is off: the system's wording.
inline QString fileExists(const QString &fileName)
{
    return QStringLiteral("Cannot create file \"%1\". The file exists.").arg(fileName);
}

inline QString cannotCreateFile(const QString &fileName, const QString &reason)
{
    // The two-argument arg fills both placeholders in one pass, so a file name such as "a%2.xls"
    // keeps its "%2". The reason follows a full stop and should read as its own sentence.
    return QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason);
}

inline QString cannotWriteFile(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, reason);
}

inline QString pocketExcelNotSupported(const QString &fileName)
{
    return QStringLiteral("Cannot save \"%1\": the Pocket Excel format (.pxl) is not supported.").arg(fileName);
}

inline QString xlsxNotAvailable()
{
    return QStringLiteral("Saving as XLSX is not available in this build");
}

inline QString xlsNotAvailable()
{
    return QStringLiteral("Saving as XLS is not available in this build");
}

// Takes no parameter, so the message does not say which encoding was requested.
inline QString encodingNotSupported()
{
    return QStringLiteral("The text encoding asked for is not supported.");
}

} // namespace WorkbookMessages
