// SPDX-License-Identifier: GPL-3.0-or-later
// The one atomic output: the target checks, the unbuffered temporary file, and what a
// failed or cut-short write leaves behind (nothing, and an existing file as it was).
#include "OutputFile.h"
#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

} // namespace
