// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing the language: the installer's stored locale, the user's locale, the names of
// locales, and the shared translator's start.
#include "InstallerLanguage.h"
#include "LocalizationTestSupport.h"
#include "translator.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A per-user configuration folder of its own, so installer.ini is private to the test.
class InstallerStoreTest : public ::testing::Test
{
protected:
    void writeStore(const QByteArray &text)
    {
        ASSERT_TRUE(writeFile(m_config.path() + QStringLiteral("/cardimex/installer.ini"), text));
    }

    ScopedFolderVariable m_config { "XDG_CONFIG_HOME" };
    ScopedUserLocale m_userLocale { QLocale(QLocale::C) };
    TTolvaneTranslator translator { QStringLiteral("Cardimex") };
};

TEST_F(InstallerStoreTest, shouldKeepStoreInConfigurationFolder)
{
    EXPECT_EQ(InstallerLanguage::storePath(), m_config.path() + QStringLiteral("/cardimex/installer.ini"));
}

TEST_F(InstallerStoreTest, shouldFallBackToUserLocaleWithoutStore)
{
    EXPECT_EQ(translator.GetInstallerLocale(), 1024);
}

struct StoreCase
{
    const char *name;
    QByteArray ini;
    int expected;
};

void PrintTo(const StoreCase &storeCase, std::ostream *os)
{
    *os << storeCase.name;
}

class InstallerStoreValue : public InstallerStoreTest, public ::testing::WithParamInterface<StoreCase>
{
};

TEST_P(InstallerStoreValue, shouldReadLocaleIdentifier)
{
    writeStore(GetParam().ini);
    EXPECT_EQ(translator.GetInstallerLocale(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, InstallerStoreValue,
    ::testing::Values(StoreCase { "decimal", "Installer Language=1031\n", 1031 },
        StoreCase { "dollarHexadecimal", "Installer Language=$407\n", 1031 },
        StoreCase { "zeroXHexadecimal", "Installer Language=0x416\n", 1046 },
        StoreCase { "upperCaseZeroX", "Installer Language=0X419\n", 1049 },
        StoreCase { "localeNameUnderscore", "Installer Language=pt_BR\n", 1046 },
        StoreCase { "localeNameDash", "Installer Language=fr-CA\n", 3084 },
        StoreCase { "bareLanguageTakesMainCountry", "Installer Language=pl\n", 1045 },
        StoreCase { "generalSection", "[General]\nInstaller Language=1040\n", 1040 },
        StoreCase { "applicationSection",
            "[Other]\nInstaller Language=1036\n[cardimex]\n"
            "installer language=1049\n",
            1049 },
        StoreCase { "otherSectionOnly", "[Other]\nInstaller Language=1036\n", 1024 },
        StoreCase { "escapedKey", "Installer%20Language=1045\n", 1045 },
        StoreCase { "empty", "Installer Language=\n", 1024 },
        StoreCase { "notANumberNorLocale", "Installer Language=Deutsch\n", 1024 },
        StoreCase { "brokenHexadecimal", "Installer Language=$XYZ\n", 1024 },
        StoreCase { "unknownLocaleName", "Installer Language=xx_YY\n", 1024 }),
    [](const ::testing::TestParamInfo<StoreCase> &param) { return std::string(param.param.name); });

// Which language the start picks, from the installer's value, the user's locale and the
// files that exist.
struct ChoiceCase
{
    const char *name;
    QByteArray installerValue; // empty: no installer.ini
    const char *userLocale;
    QStringList files;
    QString expected;
};

void PrintTo(const ChoiceCase &choiceCase, std::ostream *os)
{
    *os << choiceCase.name;
}

class LanguageChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(LanguageChoice, shouldPickFirstAvailableLanguage)
{
    const ChoiceCase &choiceCase = GetParam();
    ScopedFolderVariable config("XDG_CONFIG_HOME");
    ScopedUserLocale userLocale { QLocale(QString::fromLatin1(choiceCase.userLocale)) };
    if (!choiceCase.installerValue.isEmpty()) {
        ASSERT_TRUE(writeFile(config.path() + QStringLiteral("/cardimex/installer.ini"),
            "Installer Language=" + choiceCase.installerValue + '\n'));
    }
    QTemporaryDir folder;
    TTolvaneTranslator translator(QStringLiteral("Cardimex"));
    translator.PathList().append(folder.path() + u'/');
    for (const QString &language : choiceCase.files)
        ASSERT_TRUE(writeFile(folder.path() + u'/' + language + QStringLiteral(".lng"), "1=x\n"));

    EXPECT_EQ(translator.GetDefaultAvailableLanguage(), choiceCase.expected);
}

INSTANTIATE_TEST_SUITE_P(Order, LanguageChoice,
    ::testing::Values(
        ChoiceCase { "installerWithCountryFirst", "1031", "fr_FR", { "de-de", "de", "fr-fr", "fr" }, "de-de" },
        ChoiceCase { "installerLanguageAlone", "1031", "fr_FR", { "de", "fr-fr", "fr" }, "de" },
        ChoiceCase { "installerOtherCountryNotTaken", "2055", "fr_FR", { "de-de", "fr" }, "fr" },
        ChoiceCase { "userWithCountryWhenInstallerHasNone", "1031", "fr_CA", { "fr-ca", "fr" }, "fr-ca" },
        ChoiceCase { "userLanguageAlone", "1031", "pt_BR", { "pt", "es" }, "pt" },
        ChoiceCase { "userLocaleWithoutStore", "", "ru_RU", { "ru", "de" }, "ru" },
        ChoiceCase { "unknownInstallerIdentifier", "9999", "pl_PL", { "pl" }, "pl" },
        ChoiceCase { "installerLocaleName", "pt_BR", "C", { "pt", "pt-br" }, "pt-br" },
        ChoiceCase { "nothingAvailable", "1031", "fr_FR", { "it" }, "default" },
        ChoiceCase { "cLocaleDoesNotPickNamelessFile", "", "C", { "-", "" }, "default" }),
    [](const ::testing::TestParamInfo<ChoiceCase> &param) { return std::string(param.param.name); });

struct LocaleNameCase
{
    int locale;
    bool addCountry;
    QString expected;
};

TEST(LocaleNames, shouldNameLanguageAndCountryInLowerCase)
{
    ScopedUserLocale userLocale { QLocale(QStringLiteral("it_CH")) };
    const TTolvaneTranslator translator(QStringLiteral("Cardimex"));
    const LocaleNameCase cases[] = {
        { 1031, true, QStringLiteral("de-de") },
        { 1031, false, QStringLiteral("de") },
        { 0x0416, true, QStringLiteral("pt-br") },
        { 2070, true, QStringLiteral("pt-pt") },
        { 3082, true, QStringLiteral("es-es") },
        { 2052, true, QStringLiteral("zh-cn") },
        { 1049, true, QStringLiteral("ru-ru") },
        { 1045, false, QStringLiteral("pl") },
        { 1024, true, QStringLiteral("it-ch") },
        { 9999, true, QString() },
        { 9999, false, QString() },
    };
    for (const LocaleNameCase &nameCase : cases)
        EXPECT_EQ(translator.GetLanguageForLocale(nameCase.locale, nameCase.addCountry), nameCase.expected)
            << nameCase.locale << (nameCase.addCountry ? " with country" : "");
    EXPECT_EQ(translator.GetDefaultLanguage(), QStringLiteral("it-ch"));
    EXPECT_EQ(translator.GetDefaultCountry(), QStringLiteral("ch"));
}

TEST(LocaleNames, shouldCaptionLocaleWithNativeNames)
{
    const TTolvaneTranslator translator(QStringLiteral("Cardimex"));

    const TMyLocaleInfo german = translator.GetMyLocaleInfo(1031, true);
    EXPECT_EQ(german.Language, QStringLiteral("de"));
    EXPECT_EQ(german.Country, QStringLiteral("de"));
    EXPECT_EQ(german.CountryLanguage, QStringLiteral("de-de"));
    EXPECT_EQ(german.Caption, QStringLiteral("de - Deutsch ( Deutschland )"));
    EXPECT_EQ(german.LocaleID, 0u);

    const TMyLocaleInfo russian = translator.GetMyLocaleInfo(1049, false);
    EXPECT_EQ(russian.CountryLanguage, QStringLiteral("ru"));
    EXPECT_EQ(russian.Caption, QStringLiteral("ru - русский"));

    EXPECT_EQ(translator.GetMyLocaleInfo(1046, true).Caption, QStringLiteral("pt - português ( Brasil )"));
    const TMyLocaleInfo unknown = translator.GetMyLocaleInfo(9999, true);
    EXPECT_EQ(unknown.Language, QString());
    EXPECT_EQ(unknown.Country, QString());
}

TEST(LocaleNames, shouldAnswerDefaultForMissingItem)
{
    EXPECT_EQ(TTolvaneTranslator::MyGetLocaleStr(1036, LocaleFacts::LOCALE_SNATIVELANGNAME, QStringLiteral("?")),
        QStringLiteral("français"));
    EXPECT_EQ(TTolvaneTranslator::MyGetLocaleStr(1036, LocaleFacts::LOCALE_SENGCOUNTRY, QStringLiteral("?")),
        QStringLiteral("France"));
    EXPECT_EQ(TTolvaneTranslator::MyGetLocaleStr(1036, LocaleFacts::LOCALE_SNAME, QStringLiteral("?")),
        QStringLiteral("fr-FR"));
    EXPECT_EQ(TTolvaneTranslator::MyGetLocaleStr(1036, 0x7777, QStringLiteral("?")), QStringLiteral("?"));
    EXPECT_EQ(TTolvaneTranslator::MyGetLocaleStr(9999, LocaleFacts::LOCALE_SISO639LANGNAME, QStringLiteral("?")),
        QStringLiteral("?"));
}

// The only test that touches the shared translator: it is created once per process.
TEST(SharedTranslator, shouldStartInInstallerLanguageFoundInUserDataFolder)
{
    ScopedFolderVariable config("XDG_CONFIG_HOME");
    ScopedFolderVariable data("XDG_DATA_HOME");
    ScopedUserLocale userLocale { QLocale(QLocale::C) };
    ASSERT_TRUE(writeFile(config.path() + QStringLiteral("/cardimex/installer.ini"), "Installer Language=$407\n"));
    ASSERT_TRUE(writeFile(data.path() + QStringLiteral("/cardimex/lng/de.lng"), "64001=Nach Updates suchen\n"));
    SetTranslatorAppName(QStringLiteral("Cardimex"));

    TTolvaneTranslator &shared = Translator();

    EXPECT_EQ(&shared, &Translator());
    const QString programFolder = QCoreApplication::applicationDirPath() + u'/';
    const QStringList expectedPaths { programFolder, QDir::cleanPath(programFolder + "../share/cardimex/lng") + u'/',
        data.path() + QStringLiteral("/cardimex/lng/") };
    EXPECT_EQ(shared.PathList(), expectedPaths);
    EXPECT_EQ(shared.Language(), QStringLiteral("de"));
    EXPECT_EQ(shared.GetFileName(), data.path() + QStringLiteral("/cardimex/lng/de.lng"));

    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    shared.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen"));
    shared.RemoveForm(&dialog);
}

} // namespace
