// SPDX-License-Identifier: GPL-3.0-or-later
// Translating registered windows: sections, the default section, registration and
// re-translation when the language changes, file lookup and language resources.
#include "translator.h"
#include "CardimexError.h"
#include "LocalizationTestSupport.h"

#include <QResource>
#include <gtest/gtest.h>

namespace {

class TranslatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        translator.PathList().append(folder());
    }

    QString folder() const { return m_folder.path() + u'/'; }
    void addLanguage(const QString &language, const QByteArray &text)
    {
        ASSERT_TRUE(writeFile(folder() + language + QStringLiteral(".lng"), text));
    }
    void addFixture(const QString &language, const QString &fixture) { addLanguage(language, fixtureBytes(fixture)); }

    QTemporaryDir m_folder;
    TTolvaneTranslator translator { QStringLiteral("Cardimex") };
};

TEST_F(TranslatorTest, shouldApplyOwnSectionAndRegisterOnce)
{
    addLanguage(QStringLiteral("de"),
        "[TfmSelfUpdate]\n31001=Automatische Aktualisierung\n"
        "[TfmUpdateCheck]\n64001=Nach Updates suchen\n64005=Prüfen\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    EXPECT_TRUE(translator.Translate(&dialog));
    EXPECT_TRUE(translator.Translate(&dialog));

    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen"));
    EXPECT_EQ(dialog.texts[64005], QStringLiteral("Prüfen"));
    EXPECT_EQ(dialog.texts[64006], QStringLiteral("Close"));
    EXPECT_EQ(dialog.postTranslateCount, 2);
    EXPECT_EQ(translator.TranslatedForms(), QList<ITranslatable *>({ &dialog }));
}

TEST_F(TranslatorTest, shouldReadSectionWrittenInOtherCaseWithBomCrLfAndBlanks)
{
    addFixture(QStringLiteral("de"), QStringLiteral("bom-crlf-lower-case.lng"));
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    translator.Translate(&dialog);

    // "-1535=Suche" arrives as key 64001, after the first 64001 entry, so it wins.
    const QList<QPair<quint16, QString>> expected { { 64001, QStringLiteral("Nach Updates suchen") },
        { 64001, QStringLiteral("Suche") }, { 64005, QStringLiteral("Prüfen") } };
    EXPECT_EQ(dialog.received, expected);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Suche"));
}

TEST_F(TranslatorTest, shouldKeepEntriesAfterBracketedWordInValue)
{
    addFixture(QStringLiteral("de"), QStringLiteral("bracket-in-value.lng"));
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    translator.Translate(&dialog);

    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen [Beta]"));
    EXPECT_EQ(dialog.texts[64005], QStringLiteral("Prüfen"));
    EXPECT_EQ(dialog.texts[64006], QStringLiteral("Schließen"));
}

TEST_F(TranslatorTest, shouldTranslateEveryWindowFromFileWithoutHeaders)
{
    addFixture(QStringLiteral("de"), QStringLiteral("entries-only.lng"));
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog updateCheck(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    FakeDialog selfUpdate(QStringLiteral("TfmSelfUpdate"), selfUpdateTexts());

    translator.Translate(&updateCheck);
    translator.Translate(&selfUpdate);

    EXPECT_EQ(updateCheck.texts[64001], QStringLiteral("Nach Updates suchen"));
    EXPECT_EQ(selfUpdate.texts[31001], QStringLiteral("Automatische Aktualisierung"));
    EXPECT_EQ(selfUpdate.texts[31005], QStringLiteral("Später"));
    EXPECT_EQ(updateCheck.received.size(), 3);
}

TEST_F(TranslatorTest, shouldFallBackToDefaultSectionOnlyWhenOwnIsMissing)
{
    addFixture(QStringLiteral("de"), QStringLiteral("sections.lng"));
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog updateCheck(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    FakeDialog selfUpdate(QStringLiteral("TfmSelfUpdate"), selfUpdateTexts());

    translator.Translate(&updateCheck);
    translator.Translate(&selfUpdate);

    // The first of two "TfmUpdateCheck" sections serves; its empty 64004 empties the text.
    EXPECT_EQ(updateCheck.texts[64001], QStringLiteral("Erste Überschrift"));
    EXPECT_EQ(updateCheck.texts[64004], QString());
    EXPECT_EQ(updateCheck.texts[64003], QStringLiteral("Check periodically and quietly"));
    // "[ TfmSelfUpdate ]" does not match, so the default section serves that dialog.
    EXPECT_EQ(selfUpdate.texts[31001], QStringLiteral("Auto Update"));
    EXPECT_EQ(selfUpdate.texts[31007], QStringLiteral("Updates sind im Moment nicht verfügbar"));
}

TEST_F(TranslatorTest, shouldKeepBuiltInTextsButStillRegisterWhenNothingMatches)
{
    addLanguage(QStringLiteral("de"), "[TfmOther]\n64001=Fremd\n\n[TfmUpdateCheck\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    translator.Translate(&dialog);

    EXPECT_EQ(dialog.texts, updateCheckTexts());
    EXPECT_TRUE(dialog.received.isEmpty());
    EXPECT_EQ(dialog.postTranslateCount, 1);
    EXPECT_EQ(translator.TranslatedForms().size(), 1);
}

TEST_F(TranslatorTest, shouldIgnoreForeignKeysAndLinesWithoutNumber)
{
    addLanguage(QStringLiteral("de"), "[TfmUpdateCheck]\nno number here\n31001=Fremd\ncaption=Titel\n64002=Frage\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    translator.Translate(&dialog);

    QMap<quint16, QString> expected = updateCheckTexts();
    expected[64002] = QStringLiteral("Frage");
    EXPECT_EQ(dialog.texts, expected);
    const QList<quint16> keys { dialog.received[0].first, dialog.received[1].first, dialog.received[2].first };
    EXPECT_EQ(keys, QList<quint16>({ 0, 31001, 0 }));
}

TEST_F(TranslatorTest, shouldIgnoreNullWindow)
{
    EXPECT_TRUE(translator.Translate(nullptr));
    EXPECT_TRUE(translator.TranslatedForms().isEmpty());
}

TEST_F(TranslatorTest, shouldReTranslateRegisteredWindowsInOrderOnSetLanguage)
{
    addLanguage(QStringLiteral("de"), "64001=Nach Updates suchen\n31001=Automatische Aktualisierung\n");
    addLanguage(QStringLiteral("fr"), "64001=Rechercher des mises à jour\n31001=Mise à jour automatique\n");
    addLanguage(QStringLiteral("it"), "31005=Più tardi\n");
    QStringList passes;
    FakeDialog updateCheck(QStringLiteral("TfmUpdateCheck"), updateCheckTexts(), &passes);
    FakeDialog selfUpdate(QStringLiteral("TfmSelfUpdate"), selfUpdateTexts(), &passes);
    translator.Translate(&selfUpdate);
    translator.Translate(&updateCheck);
    passes.clear();

    translator.SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(passes,
        QStringList({ QStringLiteral("<TfmSelfUpdate"), QStringLiteral("TfmSelfUpdate"),
            QStringLiteral("<TfmUpdateCheck"), QStringLiteral("TfmUpdateCheck") }));
    EXPECT_EQ(updateCheck.texts[64001], QStringLiteral("Nach Updates suchen"));

    translator.SetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(updateCheck.texts[64001], QStringLiteral("Rechercher des mises à jour"));
    EXPECT_EQ(selfUpdate.texts[31001], QStringLiteral("Mise à jour automatique"));

    // A file that lacks a key shows the built-in text there, not the previous language's.
    translator.SetLanguage(QStringLiteral("it"));
    EXPECT_EQ(selfUpdate.texts[31001], QStringLiteral("Auto Update"));
    EXPECT_EQ(updateCheck.texts[64001], QStringLiteral("Check for updates"));
    EXPECT_EQ(selfUpdate.texts[31005], QStringLiteral("Più tardi"));
    EXPECT_EQ(translator.Language(), QStringLiteral("it"));
}

TEST_F(TranslatorTest, shouldStartEveryPassBeforeItsFirstEntry)
{
    addLanguage(QStringLiteral("de"), "[TfmUpdateCheck]\n64001=Nach Updates suchen\n64005=Prüfen\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    translator.Translate(&dialog);
    EXPECT_EQ(dialog.preTranslateCount, 1);
    EXPECT_EQ(dialog.receivedBeforePass, 0);

    translator.Translate(&dialog);
    EXPECT_EQ(dialog.preTranslateCount, 2);
    EXPECT_EQ(dialog.receivedBeforePass, 2);
    EXPECT_EQ(dialog.received.size(), 4);
    EXPECT_EQ(dialog.texts[64005], QStringLiteral("Prüfen"));
}

// Back to English ("default" has no file), or to a language nobody ships: every open
// window shows its built-in texts again.
TEST_F(TranslatorTest, shouldRestoreBuiltInTextsWhenNewLanguageHasNoFile)
{
    addLanguage(QStringLiteral("de"), "64001=Nach Updates suchen\n64005=Prüfen\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    translator.Translate(&dialog);
    ASSERT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen"));

    for (const QString &language : { QStringLiteral("default"), QStringLiteral("xx") }) {
        translator.SetLanguage(QStringLiteral("de"));
        translator.SetLanguage(language);

        EXPECT_EQ(translator.Language(), language);
        EXPECT_EQ(dialog.texts, updateCheckTexts()) << language.toStdString();
        EXPECT_TRUE(dialog.received.size() == dialog.receivedBeforePass) << language.toStdString();
    }
    EXPECT_EQ(dialog.postTranslateCount, 5);
}

// A file that cannot be read stops the pass before anything is put back: the window keeps
// the texts it shows.
TEST_F(TranslatorTest, shouldKeepTextsWhenNewFileCannotBeRead)
{
    addLanguage(QStringLiteral("de"), "64001=Nach Updates suchen\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    translator.Translate(&dialog);
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/clear_refs"), folder() + QStringLiteral("fr.lng")));

    EXPECT_THROW(translator.SetLanguage(QStringLiteral("fr")), ETranslatorError);

    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen"));
    EXPECT_EQ(dialog.preTranslateCount, 1);
}

TEST_F(TranslatorTest, shouldNotReachWindowAfterRemoveFormUntilRegisteredAgain)
{
    addLanguage(QStringLiteral("de"), "64001=Nach Updates suchen\n");
    addLanguage(QStringLiteral("fr"), "64001=Rechercher des mises à jour\n");
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    FakeDialog other(QStringLiteral("TfmSelfUpdate"), selfUpdateTexts());
    translator.Translate(&dialog);
    translator.Translate(&other);

    translator.RemoveForm(&dialog);
    translator.RemoveForm(&dialog);
    translator.SetLanguage(QStringLiteral("de"));

    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Check for updates"));
    EXPECT_EQ(dialog.postTranslateCount, 1);
    EXPECT_EQ(translator.TranslatedForms(), QList<ITranslatable *>({ &other }));

    // Created again: translated at once and registered once more, after the others.
    translator.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Nach Updates suchen"));
    translator.SetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Rechercher des mises à jour"));
    EXPECT_EQ(translator.TranslatedForms(), QList<ITranslatable *>({ &other, &dialog }));
}

TEST_F(TranslatorTest, shouldReadFileAnewForEveryPass)
{
    addLanguage(QStringLiteral("de"), "64001=Erste Fassung\n");
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    translator.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Erste Fassung"));

    addLanguage(QStringLiteral("de"), "64001=Zweite Fassung\n");
    translator.Translate(&dialog);

    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Zweite Fassung"));
}

TEST_F(TranslatorTest, shouldThrowNamingUnreadableFile)
{
    // Opens even for root, then refuses every read.
    const QString path = folder() + QStringLiteral("de.lng");
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/clear_refs"), path));
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    try {
        translator.Translate(&dialog);
        FAIL() << "no error for an unreadable language file";
    } catch (const ETranslatorError &error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
    }
    EXPECT_EQ(dialog.texts, updateCheckTexts());
    // Registered all the same: choosing a readable language reaches it.
    EXPECT_EQ(translator.TranslatedForms(), QList<ITranslatable *>({ &dialog }));
    addLanguage(QStringLiteral("fr"), "64001=Rechercher des mises à jour\n");
    translator.SetLanguage(QStringLiteral("fr"));
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Rechercher des mises à jour"));
}

TEST_F(TranslatorTest, shouldRefuseFileTooLargeToBeALanguageFile)
{
    const QString path = folder() + QStringLiteral("de.lng");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.write("[TfmUpdateCheck]\n64001 = Zu gross\n") > 0);
    ASSERT_TRUE(file.resize(TTolvaneTranslator::MaxLanguageFileBytes + 1)); // a sparse tail of NULs
    file.close();
    translator.SetLanguage(QStringLiteral("de"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());

    try {
        translator.Translate(&dialog);
        FAIL() << "no error for a language file above the limit";
    } catch (const ETranslatorError &error) {
        EXPECT_TRUE(error.message().contains(path)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(u"too large"_qs)) << error.message().toStdString();
    }
    EXPECT_EQ(dialog.texts, updateCheckTexts());

    // At the limit it is still read.
    ASSERT_TRUE(file.resize(TTolvaneTranslator::MaxLanguageFileBytes));
    translator.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Zu gross"));
}

struct FileNameCase
{
    const char *name;
    QStringList existing; // files to create, relative to the temporary folder
    QStringList folders; // PathList, relative to the temporary folder
    QString expected; // relative to the temporary folder; empty when no result
};

void PrintTo(const FileNameCase &fileNameCase, std::ostream *os)
{
    *os << fileNameCase.name;
}

class GetFileNameTest : public ::testing::TestWithParam<FileNameCase>
{
};

TEST_P(GetFileNameTest, shouldPickFirstExistingFileOrLastCandidate)
{
    const FileNameCase &fileNameCase = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString base = root.path() + u'/';
    for (const QString &file : fileNameCase.existing)
        ASSERT_TRUE(file.endsWith(u'/') ? QDir().mkpath(base + file) : writeFile(base + file, "1=x\n"));
    TTolvaneTranslator translator(QStringLiteral("Cardimex"));
    for (const QString &folder : fileNameCase.folders)
        translator.PathList().append(base + folder);

    const QString expected = fileNameCase.expected.isEmpty() ? QString() : base + fileNameCase.expected;
    EXPECT_EQ(translator.GetFileName(QStringLiteral("de")), expected);
}

INSTANTIATE_TEST_SUITE_P(Lookup, GetFileNameTest,
    ::testing::Values(FileNameCase { "onlyInSecondFolder", { "b/de.lng" }, { "a/", "b/", "c/" }, "b/de.lng" },
        FileNameCase { "inBothFirstWins", { "a/de.lng", "b/de.lng" }, { "a/", "b/" }, "a/de.lng" },
        FileNameCase { "noneGivesLastCandidate", { "a/fr.lng" }, { "a/", "b/" }, "b/de.lng" },
        FileNameCase { "folderNamedLikeFileIsSkipped", { "a/de.lng/", "b/de.lng" }, { "a/", "b/" }, "b/de.lng" },
        FileNameCase { "emptyPathList", { "a/de.lng" }, {}, "" }),
    [](const ::testing::TestParamInfo<FileNameCase> &param) { return std::string(param.param.name); });

TEST_F(TranslatorTest, shouldJoinGivenFolderAndUseCurrentLanguageWhenNoneGiven)
{
    translator.SetLanguage(QStringLiteral("pt-br"));
    EXPECT_EQ(translator.GetFileName(QString(), QStringLiteral("/opt/lng/")), QStringLiteral("/opt/lng/pt-br.lng"));
    EXPECT_EQ(
        translator.GetFileName(QStringLiteral("de"), QStringLiteral("/opt/lng/")), QStringLiteral("/opt/lng/de.lng"));
    EXPECT_EQ(translator.GetFileName(), folder() + QStringLiteral("pt-br.lng"));
    EXPECT_EQ(translator.GetPathToWrite(), folder());
    EXPECT_EQ(TTolvaneTranslator(QStringLiteral("Cardimex")).GetPathToWrite(), QString());
}

TEST_F(TranslatorTest, shouldLoadRawLinesOrLeaveListUntouched)
{
    addLanguage(QStringLiteral("de"), "\xEF\xBB\xBF[TfmUpdateCheck]\r\n64001=Suchen\r\n");
    QStringList lines { QStringLiteral("kept") };

    translator.GetLanguageFile(QStringLiteral("fr"), lines);
    EXPECT_EQ(lines, QStringList({ QStringLiteral("kept") }));

    translator.GetLanguageFile(QStringLiteral("de"), lines);
    EXPECT_EQ(lines, QStringList({ QStringLiteral("[TfmUpdateCheck]"), QStringLiteral("64001=Suchen") }));
}

TEST(TranslatorResourceNames, shouldUpperCaseAndReplaceDash)
{
    EXPECT_EQ(TTolvaneTranslator::GetResourceLanguageName(QStringLiteral("pt-br")), QStringLiteral("PT_BR"));
    EXPECT_EQ(TTolvaneTranslator::GetResourceLanguageFileName(QStringLiteral("de")), QStringLiteral("LNG_DE"));
    EXPECT_EQ(TTolvaneTranslator::GetResourceLanguageFileName(QStringLiteral("zh-Hant-tw")),
        QStringLiteral("LNG_ZH_HANT_TW"));
}

// The fixture resource file holds ":/LNG_XX_YY" (see tests/fixtures/localization/resource).
class TranslatorResourceTest : public TranslatorTest
{
protected:
    void SetUp() override
    {
        TranslatorTest::SetUp();
        ASSERT_TRUE(QResource::registerResource(fixturePath(QStringLiteral("language-resource.rcc"))));
    }
    void TearDown() override { QResource::unregisterResource(fixturePath(QStringLiteral("language-resource.rcc"))); }
};

TEST_F(TranslatorResourceTest, shouldTellWhereTranslationComesFrom)
{
    addLanguage(QStringLiteral("de"), "64001=Suchen\n");
    EXPECT_EQ(translator.GetTranslationType(QStringLiteral("de")), tlftFile);
    EXPECT_EQ(translator.GetTranslationType(QStringLiteral("xx-yy")), tlftResource);
    EXPECT_EQ(translator.GetTranslationType(QStringLiteral("fr")), tlftNotAvailable);
    EXPECT_TRUE(translator.IsResourceLanguageFileAvailable(QStringLiteral("xx-yy")));
    EXPECT_FALSE(translator.IsTranslationAvailable(QStringLiteral("fr")));
    translator.SetLanguage(QStringLiteral("de"));
    EXPECT_EQ(translator.GetTranslationType(), tlftFile);
}

TEST_F(TranslatorResourceTest, shouldTranslateFromResourceWhenNoFileExists)
{
    translator.SetLanguage(QStringLiteral("xx-yy"));
    FakeDialog dialog(QStringLiteral("TfmUpdateCheck"), updateCheckTexts());
    translator.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("Resource caption"));
    EXPECT_EQ(dialog.texts[64005], QStringLiteral("Resource check"));

    // A file of the same language is preferred to the resource.
    addLanguage(QStringLiteral("xx-yy"), "64001=File caption\n");
    translator.Translate(&dialog);
    EXPECT_EQ(dialog.texts[64001], QStringLiteral("File caption"));
}

} // namespace
