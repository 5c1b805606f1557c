// SPDX-License-Identifier: GPL-3.0-or-later
// Plural forms chosen by each language's rule, numbers in the language's format, and the
// table of built-in texts a translatable window keeps.
#include "LocalizationTestSupport.h"
#include "Plural.h"
#include "TextTable.h"

#include <cctype>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace {

struct PluralCase
{
    const char *language;
    qint64 n;
    const char *expected;
};

// Four-form texts name their category so the case shows which one the rule picked.
constexpr const char *twoForms = "one|other";
constexpr const char *fourForms = "one|few|many|other";

// Printed by value, so that the names ctest lists stay the same from one build to the next.
void PrintTo(const PluralCase &c, std::ostream *os)
{
    *os << c.language << " n=" << c.n;
}

// "ru_21", "pt_BR_1", "default_minus1", "ru_min": a name made of the case itself, not of its place in the table.
std::string pluralCaseName(const ::testing::TestParamInfo<PluralCase> &info)
{
    std::string name;
    for (const char *p = info.param.language; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    const qint64 n = info.param.n;
    if (n == std::numeric_limits<qint64>::min())
        return name + "_min";
    return name + (n < 0 ? "_minus" + std::to_string(-n) : "_" + std::to_string(n));
}

class PluralChoiceTest : public ::testing::TestWithParam<PluralCase>
{
};

TEST_P(PluralChoiceTest, shouldPickTheLanguagesForm)
{
    const PluralCase &c = GetParam();
    const QString language = QString::fromUtf8(c.language);
    const QString forms = QString::fromUtf8(Plural::categories(language).size() == 4 ? fourForms : twoForms);
    EXPECT_EQ(Plural::choose(language, forms, c.n), QString::fromUtf8(c.expected)) << c.language << " n=" << c.n;
}

INSTANTIATE_TEST_SUITE_P(Languages, PluralChoiceTest,
    ::testing::Values(PluralCase { "default", 0, "other" }, PluralCase { "default", 1, "one" },
        PluralCase { "default", 2, "other" }, PluralCase { "default", 11, "other" },
        PluralCase { "default", 21, "other" }, PluralCase { "default", -1, "one" }, PluralCase { "de", 1, "one" },
        PluralCase { "de", 0, "other" }, PluralCase { "de", 101, "other" }, PluralCase { "es", 1, "one" },
        PluralCase { "es", 0, "other" }, PluralCase { "it", 1, "one" }, PluralCase { "it", 2, "other" },
        // French and Brazilian Portuguese take 0 as singular as well.
        PluralCase { "fr", 0, "one" }, PluralCase { "fr", 1, "one" }, PluralCase { "fr", 2, "other" },
        PluralCase { "pt-br", 0, "one" }, PluralCase { "pt-BR", 1, "one" }, PluralCase { "pt_br", 2, "other" },
        PluralCase { "pt-pt", 0, "other" }, PluralCase { "ru", 1, "one" }, PluralCase { "ru", 3, "few" },
        PluralCase { "ru", 5, "many" }, PluralCase { "ru", 0, "many" }, PluralCase { "ru", 11, "many" },
        PluralCase { "ru", 12, "many" }, PluralCase { "ru", 14, "many" }, PluralCase { "ru", 21, "one" },
        PluralCase { "ru", 22, "few" }, PluralCase { "ru", 111, "many" }, PluralCase { "ru", 1001, "one" },
        PluralCase { "ru", -21, "one" }, PluralCase { "pl", 1, "one" }, PluralCase { "pl", 2, "few" },
        PluralCase { "pl", 4, "few" }, PluralCase { "pl", 5, "many" }, PluralCase { "pl", 0, "many" },
        // Unlike Russian, Polish 21 is not "one".
        PluralCase { "pl", 21, "many" }, PluralCase { "pl", 12, "many" }, PluralCase { "pl", 22, "few" },
        PluralCase { "pl", 112, "many" }, PluralCase { "PL", 1000000, "many" },
        PluralCase { "ru", std::numeric_limits<qint64>::min(), "many" }, PluralCase { "xx", 1, "one" },
        PluralCase { "xx", 3, "other" }),
    pluralCaseName);

TEST(PluralTest, shouldFallBackToTheLastFormWhenTooFewAreGiven)
{
    struct Case
    {
        const char *language;
        const char *forms;
        qint64 n;
        const char *expected;
    };
    const Case cases[] = {
        { "ru", "один|несколько", 5, "несколько" },
        { "ru", "один|несколько", 1, "один" },
        { "ru", "one|few|many", 7, "many" },
        { "pl", "single", 3, "single" },
        { "default", "", 5, "" },
        { "default", "only", 1, "only" },
        // Extra forms beyond the language's categories are never used.
        { "de", "eins|mehr|extra", 7, "mehr" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Plural::choose(QString::fromUtf8(c.language), QString::fromUtf8(c.forms), c.n),
            QString::fromUtf8(c.expected))
            << c.language << " " << c.forms << " n=" << c.n;
}

TEST(PluralTest, shouldWriteTheCountInTheLanguagesNumberFormat)
{
    EXPECT_EQ(Plural::count(QStringLiteral("default"), QStringLiteral("%1 contact|%1 contacts"), 100000),
        QStringLiteral("100,000 contacts"));
    EXPECT_EQ(Plural::count(QStringLiteral("default"), QStringLiteral("%1 contact|%1 contacts"), 1),
        QStringLiteral("1 contact"));
    EXPECT_EQ(Plural::count(QStringLiteral("de"), QStringLiteral("%1 Kontakt|%1 Kontakte"), 100000),
        QStringLiteral("100.000 Kontakte"));
    const QString russian = QStringLiteral("%1 контакт|%1 контакта|%1 контактов|%1 контакта");
    EXPECT_EQ(Plural::count(QStringLiteral("ru"), russian, 21), QStringLiteral("21 контакт"));
    EXPECT_EQ(Plural::count(QStringLiteral("ru"), russian, 3), QStringLiteral("3 контакта"));
    EXPECT_EQ(Plural::count(QStringLiteral("ru"), russian, 5), QStringLiteral("5 контактов"));
    // Russian groups thousands with a space (a no-break one); whatever the character, it is
    // the locale's own and the form follows the number.
    EXPECT_EQ(Plural::count(QStringLiteral("ru"), russian, 1204),
        QString(QLocale(QLocale::Russian).toString(1204) + QStringLiteral(" контакта")));
    EXPECT_NE(QLocale(QLocale::Russian).toString(1204), QStringLiteral("1204"));
}

TEST(PluralTest, shouldMapLanguageNamesToTheirLocale)
{
    EXPECT_EQ(Plural::locale(QStringLiteral("pt-br")).territory(), QLocale::Brazil);
    EXPECT_EQ(Plural::locale(QStringLiteral("pt-br")).language(), QLocale::Portuguese);
    EXPECT_EQ(Plural::locale(QStringLiteral("pl")).language(), QLocale::Polish);
    EXPECT_EQ(Plural::locale(QStringLiteral("default")).language(), QLocale::English);
    EXPECT_EQ(Plural::locale(QString()).language(), QLocale::English);
    EXPECT_EQ(Plural::locale(QStringLiteral("xx")).language(), QLocale::English);
}

TTextTable sampleTable()
{
    return TTextTable { { 20001, "Cannot open %1:" }, { 20002, "Title", "a person's honorific, not a job title" },
        { 20003, "%1 contact|%1 contacts" } };
}

TEST(TextTableTest, shouldStartWithEnglishAndApplyOnlyItsOwnKeys)
{
    TTextTable table = sampleTable();
    EXPECT_EQ(table.text(20001), QStringLiteral("Cannot open %1:"));

    EXPECT_TRUE(table.apply(20001, QStringLiteral("Kann %1 nicht öffnen:")));
    EXPECT_FALSE(table.apply(20999, QStringLiteral("fremd")));
    EXPECT_FALSE(table.apply(0, QStringLiteral("null")));

    EXPECT_EQ(table.text(20001), QStringLiteral("Kann %1 nicht öffnen:"));
    EXPECT_EQ(table.builtIn(20001), QStringLiteral("Cannot open %1:"));
    EXPECT_EQ(table.text(20002), QStringLiteral("Title"));
    EXPECT_TRUE(table.text(20999).isEmpty());
    EXPECT_FALSE(table.contains(20999));
}

TEST(TextTableTest, shouldRestoreEveryKeyToEnglish)
{
    TTextTable table = sampleTable();
    table.apply(20001, QStringLiteral("Kann %1 nicht öffnen:"));
    table.apply(20003, QStringLiteral("%1 Kontakt|%1 Kontakte"));

    table.restoreBuiltIn();

    for (const TTextTable::Entry &entry : table.entries())
        EXPECT_EQ(table.text(entry.key), QString::fromUtf8(entry.english)) << entry.key;
}

TEST(TextTableTest, shouldListEntriesInOrderWithCommentsAndReportRepeatedKeys)
{
    const TTextTable table = sampleTable();
    ASSERT_EQ(table.entries().size(), 3u);
    EXPECT_EQ(table.entries()[1].key, 20002);
    EXPECT_STREQ(table.entries()[1].comment, "a person's honorific, not a job title");
    EXPECT_EQ(table.entries()[0].comment, nullptr);
    EXPECT_TRUE(table.repeatedKeys().empty());

    const TTextTable repeated { { 1, "first" }, { 2, "two" }, { 1, "second" } };
    EXPECT_EQ(repeated.text(1), QStringLiteral("first"));
    EXPECT_EQ(repeated.repeatedKeys(), std::vector<quint16>({ 1 }));
    EXPECT_EQ(repeated.entries().size(), 2u);
}

TEST(TextTableTest, shouldTellWhichKeysATranslationSet)
{
    TTextTable table = sampleTable();
    table.apply(20003, QStringLiteral("%1 Kontakt|%1 Kontakte"));
    EXPECT_TRUE(table.translated(20003));
    EXPECT_FALSE(table.translated(20001));
    EXPECT_FALSE(table.translated(20999));
    table.restoreBuiltIn();
    EXPECT_FALSE(table.translated(20003));
}

TEST(FillPlaceholdersTest, shouldReplaceEachPlaceholderByItsNumber)
{
    struct Case
    {
        const char *text;
        QStringList args;
        const char *expected;
    };
    const Case cases[] = {
        { "Wrote %1 to %2", { "3 contacts", "a.csv" }, "Wrote 3 contacts to a.csv" },
        // A translation that reorders or drops a placeholder keeps the others in place.
        { "%2: %1", { "one", "two" }, "two: one" },
        { "only %2", { "one", "two" }, "only two" },
        { "%1 and %1", { "x" }, "x and x" },
        // Without an argument a placeholder stays; an argument's own "%2" is not replaced again.
        { "%1 of %3", { "a" }, "a of %3" },
        { "%1", { "50%2" }, "50%2" },
        { "100% sure, %0 and %", { "x" }, "100% sure, %0 and %" },
        { "%10", { "x" }, "x0" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(FillPlaceholders(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected)) << c.text;
}

TEST(PluralTest, shouldFillOnlyTheCountWhenAFormLeavesItOut)
{
    // "one" form written without the number, as some languages say "a single contact".
    EXPECT_EQ(Plural::count(QStringLiteral("de"), QStringLiteral("ein Kontakt|%1 Kontakte"), 1),
        QStringLiteral("ein Kontakt"));
    EXPECT_EQ(Plural::count(QStringLiteral("de"), QStringLiteral("ein Kontakt|%1 Kontakte in %2"), 2),
        QStringLiteral("2 Kontakte in %2"));
}

} // namespace
