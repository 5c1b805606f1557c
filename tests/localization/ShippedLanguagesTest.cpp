// SPDX-License-Identifier: GPL-3.0-or-later
// The language files we ship: each one parses into the update dialogs' sections with every
// key translated, and the build puts a copy beside the program.
#include "LocalizationTestSupport.h"
#include "translator.h"

#include <gtest/gtest.h>

namespace {

const QString s_sourceFolder = QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/");
const QString s_programFolder = QStringLiteral(CARDIMEX_BINARY_DIR "/app/");

class ShippedLanguage : public ::testing::TestWithParam<const char *>
{
protected:
    QString language() const { return QString::fromLatin1(GetParam()); }
};

// Every entry of the dialog's section, checked against the built-in texts it replaces.
void expectSectionTranslatesAll(
    TTolvaneTranslator &translator, const QString &section, const QMap<quint16, QString> &english)
{
    FakeDialog dialog(section, english);
    translator.Translate(&dialog);
    translator.RemoveForm(&dialog);

    QList<quint16> keys;
    for (const auto &entry : std::as_const(dialog.received))
        keys.append(entry.first);
    for (const quint16 key : english.keys())
        EXPECT_TRUE(keys.contains(key)) << section.toStdString() << " " << key;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        const QString translated = dialog.texts.value(it.key());
        EXPECT_FALSE(translated.isEmpty()) << it.key();
        EXPECT_NE(translated, it.value()) << it.key() << " is still English";
        EXPECT_FALSE(translated.contains(QChar::ReplacementCharacter)) << it.key();
        EXPECT_EQ(translated.count(QStringLiteral("%")), it.value().count(QStringLiteral("%s"))) << it.key();
    }
}

TEST_P(ShippedLanguage, shouldTranslateEveryKeyOfBothDialogs)
{
    TTolvaneTranslator translator(QStringLiteral("Cardimex"));
    translator.PathList().append(s_sourceFolder);
    translator.SetLanguage(language());
    ASSERT_EQ(translator.GetTranslationType(), tlftFile);

    expectSectionTranslatesAll(translator, QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    expectSectionTranslatesAll(translator, QStringLiteral("TfmSelfUpdate"), selfUpdateTexts());
    // That the file holds no section or key the program does not read is checked against
    // the program's own tables by the window tests (LanguageKeysTest).
}

TEST_P(ShippedLanguage, shouldBeCopiedBesideProgram)
{
    QFile source(s_sourceFolder + language() + QStringLiteral(".lng"));
    QFile copy(s_programFolder + language() + QStringLiteral(".lng"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << copy.fileName().toStdString();
    EXPECT_EQ(copy.readAll(), source.readAll());
}

INSTANTIATE_TEST_SUITE_P(Languages, ShippedLanguage, ::testing::Values("de", "fr", "es", "it", "pt-br", "ru", "pl"),
    [](const ::testing::TestParamInfo<const char *> &param) {
        std::string name = param.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// An installer that ran in one of our languages starts the program in it.
TEST(ShippedLanguages, shouldBeChosenByInstallerLocale)
{
    ScopedFolderVariable config("XDG_CONFIG_HOME");
    ScopedUserLocale userLocale { QLocale(QLocale::C) };
    const struct
    {
        const char *value;
        QString expected;
    } cases[] = { { "1031", QStringLiteral("de") }, { "3079", QStringLiteral("de") }, { "1036", QStringLiteral("fr") },
        { "3084", QStringLiteral("fr") }, { "3082", QStringLiteral("es") }, { "1034", QStringLiteral("es") },
        { "1040", QStringLiteral("it") }, { "1046", QStringLiteral("pt-br") }, { "1049", QStringLiteral("ru") },
        { "1045", QStringLiteral("pl") }, { "2070", QStringLiteral("default") },
        { "1033", QStringLiteral("default") } };
    TTolvaneTranslator translator(QStringLiteral("Cardimex"));
    translator.PathList().append(s_sourceFolder);
    for (const auto &choice : cases) {
        ASSERT_TRUE(writeFile(config.path() + QStringLiteral("/cardimex/installer.ini"),
            QByteArray("Installer Language=") + choice.value + '\n'));
        EXPECT_EQ(translator.GetDefaultAvailableLanguage(), choice.expected) << choice.value;
    }
}

} // namespace
