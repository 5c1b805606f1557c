// SPDX-License-Identifier: GPL-3.0-or-later
// A small, strict compound-file reader for the tests: follows the header's DIFAT, the FAT
// and the mini FAT exactly as a reader must, and records every inconsistency it meets
// (a sector used twice, a chain running past the file, a size that disagrees with its chain).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtEndian>

// Parses a compound file held in memory and keeps what it finds for a test to inspect.
// Constructing CfbTestReader runs the whole parse: header, DIFAT, FAT, directory, mini stream,
// mini FAT, then the data of the streams, which lands in their CfbTestEntry. Chains in the FAT and
// mini FAT go through followChain, which notes visited sectors in sets that live as long as the
// reader, so overlaps between structures show up and a last sweep can compare the visited sectors
// with the FAT. Problems are gathered as texts in errors, which a test checks before it relies on
// the other fields.
struct CfbTestEntry
{
    QString name;
    int type = 0;
    int color = 0;
    // Directory indices, which are also positions in CfbTestReader::entries, because unused
    // directory slots are kept there too.
    quint32 left = 0, right = 0, child = 0;
    QByteArray classId;
    quint64 created = 0, modified = 0;
    quint32 start = 0;
    quint64 size = 0;
    // Filled for streams (type 2) only and cut to size; the root's mini stream is not stored here.
    QByteArray data;
};

class CfbTestReader
{
public:
    // Parses at once, so errors must be checked first: after an early return the later fields
    // still hold their zeros and entries may be empty.
    explicit CfbTestReader(const QByteArray &file)
        : m_file(file)
    {
        parse();
    }

    QStringList errors;
    // Recorded for the tests to check; the parsing itself works with fixed sizes of 512 and 64
    // bytes whatever these shifts say.
    quint16 majorVersion = 0, sectorShift = 0, miniSectorShift = 0;
    quint32 fatSectors = 0, difatSectors = 0, miniFatSectors = 0, miniCutoff = 0;
    QList<CfbTestEntry> entries;

    // The pointer leads into entries, so it lasts only as long as the reader. It is null when no
    // entry has exactly this name.
    const CfbTestEntry *find(const QString &name) const
    {
        for (const CfbTestEntry &entry : entries) {
            if (entry.name == name)
                return &entry;
        }
        return nullptr;
    }

private:
    static constexpr quint32 endOfChain = 0xFFFFFFFE;
    // Like the two marks below, this is larger than a table index can be, so a chain that runs
    // into it is reported by followChain as leaving the table.
    static constexpr quint32 freeSector = 0xFFFFFFFF;
    static constexpr quint32 fatMark = 0xFFFFFFFD;
    static constexpr quint32 difatMark = 0xFFFFFFFC;

    // Does no bounds check, like u32 and u64: the caller must know that the bytes are there.
    quint16 u16(const QByteArray &bytes, qsizetype at) const
    {
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    }
    quint32 u32(const QByteArray &bytes, qsizetype at) const
    {
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    }
    quint64 u64(const QByteArray &bytes, qsizetype at) const
    {
        return qFromLittleEndian<quint64>(bytes.constData() + at);
    }

    qsizetype sectorCount() const { return (m_file.size() - 512) / 512; }
    // Sector 0 begins right after the 512-byte header. A number past the end gives an empty array,
    // which callers use as the sign of a bad reference.
    QByteArray sector(quint32 number) const
    {
        if (qsizetype(number) >= sectorCount()) {
            return {};
        }
        return m_file.mid(512 + qsizetype(number) * 512, 512);
    }

    // Collects the sector numbers from start to the end mark. A bad link or a sector seen before
    // is reported and ends the walk, so a loop cannot run forever, and the part gathered so far is
    // still returned.
    QList<quint32> followChain(quint32 start, const QList<quint32> &table, bool mini)
    {
        QList<quint32> chain;
        // Mini sectors are numbered separately from file sectors, so mini sector 0 and sector 0
        // must not collide in one set.
        QSet<quint32> &used = mini ? m_usedMini : m_used;
        for (quint32 s = start; s != endOfChain;) {
            if (qsizetype(s) >= table.size()) {
                errors
                    << QStringLiteral("chain runs to sector %1 outside the %2").arg(s).arg(mini ? "mini FAT" : "FAT");
                break;
            }
            if (used.contains(s)) {
                errors << QStringLiteral("sector %1 used twice%2").arg(s).arg(mini ? " (mini)" : "");
                break;
            }
            used.insert(s);
            chain << s;
            s = table.at(s);
        }
        return chain;
    }

    // The order matters: the FAT must be complete before a chain can be followed, and the mini
    // stream and mini FAT before small streams. Damage that leaves nothing to follow returns
    // early, without the sweep at the end.
    void parse()
    {
        static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
        if (m_file.size() < 512 || !m_file.startsWith(signature)) {
            errors << QStringLiteral("no compound-file signature");
            return;
        }
        if ((m_file.size() - 512) % 512 != 0)
            errors << QStringLiteral("file size %1 is not header + whole sectors").arg(m_file.size());
        majorVersion = u16(m_file, 26);
        sectorShift = u16(m_file, 30);
        miniSectorShift = u16(m_file, 32);
        fatSectors = u32(m_file, 44);
        const quint32 directoryStart = u32(m_file, 48);
        miniCutoff = u32(m_file, 56);
        const quint32 miniFatStart = u32(m_file, 60);
        miniFatSectors = u32(m_file, 64);
        const quint32 difatStart = u32(m_file, 68);
        difatSectors = u32(m_file, 72);

        // FAT sector numbers: 109 in the header, then the DIFAT chain.
        QList<quint32> fatSectorNumbers;
        for (int i = 0; i < 109 && quint32(i) < fatSectors; ++i)
            fatSectorNumbers << u32(m_file, 76 + i * 4);
        for (int i = int(fatSectors); i < 109; ++i) {
            if (u32(m_file, 76 + i * 4) != freeSector)
                errors << QStringLiteral("header DIFAT slot %1 is not free").arg(i);
        }
        QList<quint32> difatChain;
        // The <= lets one sector more than the header promises be read, so a chain that is too
        // long fails the count check below, while a looping one still stops.
        for (quint32 s = difatStart; s != endOfChain && difatChain.size() <= qsizetype(difatSectors);) {
            difatChain << s;
            const QByteArray bytes = sector(s);
            if (bytes.isEmpty()) {
                errors << QStringLiteral("DIFAT sector %1 outside the file").arg(s);
                break;
            }
            // A DIFAT sector holds 127 FAT sector numbers; its last four bytes, at 508, name the
            // next DIFAT sector.
            for (int i = 0; i < 127 && quint32(fatSectorNumbers.size()) < fatSectors; ++i)
                fatSectorNumbers << u32(bytes, i * 4);
            s = u32(bytes, 127 * 4);
        }
        if (quint32(difatChain.size()) != difatSectors)
            errors << QStringLiteral("DIFAT chain has %1 sectors, header says %2")
                          .arg(difatChain.size())
                          .arg(difatSectors);
        QList<quint32> fat;
        for (quint32 s : fatSectorNumbers) {
            const QByteArray bytes = sector(s);
            if (bytes.isEmpty()) {
                errors << QStringLiteral("FAT sector %1 outside the file").arg(s);
                return;
            }
            for (int i = 0; i < 128; ++i)
                fat << u32(bytes, i * 4);
        }
        for (quint32 s : fatSectorNumbers) {
            if (qsizetype(s) < fat.size() && fat.at(s) != fatMark)
                errors << QStringLiteral("FAT sector %1 not marked as FAT").arg(s);
            // Counting the table's own sectors as used makes a stream that strays into them an
            // error, and lets the final sweep find them reached.
            m_used.insert(s);
        }
        for (quint32 s : difatChain) {
            if (qsizetype(s) < fat.size() && fat.at(s) != difatMark)
                errors << QStringLiteral("DIFAT sector %1 not marked as DIFAT").arg(s);
            m_used.insert(s);
        }

        QByteArray directory;
        for (quint32 s : followChain(directoryStart, fat, false))
            directory += sector(s);
        // Four entries of 128 bytes fit in a sector.
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            CfbTestEntry entry;
            const int nameBytes = u16(directory, at + 64);
            // The stored length includes the two-byte terminator, which is left out: "Root Entry"
            // has 22 bytes, so i runs from 0 to 18 and gives 10 characters.
            for (int i = 0; i + 2 < nameBytes; i += 2)
                entry.name += QChar(u16(directory, at + i));
            entry.type = quint8(directory.at(at + 66));
            entry.color = quint8(directory.at(at + 67));
            entry.left = u32(directory, at + 68);
            entry.right = u32(directory, at + 72);
            entry.child = u32(directory, at + 76);
            entry.classId = directory.mid(at + 80, 16);
            entry.created = u64(directory, at + 100);
            entry.modified = u64(directory, at + 108);
            entry.start = u32(directory, at + 116);
            entry.size = u64(directory, at + 120);
            entries << entry;
        }
        if (entries.isEmpty() || entries.first().type != 5) {
            errors << QStringLiteral("no root entry");
            return;
        }

        CfbTestEntry &root = entries.first();
        QByteArray miniStream;
        for (quint32 s : followChain(root.start, fat, false))
            miniStream += sector(s);
        // Only too short is wrong: the chain is whole sectors, so a root size of 192 comes with
        // 512 bytes.
        if (quint64(miniStream.size()) < root.size)
            errors << QStringLiteral("mini stream shorter than the root's size");
        QList<quint32> miniFat;
        const QList<quint32> miniFatChain
            = miniFatStart == endOfChain ? QList<quint32>() : followChain(miniFatStart, fat, false);
        if (quint32(miniFatChain.size()) != miniFatSectors)
            errors << QStringLiteral("mini FAT chain has %1 sectors, header says %2")
                          .arg(miniFatChain.size())
                          .arg(miniFatSectors);
        for (quint32 s : miniFatChain) {
            const QByteArray bytes = sector(s);
            for (int i = 0; i < 128; ++i)
                miniFat << u32(bytes, i * 4);
        }

        for (qsizetype i = 1; i < entries.size(); ++i) {
            CfbTestEntry &entry = entries[i];
            if (entry.type != 2)
                continue;
            // The cutoff itself belongs to the FAT: with 4096, a stream of 4095 bytes is mini and
            // one of 4096 is not.
            const bool mini = entry.size < miniCutoff;
            QByteArray data;
            if (entry.size == 0) {
                if (entry.start != endOfChain)
                    errors << QStringLiteral("empty stream %1 has a start sector").arg(entry.name);
            } else if (mini) {
                const QList<quint32> chain = followChain(entry.start, miniFat, true);
                for (quint32 s : chain)
                    data += miniStream.mid(qsizetype(s) * 64, 64);
                // Rounded up to whole mini sectors: 168 bytes need (168 + 63) / 64 = 3.
                if (quint64(chain.size()) != (entry.size + 63) / 64)
                    errors << QStringLiteral("stream %1: %2 mini sectors for %3 bytes")
                                  .arg(entry.name)
                                  .arg(chain.size())
                                  .arg(entry.size);
            } else {
                const QList<quint32> chain = followChain(entry.start, fat, false);
                for (quint32 s : chain)
                    data += sector(s);
                if (quint64(chain.size()) != (entry.size + 511) / 512)
                    errors << QStringLiteral("stream %1: %2 sectors for %3 bytes")
                                  .arg(entry.name)
                                  .arg(chain.size())
                                  .arg(entry.size);
            }
            // Drops the padding of the last sector, so tests can compare the data with what they
            // wrote.
            entry.data = data.left(qsizetype(entry.size));
        }
        // Checks both ways: a sector marked in the FAT that nothing reached, and one that was
        // reached though the FAT calls it free. Sectors beyond the FAT's length count as free.
        for (qsizetype s = 0; s < sectorCount(); ++s) {
            const bool marked = s < fat.size() && fat.at(s) != freeSector;
            if (marked != m_used.contains(quint32(s)))
                errors << QStringLiteral("sector %1 is %2 in the FAT but %3")
                              .arg(s)
                              .arg(marked ? "used" : "free")
                              .arg(marked ? "unreached" : "reached");
        }
    }

    QByteArray m_file;
    QSet<quint32> m_used;
    QSet<quint32> m_usedMini;
};
