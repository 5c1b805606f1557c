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
    return QByteArrayView(bytes).isValidUtf8() ? VCardTextEncoding::Utf8 : VCardTextEncoding::CodePage;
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
    if (m_checkUtf8 && !chunk.isValidUtf8())
        m_valid = false;
    m_checked = end;
}

qsizetype VCardFirstInvalidUtf8(QByteArrayView text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The sequence's length and the range of its second byte, which rules out the
        // overlong forms, the surrogates and what lies past U+10FFFF.
        qsizetype length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        else
            return i;
        if (i + length > n || bytes[i + 1] < low || bytes[i + 1] > high)
            return i;
        for (qsizetype k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return i;
        }
        i += length;
    }
    return -1;
}

qsizetype VCardLineNumberAt(QByteArrayView text, qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++line;
    }
    return line;
}
