// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's streams: standard input read whole up to its limit, writes that fail
// on a full device, and an in-place output that is no longer a pipe or a device.
#include "Streams.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads what a writer thread puts into a pipe, with the limit given.
QByteArray readThroughPipe(const QByteArray &bytes, qint64 limit)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::thread writer([&bytes, fd = fds[1]] {
        // The reader takes one byte past its limit before it stops: with limits at most one
        // short of the bytes it reads them all, and this never writes into a closed pipe.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::close(fd);
    });
    QByteArray read;
    try {
        read = Streams::readAll(fds[0], limit, QStringLiteral("standard input"));
    } catch (...) {
        ::close(fds[0]);
        writer.join();
        throw;
    }
    ::close(fds[0]);
    writer.join();
    return read;
}

TEST(StreamsTest, readAllTakesEveryByteUpToTheLimit)
{
    QByteArray bytes(3 << 20, Qt::Uninitialized); // several reads and several growths
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    EXPECT_EQ(readThroughPipe(bytes, bytes.size()), bytes) << "exactly the limit is accepted";
    EXPECT_EQ(readThroughPipe(QByteArray(), 10), QByteArray());
    try {
        readThroughPipe(bytes, bytes.size() - 1);
        ADD_FAILURE() << "one byte past the limit was read";
    } catch (const CardimexError &e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("cannot read standard input: it holds more than %1 bytes; save it to a file and name "
                           "the file instead")
                .arg(bytes.size() - 1));
    }
}

TEST(StreamsTest, aFailedWriteNamesTheOutputAndTheReason)
{
    const int fd = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    try {
        Streams::writeAll(fd, QByteArray(100, 'x'), QStringLiteral("standard output"));
        ADD_FAILURE() << "a write to /dev/full succeeded";
    } catch (const CardimexError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("cannot write standard output: No space left on device"));
    }
    ::close(fd);
}

TEST(StreamsTest, targetsByKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(fifo, link));
    EXPECT_EQ(Streams::targetOf(QStringLiteral("-")), Streams::Target::StandardOutput);
    EXPECT_EQ(Streams::targetOf(QStringLiteral("/dev/stdout")), Streams::Target::StandardOutput);
    EXPECT_EQ(Streams::targetOf(fifo), Streams::Target::InPlace);
    EXPECT_EQ(Streams::targetOf(link), Streams::Target::InPlace) << "as /dev/fd/N is a link to its pipe";
    EXPECT_EQ(Streams::targetOf(QStringLiteral("/dev/null")), Streams::Target::InPlace);
    EXPECT_EQ(Streams::targetOf(dir.filePath(QStringLiteral("new.csv"))), Streams::Target::File);
    EXPECT_EQ(Streams::targetOf(dir.path()), Streams::Target::File) << "a folder is the file writer's to refuse";
}

// What was a pipe when the converter looked may be a file when it opens it: that file is
// neither written nor cut short.
TEST(StreamsTest, anInPlaceOutputThatBecameAFileIsLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("was-a-fifo"));
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    try {
        Streams::writeStream(Streams::Target::InPlace, name, "new bytes");
        ADD_FAILURE() << "a regular file was written in place";
    } catch (const CardimexError &e) {
        EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("no longer a pipe"))) << e.message().toStdString();
    }
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

} // namespace
