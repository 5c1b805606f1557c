// SPDX-License-Identifier: GPL-3.0-or-later
// Every fuzz target over its checked-in seed corpus (tests/fuzz/corpus/<target>/) and
// over every input the fuzzer once failed on (tests/fixtures/fuzz-crashes/<target>/), in
// the normal build: what was fixed stays fixed, also where the fuzzer is not run.
#include "FuzzTarget.h"
#include "TestConfig.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

std::vector<std::string> targetNames()
{
    std::vector<std::string> names;
    for (const auto &entry : fuzz::targets())
        names.push_back(entry.first);
    return names;
}

QStringList inputFiles(const QString &folder)
{
    QStringList files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        files.append(dir.filePath(name));
    return files;
}

// Runs the target over every file of the folder; a broken invariant fails with the file's name.
void replay(const std::string &target, const QStringList &files)
{
    const fuzz::TargetFunction run = fuzz::targets().at(target);
    for (const QString &path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        try {
            run(reinterpret_cast<const uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size()));
        } catch (const fuzz::CheckFailure &failure) {
            ADD_FAILURE() << path.toStdString() << "\n" << failure.what();
        }
    }
}

class FuzzReplay : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzReplay, seedCorpusPassesTheTarget)
{
    const QStringList files = inputFiles(
        QStringLiteral(CARDIMEX_SOURCE_DIR "/tests/fuzz/corpus/%1").arg(QString::fromStdString(GetParam())));
    ASSERT_FALSE(files.isEmpty()) << "no seed corpus for " << GetParam();
    replay(GetParam(), files);
}

TEST_P(FuzzReplay, savedCrashesPassTheTarget)
{
    const QStringList files
        = inputFiles(QStringLiteral(CARDIMEX_FIXTURES_DIR "/fuzz-crashes/%1").arg(QString::fromStdString(GetParam())));
    if (files.isEmpty())
        GTEST_SKIP() << "no crash saved for " << GetParam();
    replay(GetParam(), files);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(targetNames()),
    [](const testing::TestParamInfo<std::string> &p) { return p.param; });

} // namespace
