// SPDX-License-Identifier: GPL-3.0-or-later
// The languages the Language menu offers and what choosing one sets beside the program's
// own texts: Qt's translations and the default locale.
#include "ProgramLanguage.h"
#include "LocalizationTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(ProgramLanguage, shouldNameEachLanguageInItsOwnWords)
{
    const struct
    {
        const char *language;
        QString caption;
    } cases[] = {
        { "default", QStringLiteral("English") },
        { "de", QStringLiteral("Deutsch") },
        // CLDR calls the locale of Spain "español de España": the plain name is wanted.
        { "es", QStringLiteral("Español") },
        { "fr", QStringLiteral("Français") },
        { "it", QStringLiteral("Italiano") },
        { "pl", QStringLiteral("Polski") },
        { "pt-br", QStringLiteral("Português (Brasil)") },
        { "ru", QStringLiteral("Русский") },
        { "de-at", QStringLiteral("Deutsch (Österreich)") },
        { "xx", QStringLiteral("xx") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ProgramLanguage::caption(QString::fromLatin1(c.language)), c.caption) << c.language;
}

TEST(ProgramLanguage, shouldOfferEnglishThenEachFileOnceByCaption)
{
    QTemporaryDir first, second;
    for (const char *name : { "ru.lng", "de.lng", "notes.txt" })
        ASSERT_TRUE(writeFile(first.path() + u'/' + QLatin1String(name), "[TfmCardimex]\n"));
    for (const char *name : { "DE.lng", "pt-br.lng" })
        ASSERT_TRUE(writeFile(second.path() + u'/' + QLatin1String(name), "[TfmCardimex]\n"));
    ASSERT_TRUE(QDir().mkpath(second.path() + QStringLiteral("/fr.lng")));

    const QList<TLanguageChoice> choices
        = ProgramLanguage::available({ first.path(), second.path(), QStringLiteral("/nonexistent-cardimex-folder") });

    QStringList names, captions;
    for (const TLanguageChoice &choice : choices) {
        names.append(choice.name);
        captions.append(choice.caption);
    }
    EXPECT_EQ(names, QStringList({ "default", "de", "pt-br", "ru" }));
    EXPECT_EQ(captions, QStringList({ "English", "Deutsch", "Português (Brasil)", "Русский" }));
}

TEST(ProgramLanguage, shouldLoadQtsTranslationsAndLocaleAndPutThemBack)
{
    const QLocale before;
    EXPECT_TRUE(ProgramLanguage::apply(QStringLiteral("pt-br")));
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
    EXPECT_EQ(QLocale().territory(), QLocale::Brazil);
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));

    // The next language replaces the translations instead of adding to them.
    EXPECT_TRUE(ProgramLanguage::apply(QStringLiteral("de")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));

    EXPECT_FALSE(ProgramLanguage::apply(ProgramLanguage::english()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    EXPECT_EQ(QLocale().language(), QLocale::English);

    // A language Qt has no translation for changes the locale alone.
    EXPECT_FALSE(ProgramLanguage::apply(QStringLiteral("xx")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    QLocale::setDefault(before);
}

} // namespace
