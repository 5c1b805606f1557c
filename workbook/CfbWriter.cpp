// SPDX-License-Identifier: GPL-3.0-or-later
// Compound-file writer (see CfbWriter.h for the layout).
#include "CfbWriter.h"

#include "CardimexError.h"

#include <QIODevice>
#include <QUuid>
#include <QtEndian>

namespace Cfb {

namespace {

// Turns a document's streams into a compound file, written front to back with no seeking.
// computeLayout first fixes the place and size of each region, since the header and directory need
// sector numbers for data that follows them. The header, directory and allocation tables are then
// built in memory as pure functions of the document and that layout. write sends the pieces out in
// the order in which computeLayout numbered them; the two orders must stay the same, or the sector
// numbers would point at the wrong data.
constexpr int DirectoryEntrySize = 128;
constexpr int FatEntriesPerSector = SectorSize / 4;
constexpr int DifatEntriesPerSector = FatEntriesPerSector - 1; // last slot links to the next DIFAT sector
constexpr int MaxNameLength = 31; // 32 UTF-16 units with the terminator

// Rounds up to whole units: 513 bytes take 2 sectors of 512, 512 bytes take 1, and 0 bytes take
// none. It serves regular and mini sectors alike, depending on unit.
quint32 sectorsFor(qint64 bytes, int unit)
{
    return quint32((bytes + unit - 1) / unit);
}

// Where everything lies; sector numbers are absolute (sector 0 follows the header).
struct Layout
{
    // For a mini stream this is an index into the mini stream's 64-byte units, not a file sector,
    // so it means nothing without the matching inMiniStream flag. Both lists run parallel to the
    // document's streams.
    QList<quint32> streamStart; // per stream: first regular sector or first mini sector
    QList<bool> inMiniStream;
    qint64 miniStreamSize = 0; // bytes, a multiple of the mini sector size
    quint32 miniStreamStart = EndOfChain;
    quint32 miniStreamSectors = 0;
    quint32 miniFatStart = EndOfChain;
    quint32 miniFatSectors = 0;
    quint32 directoryStart = 0;
    quint32 directorySectors = 0;
    quint32 fatStart = 0;
    quint32 fatSectors = 0;
    quint32 difatStart = EndOfChain;
    quint32 difatSectors = 0;
    quint32 totalSectors = 0;
};

// Hands out consecutive sector numbers region by region, with next as the first number not yet
// taken. Each stream and table is therefore contiguous, which is what lets chain describe it by a
// start and a count alone.
Layout computeLayout(const CfbDocument &document)
{
    Layout layout;
    quint32 next = 0;
    quint32 miniNext = 0;
    for (const CfbStream &stream : document.streams) {
        const bool mini = stream.data.size() < MiniStreamCutoff;
        layout.inMiniStream.append(mini);
        // An empty stream counts as mini by its size but takes no mini sector, so its entry gets
        // the end-of-chain mark instead of a start.
        if (stream.data.isEmpty()) {
            layout.streamStart.append(EndOfChain);
        } else if (mini) {
            layout.streamStart.append(miniNext);
            miniNext += sectorsFor(stream.data.size(), MiniSectorSize);
        } else {
            layout.streamStart.append(next);
            next += sectorsFor(stream.data.size(), SectorSize);
        }
    }
    layout.miniStreamSize = qint64(miniNext) * MiniSectorSize;
    // Without mini sectors, both the mini stream and its table keep their EndOfChain start and
    // zero length, and write leaves them out.
    if (miniNext > 0) {
        layout.miniStreamSectors = sectorsFor(layout.miniStreamSize, SectorSize);
        layout.miniStreamStart = next;
        next += layout.miniStreamSectors;
        // One 4-byte entry per mini sector, so a sector of the mini FAT covers 128 mini sectors,
        // or 8192 bytes of mini stream.
        layout.miniFatSectors = sectorsFor(qint64(miniNext) * 4, SectorSize);
        layout.miniFatStart = next;
        next += layout.miniFatSectors;
    }
    // The extra entry is the root. Four entries fit in a sector, so three streams need one sector
    // and four streams need two.
    layout.directorySectors = sectorsFor(qint64(document.streams.size() + 1) * DirectoryEntrySize, SectorSize);
    layout.directoryStart = next;
    next += layout.directorySectors;

    // The FAT covers itself and the DIFAT, so grow both until they cover everything.
    quint32 fat = 0;
    quint32 difat = 0;
    // Repeats until the sizes no longer change. With 128 sectors before the FAT, the first pass
    // asks for 1 FAT sector; that makes 129 sectors to cover, so the second pass asks for 2, and
    // the third confirms 2 for 130 sectors.
    for (;;) {
        const quint32 neededFat = sectorsFor(qint64(next + fat + difat) * 4, SectorSize);
        // The header lists the first 109 FAT sectors. A 110th brings in one DIFAT sector, which
        // has room for 127 more and itself needs a FAT entry.
        const quint32 neededDifat = neededFat > quint32(HeaderDifatSlots)
            ? sectorsFor(neededFat - HeaderDifatSlots, DifatEntriesPerSector)
            : 0;
        if (neededFat == fat && neededDifat == difat)
            break;
        fat = neededFat;
        difat = neededDifat;
    }
    layout.fatStart = next;
    layout.fatSectors = fat;
    next += fat;
    if (difat > 0) {
        layout.difatStart = next;
        layout.difatSectors = difat;
        next += difat;
    }
    layout.totalSectors = next;
    return layout;
}

// Borrows the device without owning it and treats a short write as a failure. It keeps no count of
// bytes written, so callers pass padTo the size of the piece they have just written.
class SectorOutput
{
public:
    explicit SectorOutput(QIODevice &out)
        : m_out(out)
    { }

    void write(const char *data, qint64 size)
    {
        if (size > 0 && m_out.write(data, size) != size)
            throw CardimexError(m_out.errorString()); // the stream's failure: the caller names the file
    }
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    // Zero bytes up to the next multiple of unit, counted from the given size.
    void padTo(qint64 size, int unit)
    {
        // One sector of zeros is enough because unit is at most SectorSize, and a size already on
        // a boundary gets no padding at all.
        static const char zeros[SectorSize] = {};
        const qint64 rest = size % unit;
        if (rest != 0)
            write(zeros, unit - rest);
    }

private:
    QIODevice &m_out;
};

// Overwrites bytes in place and never grows the array, so the caller must have sized it to hold
// offset plus the value. The same goes for put32 and put64.
void put16(QByteArray &bytes, int offset, quint16 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}
void put32(QByteArray &bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}
void put64(QByteArray &bytes, int offset, quint64 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Fields not set here stay zero from the initial fill. The 109 slots from offset 76 end exactly at
// byte 512.
QByteArray header(const Layout &layout)
{
    QByteArray bytes(SectorSize, '\0');
    static const unsigned char signature[8] = { 0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1 };
    std::copy(signature, signature + 8, bytes.begin());
    put16(bytes, 24, 0x003E); // minor version
    put16(bytes, 26, 0x0003); // major version 3: 512-byte sectors
    put16(bytes, 28, 0xFFFE); // little-endian byte order mark
    put16(bytes, 30, 9); // sector shift: 2^9 = 512
    put16(bytes, 32, 6); // mini sector shift: 2^6 = 64
    put32(bytes, 40, 0); // directory sector count: always 0 in version 3
    put32(bytes, 44, layout.fatSectors);
    put32(bytes, 48, layout.directoryStart);
    put32(bytes, 56, MiniStreamCutoff);
    put32(bytes, 60, layout.miniFatSectors ? layout.miniFatStart : EndOfChain);
    put32(bytes, 64, layout.miniFatSectors);
    put32(bytes, 68, layout.difatSectors ? layout.difatStart : EndOfChain);
    put32(bytes, 72, layout.difatSectors);
    for (int slot = 0; slot < HeaderDifatSlots; ++slot) {
        // FAT sectors are consecutive, so the slot number is simply added to the start; slots past
        // the last FAT sector are marked free.
        const quint32 sector = quint32(slot) < layout.fatSectors ? layout.fatStart + quint32(slot) : FreeSector;
        put32(bytes, 76 + slot * 4, sector);
    }
    return bytes;
}

// Builds one 128-byte entry with empty links; directory fills in links, colour and times
// afterwards. The name field is 64 bytes, so the name must have at most 31 UTF-16 units, which
// write checks before anything is built.
QByteArray directoryEntry(const QString &name, quint8 type, quint32 start, quint64 size)
{
    QByteArray entry(DirectoryEntrySize, '\0');
    for (int i = 0; i < name.size(); ++i)
        put16(entry, i * 2, name.at(i).unicode());
    // The length is in bytes and includes the terminator: "Root Entry" has 10 characters and is
    // stored as 22.
    put16(entry, 64, quint16((name.size() + 1) * 2));
    entry[66] = char(type);
    put32(entry, 68, NoStream);
    put32(entry, 72, NoStream);
    put32(entry, 76, NoStream);
    put32(entry, 116, start);
    put64(entry, 120, size);
    return entry;
}

// Puts the root first and the streams in document order, so that stream i becomes entry i + 1 as
// the links expect. The sibling tree is taken as the caller built it; nothing here sorts names or
// checks links.
QByteArray directory(const CfbDocument &document, const Layout &layout)
{
    constexpr quint8 rootType = 5;
    constexpr quint8 streamType = 2;
    QByteArray bytes;
    bytes.reserve(int(layout.directorySectors) * SectorSize);

    // The root entry's start and size describe the mini stream, which is how a reader finds the
    // data of the short streams.
    QByteArray root = directoryEntry(
        QStringLiteral("Root Entry"), rootType, layout.miniStreamStart, quint64(layout.miniStreamSize));
    root[67] = 1; // black
    put32(root, 76, document.rootChild);
    if (document.rootClassId.size() == 16)
        std::copy(document.rootClassId.begin(), document.rootClassId.end(), root.begin() + 80);
    put64(root, 108, document.rootModified);
    bytes += root;

    for (int i = 0; i < document.streams.size(); ++i) {
        const CfbStream &stream = document.streams.at(i);
        QByteArray entry
            = directoryEntry(stream.name, streamType, layout.streamStart.at(i), quint64(stream.data.size()));
        entry[67] = stream.black ? 1 : 0;
        put32(entry, 68, stream.leftSibling);
        put32(entry, 72, stream.rightSibling);
        put64(entry, 100, stream.created);
        put64(entry, 108, stream.modified);
        bytes += entry;
    }
    // Unused entries: no name, empty links.
    while (bytes.size() < int(layout.directorySectors) * SectorSize)
        bytes += directoryEntry(QString(), 0, 0, 0);
    return bytes;
}

// Appends the FAT entries of a chain of count consecutive sectors starting at first.
void chain(QList<quint32> &table, quint32 first, quint32 count)
{
    // Each entry holds the number of the next sector: first 5 and count 3 give table[5] = 6,
    // table[6] = 7 and table[7] = EndOfChain. A count of 0 changes nothing.
    for (quint32 i = 0; i < count; ++i)
        table[int(first + i)] = i + 1 < count ? first + i + 1 : EndOfChain;
}

// Starts with every entry free and then marks the sectors in use, so entries past the end of the
// file in the last FAT sector stay free. Mini streams are skipped because their chains are in
// miniFat.
QList<quint32> fat(const CfbDocument &document, const Layout &layout)
{
    QList<quint32> table(qsizetype(layout.fatSectors) * FatEntriesPerSector, FreeSector);
    for (int i = 0; i < document.streams.size(); ++i) {
        if (!layout.inMiniStream.at(i) && !document.streams.at(i).data.isEmpty())
            chain(table, layout.streamStart.at(i), sectorsFor(document.streams.at(i).data.size(), SectorSize));
    }
    if (layout.miniStreamSectors > 0) {
        chain(table, layout.miniStreamStart, layout.miniStreamSectors);
        chain(table, layout.miniFatStart, layout.miniFatSectors);
    }
    chain(table, layout.directoryStart, layout.directorySectors);
    for (quint32 i = 0; i < layout.fatSectors; ++i)
        table[int(layout.fatStart + i)] = FatSector;
    for (quint32 i = 0; i < layout.difatSectors; ++i)
        table[int(layout.difatStart + i)] = DifatSector;
    return table;
}

// Same chaining as fat, but both the indexes and the values are mini sector numbers.
QList<quint32> miniFat(const CfbDocument &document, const Layout &layout)
{
    QList<quint32> table(qsizetype(layout.miniFatSectors) * FatEntriesPerSector, FreeSector);
    for (int i = 0; i < document.streams.size(); ++i) {
        if (layout.inMiniStream.at(i) && !document.streams.at(i).data.isEmpty())
            chain(table, layout.streamStart.at(i), sectorsFor(document.streams.at(i).data.size(), MiniSectorSize));
    }
    return table;
}

// FAT sector numbers beyond the header's 109, 127 per DIFAT sector, each sector ending with
// the number of the next one.
QList<quint32> difat(const Layout &layout)
{
    QList<quint32> table(qsizetype(layout.difatSectors) * FatEntriesPerSector, FreeSector);
    for (quint32 k = HeaderDifatSlots; k < layout.fatSectors; ++k) {
        const quint32 index = k - HeaderDifatSlots;
        // Skips the last slot of each sector, which is kept for the link. FAT sector 109 goes to
        // slot 0, while 236 has index 127 and lands in slot 128, the first of the second DIFAT
        // sector.
        table[int(index / DifatEntriesPerSector * FatEntriesPerSector + index % DifatEntriesPerSector)]
            = layout.fatStart + k;
    }
    for (quint32 s = 0; s < layout.difatSectors; ++s)
        table[int(s * FatEntriesPerSector + DifatEntriesPerSector)]
            = s + 1 < layout.difatSectors ? layout.difatStart + s + 1 : EndOfChain;
    return table;
}

QByteArray toBytes(const QList<quint32> &table)
{
    QByteArray bytes(table.size() * 4, '\0');
    for (int i = 0; i < table.size(); ++i)
        put32(bytes, i * 4, table.at(i));
    return bytes;
}

} // namespace

// Text that does not parse and the null GUID both give an empty array, and directory then leaves
// the root's class id zero.
QByteArray classIdBytes(const QString &guid)
{
    const QUuid id(guid);
    if (id.isNull())
        return {};
    // A GUID on disk: the first three fields little-endian, the last eight bytes as they are.
    QByteArray bytes(16, '\0');
    put32(bytes, 0, id.data1);
    put16(bytes, 4, id.data2);
    put16(bytes, 6, id.data3);
    std::copy(id.data4, id.data4 + 8, bytes.begin() + 8);
    return bytes;
}

void write(const CfbDocument &document, QIODevice &out)
{
    // Names are checked before the first byte goes out, so a bad name leaves the device untouched.
    for (const CfbStream &stream : document.streams) {
        if (stream.name.isEmpty() || stream.name.size() > MaxNameLength)
            throw EXlsError(QStringLiteral("Invalid compound-file stream name \"%1\"").arg(stream.name));
    }
    const Layout layout = computeLayout(document);
    SectorOutput output(out);
    output.write(header(layout));
    for (int i = 0; i < document.streams.size(); ++i) {
        if (layout.inMiniStream.at(i))
            continue;
        output.write(document.streams.at(i).data);
        output.padTo(document.streams.at(i).data.size(), SectorSize);
    }
    if (layout.miniStreamSectors > 0) {
        for (int i = 0; i < document.streams.size(); ++i) {
            if (!layout.inMiniStream.at(i))
                continue;
            output.write(document.streams.at(i).data);
            // Each stream is padded to its own mini sector boundary so that the next begins where
            // computeLayout put it: 100 bytes get 28 zeros. The whole mini stream is then padded
            // to a full sector.
            output.padTo(document.streams.at(i).data.size(), MiniSectorSize);
        }
        output.padTo(layout.miniStreamSize, SectorSize);
        output.write(toBytes(miniFat(document, layout)));
    }
    output.write(directory(document, layout));
    output.write(toBytes(fat(document, layout)));
    // With no DIFAT sectors the table is empty and nothing is written.
    output.write(toBytes(difat(layout)));
}

} // namespace Cfb
