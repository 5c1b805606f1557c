// SPDX-License-Identifier: GPL-3.0-or-later
// Zip archives over seekable devices. See ZipArchive.h.
#include "ZipArchive.h"

#include "CodePage.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace {

// Each signature is written with an explicit length of 4, since the array also holds a terminating
// zero that must not reach the archive.
constexpr char LocalSignature[] = "PK\x03\x04";
constexpr char CentralSignature[] = "PK\x01\x02";
constexpr char EndSignature[] = "PK\x05\x06";
constexpr qint64 ChunkSize = 64 * 1024;

const QString OpenFailure = QStringLiteral("Can't open zip archive");

// Does no range check: the caller must have made sure that at + 2 lies within bytes. The value is
// assembled as little-endian whatever the host's byte order, and no alignment is needed.
quint16 get16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 get32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

void put16(QByteArray &bytes, quint16 value)
{
    char buffer[2];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 2);
}

void put32(QByteArray &bytes, quint32 value)
{
    char buffer[4];
    qToLittleEndian(value, buffer);
    bytes.append(buffer, 4);
}

// Exactly size bytes at position, or an empty array when the device holds fewer.
QByteArray readAt(QIODevice &device, qint64 position, qint64 size)
{
    if (position < 0 || !device.seek(position))
        return {};
    QByteArray bytes = device.read(size);
    // A size of 0 gives an empty array as well, so a caller that accepts 0 has to compare sizes
    // instead of testing isEmpty().
    return bytes.size() == size ? bytes : QByteArray();
}

// The entry's own flag picks the decoding, so names from one archive may be decoded in different
// ways, entry by entry.
QString decodeName(const QByteArray &raw, quint16 flags)
{
    return (flags & ZipFlagUtf8Name) ? QString::fromUtf8(raw) : CodePage::toUnicode(raw);
}

// Plain ASCII names are stored as they are; any other is stored as UTF-8 and flagged so,
// since the ANSI code page cannot hold every name.
quint16 encodeName(const QString &name, QByteArray &raw)
{
    raw = name.toUtf8();
    const bool ascii = std::all_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) < 0x80; });
    return ascii ? 0 : ZipFlagUtf8Name;
}

// Packs a moment into 32 bits, date in the high half and time in the low half. 15 March 2024
// 13:45:30 gives the date (44 << 9) | (3 << 5) | 15 = 0x586F and the time (13 << 11) | (45 << 5) |
// 15 = 0x6DAF. Seconds are halved, so an odd second is rounded down.
quint32 dosDateTime(const QDateTime &moment)
{
    const QDate date = moment.date();
    const QTime time = moment.time();
    // An invalid date has the year 0 in Qt and so ends here too. At the other end the year is
    // capped at 2107, because 127 is the most that its seven bits hold.
    if (date.year() < 1980)
        return (1 << 21) | (1 << 16); // 1 January 1980, the earliest the format holds
    const quint32 dosDate = quint32(((std::min(date.year(), 2107) - 1980) << 9) | (date.month() << 5) | date.day());
    const quint32 dosTime = quint32((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    return (dosDate << 16) | dosTime;
}

// A name of nothing but blanks comes back empty, which is how CreateFile recognises a name it must
// refuse. Inner spaces stay: "  a b " becomes "a b".
QString trimmedName(const QString &name)
{
    // Trimming spaces and control characters at both ends, as the names' rule asks.
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && name.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && name.at(end - 1).unicode() <= 0x20)
        --end;
    return name.mid(start, end - start);
}

QString entryFailure(const QString &name, const QString &reason)
{
    return QStringLiteral("The zip entry \"%1\" is damaged: %2").arg(name, reason);
}

// A read-only window of a base device: the stored data of one entry. Reading the window
// from its start to its end checks the CRC-32 when one is given.
class TZipSubStream : public QIODevice
{
public:
    // The base device is borrowed, not owned, and must outlive the window.
    TZipSubStream(QIODevice &base, qint64 offset, qint64 size)
        : m_base(base)
        , m_offset(offset)
        , m_size(size)
    {
        // Without a buffer QIODevice reads nothing ahead, so pos() in readData is the place of the
        // very bytes asked for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // Call it before the first read: bytes read earlier are not counted, and the running CRC-32
    // would then not reach the end of the entry.
    void CheckCrc(quint32 crc, const QString &entryName)
    {
        m_checkCrc = true;
        m_expectedCrc = crc;
        m_entryName = entryName;
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // The position just past the last byte is allowed, and a read there returns 0. Positions
    // outside the window throw instead of returning false.
    bool seek(qint64 position) override
    {
        if (position < 0)
            throw EZipError(QStringLiteral("negative position"));
        if (position > m_size)
            throw EZipError(QStringLiteral("invalid position"));
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 position = pos();
        const qint64 count = std::min(maxSize, m_size - position);
        if (count <= 0)
            return 0;
        // Seeks before reading because other windows and the header parser move the same base
        // device. A short read counts as damage, since ParseLocalHeader has already checked that
        // the data fits in the archive.
        if (!m_base.seek(m_offset + position) || m_base.read(data, count) != count) {
            setErrorString(entryFailure(m_entryName, QStringLiteral("its data ends early")));
            return -1;
        }
        // The CRC-32 grows only by a read that begins exactly where the checked bytes end. After
        // reading bytes 0 to 99, a read from 100 is counted, but one from 50 leaves the checksum
        // as it was.
        if (m_checkCrc && position == m_crcPosition) {
            m_crc = quint32(crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), size_t(count)));
            m_crcPosition += count;
            // The comparison falls on the read that brings the last byte. On a mismatch that read
            // fails as a whole, while the pieces before it have already gone to the caller, so a
            // caller must not rely on the data until the end is reached.
            if (m_crcPosition == m_size && m_crc != m_expectedCrc) {
                setErrorString(entryFailure(m_entryName, QStringLiteral("its CRC-32 does not match")));
                return -1;
            }
        }
        return count;
    }
    qint64 writeData(const char *, qint64) override { throw EZipError(QStringLiteral("Unsupported feature")); }

private:
    QIODevice &m_base;
    qint64 m_offset;
    qint64 m_size;
    bool m_checkCrc = false;
    quint32 m_expectedCrc = 0;
    quint32 m_crc = 0;
    qint64 m_crcPosition = 0; // bytes read in order from the start
    QString m_entryName;
};

// Raw inflate of a window, checked against the entry's recorded size and CRC-32.
class TZipInflateStream : public QIODevice
{
public:
    // Takes over the window, which in turn borrows the archive's device. The size and CRC-32 are
    // those of the uncompressed data.
    TZipInflateStream(std::unique_ptr<TZipSubStream> window, quint64 size, quint32 crc, const QString &name)
        : m_window(std::move(window))
        , m_expectedSize(size)
        , m_expectedCrc(crc)
        , m_entryName(name)
        , m_input(ChunkSize, Qt::Uninitialized)
    {
        // Negative window bits select raw deflate: zip keeps the checksum and sizes in its own
        // headers, not in a zlib wrapper.
        if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
            throw EZipError(QStringLiteral("Out of memory"));
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~TZipInflateStream() override { inflateEnd(&m_stream); }

    bool isSequential() const override { return true; }
    // Gives the recorded size although the stream is sequential, so a caller can know the expected
    // length before anything has been inflated.
    qint64 size() const override { return qint64(m_expectedSize); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A failure is final: once the data proved damaged, later reads fail as well instead of
        // going on from a broken zlib state.
        if (m_failed)
            return -1;
        qint64 produced = 0;
        // Inflate may take in input without giving output, so the loop goes on until there is a
        // byte to return, the stream ends or something fails. Returning 0 too soon would look like
        // the end to ExtractFile.
        while (!m_ended && produced == 0 && maxSize > 0) {
            if (m_stream.avail_in == 0 && !m_inputEnded && !refill())
                return -1;
            // One byte more than the entry may still hold, so that a longer stream shows.
            const quint64 room = m_expectedSize - m_total + 1;
            // Room cannot wrap below zero, as a total above the recorded size has already failed.
            // With 10 bytes recorded and 10 delivered, room is 1; an eleventh byte makes the total
            // 11 and the read fails.
            m_stream.next_out = reinterpret_cast<Bytef *>(data);
            // The cap of 1 << 30 keeps the count within zlib's uInt, however large the caller's
            // buffer is.
            m_stream.avail_out = uInt(std::min<quint64>({ quint64(maxSize), room, 1u << 30 }));
            const uInt before = m_stream.avail_out;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            produced = qint64(before - m_stream.avail_out);
            m_crc = quint32(crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), size_t(produced)));
            m_total += quint64(produced);
            if (m_total > m_expectedSize)
                return fail(QStringLiteral("it holds more data than recorded"));
            // The final checks run when zlib sees the end of the stream, which can be in a later
            // read than the one that gave the last byte. A caller must therefore read until 0 to
            // have the size and CRC-32 confirmed.
            if (result == Z_STREAM_END) {
                m_ended = true;
                if (m_total != m_expectedSize)
                    return fail(QStringLiteral("it holds less data than recorded"));
                if (m_crc != m_expectedCrc)
                    return fail(QStringLiteral("its CRC-32 does not match"));
            } else if (result == Z_BUF_ERROR && m_inputEnded) {
                // With no input left, Z_BUF_ERROR means that zlib wants bytes that do not exist.
                // While there is still input to come it is harmless, and the next pass refills.
                return fail(QStringLiteral("its data ends early"));
            } else if (result != Z_OK && result != Z_BUF_ERROR) {
                // zlib does not set a message for all errors, hence the fallback text.
                return fail(QString::fromLatin1(m_stream.msg ? m_stream.msg : "invalid deflate data"));
            }
        }
        return produced;
    }
    qint64 writeData(const char *, qint64) override { throw EZipError(QStringLiteral("Unsupported feature")); }

private:
    // False means that the read failed and the error is already set. Reaching the end of the
    // window is a success with no bytes: m_inputEnded then lets inflate run once more, to finish
    // or to report Z_BUF_ERROR.
    bool refill()
    {
        const qint64 got = m_window->read(m_input.data(), m_input.size());
        if (got < 0) {
            fail(QStringLiteral("its data ends early"));
            return false;
        }
        m_inputEnded = got == 0;
        m_stream.next_in = reinterpret_cast<Bytef *>(m_input.data());
        m_stream.avail_in = uInt(got);
        return true;
    }
    // Returns -1 so that readData can report an error and leave in one statement.
    qint64 fail(const QString &reason)
    {
        m_failed = true;
        setErrorString(entryFailure(m_entryName, reason));
        return -1;
    }

    std::unique_ptr<TZipSubStream> m_window;
    quint64 m_expectedSize;
    quint32 m_expectedCrc;
    QString m_entryName;
    QByteArray m_input;
    z_stream m_stream {};
    quint64 m_total = 0;
    quint32 m_crc = 0;
    bool m_inputEnded = false;
    bool m_ended = false;
    bool m_failed = false;
};

// The order and widths are the zip format's, and two other places depend on them: ParseLocalHeader
// reads the fields back by offset, and finishEntry overwrites the twelve bytes from the CRC-32 on.
// A field added or widened here would shift both.
QByteArray localHeaderBytes(const TLocalFile &local, const QByteArray &rawName)
{
    QByteArray bytes(LocalSignature, 4);
    put16(bytes, local.VersionNeeded);
    put16(bytes, local.Flags);
    put16(bytes, local.CompressionMethod);
    put32(bytes, local.LastModified);
    put32(bytes, local.Crc32);
    put32(bytes, local.CompressedSize);
    put32(bytes, local.UncompressedSize);
    put16(bytes, quint16(rawName.size()));
    // No extra field is written, so the data starts right after the name, as addEntry assumes for
    // DataOffset.
    put16(bytes, 0);
    return bytes + rawName;
}

// Must mirror the offsets used in ReadCentralRecords. The extra field and comment have length 0
// here, as TCentralDirectoryFile is filled without them when an archive is read.
QByteArray centralRecordBytes(const TCentralDirectoryFile &central)
{
    QByteArray bytes(CentralSignature, 4);
    put16(bytes, central.VersionMadeBy);
    put16(bytes, central.VersionNeeded);
    put16(bytes, central.Flags);
    put16(bytes, central.CompressionMethod);
    put32(bytes, central.LastModified);
    put32(bytes, central.Crc32);
    put32(bytes, central.CompressedSize);
    put32(bytes, central.UncompressedSize);
    put16(bytes, quint16(central.RawName.size()));
    put16(bytes, 0); // extra field
    put16(bytes, 0); // comment
    put16(bytes, central.DiskNumberStart);
    put16(bytes, central.InternalAttributes);
    put32(bytes, central.ExternalAttributes);
    put32(bytes, central.LocalHeaderOffset);
    return bytes + central.RawName;
}

} // namespace

// The write device of one file entry: deflates into the archive, then patches the
// entry's local header with the CRC-32 and sizes when it is closed.
class TZipOutputStream : public QIODevice
{
public:
    // Archive and entry are held by reference, so the stream must be closed or destroyed before
    // the archive goes away. The entry's local header is already written, and the deflate data
    // follows it at the output's current position.
    TZipOutputStream(TZipArchive &archive, TZipEntry &entry)
        : m_archive(archive)
        , m_entry(entry)
        , m_buffer(ChunkSize, Qt::Uninitialized)
    {
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EZipError(QStringLiteral("Out of memory"));
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Dropping the stream without close() still completes the entry. An exception must not leave a
    // destructor, so a failure is kept in the archive, whose Close() then throws.
    ~TZipOutputStream() override
    {
        if (isOpen()) {
            try {
                close();
            } catch (const EZipError &) {
                m_archive.m_writeFailed = true;
            }
        }
        deflateEnd(&m_stream);
    }

    bool isSequential() const override { return true; }
    bool seek(qint64 position) override
    {
        if (position != pos())
            throw EZipError(QStringLiteral("Unsupported feature"));
        return true;
    }

    // Finishes the deflate data and completes the entry's headers.
    void close() override
    {
        if (!isOpen())
            return;
        // The device is marked closed before the work that may throw, so the destructor does not
        // try to finish a failed entry a second time.
        QIODevice::close();
        // Frees the archive for its next entry. If finishing fails, m_writeFailed takes over and
        // keeps the directory from being written.
        m_archive.m_entryOpen = false;
        try {
            finishEntry();
        } catch (...) {
            // The directory would describe an entry whose data is not all there.
            m_archive.m_writeFailed = true;
            throw;
        }
    }

protected:
    void finishEntry()
    {
        // Z_FINISH brings out what zlib still holds, so m_compressed is final only after this
        // call.
        deflateInto(nullptr, 0, Z_FINISH);
        if (m_compressed > 0xFFFFFFFFu)
            throw EZipError(QStringLiteral("The zip entry \"%1\" is too large").arg(m_entry.FileName()));
        // The same three values go to the central record in memory, which Close() writes later,
        // and to the local header already in the archive; readers may expect the two to agree.
        TCentralDirectoryFile &central = m_entry.m_central;
        central.Crc32 = m_crc;
        central.CompressedSize = quint32(m_compressed);
        central.UncompressedSize = quint32(m_uncompressed);
        QByteArray patch;
        put32(patch, central.Crc32);
        put32(patch, central.CompressedSize);
        put32(patch, central.UncompressedSize);
        QIODevice &output = *m_archive.m_output;
        // The end of the data is remembered because the next local header, or the directory, is
        // written at the output's current position. Without the seek back it would overwrite this
        // entry. The output device must therefore allow seeking.
        const qint64 end = output.pos();
        // The CRC-32 lies 14 bytes into the local header: signature 4, version 2, flags 2, method
        // 2, date and time 4. The two sizes follow it directly.
        if (!output.seek(qint64(central.LocalHeaderOffset) + 14))
            throw EZipError(QStringLiteral("Cannot write the zip archive: %1").arg(output.errorString()));
        m_archive.writeOutput(patch);
        if (!output.seek(end))
            throw EZipError(QStringLiteral("Cannot write the zip archive: %1").arg(output.errorString()));
    }

    qint64 readData(char *, qint64) override { throw EZipError(QStringLiteral("Read: Unsupported feature")); }
    // The CRC-32 and the uncompressed size cover the plain bytes, as zip asks, so both are taken
    // before deflating.
    qint64 writeData(const char *data, qint64 size) override
    {
        m_crc = quint32(crc32_z(m_crc, reinterpret_cast<const Bytef *>(data), size_t(size)));
        m_uncompressed += quint64(size);
        if (m_uncompressed > 0xFFFFFFFFu)
            throw EZipError(QStringLiteral("The zip entry \"%1\" is too large").arg(m_entry.FileName()));
        deflateInto(data, size, Z_NO_FLUSH);
        return size;
    }

private:
    // Feeds one piece to zlib and writes out what it yields. Between calls zlib may keep bytes
    // back, so the output for a write can appear with a later one or with Z_FINISH.
    void deflateInto(const char *data, qint64 size, int flush)
    {
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_stream.avail_in = uInt(size);
        int result = Z_OK;
        do {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
            m_stream.avail_out = uInt(m_buffer.size());
            result = deflate(&m_stream, flush);
            const qsizetype produced = m_buffer.size() - qsizetype(m_stream.avail_out);
            // Wraps the buffer without copying it, which is valid just for this write, as the next
            // pass fills the buffer anew.
            m_archive.writeOutput(QByteArray::fromRawData(m_buffer.constData(), produced));
            m_compressed += quint64(produced);
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }

    TZipArchive &m_archive;
    TZipEntry &m_entry;
    QByteArray m_buffer;
    z_stream m_stream {};
    quint32 m_crc = 0;
    quint64 m_uncompressed = 0;
    quint64 m_compressed = 0;
};

// ---- TZipEntry ----

TZipEntry::TZipEntry(const TCentralDirectoryFile &central)
    : m_central(central)
    , m_fileName(decodeName(central.RawName, central.Flags))
{ }

// Turns a path into the form used for entry names: "C:\data\a.xml" becomes "C:/data/a.xml", the
// first ":/" is at 1, and removing 1 + 2 characters leaves "data/a.xml". One leading slash is
// removed as well; CreateFolder and CreateFile strip any further ones.
QString TZipEntry::NormalizeName(const QString &name)
{
    QString result = name;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype drive = result.indexOf(QLatin1String(":/"));
    if (drive > 0)
        result.remove(0, drive + 2);
    if (result.startsWith(QLatin1Char('/')))
        result.remove(0, 1);
    return result;
}

// The key for lookups that ignore case and slash direction: "Xl\Styles.XML" gives "xl/styles.xml".
// Letters outside A to Z are left alone, so the result does not depend on a locale. Add and
// GetEntryByName must use the same key, or entries could not be found.
QString TZipEntry::IndexKey(const QString &name)
{
    QString key = NormalizeName(name);
    for (QChar &c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return key;
}

// Reads the local header mainly to learn where the data starts. The sizes, method and CRC-32 used
// by GetStream come from the central record, because a local header may leave them out.
void TZipEntry::ParseLocalHeader(QIODevice &input, qint64 dataLimit)
{
    const qint64 offset = m_central.LocalHeaderOffset;
    const QByteArray header = readAt(input, offset, TLocalFile::FixedSize);
    if (header.isEmpty() || !header.startsWith(LocalSignature))
        throw EZipError(OpenFailure);
    m_local.VersionNeeded = get16(header, 4);
    m_local.Flags = get16(header, 6);
    m_local.CompressionMethod = get16(header, 8);
    m_local.LastModified = get32(header, 10);
    m_local.Crc32 = get32(header, 14);
    m_local.CompressedSize = get32(header, 18);
    m_local.UncompressedSize = get32(header, 22);
    m_local.NameLength = get16(header, 26);
    m_local.ExtraLength = get16(header, 28);
    // The name and extra lengths are the local header's own, since the extra field may differ from
    // the central one. With a header at 0, a name of 8 bytes and no extra field, the data starts
    // at 30 + 8 = 38.
    m_local.DataOffset = offset + TLocalFile::FixedSize + m_local.NameLength + m_local.ExtraLength;
    // The data, whose length the central record gives, must end before the directory.
    if (m_local.DataOffset + qint64(m_central.CompressedSize) > dataLimit)
        throw EZipError(OpenFailure);
}

// Makes the checks that the records alone allow, then returns a stream that reads on demand. The
// input device must stay open and alive as long as the stream.
std::unique_ptr<QIODevice> TZipEntry::GetStream(QIODevice &input, quint64 maxSize) const
{
    if (IsFolder())
        throw EZipError(QStringLiteral("Can't get the stream for folder"));
    const quint16 method = m_central.CompressionMethod;
    if (method != cmStored && method != cmDeflated)
        throw EZipError(QStringLiteral("Unsupported compression method"));
    // The limit is tested against the recorded size before anything is read. It holds for the real
    // data too, because TZipInflateStream fails when more than the recorded size comes out.
    if (m_central.UncompressedSize > maxSize)
        throw EZipError(QStringLiteral("The zip entry \"%1\" is too large: %2 bytes, at most %3 are accepted")
                            .arg(m_fileName)
                            .arg(m_central.UncompressedSize)
                            .arg(maxSize));
    auto window = std::make_unique<TZipSubStream>(input, m_local.DataOffset, qint64(m_central.CompressedSize));
    if (method == cmStored) {
        if (m_central.CompressedSize != m_central.UncompressedSize)
            throw EZipError(entryFailure(m_fileName, QStringLiteral("its sizes disagree")));
        // A stored entry's window holds the plain data, so the window itself can check the CRC-32.
        // For a deflated entry it holds compressed bytes, and the check belongs to the inflating
        // stream.
        window->CheckCrc(m_central.Crc32, m_fileName);
        return window;
    }
    return std::make_unique<TZipInflateStream>(
        std::move(window), m_central.UncompressedSize, m_central.Crc32, m_fileName);
}

// ---- TZipEntries ----

TZipEntry *TZipEntries::GetEntryByName(const QString &name) const
{
    const auto found = m_nameIndex.constFind(TZipEntry::IndexKey(name));
    return found == m_nameIndex.cend() ? nullptr : GetEntry(*found);
}

// A missing name gives null, while an entry that cannot be read throws, so callers have to handle
// both.
std::unique_ptr<QIODevice> TZipEntries::OpenFile(const QString &name, QIODevice &input, quint64 maxSize) const
{
    const TZipEntry *entry = GetEntryByName(name);
    return entry ? entry->GetStream(input, maxSize) : nullptr;
}

// 0 stands for an empty entry as well as for a missing one.
quint32 TZipEntries::GetUncompressedSize(const QString &name) const
{
    const TZipEntry *entry = GetEntryByName(name);
    return entry ? entry->UncompressedSize() : 0;
}

qsizetype TZipEntries::Add(std::unique_ptr<TZipEntry> entry)
{
    // Both the position and the key have to be taken before the entry is moved into the list.
    const qsizetype position = Count();
    m_nameIndex.insert(TZipEntry::IndexKey(entry->FileName()), position);
    m_entries.push_back(std::move(entry));
    return position;
}

// ---- TCentralDirectory ----

void TCentralDirectory::FindEndRecord(QIODevice &input)
{
    const qint64 size = input.size();
    if (size < TEndOfCentralDirectoryRecord::MinSize)
        throw EZipError(OpenFailure);
    // The record is the last signature that leaves room for its 22 bytes; a comment that
    // holds the signature itself is taken for the record (and fails the checks after).
    const qint64 tailSize = std::min(size, TEndOfCentralDirectoryRecord::MaxSize);
    const QByteArray tail = readAt(input, size - tailSize, tailSize);
    if (tail.isEmpty())
        throw EZipError(OpenFailure);
    // Searches backwards from the last place where a whole record fits. In a 1000-byte archive
    // without a comment that is 1000 - 22 = 978, so the fixed fields read below lie inside tail.
    const qsizetype at = tail.lastIndexOf(EndSignature, tailSize - TEndOfCentralDirectoryRecord::MinSize);
    if (at < 0)
        throw EZipError(OpenFailure);
    EndRecord.NumberOfThisDisk = get16(tail, at + 4);
    EndRecord.DiskWhereCentralDirectoryStarts = get16(tail, at + 6);
    EndRecord.EntriesOnThisDisk = get16(tail, at + 8);
    EndRecord.TotalEntries = get16(tail, at + 10);
    EndRecord.CentralDirectorySize = get32(tail, at + 12);
    EndRecord.CentralDirectoryOffset = get32(tail, at + 16);
    EndRecord.CommentLength = get16(tail, at + 20);
    // Turns the place within the tail into one within the file. ReadCentralRecords uses it as the
    // limit that the directory may not pass.
    EndRecord.Offset = size - tailSize + at;
}

void TCentralDirectory::ReadCentralRecords(QIODevice &input)
{
    const qint64 start = EndRecord.CentralDirectoryOffset;
    const qint64 end = start + qint64(EndRecord.CentralDirectorySize);
    if (end > EndRecord.Offset)
        throw EZipError(OpenFailure);
    // One read for the whole directory: it lies before the end record, so it is at most
    // the file's size, and the records are taken apart in memory.
    const QByteArray directory = readAt(input, start, end - start);
    // Compares sizes instead of testing for an empty array, so that an archive without entries,
    // whose directory has 0 bytes, is accepted.
    if (directory.size() != end - start)
        throw EZipError(OpenFailure);
    qsizetype at = 0;
    for (int i = 0; i < EndRecord.TotalEntries; ++i) {
        // The length is tested first, so that the fixed fields below can be read without further
        // checks.
        if (directory.size() - at < TCentralDirectoryFile::FixedSize || directory.mid(at, 4) != CentralSignature)
            throw EZipError(OpenFailure);
        TCentralDirectoryFile central;
        central.VersionMadeBy = get16(directory, at + 4);
        central.VersionNeeded = get16(directory, at + 6);
        central.Flags = get16(directory, at + 8);
        central.CompressionMethod = get16(directory, at + 10);
        central.LastModified = get32(directory, at + 12);
        central.Crc32 = get32(directory, at + 16);
        central.CompressedSize = get32(directory, at + 20);
        central.UncompressedSize = get32(directory, at + 24);
        const quint16 nameLength = get16(directory, at + 28);
        // The extra field and the comment are stepped over but not kept.
        const qsizetype skipped = qsizetype(get16(directory, at + 30)) + get16(directory, at + 32);
        central.DiskNumberStart = get16(directory, at + 34);
        central.InternalAttributes = get16(directory, at + 36);
        central.ExternalAttributes = get32(directory, at + 38);
        central.LocalHeaderOffset = get32(directory, at + 42);
        const qsizetype recordSize = TCentralDirectoryFile::FixedSize + nameLength + skipped;
        // The record's variable part must fit too, as mid() would otherwise quietly return a
        // shorter name. A name of 19 bytes with no extra field or comment makes a record of 46 +
        // 19 = 65 bytes.
        if (directory.size() - at < recordSize)
            throw EZipError(OpenFailure);
        central.RawName = directory.mid(at + TCentralDirectoryFile::FixedSize, nameLength);
        at += recordSize;
        Entries.Add(std::make_unique<TZipEntry>(central));
    }
}

// The order is fixed: the end record locates the directory, the directory gives the entries, and
// these locate the local headers. An entry's data may reach no further than the directory's start.
// A failure at any step throws, so one bad entry rejects the whole archive.
void TCentralDirectory::Parse(QIODevice &input)
{
    FindEndRecord(input);
    ReadCentralRecords(input);
    for (qsizetype i = 0; i < Entries.Count(); ++i)
        Entries.GetEntry(i)->ParseLocalHeader(input, EndRecord.CentralDirectoryOffset);
}

void TCentralDirectory::Write(QIODevice &output)
{
    // The directory starts wherever the output stands, so the output must be at the end of the
    // last entry's data.
    const qint64 start = output.pos();
    QByteArray bytes;
    for (qsizetype i = 0; i < Entries.Count(); ++i)
        bytes += centralRecordBytes(Entries.GetEntry(i)->Central());
    if (start > 0xFFFFFFFF || bytes.size() > 0xFFFFFFFF)
        throw EZipError(QStringLiteral("The zip archive is too large"));
    // The cast loses nothing for entries made by addEntry, which refuses more than 0xFFFF.
    const quint16 count = quint16(Entries.Count());
    // Taken before the end record is appended to the same array, because the recorded size covers
    // the central records alone.
    const quint32 directorySize = quint32(bytes.size());
    bytes += QByteArray(EndSignature, 4);
    put16(bytes, 0);
    put16(bytes, 0);
    // The count is written twice, as entries on this disk and entries in total, which are the same
    // in an archive of one part.
    put16(bytes, count);
    put16(bytes, count);
    put32(bytes, directorySize);
    put32(bytes, quint32(start));
    put16(bytes, 0);
    if (output.write(bytes) != bytes.size())
        throw EZipError(QStringLiteral("Cannot write the zip archive: %1").arg(output.errorString()));
}

// ---- TZipArchive ----

TZipArchive::TZipArchive() = default;

// In create mode this still writes the directory. Call Close() beforehand to learn of a failure.
TZipArchive::~TZipArchive()
{
    try {
        Close();
    } catch (const EZipError &) {
        // A destructor cannot report; Close() called earlier would have.
    }
}

void TZipArchive::OpenArchive(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadOnly))
        throw EZipError(QStringLiteral("Cannot open file %1").arg(fileName));
    OpenArchive(*file);
    // Ownership is taken after parsing succeeded. If OpenArchive throws, the local pointer closes
    // the file and the archive keeps the state it had.
    m_ownedDevice = std::move(file);
}

void TZipArchive::OpenArchive(QIODevice &input)
{
    if (m_mode != ArchiveModeNone)
        throw EZipError(QStringLiteral("Invalid operation!"));
    m_directory = TCentralDirectory();
    // Parsing comes before the mode is set, so a damaged archive leaves the object unopened and
    // ready for another try.
    m_directory.Parse(input);
    m_input = &input;
    m_mode = ArchiveModeOpen;
}

void TZipArchive::CreateArchive(const QString &fileName)
{
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw EZipError(QStringLiteral("Cannot create file %1").arg(fileName));
    CreateArchive(*file);
    m_ownedDevice = std::move(file);
}

// Writes nothing yet. The device is borrowed and must stay alive until Close(); as finished
// entries have their headers patched, it must be seekable.
void TZipArchive::CreateArchive(QIODevice &output)
{
    if (m_mode != ArchiveModeNone)
        throw EZipError(QStringLiteral("Invalid operation!"));
    m_directory = TCentralDirectory();
    m_output = &output;
    m_mode = ArchiveModeCreate;
}

void TZipArchive::Close()
{
    if (m_mode == ArchiveModeCreate) {
        // An entry still open has no final sizes or CRC-32 in its header, so it counts as a
        // failure like a write that went wrong. No directory is written then, and the result
        // cannot pass for a complete archive.
        const bool failed = m_writeFailed || m_entryOpen;
        QString flushError;
        try {
            if (!failed)
                m_directory.Write(*m_output);
            auto *file = qobject_cast<QFile *>(m_ownedDevice.get());
            // QFile buffers its writes, so a full disk may show only at the flush. The message is
            // copied because release() destroys the file. A device supplied by the caller is not
            // flushed here.
            if (!failed && file && !file->flush())
                flushError = file->errorString();
        } catch (...) {
            release();
            throw;
        }
        // Released before any of the errors is thrown, so the object can be used again and a
        // second Close() does nothing more.
        release();
        if (failed)
            throw EZipError(QStringLiteral("Cannot write the zip archive: an entry was not completed"));
        if (!flushError.isEmpty())
            throw EZipError(QStringLiteral("Cannot write the zip archive: %1").arg(flushError));
        return;
    }
    release();
}

// m_directory stays as it is until the next OpenArchive or CreateArchive replaces it. A device
// that the archive owns is closed by its destruction here, while a borrowed one is merely
// forgotten.
void TZipArchive::release()
{
    m_ownedDevice.reset();
    m_input = nullptr;
    m_output = nullptr;
    m_mode = ArchiveModeNone;
    m_entryOpen = false;
    m_writeFailed = false;
}

// The stream reads from the archive's device, so it must not be used after Close().
std::unique_ptr<QIODevice> TZipArchive::OpenFile(const QString &name) const
{
    if (m_mode != ArchiveModeOpen)
        throw EZipError(QStringLiteral("Invalid operation!"));
    return m_directory.Entries.OpenFile(name, *m_input, m_maxUncompressedSize);
}

void TZipArchive::ExtractFile(const QString &name, QIODevice &target) const
{
    const std::unique_ptr<QIODevice> stream = OpenFile(name);
    if (!stream)
        throw EZipError(QStringLiteral("The zip archive holds no entry \"%1\"").arg(name));
    QByteArray buffer(ChunkSize, Qt::Uninitialized);
    for (;;) {
        const qint64 got = stream->read(buffer.data(), buffer.size());
        if (got < 0)
            throw EZipError(stream->errorString());
        // Reading on until 0 is what brings the entry's final size and CRC-32 checks about. On a
        // failure the target keeps what was written before it, so the caller has to discard it.
        if (got == 0)
            break;
        if (target.write(buffer.constData(), got) != got)
            throw EZipError(QStringLiteral("Cannot write \"%1\": %2").arg(name, target.errorString()));
    }
}

// Holds the whole entry in memory, up to m_maxUncompressedSize. A damaged entry throws, so no
// partial data is returned.
QByteArray TZipArchive::ReadFile(const QString &name) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ExtractFile(name, buffer);
    return bytes;
}

// Entries share one output position, so a new one may not begin while another's stream is open:
// their bytes would mix.
void TZipArchive::requireCreateMode() const
{
    if (m_mode != ArchiveModeCreate || m_entryOpen)
        throw EZipError(QStringLiteral("Invalid operation!"));
}

// A short write is treated as a failure, because the offsets recorded for later entries rely on
// all bytes having arrived.
void TZipArchive::writeOutput(const QByteArray &bytes)
{
    if (m_output->write(bytes) != bytes.size())
        throw EZipError(QStringLiteral("Cannot write the zip archive: %1").arg(m_output->errorString()));
}

TZipEntry &TZipArchive::addEntry(const QString &name, quint16 method, quint32 externalAttributes)
{
    const qint64 offset = m_output->pos();
    // The format's offsets have 32 bits and its entry counts 16. Both limits are tested before
    // anything is written, so a refusal leaves the output unchanged.
    if (offset > 0xFFFFFFFF || m_directory.Entries.Count() >= 0xFFFF)
        throw EZipError(QStringLiteral("The zip archive is too large"));
    TCentralDirectoryFile central;
    central.Flags = encodeName(name, central.RawName);
    central.CompressionMethod = method;
    central.LastModified = dosDateTime(QDateTime::currentDateTime());
    central.ExternalAttributes = externalAttributes;
    central.LocalHeaderOffset = quint32(offset);
    auto entry = std::make_unique<TZipEntry>(central);
    entry->m_local.Flags = central.Flags;
    entry->m_local.CompressionMethod = method;
    entry->m_local.LastModified = central.LastModified;
    entry->m_local.NameLength = quint16(central.RawName.size());
    entry->m_local.DataOffset = offset + TLocalFile::FixedSize + central.RawName.size();
    // The header is written before the entry joins the list, so a failed write leaves no entry
    // that points at a missing header.
    writeOutput(localHeaderBytes(entry->m_local, central.RawName));
    // The reference is taken before the pointer is moved. It stays valid because the move hands
    // over the pointer and leaves the entry itself where it is.
    TZipEntry &added = *entry;
    m_directory.Entries.Add(std::move(entry));
    m_directory.EndRecord.TotalEntries = m_directory.EndRecord.EntriesOnThisDisk = quint16(m_directory.Entries.Count());
    return added;
}

void TZipArchive::CreateFolder(const QString &name)
{
    requireCreateMode();
    QString path = TZipEntry::NormalizeName(name);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    // Adds an entry for every level of the path, parents first: "a/b" gives "a/" at the first
    // slash and "a/b/" at the last character, where the missing slash is added. Levels that exist
    // are skipped, so CreateFile can call this for each file. An empty path adds nothing.
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (path.at(i) != QLatin1Char('/') && i != path.size() - 1)
            continue;
        QString folder = path.left(i + 1);
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (!m_directory.Entries.Exists(folder))
            addEntry(folder, cmStored, 0x10);
    }
}

// Returns the stream that takes the file's plain bytes. It must be closed or destroyed before
// another entry is created and before Close().
std::unique_ptr<QIODevice> TZipArchive::CreateFile(const QString &name)
{
    requireCreateMode();
    if (trimmedName(name).isEmpty())
        throw EZipError(QStringLiteral("Invalid file name"));
    QString path = TZipEntry::NormalizeName(name);
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        // Parent folders need their entries before the file's own header is written, since both go
        // to the same output one after the other.
        CreateFolder(path.left(slash + 1));
        if (trimmedName(path.mid(slash + 1)).isEmpty())
            throw EZipError(QStringLiteral("Invalid file name"));
    }
    if (m_directory.Entries.Exists(path))
        throw EZipError(QStringLiteral("file already exist"));
    TZipEntry &entry = addEntry(path, cmDeflated, 0x20);
    auto stream = std::make_unique<TZipOutputStream>(*this, entry);
    // Set once the stream exists, because it is the stream's close() that clears it again.
    m_entryOpen = true;
    return stream;
}
