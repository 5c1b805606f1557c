// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plural.h"

#include "TextTable.h"

#include <QStringList>

namespace Plural {

namespace {

enum class TRule { English, French, Portuguese, Polish, Russian };

// "pt-BR", "pt_br" -> "pt-br"; the rule depends on the language and, for Portuguese, the
// country (European Portuguese counts like English, Brazilian takes 0 as "one").
QString normalized(const QString &language)
{
    return language.trimmed().toLower().replace(u'_', u'-');
}

TRule ruleOf(const QString &language)
{
    const QString name = normalized(language);
    const QString base = name.section(u'-', 0, 0);
    if (base == u"fr")
        return TRule::French;
    if (base == u"pt")
        return name == u"pt-pt" ? TRule::English : TRule::Portuguese;
    if (base == u"pl")
        return TRule::Polish;
    if (base == u"ru")
        return TRule::Russian;
    return TRule::English; // de, es, it, en, "default" and languages without a rule here
}

bool isSlavic(TRule rule)
{
    return rule == TRule::Polish || rule == TRule::Russian;
}

} // namespace

QList<TPluralCategory> categories(const QString &language)
{
    if (isSlavic(ruleOf(language)))
        return { TPluralCategory::One, TPluralCategory::Few, TPluralCategory::Many, TPluralCategory::Other };
    return { TPluralCategory::One, TPluralCategory::Other };
}

TPluralCategory category(const QString &language, qint64 n)
{
    // The magnitude, kept unsigned so the smallest qint64 has one too.
    const quint64 i = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    const quint64 mod10 = i % 10;
    const quint64 mod100 = i % 100;
    switch (ruleOf(language)) {
    case TRule::English:
        return i == 1 ? TPluralCategory::One : TPluralCategory::Other;
    case TRule::French:
    case TRule::Portuguese:
        return i <= 1 ? TPluralCategory::One : TPluralCategory::Other;
    case TRule::Polish:
        if (i == 1)
            return TPluralCategory::One;
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
            return TPluralCategory::Few;
        return TPluralCategory::Many;
    case TRule::Russian:
        if (mod10 == 1 && mod100 != 11)
            return TPluralCategory::One;
        if (mod10 >= 2 && mod10 <= 4 && !(mod100 >= 12 && mod100 <= 14))
            return TPluralCategory::Few;
        return TPluralCategory::Many;
    }
    return TPluralCategory::Other;
}

QString choose(const QString &language, const QString &forms, qint64 n)
{
    const QStringList parts = forms.split(u'|');
    const qsizetype index = categories(language).indexOf(category(language, n));
    return parts.at(qBound(qsizetype(0), index, parts.size() - 1));
}

QString count(const QString &language, const QString &forms, qint64 n)
{
    return FillPlaceholders(choose(language, forms, n), { locale(language).toString(n) });
}

QLocale locale(const QString &language)
{
    const QString name = normalized(language);
    if (name.isEmpty() || name == u"default")
        return QLocale(QLocale::English, QLocale::UnitedStates);
    const QLocale result(QString(name).replace(u'-', u'_'));
    return result.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : result;
}

} // namespace Plural
