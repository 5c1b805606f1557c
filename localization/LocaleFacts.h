// SPDX-License-Identifier: GPL-3.0-or-later
// Facts about Windows locale identifiers (LCIDs), answered from QLocale: the installer
// stores an LCID such as 1031, and the translator names languages by ISO codes.
#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace LocaleFacts {

// The identifiers with a meaning of their own.
inline constexpr int LocaleUserDefault = 0x0400; // 1024: the user's locale
inline constexpr int LocaleSystemDefault = 0x0800; // 2048: the system's locale

// The locale information items that MyGetLocaleStr answers (the Windows item numbers).
enum TLocaleInfoType : int {
    LOCALE_SNATIVELANGNAME = 0x0004,
    LOCALE_SNATIVECTRYNAME = 0x0008,
    LOCALE_SENGLANGUAGE = 0x1001,
    LOCALE_SENGCOUNTRY = 0x1002,
    LOCALE_SISO639LANGNAME = 0x0059,
    LOCALE_SISO3166CTRYNAME = 0x005A,
    LOCALE_SNAME = 0x005C,
};

// The locale an identifier stands for; nullopt for one the table does not know.
std::optional<QLocale> localeForId(int localeId);
// The identifier of a locale name such as "de_DE", "de-DE" or "de" (nullopt when unknown).
std::optional<int> idForLocaleName(const QString &name);
// One information item of a locale; empty when the locale or the item is unknown.
QString localeString(int localeId, int infoType);

// The user's locale (identifier 1024): QLocale::system() unless replaced.
QLocale userDefaultLocale();
// Replaces the user's locale (tests pin it); nullopt restores QLocale::system().
void setUserDefaultLocale(const std::optional<QLocale> &locale);

} // namespace LocaleFacts
