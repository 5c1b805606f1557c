// The legacy 8-bit code page ("ANSI code page"). Linux has none, so it is the Windows
// code page of the user's locale language, unless the settings key "codepage" (section
// "main" of cardimex.ini) or the environment variable CARDIMEX_CODEPAGE names another.
// Conversions go through iconv; a character the code page cannot hold becomes "?".
#pragma once

#include <QByteArray>
#include <QString>

namespace CodePage {

// The code page in force (1252, 1250, 932, ...), resolved once and cached.
int ansiCodePage();
// Forgets the cached choice (after the settings or the environment changed).
void reset();
// The Windows code page for a locale language (QLocale::Language), 1252 when unknown.
int codePageForLanguage(int qlocaleLanguage);
// iconv's name of a Windows code page ("CP1252", "CP932", ...).
QByteArray iconvName(int codePage);

// Bytes in the ANSI code page (or the given one) to text.
QString toUnicode(const QByteArray &bytes, int codePage = 0);
// Text to bytes in the ANSI code page (or the given one); unmappable characters become '?'.
QByteArray fromUnicode(const QString &text, int codePage = 0);

// Bytes in a named character set (a vCard CHARSET value: UTF-8, ISO-8859-1,
// Windows-1251, Shift_JIS, ...) to text. Returns false when iconv does not know it.
bool decodeCharset(const QByteArray &bytes, const QByteArray &charset, QString &result);

} // namespace CodePage
