// SPDX-License-Identifier: GPL-3.0-or-later
// The starter, cardimex-convert: its heap settings joined to the user's GLIBC_TUNABLES
// (the user's values win), handed to the converter with the user's own, which the
// converter puts back; and the starter finding the converter where the install puts it.
#include "HeapTunables.h"
#include "ProgramRun.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

const QString Starter = QStringLiteral(CARDIMEX_BINARY_DIR "/cli/cardimex-convert");
// Two settings of ours, for the merge rules; the starter itself sets the second alone.
const char Ours[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";
const char StartersOwn[] = "glibc.malloc.top_pad=67108864";

std::string merged(const char *user)
{
    const std::unique_ptr<char, decltype(&std::free)> text(HeapTunables::merged(user, Ours), &std::free);
    return text ? std::string(text.get()) : std::string("(out of memory)");
}

TEST(HeapTunables, oursAreAppendedToTheUsersAndTheUsersValuesWin)
{
    const struct
    {
        const char *user;
        const char *expected;
    } cases[] = {
        { nullptr, Ours },
        { "", Ours },
        { "glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864" },
        // The user's own value of one of ours stays and ours is left out.
        { "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0:glibc.malloc.top_pad=67108864" },
        { "glibc.malloc.top_pad=0:glibc.malloc.arena_max=2",
            "glibc.malloc.top_pad=0:glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1" },
        { "glibc.malloc.top_pad=1:glibc.malloc.hugetlb=2", "glibc.malloc.top_pad=1:glibc.malloc.hugetlb=2" },
        // A name that only begins like one of ours, or one of ours without a value, sets nothing of ours.
        { "glibc.malloc.hugetlbx=0:glibc.malloc.top_pad",
            "glibc.malloc.hugetlbx=0:glibc.malloc.top_pad:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864" },
        // A value that reads like a name is not one.
        { "glibc.rtld.x=glibc.malloc.hugetlb",
            "glibc.rtld.x=glibc.malloc.hugetlb:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864" },
        // No empty item from a trailing separator.
        { "glibc.malloc.arena_max=2:",
            "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(merged(c.user), c.expected) << (c.user ? c.user : "(unset)");
}

// Sets or unsets an environment variable for one scope, and puts it back after.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, std::optional<const char *> value)
        : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = old;
        set(value ? std::optional<std::string>(*value) : std::nullopt);
    }
    ~ScopedVariable() { set(m_old); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    void set(const std::optional<std::string> &value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }

    const char *m_name;
    std::optional<std::string> m_old;
};

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(HeapTunables, theConverterPutsTheUsersTunablesBack)
{
    const struct
    {
        std::optional<const char *> tunables;
        std::optional<const char *> user;
        std::optional<std::string> expected;
    } cases[] = {
        // Started by the starter: the user's own, or none.
        { "glibc.malloc.hugetlb=0:glibc.malloc.top_pad=67108864", "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0" },
        { Ours, "", std::nullopt },
        // Started directly: the environment stays as it is.
        { "glibc.malloc.arena_max=2", std::nullopt, "glibc.malloc.arena_max=2" },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.value_or("(no user variable)"));
        ScopedVariable tunables("GLIBC_TUNABLES", c.tunables);
        ScopedVariable user(HeapTunables::UserVariable, c.user);
        HeapTunables::restoreUsers();
        EXPECT_EQ(variable("GLIBC_TUNABLES"), c.expected);
        EXPECT_EQ(variable(HeapTunables::UserVariable), std::nullopt);
    }
}

ProgramRun run(const QString &program, const QStringList &arguments, const std::optional<QString> &userTunables)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"GLIBC_TUNABLES"_qs);
    environment.remove(QString::fromLatin1(HeapTunables::UserVariable));
    if (userTunables)
        environment.insert(u"GLIBC_TUNABLES"_qs, *userTunables);
    environment.insert(u"LC_ALL"_qs, u"C.UTF-8"_qs);
    process.setProcessEnvironment(environment);
    return runToEnd(process, program, arguments);
}

bool writeExecutable(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ReadOwner);
}

// The built starter copied into a folder of its own, beside a stand-in converter that
// prints the environment it was given and its arguments.
class StarterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFileInfo(Starter).isExecutable()) << "build the cardimex-convert target first";
        m_starter = m_dir.filePath(u"cardimex-convert"_qs);
        ASSERT_TRUE(QFile::copy(Starter, m_starter));
        ASSERT_TRUE(writeExecutable(m_dir.filePath(u"cardimex-convert-core"_qs),
            "#!/bin/sh\n"
            "echo \"GLIBC_TUNABLES=${GLIBC_TUNABLES-(unset)}\"\n"
            "echo \"USER=${CARDIMEX_USER_GLIBC_TUNABLES-(unset)}\"\n"
            "echo \"ARGS=$*\"\n"
            "exit 3\n"));
    }

    QTemporaryDir m_dir;
    QString m_starter;
};

TEST_F(StarterTest, givesTheConverterOurTunablesAfterTheUsersAndTheUsersOwnBesideThem)
{
    const struct
    {
        std::optional<QString> user;
        QByteArray expected;
    } cases[] = {
        { std::nullopt, QByteArray("GLIBC_TUNABLES=") + StartersOwn + "\nUSER=\n" },
        { u"glibc.malloc.hugetlb=0"_qs,
            "GLIBC_TUNABLES=glibc.malloc.hugetlb=0:glibc.malloc.top_pad=67108864\nUSER=glibc.malloc.hugetlb=0\n" },
        { u"glibc.malloc.arena_max=2"_qs,
            QByteArray("GLIBC_TUNABLES=glibc.malloc.arena_max=2:") + StartersOwn
                + "\nUSER=glibc.malloc.arena_max=2\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user.value_or(u"(unset)"_qs).toStdString());
        const ProgramRun result = run(m_starter, { u"in.vcf"_qs, u"-o"_qs, u"two words.csv"_qs }, c.user);
        EXPECT_EQ(result.exitCode, 3) << result.err.toStdString(); // the converter's exit code
        EXPECT_EQ(result.out, c.expected + "ARGS=in.vcf -o two words.csv\n");
    }
}

TEST_F(StarterTest, saysSoWhenThereIsNoConverterToStart)
{
    ASSERT_TRUE(QFile::remove(m_dir.filePath(u"cardimex-convert-core"_qs)));
    const ProgramRun result = run(m_starter, { u"--help"_qs }, std::nullopt);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.startsWith("cardimex-convert: cannot start \"")) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains("cardimex-convert-core\": No such file or directory")) << result.err.toStdString();
}

// The converter's programs installed by the build's install rules into a new prefix:
// the starter in bin finds the converter where it was put and converts.
TEST(ConverterInstall, theInstalledStarterStartsTheInstalledConverter)
{
    const QString cmake = QStandardPaths::findExecutable(u"cmake"_qs);
    if (cmake.isEmpty())
        GTEST_SKIP() << "cmake is not on the PATH";
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    const ProgramRun install = run(cmake,
        { u"--install"_qs, QStringLiteral(CARDIMEX_BINARY_DIR), u"--prefix"_qs, prefix.path(), u"--component"_qs,
            u"converter"_qs },
        std::nullopt);
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString() << install.out.toStdString();

    const QString starter = prefix.filePath(u"bin/cardimex-convert"_qs);
    EXPECT_TRUE(QFileInfo(starter).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(prefix.filePath(u"bin/cardimex-convert-core"_qs)))
        << "the converter proper is no command of its own";
    const QString out = prefix.filePath(u"out.csv"_qs);
    const ProgramRun converted = run(starter,
        { QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/two-people-3.0.vcf"), u"-o"_qs, out, u"--quiet"_qs,
            u"--encoding"_qs, u"utf-8"_qs }, // no byte-order mark, whatever the locale
        u"glibc.malloc.arena_max=2"_qs);
    EXPECT_EQ(converted.exitCode, 0) << converted.err.toStdString();
    QFile csv(out);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("Full Name,")) << "the CSV table's header";
}

} // namespace
