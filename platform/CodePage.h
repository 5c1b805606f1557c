// SPDX-License-Identifier: GPL-3.0-or-later
// The legacy 8-bit code page ("ANSI code page"). Linux has none, so it is the Windows
// code page of the user's locale language (or the one a legacy locale names, as in
// "ru_RU.CP1251"), unless the settings key "codepage" (section "main" of cardimex.ini)
// or the environment variable CARDIMEX_CODEPAGE names another.
//
// The system's own character set for text files is the locale's: UTF-8 in a UTF-8
// locale (systemIsUtf8), else the legacy code page.
// Conversions go through iconv, except that a single-byte code page decodes through a
// table made once (SingleByteTable); a character the code page cannot hold becomes "?".
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

namespace CodePage {

// The code page in force (1252, 1250, 932, ...), resolved once and cached.
int ansiCodePage();
// Forgets the cached choice (after the settings or the environment changed).
void reset();
// Makes codePage the code page in force, over CARDIMEX_CODEPAGE and the settings, until
// it is called again (0 gives the choice back to them). False, and nothing changed, when
// iconv does not know codePage. For a program's start, before any thread reads it.
bool setAnsiCodePage(int codePage);
// The code page CARDIMEX_CODEPAGE or the settings key "codepage" names; 0 for none.
int chosenCodePage();
// The character set of the user's locale, upper-cased: what follows the "." of the first
// of LC_ALL, LC_CTYPE and LANG that is set, up to an "@" ("UTF-8" for "de_DE.utf8@euro"
// gives "UTF8"); empty when it names none ("C", "POSIX", "de_DE") or none is set.
QByteArray localeCharset();
// Whether the locale's character set is UTF-8.
bool localeIsUtf8();
// Whether text files of this system are UTF-8: the locale's character set is, and no
// code page is chosen by CARDIMEX_CODEPAGE or the settings.
bool systemIsUtf8();
// The Windows code page for a locale language (QLocale::Language), 1252 when unknown.
int codePageForLanguage(int qlocaleLanguage);
// iconv's name of a Windows code page ("CP1252", "CP932", ...; "ISO-8859-5" for 28595),
// empty when iconv does not know it.
QByteArray iconvName(int codePage);

// Bytes in the ANSI code page (or the given one) to text.
QString toUnicode(const QByteArray &bytes, int codePage = 0);
// Text to bytes in the ANSI code page (or the given one); unmappable characters become '?'.
QByteArray fromUnicode(const QString &text, int codePage = 0);

// Bytes in a named character set (a vCard CHARSET value: UTF-8, ISO-8859-1,
// Windows-1251, Shift_JIS, ...) to text. Returns false when iconv does not know it.
bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &result);

// The characters of a single-byte code page, byte by byte. Made once per code page and
// kept for the process (read from any thread), so that decoding is a look-up per byte
// instead of an iconv conversion.
class SingleByteTable
{
public:
    // The table of a character set named as iconv or a vCard CHARSET names it
    // ("Windows-1251", "CP1252", "ISO-8859-5"); null when iconv does not know it or it is
    // not single-byte: Shift_JIS, UTF-16, and the code pages where iconv joins a letter
    // with the mark after it (1255, 1258).
    static const SingleByteTable *forCharset(QByteArrayView charset);
    static const SingleByteTable *forCodePage(int codePage);

    // The character of a byte; U+FFFD where the code page has none.
    char16_t operator[](unsigned char byte) const { return m_chars[byte]; }
    QString decode(QByteArrayView bytes) const;

private:
    friend struct CharsetEntry;
    // Fills the table from iconv, one byte at a time; false when the set is not single-byte.
    bool load(void *iconvDescriptor);

    std::array<char16_t, 256> m_chars {};
};

// Decodes text in one character set, value after value, with what was made for it once:
// UTF-8 directly, a single-byte code page by its table, any other character set through
// one iconv descriptor kept open. For one thread at a time.
class Decoder
{
public:
    Decoder() = default; // decodes nothing: isValid() is false
    // A character set as decodeCharset() takes it.
    explicit Decoder(QByteArrayView charset);
    // A code page as toUnicode() takes it (0: the ANSI code page).
    static Decoder forCodePage(int codePage);
    ~Decoder();
    Decoder(Decoder &&other) noexcept;
    Decoder &operator=(Decoder &&other) noexcept;
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    // False when iconv does not know the character set.
    bool isValid() const { return m_utf8 || m_table || m_iconv; }
    // Bytes it cannot decode become U+FFFD; empty bytes give a null string.
    QString decode(QByteArrayView bytes);
    // The same text appended to out as UTF-8, for a reader that works on UTF-8 bytes.
    void appendUtf8(QByteArrayView bytes, QByteArray &out);

private:
    bool m_utf8 = false;
    const SingleByteTable *m_table = nullptr;
    void *m_iconv = nullptr; // iconv_t
};

} // namespace CodePage
