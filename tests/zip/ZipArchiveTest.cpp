// SPDX-License-Identifier: GPL-3.0-or-later
// The zip archive reader and writer: the name rules, the writer's entries, archives made
// by another tool (tests/fixtures/zip, see make_fixtures.py there), and broken archives.
#include "ZipArchive.h"
#include "TestConfig.h"
#include "ZipTestDevices.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<QString, QByteArray>>;

// An archive made by the writer: the files in order (a name ending in "/" is a folder).
QByteArray archiveOf(const Files &files)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TZipArchive zip;
    zip.CreateArchive(buffer);
    for (const auto &[name, data] : files) {
        if (name.endsWith(QLatin1Char('/'))) {
            zip.CreateFolder(name);
            continue;
        }
        std::unique_ptr<QIODevice> stream = zip.CreateFile(name);
        EXPECT_EQ(stream->write(data), data.size());
    }
    zip.Close();
    return buffer.data();
}

QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(CARDIMEX_FIXTURES_DIR "/zip/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Opens bytes as an archive held by the caller's buffer.
struct OpenedArchive
{
    explicit OpenedArchive(QByteArray bytes)
        : data(std::move(bytes))
    {
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        zip.OpenArchive(buffer);
    }
    QByteArray data;
    QBuffer buffer;
    TZipArchive zip;
};

QString openFailure(const QByteArray &bytes)
{
    try {
        OpenedArchive archive(bytes);
        return QString();
    } catch (const EZipError &error) {
        return error.message();
    }
}

QString readFailure(
    const QByteArray &bytes, const QString &name, quint64 limit = TZipArchive::DefaultMaxUncompressedSize)
{
    OpenedArchive archive(bytes);
    archive.zip.SetMaxUncompressedSize(limit);
    try {
        archive.zip.ReadFile(name);
        return QString();
    } catch (const EZipError &error) {
        return error.message();
    }
}

void patch32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void patch16(QByteArray &bytes, qsizetype at, quint16 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

quint32 read32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Offsets in a one-entry archive made by archiveOf: the local header at 0, the central
// record where the end record says, the end record in the last 22 bytes.
qsizetype centralOffset(const QByteArray &bytes)
{
    return qsizetype(read32(bytes, bytes.size() - 22 + 16));
}

QByteArray zeros(qsizetype size)
{
    return QByteArray(size, '\0');
}

} // namespace

// ---- names ----

TEST(ZipArchiveNames, LookupsIgnoreSlashKindDriveLeadingSlashAndAsciiCase)
{
    OpenedArchive archive(archiveOf({ { QStringLiteral("Dir\\File.EXE"), "program" } }));
    for (const char *name : { "dir/file.exe", "/DIR/file.exe", "C:/dir/file.exe", "c:\\DIR\\FILE.exe", "Dir/File.EXE" })
        EXPECT_TRUE(archive.zip.Exists(QString::fromUtf8(name))) << name;
    EXPECT_FALSE(archive.zip.Exists(QStringLiteral("file.exe")));
    EXPECT_FALSE(archive.zip.Exists(QStringLiteral("dir/file.ex")));
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("/DIR/FILE.EXE")), "program");
}

TEST(ZipArchiveNames, NormalizedNameDropsTheDriveAndOneLeadingSlash)
{
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral("C:/dir/file.exe"), QStringLiteral("dir/file.exe") },
        { QStringLiteral("C:\\dir\\file.exe"), QStringLiteral("dir/file.exe") },
        { QStringLiteral("/dir/file.exe"), QStringLiteral("dir/file.exe") },
        { QStringLiteral("//dir/file.exe"), QStringLiteral("/dir/file.exe") },
        { QStringLiteral(":/file"), QStringLiteral(":/file") }, // no drive before the colon
        { QStringLiteral("dir/File.EXE"), QStringLiteral("dir/File.EXE") },
    };
    for (const auto &[name, normalized] : cases)
        EXPECT_EQ(TZipEntry::NormalizeName(name), normalized) << name.toStdString();
}

TEST(ZipArchiveNames, OnlyAsciiLettersIgnoreCase)
{
    OpenedArchive archive(fixture("utf8-names.zip"));
    EXPECT_TRUE(archive.zip.Exists(QStringLiteral("STRAßE.TXT")));
    EXPECT_FALSE(archive.zip.Exists(QStringLiteral("GRÜSSE/ファイル.txt")));
    EXPECT_FALSE(archive.zip.Exists(QStringLiteral("GRÜßE/ファイル.txt"))); // Ü is not ASCII
    EXPECT_TRUE(archive.zip.Exists(QStringLiteral("grüße/ファイル.TXT")));
}

TEST(ZipArchiveNames, LaterOfTwoEqualNamesIsFoundAndBothCount)
{
    OpenedArchive archive(fixture("duplicate-names.zip"));
    EXPECT_EQ(archive.zip.ZipEntries().Count(), 3);
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("same.txt")), "second");
    EXPECT_EQ(archive.zip.ZipEntries().GetEntry(0)->FileName(), QStringLiteral("Same.txt"));
    EXPECT_EQ(archive.zip.ZipEntries().GetUncompressedSize(QStringLiteral("SAME.TXT")), 6u);
    EXPECT_EQ(archive.zip.ZipEntries().GetUncompressedSize(QStringLiteral("missing.txt")), 0u);
    EXPECT_EQ(archive.zip.OpenFile(QStringLiteral("missing.txt")), nullptr);
}

// ---- archives made by another tool ----

TEST(ZipArchiveInterop, EntriesWithDataDescriptorsReadWhole)
{
    OpenedArchive archive(fixture("descriptors.zip"));
    const TZipEntry *program = archive.zip.ZipEntries().GetEntryByName(QStringLiteral("cardimex"));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->Central().Flags & ZipFlagDataDescriptor);
    EXPECT_EQ(program->Local().CompressedSize, 0u); // the sizes are only in the descriptor
    EXPECT_EQ(program->CompressionMethod(), cmDeflated);

    QByteArray expected;
    for (int i = 0; i < 64; ++i) {
        for (int byte = 0; byte < 256; ++byte)
            expected.append(char(byte));
    }
    expected += "#!/bin/sh\necho new\n";
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("cardimex")), expected);
    EXPECT_EQ(archive.zip.ZipEntries().GetUncompressedSize(QStringLiteral("cardimex")), quint32(expected.size()));
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("docs/readme.txt")), QByteArray("Cardimex update\n").repeated(40));
}

TEST(ZipArchiveInterop, Utf8FlaggedNamesAreDecodedAsUtf8)
{
    OpenedArchive archive(fixture("utf8-names.zip"));
    ASSERT_EQ(archive.zip.ZipEntries().Count(), 2);
    EXPECT_EQ(archive.zip.ZipEntries().GetEntry(0)->FileName(), QStringLiteral("Grüße/ファイル.txt"));
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("Grüße/ファイル.txt")), QStringLiteral("grüße").toUtf8());
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("Straße.txt")), "street");
}

TEST(ZipArchiveInterop, NamesWithoutTheFlagAreInTheAnsiCodePage)
{
    QByteArray bytes = archiveOf({ { QStringLiteral("caf\u00e9.txt"), "x" } });
    // Turn the writer's UTF-8 name into the code page's (1252 in the tests): é is E9.
    const qsizetype central = centralOffset(bytes);
    QByteArray legacy = QByteArray("caf\xe9.txt");
    bytes = bytes.left(30) + legacy + bytes.mid(30 + 9, central - 39) + bytes.mid(central, 46) + legacy
        + bytes.mid(central + 46 + 9);
    patch16(bytes, 6, 0);
    patch16(bytes, 26, quint16(legacy.size()));
    const qsizetype newCentral = central - 1;
    patch16(bytes, newCentral + 8, 0);
    patch16(bytes, newCentral + 28, quint16(legacy.size()));
    patch32(bytes, bytes.size() - 22 + 12, quint32(46 + legacy.size()));
    patch32(bytes, bytes.size() - 22 + 16, quint32(newCentral));
    OpenedArchive archive(bytes);
    EXPECT_EQ(archive.zip.ZipEntries().GetEntry(0)->FileName(), QStringLiteral("caf\u00e9.txt"));
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("CAF\u00e9.txt")), "x");
}

TEST(ZipArchiveInterop, WrittenArchivesReadBackInPython)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.zip"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(archiveOf({ { QStringLiteral("a/b/c.txt"), QByteArray("hello ").repeated(1000) },
        { QStringLiteral("empty.txt"), QByteArray() }, { QStringLiteral("Grüße.txt"), "ü" } }));
    file.close();
    const QString script
        = QStringLiteral("import sys, zipfile\n"
                         "z = zipfile.ZipFile(sys.argv[1])\n"
                         "assert z.testzip() is None\n"
                         "print('|'.join(i.filename + ':' + str(i.file_size) for i in z.infolist()))\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), script, path });
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
        QStringLiteral("a/:0|a/b/:0|a/b/c.txt:6000|empty.txt:0|Grüße.txt:2"));
}

// ---- the writer ----

TEST(ZipArchiveWriter, EmptyArchiveIsTheEndRecordAloneAndOpens)
{
    const QByteArray bytes = archiveOf({});
    EXPECT_EQ(bytes.size(), 22);
    OpenedArchive archive(bytes);
    EXPECT_EQ(archive.zip.ZipEntries().Count(), 0);
    EXPECT_EQ(archive.zip.OpenFile(QStringLiteral("anything")), nullptr);
}

TEST(ZipArchiveWriter, NestedNameMakesItsFoldersFirst)
{
    OpenedArchive archive(archiveOf({ { QStringLiteral("a/b/c.txt"), "text" }, { QStringLiteral("x/y/z/"), {} } }));
    QStringList names;
    for (qsizetype i = 0; i < archive.zip.ZipEntries().Count(); ++i) {
        const TZipEntry *entry = archive.zip.ZipEntries().GetEntry(i);
        names << entry->FileName() + (entry->IsFolder() ? QStringLiteral(" folder") : QString());
    }
    EXPECT_EQ(
        names, QStringList({ "a/ folder", "a/b/ folder", "a/b/c.txt", "x/ folder", "x/y/ folder", "x/y/z/ folder" }));
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("A\\B\\C.TXT")), "text");
    EXPECT_EQ(archive.zip.ZipEntries().GetEntryByName(QStringLiteral("a/"))->CompressionMethod(), cmStored);
}

TEST(ZipArchiveWriter, FolderOfASingleNameGetsItsSlash)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TZipArchive zip;
    zip.CreateArchive(buffer);
    zip.CreateFolder(QStringLiteral("a"));
    zip.CreateFolder(QStringLiteral("a/b/c"));
    zip.Close();
    OpenedArchive archive(buffer.data());
    ASSERT_EQ(archive.zip.ZipEntries().Count(), 3);
    EXPECT_EQ(archive.zip.ZipEntries().GetEntry(2)->FileName(), QStringLiteral("a/b/c/"));
}

TEST(ZipArchiveWriter, RefusedNamesAndOperations)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TZipArchive zip;
    EXPECT_THROW(zip.CreateFile(QStringLiteral("a.txt")), EZipError); // not creating
    zip.CreateArchive(buffer);
    zip.CreateFile(QStringLiteral("a/b/c.txt"))->write("x");
    const std::vector<std::pair<QString, QString>> cases = {
        { QStringLiteral(""), QStringLiteral("Invalid file name") },
        { QStringLiteral(" \t "), QStringLiteral("Invalid file name") },
        { QStringLiteral("new/ "), QStringLiteral("Invalid file name") },
        { QStringLiteral("A/B/C.TXT"), QStringLiteral("file already exist") },
        { QStringLiteral("C:\\a\\b\\c.txt"), QStringLiteral("file already exist") },
    };
    for (const auto &[name, message] : cases) {
        try {
            zip.CreateFile(name);
            ADD_FAILURE() << "accepted " << name.toStdString();
        } catch (const EZipError &error) {
            EXPECT_EQ(error.message(), message) << name.toStdString();
        }
    }
    // A rejected name keeps the folders made for it.
    EXPECT_TRUE(zip.Exists(QStringLiteral("new/")));
    std::unique_ptr<QIODevice> open = zip.CreateFile(QStringLiteral("d.txt"));
    EXPECT_THROW(zip.CreateFile(QStringLiteral("e.txt")), EZipError); // d.txt is still being written
    open.reset();
    zip.Close();
    OpenedArchive archive(buffer.data());
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("d.txt")), QByteArray());
    try {
        archive.zip.OpenFile(QStringLiteral("a/b/"));
        ADD_FAILURE() << "a folder gave a stream";
    } catch (const EZipError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Can't get the stream for folder"));
    }
}

TEST(ZipArchiveWriter, HeadersCarryTheFinalSizesAndCrc)
{
    const QByteArray data = QByteArray("abcdefgh").repeated(5000);
    const QByteArray bytes = archiveOf({ { QStringLiteral("data.bin"), data } });
    OpenedArchive archive(bytes);
    const TZipEntry *entry = archive.zip.ZipEntries().GetEntry(0);
    EXPECT_EQ(entry->Local().UncompressedSize, quint32(data.size()));
    EXPECT_EQ(entry->Local().Crc32, entry->Central().Crc32);
    EXPECT_EQ(entry->Local().CompressedSize, entry->Central().CompressedSize);
    EXPECT_LT(entry->Central().CompressedSize, 1000u);
    EXPECT_EQ(entry->Central().ExternalAttributes, 0x20u);
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("data.bin")), data);
}

TEST(ZipArchiveWriter, ArchiveByFileNameIsWrittenOnClose)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("made.zip"));
    {
        TZipArchive zip;
        zip.CreateArchive(path);
        zip.CreateFile(QStringLiteral("x.txt"))->write("content");
    } // the destructor writes the directory
    TZipArchive zip;
    zip.OpenArchive(path);
    EXPECT_EQ(zip.ReadFile(QStringLiteral("x.txt")), "content");
    try {
        TZipArchive missing;
        missing.OpenArchive(folder.filePath(QStringLiteral("none.zip")));
        ADD_FAILURE();
    } catch (const EZipError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Cannot open file %1").arg(folder.filePath("none.zip")));
    }
}

// A disk that fills up at any byte of the archive: the writer says so, whether in a local
// header, the data, a patched header, the central directory or the end record.
TEST(ZipArchiveWriter, FullDiskAtAnyByteFailsWithTheReason)
{
    const Files files
        = { { QStringLiteral("a/b.txt"), QByteArray("data ").repeated(50) }, { QStringLiteral("c.txt"), "more" } };
    const qsizetype fullSize = archiveOf(files).size();
    for (qint64 limit = 0; limit < fullSize; ++limit) {
        FailingDevice device(limit);
        device.open(QIODevice::ReadWrite);
        QString message;
        try {
            TZipArchive zip;
            zip.CreateArchive(device);
            for (const auto &[name, data] : files) {
                std::unique_ptr<QIODevice> stream = zip.CreateFile(name);
                stream->write(data);
                stream->close();
            }
            zip.Close();
        } catch (const EZipError &error) {
            message = error.message();
        }
        EXPECT_EQ(message, QStringLiteral("Cannot write the zip archive: No space left on device")) << limit;
    }
}

// ---- the read window ----

TEST(ZipArchiveWindow, SeeksInsideTheEntryOnly)
{
    // The writer deflates: a stored entry is made by hand from one it wrote.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        TZipArchive zip;
        zip.CreateArchive(buffer);
        zip.CreateFile(QStringLiteral("first.txt"))->write("first");
        zip.Close();
    }
    // Rewrite the one entry as stored: method 0, data as is.
    QByteArray stored = buffer.data();
    const QByteArray text = "Hello, window!";
    const qsizetype central = centralOffset(stored);
    const qsizetype dataStart = 30 + 9;
    stored = stored.left(dataStart) + text + stored.mid(central);
    const qsizetype newCentral = dataStart + text.size();
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(text.constData()), uInt(text.size())));
    for (qsizetype header : { qsizetype(0), newCentral }) {
        const qsizetype shift = header == 0 ? 0 : 2;
        patch16(stored, header + 8 + shift, 0);
        patch32(stored, header + 14 + shift, crc);
        patch32(stored, header + 18 + shift, quint32(text.size()));
        patch32(stored, header + 22 + shift, quint32(text.size()));
    }
    patch32(stored, stored.size() - 22 + 16, quint32(newCentral));

    OpenedArchive archive(stored);
    std::unique_ptr<QIODevice> window = archive.zip.OpenFile(QStringLiteral("first.txt"));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isSequential());
    EXPECT_EQ(window->size(), text.size());
    EXPECT_TRUE(window->seek(7));
    EXPECT_EQ(window->read(6), "window");
    EXPECT_TRUE(window->seek(text.size())); // the end itself
    EXPECT_EQ(window->read(10), QByteArray());
    const std::vector<std::pair<qint64, QString>> refused
        = { { text.size() + 1, QStringLiteral("invalid position") }, { -1, QStringLiteral("negative position") } };
    for (const auto &[position, message] : refused) {
        try {
            window->seek(position);
            ADD_FAILURE() << position;
        } catch (const EZipError &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    EXPECT_TRUE(window->seek(0));
    EXPECT_EQ(window->readAll(), text);
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("first.txt")), text);

    stored[dataStart] = 'J'; // "Jello": the stored bytes no longer match their CRC-32
    EXPECT_EQ(readFailure(stored, QStringLiteral("first.txt")),
        QStringLiteral("The zip entry \"first.txt\" is damaged: its CRC-32 does not match"));
}

// ---- broken archives ----

struct BrokenCase
{
    const char *name;
    std::function<QByteArray(QByteArray)> damage;
};

void PrintTo(const BrokenCase &value, std::ostream *out)
{
    *out << value.name;
}

class ZipArchiveBrokenOpen : public testing::TestWithParam<BrokenCase>
{
};

// Every one of these is refused when the archive is opened, with the one message.
TEST_P(ZipArchiveBrokenOpen, IsRefusedWhenOpened)
{
    const QByteArray good = archiveOf({ { QStringLiteral("cardimex"), QByteArray("program ").repeated(100) } });
    ASSERT_EQ(openFailure(good), QString());
    EXPECT_EQ(openFailure(GetParam().damage(good)), QStringLiteral("Can't open zip archive"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ZipArchiveBrokenOpen,
    testing::Values(BrokenCase { "empty_file", [](const QByteArray &) { return QByteArray(); } },
        BrokenCase {
            "shorter_than_an_end_record", [](const QByteArray &) { return QByteArray("PK\x05\x06", 4) + zeros(17); } },
        BrokenCase { "not_a_zip", [](const QByteArray &bytes) { return QByteArray(bytes.size(), 'x'); } },
        BrokenCase {
            "truncated_before_the_end_record", [](const QByteArray &bytes) { return bytes.left(bytes.size() - 10); } },
        BrokenCase { "truncated_in_the_middle", [](const QByteArray &bytes) { return bytes.left(bytes.size() / 2); } },
        BrokenCase { "directory_offset_past_the_end",
            [](QByteArray bytes) {
                patch32(bytes, bytes.size() - 22 + 16, 0x7fffffff);
                return bytes;
            } },
        BrokenCase { "directory_size_past_the_end_record",
            [](QByteArray bytes) {
                patch32(bytes, bytes.size() - 22 + 12, 0xffffffff);
                return bytes;
            } },
        BrokenCase { "more_entries_than_the_directory_holds",
            [](QByteArray bytes) {
                patch16(bytes, bytes.size() - 22 + 10, 2);
                return bytes;
            } },
        BrokenCase { "wrong_central_signature",
            [](QByteArray bytes) {
                bytes[centralOffset(bytes) + 2] = 9;
                return bytes;
            } },
        BrokenCase { "name_longer_than_the_directory",
            [](QByteArray bytes) {
                patch16(bytes, centralOffset(bytes) + 28, 5000);
                return bytes;
            } },
        BrokenCase { "wrong_local_signature",
            [](QByteArray bytes) {
                bytes[3] = 9;
                return bytes;
            } },
        BrokenCase { "local_header_past_the_end",
            [](QByteArray bytes) {
                patch32(bytes, centralOffset(bytes) + 42, 0xfffffff0);
                return bytes;
            } },
        BrokenCase { "data_running_into_the_directory",
            [](QByteArray bytes) {
                patch32(bytes, centralOffset(bytes) + 20, read32(bytes, centralOffset(bytes) + 20) + 1);
                return bytes;
            } },
        BrokenCase { "zip64_markers",
            [](QByteArray bytes) {
                patch32(bytes, centralOffset(bytes) + 20, 0xffffffff);
                return bytes;
            } }),
    [](const testing::TestParamInfo<BrokenCase> &param) { return std::string(param.param.name); });

TEST(ZipArchiveBrokenRead, DamagedEntriesFailWhenReadToTheEnd)
{
    const QByteArray content = QByteArray("program ").repeated(100);
    const QByteArray good = archiveOf({ { QStringLiteral("cardimex"), content } });
    const qsizetype central = centralOffset(good);
    const QString name = QStringLiteral("cardimex");

    QByteArray badCrc = good;
    patch32(badCrc, central + 16, read32(good, central + 16) ^ 1);
    EXPECT_EQ(
        readFailure(badCrc, name), QStringLiteral("The zip entry \"cardimex\" is damaged: its CRC-32 does not match"));

    QByteArray recordedShorter = good;
    patch32(recordedShorter, central + 24, quint32(content.size() - 1));
    EXPECT_EQ(readFailure(recordedShorter, name),
        QStringLiteral("The zip entry \"cardimex\" is damaged: it holds more data than recorded"));

    QByteArray recordedLonger = good;
    patch32(recordedLonger, central + 24, quint32(content.size() + 1));
    EXPECT_EQ(readFailure(recordedLonger, name),
        QStringLiteral("The zip entry \"cardimex\" is damaged: it holds less data than recorded"));

    QByteArray cutData = good; // the deflate stream ends before its last block
    patch32(cutData, central + 20, 4);
    EXPECT_EQ(readFailure(cutData, name), QStringLiteral("The zip entry \"cardimex\" is damaged: its data ends early"));

    QByteArray garbage = good;
    garbage[38] = char(0xff); // the first block header: a reserved block type
    EXPECT_TRUE(readFailure(garbage, name).startsWith(QStringLiteral("The zip entry \"cardimex\" is damaged: ")));

    QByteArray unknownMethod = good;
    patch16(unknownMethod, central + 10, 12); // bzip2
    EXPECT_EQ(readFailure(unknownMethod, name), QStringLiteral("Unsupported compression method"));

    EXPECT_EQ(readFailure(good, name), QString());
}

TEST(ZipArchiveBrokenRead, EntriesAboveTheLimitAreRefused)
{
    const QByteArray good = archiveOf({ { QStringLiteral("cardimex"), QByteArray(1000, 'x') } });
    EXPECT_EQ(readFailure(good, QStringLiteral("cardimex"), 999),
        QStringLiteral("The zip entry \"cardimex\" is too large: 1000 bytes, at most 999 are accepted"));
    EXPECT_EQ(readFailure(good, QStringLiteral("cardimex"), 1000), QString());
}

// A bomb: 64 MB of zeros deflate to about 64 KB; recorded as 1000 bytes, reading stops
// right after the 1000th byte instead of inflating it all.
TEST(ZipArchiveBrokenRead, InflationStopsPastTheRecordedSize)
{
    QByteArray bytes = archiveOf({ { QStringLiteral("bomb"), QByteArray(64 * 1024 * 1024, '\0') } });
    patch32(bytes, centralOffset(bytes) + 24, 1000);
    OpenedArchive archive(bytes);
    std::unique_ptr<QIODevice> stream = archive.zip.OpenFile(QStringLiteral("bomb"));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    qint64 got = 0;
    while ((got = stream->read(buffer.data(), buffer.size())) > 0)
        total += got;
    EXPECT_EQ(got, -1);
    EXPECT_LE(total, 1001);
    EXPECT_EQ(
        stream->errorString(), QStringLiteral("The zip entry \"bomb\" is damaged: it holds more data than recorded"));
}

// ---- the end record ----

TEST(ZipArchiveEndRecord, LongestCommentIsSkipped)
{
    QByteArray bytes = archiveOf({ { QStringLiteral("a.txt"), "alpha" } });
    patch16(bytes, bytes.size() - 2, 65535);
    bytes += QByteArray(65535, 'C');
    OpenedArchive archive(bytes);
    EXPECT_EQ(archive.zip.ReadFile(QStringLiteral("a.txt")), "alpha");
}

TEST(ZipArchiveEndRecord, SignatureInTheCommentIsTakenForTheRecord)
{
    QByteArray bytes = archiveOf({ { QStringLiteral("a.txt"), "alpha" } });
    const QByteArray comment = QByteArray("PK\x05\x06", 4) + zeros(18);
    patch16(bytes, bytes.size() - 2, quint16(comment.size()));
    bytes += comment;
    // The false record says: no entries.
    OpenedArchive archive(bytes);
    EXPECT_EQ(archive.zip.ZipEntries().Count(), 0);
}
