// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <memory>

namespace {

const QString s_english = QStringLiteral("default");

// "pt-br" -> the locale of Portuguese in Brazil; nullopt-like C locale when unknown.
QLocale localeOfName(const QString &language)
{
    QString name = language;
    name.replace(u'-', u'_');
    return QLocale(name);
}

bool hasCountry(const QString &language)
{
    return language.contains(u'-');
}

// The language's name in its own words without a country: CLDR names some locales with
// their country ("español de España", "American English"), the others plainly, so the
// shortest name among the language's locales is the plain one.
QString plainNativeName(QLocale::Language language)
{
    QString name;
    for (const QLocale &locale : QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString candidate = locale.nativeLanguageName();
        if (!candidate.isEmpty() && (name.isEmpty() || candidate.size() < name.size()))
            name = candidate;
    }
    return name;
}

QString capitalized(const QString &text, const QLocale &locale)
{
    return text.isEmpty() ? text : locale.toUpper(text.left(1)) + text.mid(1);
}

} // namespace

namespace ProgramLanguage {

QString english()
{
    return s_english;
}

QString caption(const QString &language)
{
    if (language == s_english)
        return QStringLiteral("English");
    const QLocale locale = localeOfName(language);
    if (locale.language() == QLocale::C)
        return language;
    QString text = capitalized(plainNativeName(locale.language()), locale);
    if (hasCountry(language))
        text += QStringLiteral(" (%1)").arg(locale.nativeTerritoryName());
    return text;
}

QList<TLanguageChoice> available(const QStringList &folders)
{
    QList<TLanguageChoice> languages;
    QStringList seen { s_english };
    for (const QString &folder : folders) {
        const QFileInfoList files = QDir(folder).entryInfoList({ QStringLiteral("*.lng") }, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const QString name = file.completeBaseName().toLower();
            if (name.isEmpty() || seen.contains(name))
                continue;
            seen.append(name);
            languages.append({ name, caption(name) });
        }
    }
    // By language code, so the menu keeps one order whatever language is shown (a sort by
    // caption in the current language's collation put "Русский" first once Russian was chosen).
    std::sort(languages.begin(), languages.end(),
        [](const TLanguageChoice &a, const TLanguageChoice &b) { return a.name < b.name; });
    languages.prepend({ s_english, caption(s_english) });
    return languages;
}

QLocale locale(const QString &language)
{
    const QLocale system = QLocale::system();
    const QLocale chosen = language == s_english ? QLocale(QLocale::English) : localeOfName(language);
    if (chosen.language() == QLocale::C)
        return system;
    const bool sameLanguage = system.language() == chosen.language();
    const bool sameCountry = !hasCountry(language) || system.territory() == chosen.territory();
    return sameLanguage && sameCountry ? system : chosen;
}

bool apply(const QString &language)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale chosen = locale(language);
    QLocale::setDefault(chosen);
    if (language == s_english)
        return false;
    // The language's own locale, not the desktop's: Qt tries "pt_BR" before "pt".
    const QLocale named = localeOfName(language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(named, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
        && !translator->load(named, QStringLiteral("qt"), QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace ProgramLanguage
