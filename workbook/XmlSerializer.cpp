// SPDX-License-Identifier: GPL-3.0-or-later
// Streaming XML writer: fixed output block, escaping straight from UTF-16 into UTF-8.
#include "XmlSerializer.h"

#include "CardimexError.h"

#include <QBuffer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype BlockSize = 64 * 1024;
// The longest form one UTF-16 unit can take: "_x001F_" or "&quot;" (7 bytes); a surrogate
// pair takes 4 bytes for two units.
constexpr qsizetype MaxBytesPerUnit = 7;

bool isXmlBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isHexDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

char16_t unitAt(QStringView text, qsizetype at)
{
    return text[at].unicode();
}

char16_t unitAt(std::string_view text, qsizetype at)
{
    return char16_t(static_cast<unsigned char>(text[size_t(at)]));
}

// "_x0041_" in the data: readers would decode it to "A", so its underscore is escaped.
template <typename Text> bool startsEscapeLookalike(Text text, qsizetype at)
{
    if (at + 7 > qsizetype(text.size()) || unitAt(text, at + 1) != u'x' || unitAt(text, at + 6) != u'_')
        return false;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        if (!isHexDigit(unitAt(text, i)))
            return false;
    }
    return true;
}

char *putHexEscape(char *out, unsigned value)
{
    static const char digits[] = "0123456789ABCDEF";
    *out++ = '_';
    *out++ = 'x';
    for (int shift = 12; shift >= 0; shift -= 4)
        *out++ = digits[(value >> shift) & 0xF];
    *out++ = '_';
    return out;
}

// Escapes one ASCII character; returns the new end.
char *putAscii(char *out, char16_t c, bool escapeUnderscore)
{
    switch (c) {
    case u'&':
        return std::copy_n("&amp;", 5, out);
    case u'<':
        return std::copy_n("&lt;", 4, out);
    case u'>':
        return std::copy_n("&gt;", 4, out);
    case u'"':
        return std::copy_n("&quot;", 6, out);
    case u'\t':
    case u'\n':
        *out++ = char(c);
        return out;
    case u'_':
        if (escapeUnderscore)
            return putHexEscape(out, 0x5F);
        *out++ = '_';
        return out;
    default:
        if (c < 0x20)
            return putHexEscape(out, c);
        *out++ = char(c);
        return out;
    }
}

} // namespace

XmlSerializer::XmlSerializer(QIODevice &output)
    : m_output(output)
    , m_buffer(BlockSize)
{
    m_open.reserve(16);
}

void XmlSerializer::internalError()
{
    throw EXlsError(QStringLiteral("Internal error in xml writer."));
}

void XmlSerializer::startDocument()
{
    put("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>");
}

void XmlSerializer::endDocument()
{
    if (!m_open.empty())
        internalError();
    flush();
}

void XmlSerializer::flush()
{
    if (m_used == 0)
        return;
    const qint64 written = m_output.write(m_buffer.data(), m_used);
    m_used = 0;
    if (written < 0)
        throw CardimexError(QStringLiteral("Cannot write the XML stream: %1").arg(m_output.errorString()));
}

void XmlSerializer::put(std::string_view bytes)
{
    if (m_used + qsizetype(bytes.size()) > qsizetype(m_buffer.size())) {
        flush();
        if (qsizetype(bytes.size()) > qsizetype(m_buffer.size())) {
            if (m_output.write(bytes.data(), qint64(bytes.size())) < 0)
                throw CardimexError(QStringLiteral("Cannot write the XML stream: %1").arg(m_output.errorString()));
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, bytes.data(), bytes.size());
    m_used += qsizetype(bytes.size());
}

void XmlSerializer::closeStartTag()
{
    if (m_startTagOpen) {
        put(">");
        m_startTagOpen = false;
    }
}

void XmlSerializer::startElement(std::string_view name)
{
    closeStartTag();
    reserve(qsizetype(name.size()) + 1);
    m_buffer[size_t(m_used++)] = '<';
    put(name);
    m_open.push_back(name);
    m_startTagOpen = true;
}

void XmlSerializer::endElement()
{
    if (m_open.empty())
        internalError();
    const std::string_view name = m_open.back();
    m_open.pop_back();
    if (m_startTagOpen) {
        put(" />");
        m_startTagOpen = false;
        return;
    }
    put("</");
    put(name);
    put(">");
}

void XmlSerializer::attribute(std::string_view name, QStringView value)
{
    if (!m_startTagOpen)
        internalError();
    put(" ");
    put(name);
    put("=\"");
    putEscaped(value);
    put("\"");
}

void XmlSerializer::attribute(std::string_view name, std::string_view value)
{
    if (!m_startTagOpen)
        internalError();
    put(" ");
    put(name);
    put("=\"");
    putEscaped(value);
    put("\"");
}

void XmlSerializer::attribute(std::string_view name, qint64 value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    attribute(name, std::string_view(digits, size_t(result.ptr - digits)));
}

void XmlSerializer::attribute(std::string_view name, double value)
{
    const QByteArray digits = formatNumber(value);
    attribute(name, std::string_view(digits.constData(), size_t(digits.size())));
}

void XmlSerializer::text(QStringView text)
{
    closeStartTag();
    putEscaped(text);
}

void XmlSerializer::text(std::string_view text)
{
    closeStartTag();
    putEscaped(text);
}

void XmlSerializer::number(qint64 value)
{
    closeStartTag();
    reserve(24);
    const auto result = std::to_chars(m_buffer.data() + m_used, m_buffer.data() + m_buffer.size(), value);
    m_used = result.ptr - m_buffer.data();
}

void XmlSerializer::number(double value)
{
    closeStartTag();
    const QByteArray digits = formatNumber(value);
    put(std::string_view(digits.constData(), size_t(digits.size())));
}

void XmlSerializer::textElement(std::string_view name, QStringView text, bool preserve)
{
    startElement(name);
    if (preserve && needsPreserve(text))
        attribute("xml:space", "preserve");
    this->text(text);
    endElement();
}

void XmlSerializer::raw(std::string_view bytes)
{
    closeStartTag();
    put(bytes);
}

void XmlSerializer::putEscaped(std::string_view text)
{
    for (qsizetype i = 0; i < qsizetype(text.size()); ++i) {
        reserve(MaxBytesPerUnit);
        const auto c = static_cast<unsigned char>(text[size_t(i)]);
        char *out = m_buffer.data() + m_used;
        if (c >= 0x80) {
            *out++ = char(c); // already UTF-8
        } else {
            out = putAscii(out, c, c == '_' && startsEscapeLookalike(text, i));
        }
        m_used = out - m_buffer.data();
    }
}

void XmlSerializer::putEscaped(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        reserve(MaxBytesPerUnit);
        char *out = m_buffer.data() + m_used;
        const char16_t c = units[i];
        if (c < 0x80) {
            out = putAscii(out, c, c == u'_' && startsEscapeLookalike(text, i));
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(c, units[++i]);
            *out++ = char(0xF0 | (code >> 18));
            *out++ = char(0x80 | ((code >> 12) & 0x3F));
            *out++ = char(0x80 | ((code >> 6) & 0x3F));
            *out++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            // Half of a pair (a damaged UTF-16 input) has no UTF-8 form.
            throw EXlsError(QStringLiteral("The file contains a string that can't be encoded in the encoding."));
        } else if (c >= 0xFFFE) {
            out = putHexEscape(out, c);
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
        m_used = out - m_buffer.data();
    }
}

bool XmlSerializer::needsPreserve(QStringView text)
{
    if (text.isEmpty() || isXmlBlank(text.front().unicode()) || isXmlBlank(text.back().unicode()))
        return true;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (isXmlBlank(text[i].unicode()) && isXmlBlank(text[i - 1].unicode()))
            return true;
    }
    return false;
}

QByteArray XmlSerializer::escaped(QStringView text)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlSerializer serializer(buffer);
    serializer.text(text);
    serializer.endDocument();
    return buffer.data();
}

QByteArray XmlSerializer::formatNumber(double value)
{
    char digits[32];
    if (std::trunc(value) == value && value >= double(std::numeric_limits<qint32>::min())
        && value <= double(std::numeric_limits<qint32>::max())) {
        const auto result = std::to_chars(digits, digits + sizeof digits, qint32(value));
        return QByteArray(digits, result.ptr - digits);
    }
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 15);
    return QByteArray(digits, result.ptr - digits);
}
