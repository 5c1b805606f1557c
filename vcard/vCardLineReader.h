// SPDX-License-Identifier: GPL-3.0-or-later
// The syntax half of the vCard reader: splits vCard text (bytes, UTF-8 or a legacy code
// page) into property lines — group, name, parameters and value — with folded lines
// joined, quoted-printable soft line breaks followed, 2.1 base64 data collected and a 2.1
// agent's card inside the card kept as its AGENT value. A line ends at LF, CR LF, CR or
// the CR CR LF of iPhone exports.
// What the properties mean is vCardReader.cpp's business.
//
//   item1.ADR;TYPE=HOME;LABEL="1 Main St\nTown":;;1 Main St;Town;;;
//   \___/ \_/ \________________________________/ \________________/
//   group name         parameters                  value
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVarLengthArray>

// Case-insensitive (ASCII) comparison helpers used by both halves of the reader.
bool equalsNoCase(QByteArrayView text, QByteArrayView upper);
bool containsNoCase(QByteArrayView text, QByteArrayView upper);
bool startsWithNoCase(QByteArrayView text, QByteArrayView upper);
QByteArrayView trimmedView(QByteArrayView text);

// One parameter: NAME=VALUE, or a bare 2.1 word (name empty, the word as value).
// Surrounding double quotes are removed from the value.
struct VCardParameter
{
    QByteArrayView name;
    QByteArrayView value;
};

// One property line, its parts viewing the text the reader was given.
struct VCardProperty
{
    QByteArrayView group;
    QByteArrayView name;
    QVarLengthArray<VCardParameter, 8> parameters;
    // The raw value, one piece per physical line it was spread over: the first piece (after
    // the ":"), and the lines after it that continue it, as the text has them (line ends
    // included). Their pieces are made as they are walked (VCardValuePieces), so that a
    // value folded into a million lines costs no more than one on a single line.
    QByteArrayView firstPiece;
    QByteArrayView moreLines;
    qsizetype moreCount = 0; // the pieces in moreLines
    qsizetype dataLines = 0; // the last of those that are 2.1 base64 data lines
    bool quotedPrintable = false;
    bool base64 = false;
    int lineNumber = 0; // 1-based, of the property's first physical line
    qsizetype offset = 0; // in the text, of the property's first physical line

    // The name equals upperName, ignoring the case of the file.
    bool nameIs(QByteArrayView upperName) const
    {
        return name.size() == upperName.size() && equalsNoCase(name, upperName);
    }
    // The value of the first parameter with this name (ignoring case); null if none.
    QByteArrayView parameter(QByteArrayView upperName) const;
    // Whether any parameter (name or value, "LABEL" values excepted) contains the word,
    // ignoring case: the home/work/pref/phone-kind tests.
    bool parametersContain(QByteArrayView upperWord) const;
    qsizetype pieceCount() const { return 1 + moreCount; }
    // The bytes of the pieces, joined, at most (a quoted-printable value decodes shorter).
    qsizetype piecesSize() const;
    // The value bytes: pieces joined, quoted-printable decoded when the parameters say so.
    QByteArray valueBytes() const;
    // The same, appended to out.
    void appendValueBytes(QByteArray &out) const;
    // The value when it is a single piece that needs no decoding; null otherwise.
    QByteArrayView plainValue() const;
};

// The pieces of a property's value, one after the other: a folded line without its first
// blank; after a quoted-printable soft line break (the piece before ends in "=") the whole
// line, its blank being the value's own text; a 2.1 base64 data line trimmed.
class VCardValuePieces
{
public:
    explicit VCardValuePieces(const VCardProperty &property)
        : VCardValuePieces(
            property.firstPiece, property.moreLines, property.moreCount, property.dataLines, property.quotedPrintable)
    { }
    VCardValuePieces(
        QByteArrayView first, QByteArrayView moreLines, qsizetype moreCount, qsizetype dataLines, bool quotedPrintable)
        : m_first(first)
        , m_lines(moreLines)
        , m_folds(moreCount - dataLines)
        , m_count(moreCount + 1)
        , m_quotedPrintable(quotedPrintable)
    { }

    // The next piece; false after the last.
    bool next(QByteArrayView &piece);
    // Where the next line begins in moreLines.
    qsizetype position() const { return m_pos; }

private:
    QByteArrayView m_first;
    QByteArrayView m_lines;
    qsizetype m_folds;
    qsizetype m_count;
    qsizetype m_index = 0;
    qsizetype m_pos = 0;
    bool m_softBreak = false; // the piece before ends in "=" (quoted-printable)
    bool m_quotedPrintable;
};

// Walks the text property by property.
class VCardLineReader
{
public:
    explicit VCardLineReader(QByteArrayView text);

    // Reads the next property line; false at the end of the text. Lines without a ":"
    // and blank lines are skipped.
    bool next(VCardProperty &property);
    // Offset of the next line in the text.
    qsizetype position() const { return m_pos; }
    // Makes the text end at `end` (a NUL found ahead of the reading); at or after position().
    void setEnd(qsizetype end);
    qsizetype end() const { return m_text.size(); }

private:
    bool readPhysical(QByteArrayView &line);
    bool peekStartsFolded() const;
    bool splitHeader(VCardProperty &property);
    void gatherFolds(VCardProperty &property);
    void gatherQuotedPrintable(VCardProperty &property);
    void gatherBase64(VCardProperty &property);
    void gatherAgentCard(VCardProperty &property);

    QByteArrayView m_text;
    qsizetype m_pos = 0;
    qsizetype m_nextLf = -2; // position of the next LF at or after m_pos; -1 if none
    qsizetype m_nextCr = -2; // the same for CR
    int m_lineNumber = 0;
    QByteArray m_scratch; // a header spread over folded lines, joined
    qsizetype m_moreBegin = 0; // where the property's moreLines begin
    bool m_softBreak = false; // the property's last piece so far ends in "="
};
