// SPDX-License-Identifier: GPL-3.0-or-later
// A small, strict zip reader for the writer tests: parses the end record, the central
// directory and every local header, inflates the data and reports any disagreement
// between the two headers of an entry as a test failure.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

struct ZipTestEntry
{
    QString name;
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 time = 0;
    quint16 date = 0;
    quint32 crc = 0;
    quint32 compressedSize = 0;
    quint32 uncompressedSize = 0;
    quint32 headerOffset = 0;
    QByteArray data; // inflated
};

class ZipTestReader
{
public:
    explicit ZipTestReader(const QByteArray &zip)
        : m_zip(zip)
    {
        parse();
    }

    const std::vector<ZipTestEntry> &entries() const { return m_entries; }
    bool ok() const { return m_ok; }
    QStringList names() const
    {
        QStringList result;
        for (const ZipTestEntry &entry : m_entries)
            result << entry.name;
        return result;
    }
    const ZipTestEntry *find(const QString &name) const
    {
        for (const ZipTestEntry &entry : m_entries) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }
    QByteArray data(const QString &name) const
    {
        const ZipTestEntry *entry = find(name);
        return entry ? entry->data : QByteArray();
    }

    static QByteArray inflateRaw(const QByteArray &compressed, qsizetype expectedSize)
    {
        QByteArray out(expectedSize, Qt::Uninitialized);
        z_stream stream {};
        inflateInit2(&stream, -MAX_WBITS);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
        stream.avail_in = uInt(compressed.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        const int result = inflate(&stream, Z_FINISH);
        const bool complete = result == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
        inflateEnd(&stream);
        return complete ? out : QByteArray("<inflate failed>");
    }

private:
    quint16 u16(qsizetype at) const { return qFromLittleEndian<quint16>(m_zip.constData() + at); }
    quint32 u32(qsizetype at) const { return qFromLittleEndian<quint32>(m_zip.constData() + at); }

    void parse()
    {
        m_ok = false;
        const qsizetype end = m_zip.size() - 22;
        ASSERT_GE(end, 0) << "shorter than an end record";
        ASSERT_EQ(u32(end), 0x06054b50u) << "no end record without comment at the end";
        EXPECT_EQ(u16(end + 4), 0);
        EXPECT_EQ(u16(end + 6), 0);
        const quint16 count = u16(end + 8);
        EXPECT_EQ(u16(end + 10), count);
        const quint32 directorySize = u32(end + 12);
        const quint32 directoryOffset = u32(end + 16);
        EXPECT_EQ(u16(end + 20), 0);
        ASSERT_EQ(qsizetype(directoryOffset) + directorySize, end) << "directory does not end at the end record";
        qsizetype at = directoryOffset;
        for (int i = 0; i < count; ++i) {
            ASSERT_LE(at + 46, end);
            ASSERT_EQ(u32(at), 0x02014b50u) << "central header " << i;
            ZipTestEntry entry;
            EXPECT_EQ(u16(at + 4), 20) << "version made by";
            entry.versionNeeded = u16(at + 6);
            entry.flags = u16(at + 8);
            entry.method = u16(at + 10);
            entry.time = u16(at + 12);
            entry.date = u16(at + 14);
            entry.crc = u32(at + 16);
            entry.compressedSize = u32(at + 20);
            entry.uncompressedSize = u32(at + 24);
            const quint16 nameLength = u16(at + 28);
            EXPECT_EQ(u16(at + 30), 0) << "extra length";
            EXPECT_EQ(u16(at + 32), 0) << "comment length";
            EXPECT_EQ(u16(at + 34), 0) << "disk";
            EXPECT_EQ(u16(at + 36), 0) << "internal attributes";
            EXPECT_EQ(u32(at + 38), 0u) << "external attributes";
            entry.headerOffset = u32(at + 42);
            const QByteArray name = m_zip.mid(at + 46, nameLength);
            entry.name = QString::fromUtf8(name);
            at += 46 + nameLength;
            checkLocalHeader(entry, name);
            m_entries.push_back(entry);
        }
        EXPECT_EQ(at, end);
        m_ok = !::testing::Test::HasFailure();
    }

    void checkLocalHeader(ZipTestEntry &entry, const QByteArray &name)
    {
        const qsizetype at = entry.headerOffset;
        ASSERT_EQ(u32(at), 0x04034b50u) << "local header of " << name.constData();
        EXPECT_EQ(u16(at + 4), entry.versionNeeded);
        EXPECT_EQ(u16(at + 6), entry.flags);
        EXPECT_EQ(u16(at + 8), entry.method);
        EXPECT_EQ(u16(at + 10), entry.time);
        EXPECT_EQ(u16(at + 12), entry.date);
        EXPECT_EQ(u32(at + 14), entry.crc) << "local CRC of " << name.constData();
        EXPECT_EQ(u32(at + 18), entry.compressedSize);
        EXPECT_EQ(u32(at + 22), entry.uncompressedSize);
        EXPECT_EQ(u16(at + 26), name.size());
        EXPECT_EQ(u16(at + 28), 0) << "extra length";
        EXPECT_EQ(m_zip.mid(at + 30, name.size()), name);
        const QByteArray stored = m_zip.mid(at + 30 + name.size(), entry.compressedSize);
        ASSERT_EQ(stored.size(), qsizetype(entry.compressedSize));
        entry.data = entry.method == 8 ? inflateRaw(stored, entry.uncompressedSize) : stored;
        const auto crc
            = quint32(crc32(0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size())));
        EXPECT_EQ(crc, entry.crc) << "CRC of " << name.constData();
        EXPECT_EQ(entry.data.size(), qsizetype(entry.uncompressedSize)) << "size of " << name.constData();
    }

    QByteArray m_zip;
    std::vector<ZipTestEntry> m_entries;
    bool m_ok = false;
};
