// SPDX-License-Identifier: GPL-3.0-or-later
// Property lines out of vCard text. Everything works on views of the text: a property
// costs no allocation unless its header was folded over several lines, and no memory for
// each of its lines however many it spreads over.
#include "vCardLineReader.h"
#include "vCardEncodings.h"

#include <algorithm>
#include <cstring>

static inline char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

bool equalsNoCase(QByteArrayView text, QByteArrayView upper)
{
    if (text.size() != upper.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (upperAscii(text[i]) != upper[i])
            return false;
    return true;
}

bool startsWithNoCase(QByteArrayView text, QByteArrayView upper)
{
    return text.size() >= upper.size() && equalsNoCase(text.first(upper.size()), upper);
}

bool containsNoCase(QByteArrayView text, QByteArrayView upper)
{
    if (upper.isEmpty())
        return true;
    for (qsizetype i = 0; i + upper.size() <= text.size(); ++i)
        if (upperAscii(text[i]) == upper[0] && equalsNoCase(text.sliced(i, upper.size()), upper))
            return true;
    return false;
}

static inline bool isSpaceByte(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

QByteArrayView trimmedView(QByteArrayView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isSpaceByte(text[begin]))
        ++begin;
    while (end > begin && isSpaceByte(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

static QByteArrayView unquoted(QByteArrayView value)
{
    value = trimmedView(value);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.sliced(1, value.size() - 2);
    return value;
}

// ---------------------------------------------------------------------------------------
// VCardProperty

QByteArrayView VCardProperty::parameter(QByteArrayView upperName) const
{
    for (const VCardParameter &p : parameters)
        if (equalsNoCase(p.name, upperName))
            return p.value.isNull() ? QByteArrayView("") : p.value;
    return {};
}

bool VCardProperty::parametersContain(QByteArrayView upperWord) const
{
    for (const VCardParameter &p : parameters) {
        // A 4.0 label is address text: "LABEL=Home Farm" says nothing about HOME.
        if (equalsNoCase(p.name, "LABEL"))
            continue;
        if (containsNoCase(p.name, upperWord) || containsNoCase(p.value, upperWord))
            return true;
    }
    return false;
}

QByteArrayView VCardProperty::plainValue() const
{
    if (quotedPrintable || moreCount != 0)
        return {};
    return firstPiece;
}

qsizetype VCardProperty::piecesSize() const
{
    // The pieces are the lines less their line ends and a blank at most: the lines' size
    // is a bound, found without walking a photo's thousands of lines.
    return firstPiece.size() + moreLines.size();
}

void VCardProperty::appendValueBytes(QByteArray &out) const
{
    if (moreCount == 0 && !quotedPrintable) {
        out.append(firstPiece);
        return;
    }
    // A folded photo is hundreds of pieces: one allocation, not one per piece.
    const qsizetype begin = out.size();
    out.resize(begin + piecesSize());
    char *write = out.data() + begin;
    VCardValuePieces pieces(*this);
    QByteArrayView piece;
    while (pieces.next(piece)) {
        // Each piece is decoded on its own: its final "=" is a soft line break.
        if (quotedPrintable) {
            write += DecodeQuotedPrintableInto(piece, write);
        } else if (!piece.isEmpty()) {
            std::memcpy(write, piece.data(), size_t(piece.size()));
            write += piece.size();
        }
    }
    out.truncate(write - out.constData());
}

QByteArray VCardProperty::valueBytes() const
{
    if (moreCount == 0 && !quotedPrintable)
        return firstPiece.toByteArray();
    QByteArray result;
    appendValueBytes(result);
    return result;
}

// ---------------------------------------------------------------------------------------
// VCardValuePieces

// Where the text goes on after a line that ends at end: past the CR there (cr) with the LF
// after it, or past the LF at end, or at the text's end. CR LF, and the CR CR LF of iPhone
// exports (a CR LF line end gone through a second LF to CR LF conversion), are one line
// end each.
static qsizetype pastLineEnd(const char *data, qsizetype n, qsizetype end, bool cr)
{
    if (!cr)
        return end < n ? end + 1 : n;
    qsizetype after = end + 1;
    if (after < n && data[after] == '\r' && after + 1 < n && data[after + 1] == '\n')
        ++after;
    if (after < n && data[after] == '\n')
        ++after;
    return after;
}

// The line at pos of lines, without its line end (as VCardLineReader::readPhysical reads
// it); pos moves past the line end.
static QByteArrayView physicalLineAt(QByteArrayView lines, qsizetype &pos)
{
    const char *data = lines.data();
    const qsizetype n = lines.size();
    const void *lf = std::memchr(data + pos, '\n', static_cast<size_t>(n - pos));
    const qsizetype limit = lf ? static_cast<const char *>(lf) - data : n;
    const void *cr = std::memchr(data + pos, '\r', static_cast<size_t>(limit - pos));
    const qsizetype end = cr ? static_cast<const char *>(cr) - data : limit;
    const qsizetype after = pastLineEnd(data, n, end, cr != nullptr);
    const QByteArrayView line = lines.sliced(pos, end - pos);
    pos = after;
    return line;
}

bool VCardValuePieces::next(QByteArrayView &piece)
{
    if (m_index >= m_count)
        return false;
    if (m_index++ == 0) {
        piece = m_first;
    } else {
        const QByteArrayView line = physicalLineAt(m_lines, m_pos);
        if (m_index - 1 > m_folds)
            piece = trimmedView(line); // a 2.1 base64 data line
        else if (m_softBreak || line.isEmpty())
            piece = line;
        else
            piece = line.sliced(1); // a fold: without its blank
    }
    m_softBreak = m_quotedPrintable && piece.endsWith('=');
    return true;
}

// ---------------------------------------------------------------------------------------
// VCardLineReader

VCardLineReader::VCardLineReader(QByteArrayView text)
    : m_text(text)
{ }

void VCardLineReader::setEnd(qsizetype end)
{
    m_text = m_text.first(std::clamp<qsizetype>(end, m_pos, m_text.size()));
    if (m_nextLf >= m_text.size())
        m_nextLf = -1;
    if (m_nextCr >= m_text.size())
        m_nextCr = -1;
}

// The next physical line, without its CR LF, LF or CR.
bool VCardLineReader::readPhysical(QByteArrayView &line)
{
    const qsizetype n = m_text.size();
    if (m_pos >= n)
        return false;
    const char *data = m_text.data();
    if (m_nextLf != -1 && m_nextLf < m_pos) {
        const void *lf = std::memchr(data + m_pos, '\n', static_cast<size_t>(n - m_pos));
        m_nextLf = lf ? static_cast<const char *>(lf) - data : -1;
    }
    // A CR ends the line too (old Mac files use CR alone). Its position is kept like the
    // LF's: a file without any CR is searched for one once, not once per line.
    if (m_nextCr != -1 && m_nextCr < m_pos) {
        const void *cr = std::memchr(data + m_pos, '\r', static_cast<size_t>(n - m_pos));
        m_nextCr = cr ? static_cast<const char *>(cr) - data : -1;
    }
    const qsizetype limit = m_nextLf >= 0 ? m_nextLf : n;
    const bool cr = m_nextCr >= 0 && m_nextCr < limit;
    const qsizetype end = cr ? m_nextCr : limit;
    const qsizetype after = pastLineEnd(data, n, end, cr);
    line = m_text.sliced(m_pos, end - m_pos);
    m_pos = after;
    ++m_lineNumber;
    return true;
}

bool VCardLineReader::peekStartsFolded() const
{
    return m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t');
}

// RFC folding: a line beginning with a space or tab continues the previous one, without
// that one white-space character. After a quoted-printable soft line break (the piece
// before ends in "=") the line is the value's own text: its blank is kept, "to come="
// CR LF " to the aid" is "to come to the aid" (VCardValuePieces makes the pieces so).
void VCardLineReader::gatherFolds(VCardProperty &property)
{
    QByteArrayView line;
    while (peekStartsFolded() && readPhysical(line)) {
        ++property.moreCount;
        m_softBreak = line.endsWith('=');
    }
}

// 2.1 soft line breaks: "NOTE;ENCODING=QUOTED-PRINTABLE:first=" goes on in the next
// line, which phones write without indenting it.
void VCardLineReader::gatherQuotedPrintable(VCardProperty &property)
{
    // A piece ends in "=" where its line does (a fold's piece is its line less the blank).
    m_softBreak = property.moreCount == 0 ? property.firstPiece.endsWith('=') : m_softBreak;
    QByteArrayView line;
    while (m_softBreak && m_pos < m_text.size()) {
        const QByteArrayView rest = m_text.sliced(m_pos, std::min<qsizetype>(9, m_text.size() - m_pos));
        if (startsWithNoCase(rest, "END:VCARD"))
            return; // a broken writer's stray "=", not a continuation
        readPhysical(line);
        ++property.moreCount;
        m_softBreak = line.endsWith('=');
        gatherFolds(property);
    }
}

// 2.1 base64 data may follow on lines that are not indented; they run until a blank line
// or a line holding ":", in itself or in its folds (a property, such as the X-ABUID:123
// that some exports put next, or one whose long name is folded before its ":").
void VCardLineReader::gatherBase64(VCardProperty &property)
{
    QByteArrayView line;
    while (m_pos < m_text.size()) {
        const qsizetype save = m_pos;
        const qsizetype saveLf = m_nextLf, saveCr = m_nextCr;
        const int saveNumber = m_lineNumber;
        readPhysical(line);
        const QByteArrayView data = trimmedView(line);
        if (data.isEmpty())
            return; // the blank line that ends the data
        // A property may be folded before its ":" (a long name): its folds tell.
        bool isProperty = data.contains(':');
        QByteArrayView fold;
        while (!isProperty && peekStartsFolded() && readPhysical(fold))
            isProperty = fold.contains(':');
        m_pos = save, m_nextLf = saveLf, m_nextCr = saveCr, m_lineNumber = saveNumber;
        if (isProperty)
            return;
        readPhysical(line);
        ++property.moreCount;
        ++property.dataLines;
    }
}

static void parseParameter(QByteArrayView text, VCardProperty &property)
{
    text = trimmedView(text);
    if (text.isEmpty())
        return;
    const qsizetype eq = text.indexOf('=');
    VCardParameter parameter;
    if (eq < 0) {
        parameter.value = text;
    } else {
        parameter.name = trimmedView(text.first(eq));
        parameter.value = unquoted(text.sliced(eq + 1));
    }
    if (equalsNoCase(parameter.name, "ENCODING") || parameter.name.isEmpty()) {
        if (equalsNoCase(parameter.value, "QUOTED-PRINTABLE"))
            property.quotedPrintable = true;
        else if (equalsNoCase(parameter.value, "BASE64") || equalsNoCase(parameter.value, "B"))
            property.base64 = !parameter.name.isEmpty() || parameter.value.size() > 1;
    }
    property.parameters.append(parameter);
}

// Splits "group.NAME;PARAM=...;...:value" at the ":" that is not inside a quoted
// parameter value: ADR;LABEL="Suite 5: back door":;;1 Main St is one ADR.
// Returns the position of that ":", or -1 when the line has none.
static qsizetype parseHeader(QByteArrayView line, VCardProperty &property)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && line[i] != ';' && line[i] != ':')
        ++i;
    if (i == n)
        return -1;
    const QByteArrayView fullName = trimmedView(line.first(i));
    const qsizetype dot = fullName.lastIndexOf('.');
    property.group = dot >= 0 ? fullName.first(dot) : QByteArrayView();
    property.name = dot >= 0 ? fullName.sliced(dot + 1) : fullName;
    while (i < n && line[i] == ';') {
        const qsizetype start = ++i;
        bool inQuotes = false;
        while (i < n && (inQuotes || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                inQuotes = !inQuotes;
            ++i;
        }
        if (i == n && inQuotes) {
            // An unmatched quote: take the first ":" after the parameter's start.
            const qsizetype colon = line.indexOf(':', start);
            if (colon < 0)
                return -1;
            i = start;
            while (i < colon && line[i] != ';')
                ++i;
        }
        parseParameter(line.sliced(start, i - start), property);
    }
    return i < n ? i : -1;
}

namespace {

// Finds the ":" that ends a header, as parseHeader reads it, over the pieces of a folded
// line one after the other: the first ":" after the name that is not inside a quoted
// parameter value.
struct HeaderScan
{
    bool inParameters = false;
    bool inQuotes = false;

    // Its offset in text, or -1 when text does not hold it.
    qsizetype colonIn(QByteArrayView text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (!inParameters) {
                if (c == ':')
                    return i;
                inParameters = c == ';';
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == ':' && !inQuotes) {
                return i;
            }
        }
        return -1;
    }
};

// The line is "BEGIN:VCARD" (or "END:VCARD"), spaces and the case of letters aside.
bool isMarkerLine(QByteArrayView line, QByteArrayView upperMarker)
{
    qsizetype k = 0;
    for (char c : line) {
        if (c == ' ')
            continue;
        if (k == upperMarker.size() || upperAscii(c) != upperMarker[k])
            return false;
        ++k;
    }
    return k == upperMarker.size();
}

// An "AGENT:" (or "group.AGENT;params:") line; rest is set to its value.
bool isAgentLine(QByteArrayView line, QByteArrayView &rest)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    QByteArrayView name = line.first(colon);
    name = name.first(name.indexOf(';') < 0 ? name.size() : name.indexOf(';'));
    name = trimmedView(name.sliced(name.lastIndexOf('.') + 1));
    rest = trimmedView(line.sliced(colon + 1));
    return equalsNoCase(name, "AGENT");
}

} // namespace

// The header of a property: its group, name and parameters, up to the ":" that ends it.
// A folded line may hold that ":" in any of its pieces, after ":" inside quoted values
// (ADR;GEO="geo:12.3,4.5";LA / BEL="a:b":;;1 Main St): the pieces up to the one holding
// it are joined, and the value is the rest of that piece and the pieces after it. Returns
// false when the line is no property.
bool VCardLineReader::splitHeader(VCardProperty &property)
{
    if (property.moreCount == 0) {
        const qsizetype colon = parseHeader(property.firstPiece, property);
        if (colon < 0 || property.name.isEmpty())
            return false;
        property.firstPiece = property.firstPiece.sliced(colon + 1);
        return true;
    }
    const QByteArrayView lines = m_text.sliced(m_moreBegin, m_pos - m_moreBegin);
    HeaderScan scan;
    VCardValuePieces pieces(property.firstPiece, lines, property.moreCount, 0, false);
    QByteArrayView piece;
    qsizetype k = -1, at = -1;
    while (at < 0 && pieces.next(piece)) {
        ++k;
        at = scan.colonIn(piece);
    }
    // k is the piece that holds the ":", or the last one
    const qsizetype afterK = pieces.position();
    QByteArrayView head = property.firstPiece;
    if (k > 0) {
        m_scratch.clear();
        VCardValuePieces joined(property.firstPiece, lines, property.moreCount, 0, false);
        QByteArrayView part;
        for (qsizetype i = 0; i <= k && joined.next(part); ++i)
            m_scratch += part;
        head = m_scratch;
    }
    const qsizetype colon = parseHeader(head, property);
    if (colon < 0 || property.name.isEmpty())
        return false;
    if (at < 0) {
        // An unmatched quote: parseHeader took the first ":" after it, in the joined text.
        property.firstPiece = head.sliced(colon + 1);
        property.moreCount = 0;
        m_moreBegin = m_pos;
        return true;
    }
    Q_ASSERT(colon == head.size() - piece.size() + at);
    property.firstPiece = piece.sliced(at + 1);
    property.moreCount -= k;
    m_moreBegin += afterK;
    return true;
}

// A 2.1 agent written as a card inside the card: "AGENT:BEGIN:VCARD", or "AGENT:" and a
// "BEGIN:VCARD" line, then the agent's lines up to its "END:VCARD". The value is that
// card's text from its BEGIN to its END, as the file has it; the card around it goes on
// after it. A card of its own inside the agent (another AGENT) is part of it. A
// "BEGIN:VCARD" line on its own before the agent's END is a card that begins, as it is
// outside an agent: the agent ends before it (its END was missing).
void VCardLineReader::gatherAgentCard(VCardProperty &property)
{
    if (property.moreCount != 0)
        return;
    const QByteArrayView value = trimmedView(property.firstPiece);
    const char *const textBegin = m_text.data();
    const bool inLine = equalsNoCase(value, "BEGIN:VCARD");
    if (!inLine && !value.isEmpty())
        return; // a URI, or 3.0's card text in one escaped value
    if (inLine && (value.data() < textBegin || value.data() >= textBegin + m_text.size()))
        return; // a header folded into the scratch buffer: no span of the text
    qsizetype begin = inLine ? value.data() - textBegin : m_pos;
    int depth = inLine ? 1 : 0;
    qsizetype end = begin + (inLine ? value.size() : 0);
    bool agentBefore = !inLine; // the line before was "AGENT:" with nothing after it
    QByteArrayView line;
    while (m_pos < m_text.size()) {
        const qsizetype save = m_pos;
        const qsizetype saveLf = m_nextLf, saveCr = m_nextCr;
        const int saveNumber = m_lineNumber;
        readPhysical(line);
        // A folded line goes on with the line before: it is never a BEGIN or END.
        const bool folded = !line.isEmpty() && (line.front() == ' ' || line.front() == '\t');
        const QByteArrayView trimmed = folded ? QByteArrayView() : trimmedView(line);
        QByteArrayView rest;
        if (isMarkerLine(trimmed, "BEGIN:VCARD")) {
            if (!agentBefore) {
                m_pos = save, m_nextLf = saveLf, m_nextCr = saveCr, m_lineNumber = saveNumber;
                break;
            }
            ++depth;
        } else if (depth == 0) {
            // "AGENT:" was not followed by a card: an empty value.
            m_pos = save, m_nextLf = saveLf, m_nextCr = saveCr, m_lineNumber = saveNumber;
            return;
        } else if (isMarkerLine(trimmed, "END:VCARD")) {
            --depth;
        } else if (isAgentLine(trimmed, rest) && equalsNoCase(rest, "BEGIN:VCARD")) {
            ++depth;
        }
        agentBefore = folded ? agentBefore : isAgentLine(trimmed, rest) && rest.isEmpty();
        end = line.data() + line.size() - textBegin;
        if (depth == 0)
            break;
    }
    if (depth == 0 && !inLine && end == begin)
        return;
    property.firstPiece = m_text.sliced(begin, end - begin);
}

bool VCardLineReader::next(VCardProperty &property)
{
    QByteArrayView line;
    for (;;) {
        const qsizetype start = m_pos;
        if (!readPhysical(line))
            return false;
        property.parameters.clear();
        property.firstPiece = line;
        property.moreLines = {};
        property.moreCount = property.dataLines = 0;
        property.quotedPrintable = property.base64 = false;
        property.lineNumber = m_lineNumber;
        property.offset = start;
        m_moreBegin = m_pos;
        gatherFolds(property);
        if (!splitHeader(property))
            continue; // no property: blank, junk or a stray continuation
        if (property.quotedPrintable)
            gatherQuotedPrintable(property);
        else if (property.base64)
            gatherBase64(property);
        else if (property.nameIs("AGENT"))
            gatherAgentCard(property);
        if (property.moreCount > 0)
            property.moreLines = m_text.sliced(m_moreBegin, m_pos - m_moreBegin);
        return true;
    }
}
