// SPDX-License-Identifier: GPL-3.0-or-later
// Bytes of a vCard file to text. See vCardTextEncoding.h.
#include "vCardTextEncoding.h"
#include "CodePage.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

static bool hasMark(const QByteArray &bytes, QByteArrayView mark)
{
    return QByteArrayView(bytes).startsWith(mark);
}

// UTF-16 written without a byte-order mark: the vCard syntax is ASCII, so one byte of
// nearly every pair is zero ("B\0E\0G\0I\0N\0" little-endian).
static VCardTextEncoding detectUtf16WithoutMark(const QByteArray &bytes)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 1024);
    if (pairs < 2)
        return VCardTextEncoding::Utf8;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype k = 0; k < pairs; ++k) {
        zeroEven += bytes[2 * k] == 0;
        zeroOdd += bytes[2 * k + 1] == 0;
    }
    if (zeroOdd * 4 >= pairs && zeroEven * 8 < zeroOdd)
        return VCardTextEncoding::Utf16LE;
    if (zeroEven * 4 >= pairs && zeroOdd * 8 < zeroEven)
        return VCardTextEncoding::Utf16BE;
    return VCardTextEncoding::Utf8;
}

VCardTextEncoding DetectVCardTextEncoding(const QByteArray &bytes)
{
    if (hasMark(bytes, "\xEF\xBB\xBF"))
        return VCardTextEncoding::Utf8;
    if (hasMark(bytes, "\xFF\xFE"))
        return VCardTextEncoding::Utf16LE;
    if (hasMark(bytes, "\xFE\xFF"))
        return VCardTextEncoding::Utf16BE;
    const VCardTextEncoding utf16 = detectUtf16WithoutMark(bytes);
    if (utf16 != VCardTextEncoding::Utf8)
        return utf16;
    const bool utf8 = QByteArrayView(bytes).isValidUtf8() || VCardFirstInvalidUtf8(bytes) < 0;
    return utf8 ? VCardTextEncoding::Utf8 : VCardTextEncoding::CodePage;
}

static QString decodeUtf16(const QByteArray &bytes, VCardTextEncoding encoding)
{
    const bool marked = hasMark(bytes, "\xFF\xFE") || hasMark(bytes, "\xFE\xFF");
    QStringDecoder decoder(
        encoding == VCardTextEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
        QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(marked ? 2 : 0));
}

// A NUL ends the text, as it ends a string list's text.
template <typename Text> static void cutAtNul(Text &text)
{
    const qsizetype nul = text.indexOf(decltype(text.at(0))(0));
    if (nul >= 0)
        text.truncate(nul);
}

QString DecodeVCardFileText(const QByteArray &bytes)
{
    QString text;
    switch (DetectVCardTextEncoding(bytes)) {
    case VCardTextEncoding::Utf8:
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(hasMark(bytes, "\xEF\xBB\xBF") ? 3 : 0));
        break;
    case VCardTextEncoding::Utf16LE:
    case VCardTextEncoding::Utf16BE:
        text = decodeUtf16(bytes, DetectVCardTextEncoding(bytes));
        break;
    case VCardTextEncoding::CodePage:
        text = CodePage::toUnicode(bytes);
        break;
    }
    cutAtNul(text);
    return text;
}

VCardSourceText PrepareVCardSource(const QByteArray &bytes)
{
    VCardSourceText source;
    source.storage = bytes;
    source.text = source.storage;
    VCardTextEncoding encoding = VCardTextEncoding::Utf8;
    if (hasMark(bytes, "\xFF\xFE"))
        encoding = VCardTextEncoding::Utf16LE;
    else if (hasMark(bytes, "\xFE\xFF"))
        encoding = VCardTextEncoding::Utf16BE;
    else if (!hasMark(bytes, "\xEF\xBB\xBF"))
        encoding = detectUtf16WithoutMark(bytes);
    if (encoding == VCardTextEncoding::Utf16LE || encoding == VCardTextEncoding::Utf16BE) {
        source.storage = decodeUtf16(bytes, encoding).toUtf8();
        source.text = source.storage;
        source.check = VCardUtf8Check::None;
    } else if (hasMark(bytes, "\xEF\xBB\xBF")) {
        source.text = QByteArrayView(source.storage).sliced(3);
        source.check = VCardUtf8Check::Strict;
    }
    return source;
}

void VCardLookAhead::checkChunk()
{
    const qsizetype size = m_text.size();
    const char *data = m_text.data();
    qsizetype end = std::min(size, m_checked + s_chunk);
    if (end < size) {
        const void *lf = std::memchr(data + end, '\n', static_cast<size_t>(size - end));
        end = lf ? static_cast<const char *>(lf) - data + 1 : size;
    }
    const QByteArrayView chunk = m_text.sliced(m_checked, end - m_checked);
    if (m_nul < 0) {
        if (const void *nul = std::memchr(chunk.data(), 0, static_cast<size_t>(chunk.size())))
            m_nul = static_cast<const char *>(nul) - data;
    }
    if (m_checkUtf8 && !(m_utf8.complete() && chunk.isValidUtf8())) {
        // Not plain UTF-8: a fold may split a character (VCardUtf8Scan), also at the
        // chunk's end; the text's end leaves none open.
        if (m_utf8.scan(chunk, m_checked) >= 0 || (end == size && !m_utf8.complete()))
            m_valid = false;
    }
    m_checked = end;
}

// A line end as the line reader ends lines: LF, CR LF, CR CR LF or CR.
static bool isLineEnd(QByteArrayView bytes)
{
    return bytes == "\n" || bytes == "\r\n" || bytes == "\r\r\n" || bytes == "\r";
}

static bool beginsLineEnd(QByteArrayView bytes)
{
    return isLineEnd(bytes) || bytes == "\r\r";
}

qsizetype VCardUtf8Scan::scan(QByteArrayView text, qsizetype base)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char b = bytes[i];
        if (m_needed == 0) {
            if (b < 0x80)
                continue;
            // The sequence's length and the range of its second byte, which rules out the
            // overlong forms, the surrogates and what lies past U+10FFFF.
            if (b >= 0xC2 && b <= 0xDF)
                m_needed = 1, m_low = 0x80, m_high = 0xBF;
            else if (b >= 0xE0 && b <= 0xEF)
                m_needed = 2, m_low = b == 0xE0 ? 0xA0 : 0x80, m_high = b == 0xED ? 0x9F : 0xBF;
            else if (b >= 0xF0 && b <= 0xF4)
                m_needed = 3, m_low = b == 0xF0 ? 0x90 : 0x80, m_high = b == 0xF4 ? 0x8F : 0xBF;
            else
                return base + i;
            m_lead = base + i;
            m_lineEndSize = 0;
            continue;
        }
        if (b == '\r' || b == '\n') {
            if (m_lineEndSize == 3)
                return m_lead;
            m_lineEnd[m_lineEndSize++] = static_cast<char>(b);
            if (!beginsLineEnd(QByteArrayView(m_lineEnd, m_lineEndSize)))
                return m_lead;
            continue;
        }
        if (m_lineEndSize > 0) {
            // Inside a character a line end must be a fold's: the blank follows it.
            if ((b != ' ' && b != '\t') || !isLineEnd(QByteArrayView(m_lineEnd, m_lineEndSize)))
                return m_lead;
            m_lineEndSize = 0;
            continue;
        }
        if (b < m_low || b > m_high)
            return m_lead;
        m_low = 0x80, m_high = 0xBF;
        --m_needed;
    }
    return -1;
}

qsizetype VCardFirstInvalidUtf8(QByteArrayView text)
{
    VCardUtf8Scan scan;
    const qsizetype invalid = scan.scan(text, 0);
    if (invalid >= 0)
        return invalid;
    return scan.complete() ? -1 : scan.openCharacter();
}

qsizetype VCardLineNumberAt(QByteArrayView text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == '\n')
            ++line;
        else if (text[i] == '\r') {
            // CR LF and CR CR LF end one line, counted at their LF.
            const bool crLf = i + 1 < text.size() && text[i + 1] == '\n';
            const bool crCrLf = i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n';
            line += !crLf && !crCrLf;
        }
    }
    return line;
}
