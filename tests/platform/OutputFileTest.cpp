// SPDX-License-Identifier: GPL-3.0-or-later
// The one atomic output: the target checks, the unbuffered temporary file, and what a
// failed or cut-short write leaves behind (nothing, and an existing file as it was).
#include "OutputFile.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Cause = OutputFile::EOutputFileError::Cause;

class OutputFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_existing = m_dir.filePath(QStringLiteral("existing.txt"));
        QFile file(m_existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content");
    }

    QByteArray bytesOf(const QString &fileName) const
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString filesInFolder() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' '); }

    QTemporaryDir m_dir;
    QString m_existing;
};

TEST_F(OutputFileTest, refusesAnUnfitTargetBeforeWriting)
{
    const struct
    {
        QString fileName;
        bool overwrite;
        Cause cause;
        const char *reason;
    } cases[] = {
        { QString(), true, Cause::NoName, "no file name" },
        { m_dir.path(), true, Cause::Folder, "folder" },
        { m_existing, false, Cause::Exists, "already exists" },
        { m_dir.filePath(QStringLiteral("no-such-folder/out.txt")), true, Cause::Create, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        bool called = false;
        try {
            OutputFile::writeAtomically(c.fileName, c.overwrite, [&](QIODevice &) { called = true; });
            ADD_FAILURE() << "no error";
        } catch (const OutputFile::EOutputFileError &e) {
            EXPECT_EQ(e.cause(), c.cause);
            EXPECT_EQ(e.fileName(), c.fileName);
            EXPECT_TRUE(e.reason().contains(QLatin1String(c.reason))) << e.reason().toStdString();
            EXPECT_FALSE(e.reason().isEmpty());
            if (c.cause != Cause::NoName) {
                EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(c.fileName))) << e.message().toStdString();
            }
        }
        EXPECT_FALSE(called) << "the writer never runs for a target that cannot be written";
    }
    // checkTarget alone gives the same answers, and none for a fit target.
    EXPECT_THROW(OutputFile::checkTarget(m_existing, false), OutputFile::EOutputFileError);
    EXPECT_NO_THROW(OutputFile::checkTarget(m_existing, true));
    EXPECT_NO_THROW(OutputFile::checkTarget(m_dir.filePath(QStringLiteral("new.txt")), false));
    EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
}

TEST_F(OutputFileTest, replacesTheTargetOnlyWhenTheWriterIsDone)
{
    OutputFile::writeAtomically(m_existing, true, [&](QIODevice &device) {
        device.write("new ");
        // Until the writer returns, the target is the old file.
        EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
        device.write("content");
    });
    EXPECT_EQ(bytesOf(m_existing), QByteArray("new content"));
    EXPECT_EQ(filesInFolder(), u"existing.txt"_qs);
}

TEST_F(OutputFileTest, aWriterErrorPassesUnchangedAndLeavesNothing)
{
    struct WriterError
    {
        int code;
    };
    for (const QString &target : { m_existing, m_dir.filePath(QStringLiteral("fresh.txt")) }) {
        try {
            OutputFile::writeAtomically(target, true, [](QIODevice &device) {
                device.write("partial");
                throw WriterError { 7 };
            });
            ADD_FAILURE() << "no error";
        } catch (const WriterError &e) {
            EXPECT_EQ(e.code, 7);
        }
    }
    EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
    EXPECT_EQ(filesInFolder(), u"existing.txt"_qs);
}

TEST_F(OutputFileTest, aWriteCutShortIsReportedByTheWriteItself)
{
    // A full disk stops a write part-way: below and above a file buffer's size, the write
    // that fell short says so at once, never only at the commit.
    for (const qsizetype size : { qsizetype(2000), qsizetype(64 * 1024) }) {
        const QByteArray bytes(size, 'x');
        QString reason;
        {
            FileSizeLimit limit(1024);
            EXPECT_THROW(OutputFile::writeAtomically(m_existing, true,
                             [&](QIODevice &device) {
                                 if (device.write(bytes) != bytes.size()) {
                                     reason = device.errorString();
                                     throw std::runtime_error("short");
                                 }
                             }),
                std::runtime_error)
                << size;
        }
        EXPECT_TRUE(reason.contains(QLatin1String("disk full"))) << reason.toStdString();
        EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
        EXPECT_EQ(filesInFolder(), u"existing.txt"_qs);
    }
}

TEST_F(OutputFileTest, aFileThatAppearsWhileWritingIsNotReplacedWithoutOverwrite)
{
    const QString target = m_dir.filePath(QStringLiteral("late.txt"));
    try {
        OutputFile::writeAtomically(target, false, [&](QIODevice &device) {
            device.write("ours");
            QFile other(target);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("theirs");
        });
        ADD_FAILURE() << "no error";
    } catch (const OutputFile::EOutputFileError &e) {
        EXPECT_EQ(e.cause(), Cause::Exists);
    }
    EXPECT_EQ(bytesOf(target), QByteArray("theirs"));
    EXPECT_EQ(filesInFolder(), u"existing.txt late.txt"_qs);
}

TEST_F(OutputFileTest, twoWritersOfOneNewNameNeverReplaceEachOther)
{
    // The second writer commits while the first is still writing: the first commit then
    // finds the name taken and says so; the second writer's file stays.
    const QString target = m_dir.filePath(QStringLiteral("race.txt"));
    Cause firstCause = Cause::NoName;
    try {
        OutputFile::writeAtomically(target, false, [&](QIODevice &device) {
            device.write("first");
            OutputFile::writeAtomically(target, false, [](QIODevice &second) { second.write("second"); });
        });
        ADD_FAILURE() << "both writers succeeded";
    } catch (const OutputFile::EOutputFileError &e) {
        firstCause = e.cause();
        EXPECT_TRUE(e.reason().contains(QLatin1String("already exists"))) << e.reason().toStdString();
    }
    EXPECT_EQ(firstCause, Cause::Exists);
    EXPECT_EQ(bytesOf(target), QByteArray("second"));
    EXPECT_EQ(filesInFolder(), u"existing.txt race.txt"_qs);
}

TEST_F(OutputFileTest, aLinkIsNeverFollowed)
{
    // A dangling link counts as an entry: without overwrite it is refused, and the file it
    // names is not created. With overwrite an own link is replaced itself (the file it
    // points to keeps its bytes).
    const QString victim = m_dir.filePath(QStringLiteral("victim.txt"));
    const QString dangling = m_dir.filePath(QStringLiteral("dangling.csv"));
    const QString link = m_dir.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(victim, dangling));
    ASSERT_TRUE(QFile::link(m_existing, link));
    for (const QString &target : { dangling, link }) {
        SCOPED_TRACE(target.toStdString());
        try {
            OutputFile::writeAtomically(target, false, [](QIODevice &device) { device.write("attack"); });
            ADD_FAILURE() << "no error";
        } catch (const OutputFile::EOutputFileError &e) {
            EXPECT_EQ(e.cause(), Cause::Exists);
            EXPECT_TRUE(e.reason().contains(QLatin1String("symbolic link"))) << e.reason().toStdString();
        }
        EXPECT_THROW(OutputFile::checkTarget(target, false), OutputFile::EOutputFileError);
    }
    EXPECT_FALSE(QFileInfo::exists(victim));

    OutputFile::writeAtomically(link, true, [](QIODevice &device) { device.write("new"); });
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(link), QByteArray("new"));
    EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
}

TEST_F(OutputFileTest, anotherUsersLinkInAStickyFolderIsRefusedWithOverwrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    const QString shared = m_dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkdir(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString link = shared + QStringLiteral("/out.csv");
    ASSERT_TRUE(QFile::link(m_existing, link));
    const uid_t nobody = 65534;
    ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), nobody, nobody), 0);
    for (const bool overwrite : { false, true }) {
        SCOPED_TRACE(overwrite);
        try {
            OutputFile::writeAtomically(link, overwrite, [](QIODevice &device) { device.write("attack"); });
            ADD_FAILURE() << "no error";
        } catch (const OutputFile::EOutputFileError &e) {
            EXPECT_EQ(e.cause(), overwrite ? Cause::Link : Cause::Exists);
            EXPECT_TRUE(e.message().contains(link)) << e.message().toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(bytesOf(m_existing), QByteArray("old content"));
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("out.csv") });
}

TEST_F(OutputFileTest, aDeviceOrFifoIsNeverReplaced)
{
    const QString fifo = m_dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct stat before
    {
    };
    ASSERT_EQ(::lstat("/dev/null", &before), 0);
    for (const QString &target : { QStringLiteral("/dev/null"), fifo }) {
        for (const bool overwrite : { false, true }) {
            SCOPED_TRACE(target.toStdString() + (overwrite ? " with overwrite" : ""));
            bool called = false;
            try {
                OutputFile::writeAtomically(target, overwrite, [&](QIODevice &) { called = true; });
                ADD_FAILURE() << "no error";
            } catch (const OutputFile::EOutputFileError &e) {
                EXPECT_EQ(e.cause(), Cause::Special);
                EXPECT_TRUE(e.reason().contains(QLatin1String("not a regular file"))) << e.reason().toStdString();
            }
            EXPECT_FALSE(called);
        }
    }
    struct stat after
    {
    };
    ASSERT_EQ(::lstat("/dev/null", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
}

TEST_F(OutputFileTest, aReplacementKeepsTheModeAndTheDeviceNamesTheTarget)
{
    ASSERT_EQ(::chmod(QFile::encodeName(m_existing).constData(), 0751), 0);
    QString deviceName;
    OutputFile::writeAtomically(m_existing, true, [&](QIODevice &device) {
        deviceName = qobject_cast<QFileDevice *>(&device)->fileName();
        device.write("program");
    });
    EXPECT_EQ(deviceName, m_existing);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(m_existing).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(bytesOf(m_existing), QByteArray("program"));
}

} // namespace
