// SPDX-License-Identifier: GPL-3.0-or-later
// How the bytes of a vCard file are text: a byte-order mark (UTF-8, UTF-16 LE/BE), UTF-16
// without a mark, UTF-8, or else the legacy code page. The first half decodes a whole
// file for display (the window's "Source" page); the second prepares the text the reader
// walks and learns, just ahead of the reading, whether it is UTF-8.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How the bytes of a vCard file are text: by the byte-order mark (UTF-8, UTF-16 LE/BE),
// as UTF-8 when they are valid UTF-8, as UTF-16 when every other byte is zero (a file
// without a mark), else in the legacy code page.
enum class VCardTextEncoding { Utf8, Utf16LE, Utf16BE, CodePage };

// The encoding of a file's bytes, as the reader decides it.
VCardTextEncoding DetectVCardTextEncoding(const QByteArray &bytes);
// A file's bytes as text, decoded the way the reader decodes them (for display: bytes
// that are not valid in their encoding become replacement characters, never an error).
QString DecodeVCardFileText(const QByteArray &bytes);

// ---------------------------------------------------------------------------------------
// The reader's text

// How far the text must be checked before it is read.
enum class VCardUtf8Check {
    None, // converted from UTF-16: UTF-8 by construction
    OrLegacy, // no mark: UTF-8 when every byte says so, else the legacy code page
    Strict, // after a UTF-8 byte-order mark: invalid bytes are an error
};

// The text the line reader walks: UTF-8 bytes, or bytes in the legacy code page.
struct VCardSourceText
{
    QByteArray storage;
    QByteArrayView text;
    VCardUtf8Check check = VCardUtf8Check::OrLegacy;
};

// Only the marks and the UTF-16 test here: whether the text is valid UTF-8 is learned
// while reading (VCardLookAhead), not by a pass over the whole file before it.
VCardSourceText PrepareVCardSource(const QByteArray &bytes);

// UTF-8 as the reader reads it: a line fold (a line end and a space or tab) may split a
// character, "Ren\xC3" CR LF " \xA9e" being "Renée" once unfolded (RFC 6350 3.2 asks
// readers to repair what writers that fold by bytes do). Fed piece by piece.
class VCardUtf8Scan
{
public:
    // Scans the next bytes, the first at offset base of the text: the offset of the first
    // byte of the first character that is not UTF-8, -1 if there is none so far.
    qsizetype scan(QByteArrayView bytes, qsizetype base);
    // No character is left open (at the end of the text: every byte was UTF-8).
    bool complete() const { return m_needed == 0; }
    // The offset of the open character's first byte.
    qsizetype openCharacter() const { return m_lead; }

private:
    int m_needed = 0; // continuation bytes still to come
    unsigned char m_low = 0x80, m_high = 0xBF; // the range of the next one
    qsizetype m_lead = 0;
    char m_lineEnd[3] = {}; // the line end inside the open character, so far
    int m_lineEndSize = 0;
};

// Looks at the text a little ahead of the line reader, in chunks that end after a line
// feed (inside a UTF-8 sequence only where a fold splits one): finds the first NUL, where the text ends as a
// string list's text ends, and checks that the bytes are UTF-8. One pass that runs just
// ahead of the reading, on bytes about to be read anyway, rather than a pass over the
// whole file before the reading. Every byte is checked, also those after a NUL.
class VCardLookAhead
{
public:
    VCardLookAhead(QByteArrayView text, bool checkUtf8)
        : m_text(text)
        , m_checkUtf8(checkUtf8)
    { }

    // Looks at least s_ahead bytes beyond position (or to the end); false once a chunk is
    // not valid UTF-8.
    bool reach(qsizetype position)
    {
        while (m_valid && m_checked < m_text.size() && m_checked < position + s_ahead)
            checkChunk();
        return m_valid;
    }
    // Looks at the rest of the text.
    bool finish() { return reach(m_text.size()); }
    // Offset of the first NUL seen so far; -1 if none.
    qsizetype nul() const { return m_nul; }

private:
    static constexpr qsizetype s_ahead = 256 << 10;
    static constexpr qsizetype s_chunk = 512 << 10;

    void checkChunk();

    QByteArrayView m_text;
    bool m_checkUtf8;
    VCardUtf8Scan m_utf8;
    bool m_valid = true;
    qsizetype m_checked = 0;
    qsizetype m_nul = -1;
};

// Where the first byte that is not UTF-8 is (a byte no sequence begins with, a sequence
// cut short, too long for its character, a surrogate, past U+10FFFF), a character split
// by a fold counting as whole (VCardUtf8Scan); -1 when every byte is UTF-8. A pass over
// the text, for naming the place in an error.
qsizetype VCardFirstInvalidUtf8(QByteArrayView text);
// The 1-based number of the line that holds the byte at offset, lines ended by LF,
// CR LF or CR as the line reader ends them. Counts from the start of the text, for an
// error that names the line.
qsizetype VCardLineNumberAt(QByteArrayView text, qsizetype offset);
