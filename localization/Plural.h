// SPDX-License-Identifier: GPL-3.0-or-later
// Plural forms by language. A text with a count holds its forms separated by "|" in the
// CLDR order of its language's categories (one|other for English, German, French,
// Spanish, Italian and Portuguese; one|few|many|other for Polish and Russian), and the
// language's CLDR rule picks the form for a whole number.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>

namespace Plural {

enum class TPluralCategory { One, Few, Many, Other };

// The categories a language's texts list, in order. Unknown languages, "default" and
// English have one|other.
QList<TPluralCategory> categories(const QString &language);
// The category of a whole number n (its magnitude for a negative one) in a language.
TPluralCategory category(const QString &language, qint64 n);
// The form of a "|"-separated text for n; a text with fewer forms than the language needs
// gives its last form (a text without "|" is its own form for every n).
QString choose(const QString &language, const QString &forms, qint64 n);
// The form for n with %1 replaced by n written in the language's locale ("100.000" in German).
QString count(const QString &language, const QString &forms, qint64 n);

// The locale whose number format a language's texts use: "de" -> German, "pt-br" ->
// Brazilian Portuguese; "default", empty and unknown names -> English (United States).
QLocale locale(const QString &language);

} // namespace Plural
