// SPDX-License-Identifier: GPL-3.0-or-later
// Base64 of inline photos. Encoding writes straight into the result's buffer and
// decoding walks a table, so a file with thousands of photos costs no per-character
// allocation.
#include "vCardBase64.h"

#include <array>

static constexpr char s_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 for every other byte.
static constexpr std::array<signed char, 256> makeDecodeTable()
{
    std::array<signed char, 256> table {};
    for (auto &entry : table)
        entry = -1;
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(s_alphabet[i])] = static_cast<signed char>(i);
    return table;
}
static constexpr std::array<signed char, 256> s_decodeTable = makeDecodeTable();

// Writes the four characters of one group of count (1..3) bytes.
static void encodeGroupInto(const unsigned char *bytes, int count, char16_t *out)
{
    const unsigned b0 = bytes[0];
    const unsigned b1 = count > 1 ? bytes[1] : 0;
    const unsigned b2 = count > 2 ? bytes[2] : 0;
    const unsigned group = (b0 << 16) | (b1 << 8) | b2;
    out[0] = static_cast<char16_t>(s_alphabet[(group >> 18) & 63]);
    out[1] = static_cast<char16_t>(s_alphabet[(group >> 12) & 63]);
    out[2] = count > 1 ? static_cast<char16_t>(s_alphabet[(group >> 6) & 63]) : u'=';
    out[3] = count > 2 ? static_cast<char16_t>(s_alphabet[group & 63]) : u'=';
}

QString EncodeGroup(QByteArrayView group)
{
    if (group.isEmpty())
        return {};
    QString result(4, Qt::Uninitialized);
    const int count = static_cast<int>(std::min<qsizetype>(group.size(), 3));
    encodeGroupInto(
        reinterpret_cast<const unsigned char *>(group.data()), count, reinterpret_cast<char16_t *>(result.data()));
    return result;
}

QString Base64Encode(QByteArrayView bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return {};
    QString result((n + 2) / 3 * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(result.data());
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < n; i += 3, out += 4)
        encodeGroupInto(in + i, static_cast<int>(std::min<qsizetype>(n - i, 3)), out);
    return result;
}

template <typename Char> static QByteArray decodeRun(const Char *text, qsizetype size)
{
    QByteArray result(size * 3 / 4 + 3, Qt::Uninitialized);
    char *out = result.data();
    unsigned bits = 0;
    int bitCount = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned>(text[i]);
        const int value = c < 256 ? s_decodeTable[c] : -1;
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<unsigned>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            *out++ = static_cast<char>((bits >> bitCount) & 0xFF);
        }
    }
    result.truncate(out - result.data());
    return result;
}

QByteArray Base64Decode(QStringView text)
{
    return decodeRun(text.utf16(), text.size());
}

QByteArray Base64Decode(QByteArrayView text)
{
    return decodeRun(reinterpret_cast<const unsigned char *>(text.data()), text.size());
}
