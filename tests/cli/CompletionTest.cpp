// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's completion scripts for bash, zsh and fish, each run by its own shell
// without a terminal of the test's: bash calls the function the script registers with
// COMP_WORDS and COMP_CWORD set, zsh completes in a pseudo-terminal (zsh-complete.zsh),
// fish answers "complete -C". The matches are checked against the program's own lists
// (layouts, field choices), so a layout added without its completion fails here.
#include "ColumnModel.h"
#include "Layout.h"
#include "ProgramRun.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString Completions = QStringLiteral(CARDIMEX_SOURCE_DIR "/data/completions/");
const QString BashCompletionMain = QStringLiteral("/usr/share/bash-completion/bash_completion");

// Calls the function that the script registers for cardimex-convert, the way bash does
// at a Tab after the line; prints COMPREPLY one a line.
const char *const BashDriver = R"(
source "$1" || exit 3
source "$2" || exit 3
registered=$(complete -p cardimex-convert) || exit 4
function=${registered##*-F }
function=${function%% *}
line=$3
read -ra COMP_WORDS <<<"$line"
[[ $line == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
"$function" cardimex-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
printf '%s\n' "${COMPREPLY[@]}"
)";

enum class Shell { Bash, Zsh, Fish };

const char *shellName(Shell shell)
{
    switch (shell) {
    case Shell::Bash:
        return "bash";
    case Shell::Zsh:
        return "zsh";
    case Shell::Fish:
        return "fish";
    }
    return "";
}

void PrintTo(Shell shell, std::ostream *os)
{
    *os << shellName(shell);
}

class CompletionTest : public ::testing::TestWithParam<Shell>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (QStandardPaths::findExecutable(QLatin1String(shellName(GetParam()))).isEmpty())
            GTEST_SKIP() << shellName(GetParam()) << " is not installed (scripts/install-deps.sh --test)";
        if (GetParam() == Shell::Bash && !QFile::exists(BashCompletionMain))
            GTEST_SKIP() << "bash-completion is not installed (scripts/install-deps.sh --test)";
        // zsh finds a completion function by its file name in a folder of fpath.
        ASSERT_TRUE(QFile::copy(Completions + u"cardimex-convert.zsh"_qs, m_dir.filePath(u"_cardimex-convert"_qs)));
    }

    // The matches the shell offers at the end of line, sorted, each without the items of
    // a comma-separated list before it (zsh offers "phone-home" where the others offer
    // "full-name,phone-home").
    QStringList complete(const QString &line) const
    {
        QStringList arguments;
        QString program = QLatin1String(shellName(GetParam()));
        switch (GetParam()) {
        case Shell::Bash:
            arguments = { u"--norc"_qs, u"--noprofile"_qs, u"-c"_qs, QLatin1String(BashDriver), u"bash"_qs,
                BashCompletionMain, Completions + u"cardimex-convert.bash"_qs, line };
            break;
        case Shell::Zsh:
            arguments
                = { u"-f"_qs, QStringLiteral(CARDIMEX_SOURCE_DIR "/tests/cli/zsh-complete.zsh"), m_dir.path(), line };
            break;
        case Shell::Fish:
            arguments = { u"--no-config"_qs, u"-c"_qs, u"source $argv[1]; and complete -C $argv[2]"_qs,
                Completions + u"cardimex-convert.fish"_qs, line };
            break;
        }
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_qs, m_dir.path()); // no user's shell settings
        environment.insert(u"XDG_CONFIG_HOME"_qs, m_dir.path());
        environment.insert(u"XDG_DATA_HOME"_qs, m_dir.path());
        environment.insert(u"TERM"_qs, u"dumb"_qs);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_dir.path());
        const ProgramRun result = runToEnd(process, program, arguments);
        EXPECT_EQ(result.exitCode, 0) << line.toStdString() << ": " << result.err.toStdString();
        QStringList matches;
        for (const QString &output : QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts)) {
            QString match = output.section(u'\t', 0, 0); // fish: the description after a tab
            if (match.contains(u','))
                match = match.section(u',', -1);
            matches << match;
        }
        matches.sort();
        matches.removeDuplicates();
        return matches;
    }

    QTemporaryDir m_dir;
};

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

TEST_P(CompletionTest, layoutListsTheLayouts)
{
    QStringList layouts;
    for (TLayout layout : Layouts())
        layouts << LayoutName(layout);
    ASSERT_GE(layouts.size(), 4);
    EXPECT_EQ(complete(u"cardimex-convert contacts.vcf --layout "_qs), sorted(layouts));
    EXPECT_EQ(complete(u"cardimex-convert contacts.vcf --layout g"_qs), QStringList { u"google"_qs });
}

TEST_P(CompletionTest, columnsListsTheFieldChoicesItemByItem)
{
    QStringList fields;
    for (const TFieldChoiceInfo &info : FieldChoices())
        fields << QLatin1String(info.shortName);
    EXPECT_EQ(complete(u"cardimex-convert --columns "_qs), sorted(fields));
    EXPECT_EQ(complete(u"cardimex-convert --columns full-name,phone-"_qs),
        sorted({ u"phone-home"_qs, u"phone-cell"_qs, u"phone-work"_qs }));
}

TEST_P(CompletionTest, valuesOfTheOtherOptions)
{
    const struct
    {
        const char *line;
        QStringList matches;
    } cases[] = {
        { "cardimex-convert -t ", { u"csv"_qs, u"txt"_qs, u"tsv"_qs, u"xlsx"_qs, u"xls"_qs, u"vcf"_qs, u"vcard"_qs } },
        { "cardimex-convert --to x", { u"xlsx"_qs, u"xls"_qs } },
        { "cardimex-convert --vcard-version ", { u"2.1"_qs, u"3.0"_qs, u"4.0"_qs } },
        { "cardimex-convert --phone-format ", { u"as-written"_qs, u"international"_qs, u"e164"_qs } },
        { "cardimex-convert --phone-", { u"--phone-format"_qs, u"--phone-region"_qs } },
        { "cardimex-convert --encoding utf-", { u"utf-8"_qs, u"utf-8-bom"_qs, u"utf-16"_qs, u"utf-16be"_qs } },
        { "cardimex-convert --input-encoding iso-8859-1",
            { u"iso-8859-1"_qs, u"iso-8859-10"_qs, u"iso-8859-11"_qs, u"iso-8859-13"_qs, u"iso-8859-14"_qs,
                u"iso-8859-15"_qs, u"iso-8859-16"_qs } },
        { "cardimex-convert --enc", { u"--encoding"_qs } },
        { "cardimex-convert --input", { u"--input-encoding"_qs, u"--input-layout"_qs } },
        { "cardimex-convert --input-layout ",
            { u"cardimex"_qs, u"google"_qs, u"outlook"_qs, u"all"_qs, u"thunderbird"_qs, u"yahoo"_qs,
                u"linkedin"_qs } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(complete(QLatin1String(c.line)), sorted(c.matches));
    }
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionTest, ::testing::Values(Shell::Bash, Shell::Zsh, Shell::Fish),
    [](const ::testing::TestParamInfo<Shell> &param) { return std::string(shellName(param.param)); });

} // namespace
