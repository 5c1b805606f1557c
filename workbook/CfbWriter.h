// SPDX-License-Identifier: GPL-3.0-or-later
// Compound-file writer: a version 3 compound file (512-byte sectors, 64-byte mini sectors,
// mini-stream cutoff 4096) holding one root storage and its streams, laid out as
//
//   header (512 bytes: signature, geometry, first 109 FAT sector numbers)
//   sectors: [regular streams][mini stream][mini FAT][directory][FAT][DIFAT]
//
// Streams shorter than the cutoff go into the mini stream (kept in the root entry's sectors);
// longer streams get whole sectors of their own. The FAT, and the DIFAT once more than 109
// FAT sectors are needed, are computed for whatever sizes the streams have.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;

namespace Cfb {

constexpr quint32 NoStream = 0xFFFFFFFF; // empty sibling/child link
constexpr quint32 FreeSector = 0xFFFFFFFF; // FAT entry of an unused sector
constexpr quint32 EndOfChain = 0xFFFFFFFE; // FAT entry of a chain's last sector
constexpr quint32 FatSector = 0xFFFFFFFD; // FAT entry of a sector holding the FAT
constexpr quint32 DifatSector = 0xFFFFFFFC;
constexpr int SectorSize = 512;
constexpr int MiniSectorSize = 64;
constexpr int MiniStreamCutoff = 4096;
constexpr int HeaderDifatSlots = 109;

// One stream directly below the root storage. Links are directory indexes: the root is
// entry 0 and stream i of CfbDocument::streams is entry i + 1.
struct CfbStream
{
    QString name;
    QByteArray data;
    quint32 leftSibling = NoStream;
    quint32 rightSibling = NoStream;
    bool black = true;
    quint64 created = 0; // FILETIME, 0 = not recorded
    quint64 modified = 0;
};

struct CfbDocument
{
    QByteArray rootClassId; // 16 bytes in on-disk (little-endian GUID) order, or empty
    quint32 rootChild = NoStream;
    quint64 rootModified = 0;
    QList<CfbStream> streams;
};

// Class id bytes of a GUID text "00020820-0000-0000-C000-000000000046" in on-disk order.
QByteArray classIdBytes(const QString &guid);

// Writes the whole compound file to out (sequentially). Throws EXlsError on a write failure
// or a stream name longer than 31 characters.
void write(const CfbDocument &document, QIODevice &out);

} // namespace Cfb
