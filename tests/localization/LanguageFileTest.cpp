// SPDX-License-Identifier: GPL-3.0-or-later
// The language-file format: headers, entries, sections and keys.
#include "LanguageFile.h"
#include "LocalizationTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A parsed file as one line: "name:entry|entry;name:entry".
QString render(const TLanguageFileContent &content)
{
    QStringList sections;
    for (const TLanguageSection &section : content)
        sections.append(section.name + u':' + section.entries.join(u'|'));
    return sections.join(u';');
}

struct ParseCase
{
    const char *name;
    QByteArray bytes;
    const char *expected;
};

void PrintTo(const ParseCase &parseCase, std::ostream *os)
{
    *os << parseCase.name;
}

class LanguageFileParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(LanguageFileParse, shouldSplitLinesIntoSections)
{
    const ParseCase &parseCase = GetParam();
    const TLanguageFileContent content = LanguageFile::parse(LanguageFile::linesFromBytes(parseCase.bytes));
    EXPECT_EQ(render(content), QString::fromUtf8(parseCase.expected));
}

INSTANTIATE_TEST_SUITE_P(FormatRules, LanguageFileParse,
    ::testing::Values(ParseCase { "blankLinesSkipped", "\n[A]\n\n1=x\n\n\n2=y\n\n", "A:1=x|2=y" },
        ParseCase { "entriesBeforeHeaderGoToDefault", "1=x\n[A]\n2=y", "---default---:1=x;A:2=y" },
        ParseCase { "headerWithoutEntriesAddsNothing", "[A]\n[B]\n1=x\n[C]\n", "B:1=x" },
        ParseCase { "duplicateSectionsKeptApart", "[A]\n1=x\n[B]\n2=y\n[A]\n3=z", "A:1=x;B:2=y;A:3=z" },
        ParseCase { "blanksInsideBracketsBelongToName", "[ A ]\n1=x", " A :1=x" },
        ParseCase { "blanksOutsideBracketsIgnored", "  \t[A]  \n1=x", "A:1=x" },
        ParseCase { "nameRunsToLineEndWithoutClosingBracket", "[TfmUpdateCheck\n1=x", "TfmUpdateCheck:1=x" },
        ParseCase { "textAfterClosingBracketIgnored", "[A] old ] name\n1=x", "A:1=x" },
        ParseCase { "emptyBracketsNameEmptySection", "[]\n1=x", ":1=x" },
        ParseCase { "bracketInsideValueStaysEntry", "[A]\n1=Details [optional]\n2=y", "A:1=Details [optional]|2=y" },
        ParseCase { "bracketInsideKeyStaysEntry", "[A]\n1[x]=y\n2=z", "A:1[x]=y|2=z" },
        ParseCase { "linesKeptUntrimmed", "[A]\n  1 = x  \n", "A:  1 = x  " },
        ParseCase { "blankOnlyLineIsEntry", "[A]\n   \n", "A:   " },
        ParseCase { "byteOrderMarkSkipped", "\xEF\xBB\xBF[A]\n1=x", "A:1=x" },
        ParseCase { "crLfAndCrLineEnds", "[A]\r\n1=x\r\n\r\n2=y\r3=z\r", "A:1=x|2=y|3=z" },
        ParseCase { "utf8Text",
            "[A]\n1=Pr\xC3\xBC"
            "fen",
            "A:1=Prüfen" }),
    [](const ::testing::TestParamInfo<ParseCase> &param) { return std::string(param.param.name); });

struct EntryCase
{
    const char *name;
    QString line;
    quint16 key;
    QString value;
};

void PrintTo(const EntryCase &entryCase, std::ostream *os)
{
    *os << entryCase.name;
}

class LanguageFileEntry : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(LanguageFileEntry, shouldReadKeyAndValue)
{
    const EntryCase &entryCase = GetParam();
    const TLanguageEntry entry = LanguageFile::parseEntry(entryCase.line);
    EXPECT_EQ(entry.key, entryCase.key);
    EXPECT_EQ(entry.value, entryCase.value);
}

INSTANTIATE_TEST_SUITE_P(Entries, LanguageFileEntry,
    ::testing::Values(
        EntryCase { "plain", QStringLiteral("64001=Check for updates"), 64001, QStringLiteral("Check for updates") },
        EntryCase { "blanksAndTabsTrimmed", QStringLiteral(" \t64002 \t=  Remind me \t\r"), 64002,
            QStringLiteral("Remind me") },
        EntryCase { "negativeKeyReducedTo16Bits", QStringLiteral("-1535=x"), 64001, QStringLiteral("x") },
        EntryCase { "largeKeyReducedTo16Bits", QStringLiteral("70000=x"), 4464, QStringLiteral("x") },
        EntryCase { "keyOfExactly65536IsZero", QStringLiteral("65536=x"), 0, QStringLiteral("x") },
        EntryCase { "plusSignAccepted", QStringLiteral("+31005=x"), 31005, QStringLiteral("x") },
        EntryCase { "hexadecimalKeyIsNotANumber", QStringLiteral("0xFA01=x"), 0, QStringLiteral("x") },
        EntryCase { "keyBeyondIntegerIsNotANumber", QStringLiteral("4294967297=x"), 0, QStringLiteral("x") },
        EntryCase { "wordKeyIsZero", QStringLiteral("caption=x"), 0, QStringLiteral("x") },
        EntryCase { "noEqualsSignGivesNothing", QStringLiteral("64001 Check"), 0, QString() },
        EntryCase { "emptyName", QStringLiteral("=value"), 0, QStringLiteral("value") },
        EntryCase { "emptyValue", QStringLiteral("64004="), 64004, QString() },
        EntryCase { "secondEqualsSignBelongsToValue", QStringLiteral("31003=a=b"), 31003, QStringLiteral("a=b") },
        EntryCase { "noBreakSpaceIsText", QStringLiteral("31002=disponible\u00A0!\u00A0"), 31002,
            QStringLiteral("disponible\u00A0!\u00A0") }),
    [](const ::testing::TestParamInfo<EntryCase> &param) { return std::string(param.param.name); });

TEST(LanguageFileSections, shouldFindFirstSectionIgnoringLetterCase)
{
    const TLanguageFileContent content
        = LanguageFile::parse(LanguageFile::linesFromBytes(fixtureBytes(QStringLiteral("sections.lng"))));
    const QStringList *updateCheck = LanguageFile::findSection(content, QStringLiteral("TFMUPDATECHECK"));
    ASSERT_NE(updateCheck, nullptr);
    EXPECT_EQ(*updateCheck, QStringList({ QStringLiteral("64001=Erste Überschrift"), QStringLiteral("64004=") }));

    // " TfmSelfUpdate " keeps its blanks, so the dialog's own name does not find it.
    EXPECT_EQ(LanguageFile::findSection(content, QStringLiteral("TfmSelfUpdate")), nullptr);
    EXPECT_NE(LanguageFile::findSection(content, QStringLiteral(" TfmSelfUpdate ")), nullptr);
}

} // namespace
