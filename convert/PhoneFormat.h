// SPDX-License-Identifier: GPL-3.0-or-later
// Telephone numbers written as they were read, in international form ("+49 30 1234567")
// or in E.164 ("+49301234567"), through libphonenumber. A number is read in a default
// region (the country a national number such as "030 1234567" belongs to): the locale's
// territory unless the user chooses one. A number libphonenumber cannot read, or reads
// as no valid number of its region, stays as written; the callers count those and say
// so. No widgets here.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

class TvContact;

enum class TPhoneFormat : uint8_t { AsWritten, International, E164 };

namespace PhoneFormat {

// The option names: "as-written", "international", "e164".
QString name(TPhoneFormat format);
// The format with this name (case-insensitive; "e.164" too), if any.
std::optional<TPhoneFormat> byName(const QString &name);

// The ISO 3166 code ("DE") of the locale's territory; empty when the locale has none
// (the C locale), in which case only numbers with a country code ("+49", "0049") can be
// read.
QString regionOfLocale(const QLocale &locale = QLocale::system());
// The region code in upper case when libphonenumber knows it as a region ("de" gives
// "DE"), else nullopt.
std::optional<QString> regionByCode(const QString &code);

// The number in format. AsWritten, an empty number, one that does not parse or parses
// to no valid number give the text as it is, with *parsed false (true for AsWritten is
// meaningless: it is false). An extension is kept, as " ext. 123" after the number in
// either form (E.164 itself has no room for one). Safe to call from any thread.
QString formatPhone(const QString &number, TPhoneFormat format, const QString &region, bool *parsed = nullptr);

// Rewrites the telephone numbers of the contacts in format; returns how many non-empty
// numbers were left as written. AsWritten changes nothing and returns 0 at once.
qsizetype formatPhones(const QList<TvContact *> &contacts, TPhoneFormat format, const QString &region);

} // namespace PhoneFormat
