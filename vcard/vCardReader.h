// Reading vCard files: the text decoding that the reader and the window's "Source" page
// share, and the line list of the reader and writer. The TvCard reading operations
// (LoadFromFile, InsertFromStream, ...) are declared in vCard.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// How the bytes of a vCard file are text: by the byte-order mark (UTF-8, UTF-16 LE/BE),
// as UTF-8 when they are valid UTF-8, as UTF-16 when every other byte is zero (a file
// without a mark), else in the legacy code page.
enum class VCardTextEncoding { Utf8, Utf16LE, Utf16BE, CodePage };

// The encoding of a file's bytes, as the reader decides it.
VCardTextEncoding DetectVCardTextEncoding(const QByteArray &bytes);
// A file's bytes as text, decoded the way the reader decodes them (for display: bytes
// that are not valid in their encoding become replacement characters, never an error).
QString DecodeVCardFileText(const QByteArray &bytes);

// A list of lines read and written like a file: ReadLn walks it, WriteLn appends.
class TFileStringList : public QStringList
{
public:
    void Reset();
    void ReadLn(QString &s);
    void Write(const QString &s);
    void WriteLn(const QString &s);
    bool Eof() const { return fp >= size(); }

    qsizetype fp = 0; // index of the next line to read
    QString cache;    // text written since the last WriteLn
};
