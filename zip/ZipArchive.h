// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing zip archives over seekable devices: the reader unpacks the program
// from a downloaded update archive, the writer makes such archives (the release tool).
//
//   [local header 1][data 1] ... [local header n][data n][central directory][end record][comment]
//
// The reader trusts nothing it reads. Everything it needs comes from the central
// directory (names, methods, sizes, CRC-32), checked against the file: every record and
// every entry's data must lie before the central directory, which must lie before the end
// record. The local header only tells where the data starts (its name and extra field
// may differ in length from the central copy), so entries whose sizes follow their data
// in a data descriptor (flag bit 3) read like any other. Reading an entry to its end
// checks its size and CRC-32; inflation stops one byte past the recorded size, so a
// crafted entry cannot inflate without end.
//
// Names are looked up with backslashes as slashes, a drive ("C:/") and one leading slash
// dropped, and ASCII letters in either case ("Dir\File.EXE" is found as "dir/file.exe").
// The index is a QHash (seeded per process, so names from a file cannot be chosen to
// collide) from that key to the entry's position; when two entries share a key, the later
// one is found, and both count.
#pragma once

#include "CardimexError.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

// Raised by the zip archive reader and writer.
class EZipError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

// The zip method numbers 0 to 11; only cmStored and cmDeflated are read or written.
enum TCompressionMethod : quint16 {
    cmStored,
    cmShrunk,
    cmReduced1,
    cmReduced2,
    cmReduced3,
    cmReduced4,
    cmImploded,
    cmTokenizingReserved,
    cmDeflated,
    cmDeflated64,
    cmDCLImploding,
    cmPKWAREReserved,
};

// General-purpose flag bits the reader looks at.
enum : quint16 {
    ZipFlagDataDescriptor = 1u << 3, // sizes and CRC-32 follow the data (the central copy has them)
    ZipFlagUtf8Name = 1u << 11, // the name is UTF-8, not the ANSI code page
};

struct TEndOfCentralDirectoryRecord
{
    static constexpr qint64 MinSize = 22;
    static constexpr qint64 MaxSize = 22 + 65535; // with the longest comment

    quint16 NumberOfThisDisk = 0;
    quint16 DiskWhereCentralDirectoryStarts = 0;
    quint16 EntriesOnThisDisk = 0;
    quint16 TotalEntries = 0;
    quint32 CentralDirectorySize = 0;
    quint32 CentralDirectoryOffset = 0;
    quint16 CommentLength = 0;
    qint64 Offset = -1; // where the record was found
};

struct TCentralDirectoryFile
{
    static constexpr qint64 FixedSize = 46;

    quint16 VersionMadeBy = 20;
    quint16 VersionNeeded = 20;
    quint16 Flags = 0;
    quint16 CompressionMethod = cmDeflated;
    quint32 LastModified = 0; // MS-DOS time (low word) and date (high word)
    quint32 Crc32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 DiskNumberStart = 0;
    quint16 InternalAttributes = 0;
    quint32 ExternalAttributes = 0;
    quint32 LocalHeaderOffset = 0;
    QByteArray RawName; // as stored
};

struct TLocalFile
{
    static constexpr qint64 FixedSize = 30;

    quint16 VersionNeeded = 20;
    quint16 Flags = 0;
    quint16 CompressionMethod = cmDeflated;
    quint32 LastModified = 0;
    quint32 Crc32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 NameLength = 0;
    quint16 ExtraLength = 0;
    qint64 DataOffset = 0; // header offset + 30 + name length + extra length
};

class TZipEntry
{
public:
    explicit TZipEntry(const TCentralDirectoryFile &central);

    // The name as stored, decoded (UTF-8 with flag bit 11, else the ANSI code page).
    const QString &FileName() const { return m_fileName; }
    // The name with the lookup rules applied (case kept).
    QString ZipFileName() const { return NormalizeName(m_fileName); }
    bool IsFolder() const { return (m_central.ExternalAttributes & 0x10) != 0; }
    TCompressionMethod CompressionMethod() const { return TCompressionMethod(m_central.CompressionMethod); }
    quint32 UncompressedSize() const { return m_central.UncompressedSize; }
    const TCentralDirectoryFile &Central() const { return m_central; }
    const TLocalFile &Local() const { return m_local; }

    // Reads and checks the local header; dataLimit is where the entry's data must end by.
    void ParseLocalHeader(QIODevice &input, qint64 dataLimit);
    // A new device over the uncompressed data, owned by the caller; refuses entries whose
    // uncompressed size is above maxSize.
    std::unique_ptr<QIODevice> GetStream(QIODevice &input, quint64 maxSize) const;

    // Backslashes as slashes, a drive and one leading slash dropped.
    static QString NormalizeName(const QString &name);
    // The index key: the normalized name with ASCII letters in lower case.
    static QString IndexKey(const QString &name);

private:
    friend class TZipArchive;
    friend class TZipOutputStream;

    TCentralDirectoryFile m_central;
    TLocalFile m_local;
    QString m_fileName;
};

class TZipEntries
{
public:
    qsizetype Count() const { return qsizetype(m_entries.size()); }
    TZipEntry *GetEntry(qsizetype position) const { return m_entries.at(size_t(position)).get(); }
    TZipEntry *GetEntryByName(const QString &name) const;
    bool Exists(const QString &name) const { return GetEntryByName(name) != nullptr; }
    // A device over the entry's data (see TZipEntry::GetStream), or null for no such entry.
    std::unique_ptr<QIODevice> OpenFile(const QString &name, QIODevice &input, quint64 maxSize) const;
    // The central directory's uncompressed size; 0 for no such entry.
    quint32 GetUncompressedSize(const QString &name) const;
    // Adds an entry (a later one of the same name is the one found); returns its position.
    qsizetype Add(std::unique_ptr<TZipEntry> entry);

private:
    std::vector<std::unique_ptr<TZipEntry>> m_entries;
    QHash<QString, qsizetype> m_nameIndex;
};

class TCentralDirectory
{
public:
    // Reads the end record, the central directory and every local header; EZipError
    // "Can't open zip archive" for anything missing, misplaced or of the wrong kind.
    void Parse(QIODevice &input);
    // Writes the central records and the end record at the device's position.
    void Write(QIODevice &output);

    TEndOfCentralDirectoryRecord EndRecord;
    TZipEntries Entries;

private:
    void FindEndRecord(QIODevice &input);
    void ReadCentralRecords(QIODevice &input);
};

class TZipArchive
{
public:
    enum TArchiveMode { ArchiveModeNone, ArchiveModeOpen, ArchiveModeCreate };

    // The largest entry OpenFile unpacks unless told otherwise.
    static constexpr quint64 DefaultMaxUncompressedSize = 512ull * 1024 * 1024;

    TZipArchive();
    // Closes the archive; a creating archive writes its directory (errors are lost: call
    // Close to see them).
    ~TZipArchive();
    TZipArchive(const TZipArchive &) = delete;
    TZipArchive &operator=(const TZipArchive &) = delete;

    void OpenArchive(const QString &fileName);
    void OpenArchive(QIODevice &input); // the device stays the caller's
    void CreateArchive(const QString &fileName);
    void CreateArchive(QIODevice &output);
    // In create mode writes the central directory and the end record; then lets go of the
    // devices. The archive is back in ArchiveModeNone.
    void Close();

    TArchiveMode Mode() const { return m_mode; }
    const TZipEntries &ZipEntries() const { return m_directory.Entries; }
    bool Exists(const QString &name) const { return m_directory.Entries.Exists(name); }

    // A device over the uncompressed data of the entry of that name, or null. Reading it
    // to its end checks size and CRC-32 (a failed read returns -1 with the reason in
    // errorString()). It reads from the archive's device and must go before the archive.
    std::unique_ptr<QIODevice> OpenFile(const QString &name) const;
    // The whole data of an entry; EZipError when it is missing, damaged or too large.
    QByteArray ReadFile(const QString &name) const;
    // Copies the whole data of an entry to target; EZipError as ReadFile.
    void ExtractFile(const QString &name, QIODevice &target) const;

    // Adds a deflated file entry (and the folders of its path) and returns the device its
    // data is written to, which must be closed or destroyed before the next entry.
    std::unique_ptr<QIODevice> CreateFile(const QString &name);
    // Adds the folder entries of a path ("a/b" adds "a/" and "a/b/").
    void CreateFolder(const QString &name);

    quint64 MaxUncompressedSize() const { return m_maxUncompressedSize; }
    void SetMaxUncompressedSize(quint64 size) { m_maxUncompressedSize = size; }

private:
    friend class TZipOutputStream;

    void requireCreateMode() const;
    TZipEntry &addEntry(const QString &name, quint16 method, quint32 externalAttributes);
    void writeOutput(const QByteArray &bytes);
    void release();

    TArchiveMode m_mode = ArchiveModeNone;
    std::unique_ptr<QIODevice> m_ownedDevice;
    QIODevice *m_input = nullptr;
    QIODevice *m_output = nullptr;
    TCentralDirectory m_directory;
    quint64 m_maxUncompressedSize = DefaultMaxUncompressedSize;
    bool m_entryOpen = false; // a CreateFile device is still writing
    bool m_writeFailed = false; // a CreateFile device failed while it was being destroyed
};
