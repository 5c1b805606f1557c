// SPDX-License-Identifier: GPL-3.0-or-later
// Property lines out of vCard text. Everything works on views of the text: a property
// costs no allocation unless its header was folded over several lines.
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
    if (quotedPrintable || valuePieces.size() != 1)
        return {};
    return valuePieces.front();
}

QByteArray VCardProperty::valueBytes() const
{
    QByteArray result;
    if (valuePieces.size() == 1 && !quotedPrintable)
        return valuePieces.front().toByteArray();
    // A folded photo is hundreds of pieces: one allocation, not one per piece.
    qsizetype total = 0;
    for (QByteArrayView piece : valuePieces)
        total += piece.size();
    result.reserve(total);
    for (QByteArrayView piece : valuePieces) {
        // Each piece is decoded on its own: its final "=" is a soft line break.
        if (quotedPrintable)
            result += DecodeQuotedPrintableBytes(piece);
        else
            result += piece;
    }
    return result;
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
    qsizetype end, after;
    if (m_nextCr >= 0 && m_nextCr < limit) {
        end = m_nextCr;
        after = (end + 1 < n && data[end + 1] == '\n') ? end + 2 : end + 1;
    } else {
        end = limit;
        after = limit < n ? limit + 1 : n;
    }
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
// that one white-space character.
void VCardLineReader::gatherFolds(VCardProperty &property)
{
    QByteArrayView line;
    while (peekStartsFolded() && readPhysical(line))
        property.valuePieces.append(line.sliced(1));
}

// 2.1 soft line breaks: "NOTE;ENCODING=QUOTED-PRINTABLE:first=" goes on in the next
// line, which phones write without indenting it.
void VCardLineReader::gatherQuotedPrintable(VCardProperty &property)
{
    QByteArrayView line;
    while (property.valuePieces.back().endsWith('=') && m_pos < m_text.size()) {
        const QByteArrayView rest = m_text.sliced(m_pos, std::min<qsizetype>(9, m_text.size() - m_pos));
        if (startsWithNoCase(rest, "END:VCARD"))
            return; // a broken writer's stray "=", not a continuation
        readPhysical(line);
        property.valuePieces.append(line);
        gatherFolds(property);
    }
}

// 2.1 base64 data may follow on lines that are not indented; they run until a blank line
// or a line holding ":" (a property, such as the X-ABUID:123 that some exports put next).
void VCardLineReader::gatherBase64(VCardProperty &property)
{
    QByteArrayView line;
    while (m_pos < m_text.size()) {
        const qsizetype save = m_pos;
        const qsizetype saveLf = m_nextLf;
        const int saveNumber = m_lineNumber;
        readPhysical(line);
        const QByteArrayView data = trimmedView(line);
        if (data.isEmpty())
            return; // the blank line that ends the data
        if (data.contains(':')) {
            m_pos = save, m_nextLf = saveLf, m_lineNumber = saveNumber;
            return;
        }
        property.valuePieces.append(data);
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

bool VCardLineReader::next(VCardProperty &property)
{
    QByteArrayView line;
    while (readPhysical(line)) {
        property.parameters.clear();
        property.valuePieces.clear();
        property.quotedPrintable = property.base64 = false;
        property.lineNumber = m_lineNumber;
        property.valuePieces.append(line);
        gatherFolds(property);
        QByteArrayView head = property.valuePieces.front();
        if (property.valuePieces.size() > 1 && head.indexOf(':') < 0) {
            // The header itself was folded: join everything into one piece.
            m_scratch.clear();
            for (QByteArrayView piece : property.valuePieces)
                m_scratch += piece;
            property.valuePieces.clear();
            property.valuePieces.append(m_scratch);
            head = m_scratch;
        }
        const qsizetype colon = parseHeader(head, property);
        if (colon < 0 || property.name.isEmpty())
            continue; // no property: blank, junk or a stray continuation
        property.valuePieces.front() = head.sliced(colon + 1);
        if (property.quotedPrintable)
            gatherQuotedPrintable(property);
        else if (property.base64)
            gatherBase64(property);
        return true;
    }
    return false;
}
