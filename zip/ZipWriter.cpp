// SPDX-License-Identifier: GPL-3.0-or-later
// One-pass zip writer: local headers patched after each entry, central directory and
// end record at the close; raw deflate by ParallelDeflater.
#include "ZipWriter.h"

#include "CardimexError.h"
#include "DeflatedEntry.h"
#include "ParallelDeflater.h"

#include <QFileDevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <libdeflate.h>
#include <limits>

namespace {

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndRecordSignature = 0x06054b50;
constexpr quint16 VersionNeeded = 20;
constexpr quint16 VersionMadeBy = 20;
constexpr quint16 Utf8NameFlag = 0x0800;
constexpr quint16 DosTime = 0; // 00:00:00
constexpr quint16 DosDate = 0x0021; // 1 January 1980
constexpr qsizetype LocalHeaderSize = 30;
constexpr qsizetype CrcFieldOffset = 14;
constexpr qsizetype OutputBufferSize = 256 * 1024;
constexpr quint64 MaxField32 = std::numeric_limits<quint32>::max();

void appendUInt16(QByteArray &bytes, quint16 value)
{
    const char le[2] = { char(value & 0xFF), char(value >> 8) };
    bytes.append(le, 2);
}

void appendUInt32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// Entries beyond these limits would need Zip64, which readers of our packages do not all
// understand; a truncated 32-bit size would silently corrupt the file instead.
void checkZip32(quint64 value)
{
    if (value > MaxField32)
        throw EXlsError(QStringLiteral("The package is larger than 4 GB."));
}

} // namespace

// The data of the open entry: every write goes through the CRC and the deflater.
class ZipWriter::EntryDevice : public QIODevice
{
public:
    explicit EntryDevice(ZipWriter &writer)
        : m_writer(writer)
    { }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_writer.writeEntryData(data, size);
        return size;
    }

private:
    ZipWriter &m_writer;
};

ZipWriter::ZipWriter(QIODevice &output)
    : m_output(output)
    , m_entryDevice(std::make_unique<EntryDevice>(*this))
    , m_outputBuffer(OutputBufferSize)
{
    if (!output.isWritable() || output.isSequential())
        throw EXlsError(QStringLiteral("A zip package needs a writable, seekable stream."));
    m_position = quint64(output.pos());
}

ZipWriter::~ZipWriter() = default;

ZipWriter::Method ZipWriter::methodForName(QStringView name)
{
    static const char *const storedSuffixes[]
        = { "/", ".png", ".jpg", ".jpeg", ".xlsx", ".xlsm", ".xlsb", ".xltx", ".xltm", ".7z", ".rar", ".zip" };
    for (const char *suffix : storedSuffixes) {
        if (name.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive))
            return Stored;
    }
    return Deflated;
}

QIODevice &ZipWriter::beginEntry(const QString &name)
{
    return beginEntry(name, methodForName(name));
}

ZipWriter::Entry &ZipWriter::addEntry(
    const QString &name, quint16 method, quint32 crc, quint64 compressedSize, quint64 uncompressedSize)
{
    if (m_entryOpen || m_finished)
        throw EXlsError(QStringLiteral("Internal error in zip writer."));
    if (method != Stored && method != Deflated)
        throw EXlsError(QStringLiteral("Compression mode not supported."));
    Entry entry;
    entry.name = name.toUtf8();
    if (entry.name.size() > 0xFFFF)
        throw EXlsError(QStringLiteral("File name is too long."));
    if (m_entries.size() >= 0xFFFF)
        throw EXlsError(QStringLiteral("Too many entries for a zip package."));
    entry.method = method;
    entry.crc = crc;
    entry.compressedSize = compressedSize;
    entry.uncompressedSize = uncompressedSize;
    entry.headerOffset = m_position + quint64(m_outputUsed);
    checkZip32(entry.headerOffset);
    checkZip32(compressedSize);
    checkZip32(uncompressedSize);
    const QByteArray header = localHeader(entry);
    writeOutput(header.constData(), header.size());
    m_entries.push_back(std::move(entry));
    return m_entries.back();
}

void ZipWriter::writeDeflated(const QString &name, const DeflatedEntry &data)
{
    if (!data.isFinished())
        throw EXlsError(QStringLiteral("Internal error in zip writer."));
    addEntry(name, Deflated, data.crc(), data.compressedSize(), data.uncompressedSize());
    for (const QByteArray &piece : data.pieces())
        writeOutput(piece.constData(), piece.size());
}

QIODevice &ZipWriter::beginEntry(const QString &name, quint16 method)
{
    addEntry(name, method);
    if (method == Deflated) {
        if (!m_deflater)
            m_deflater = std::make_unique<ParallelDeflater>();
        m_deflater->begin([this](const char *data, qsizetype size) {
            writeOutput(data, size);
            m_entries.back().compressedSize += quint64(size);
        });
    }
    m_entryOpen = true;
    m_entryDevice->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return *m_entryDevice;
}

void ZipWriter::writeEntryData(const char *data, qint64 size)
{
    Entry &entry = m_entries.back();
    // libdeflate's CRC-32 runs at 16 GB/s here against zlib's 6.9 GB/s (bench/bench_deflate,
    // sheet XML of 100,000 contacts: 2.3 ms instead of 5.5 ms on the writing thread).
    entry.crc = libdeflate_crc32(entry.crc, data, size_t(size));
    entry.uncompressedSize += quint64(size);
    if (entry.method == Deflated)
        m_deflater->write(data, size);
    else
        writeOutput(data, size);
}

void ZipWriter::writeOutput(const char *data, qint64 size)
{
    if (m_entryOpen && m_entries.back().method == Stored)
        m_entries.back().compressedSize += quint64(size);
    while (size > 0) {
        if (m_outputUsed == qsizetype(m_outputBuffer.size()))
            flushOutput();
        const qint64 piece = std::min<qint64>(size, qsizetype(m_outputBuffer.size()) - m_outputUsed);
        std::memcpy(m_outputBuffer.data() + m_outputUsed, data, size_t(piece));
        m_outputUsed += piece;
        data += piece;
        size -= piece;
    }
}

void ZipWriter::flushOutput()
{
    if (m_outputUsed == 0)
        return;
    if (m_output.write(m_outputBuffer.data(), m_outputUsed) != m_outputUsed)
        failWrite();
    m_position += quint64(m_outputUsed);
    m_outputUsed = 0;
}

void ZipWriter::failWrite() const
{
    // Not a workbook error: the stream's own failure passes on with the device's reason.
    throw CardimexError(m_output.errorString());
}

void ZipWriter::seekTo(quint64 position)
{
    if (!m_output.seek(qint64(position)))
        failWrite();
}

void ZipWriter::endEntry()
{
    if (!m_entryOpen)
        throw EXlsError(QStringLiteral("Internal error in zip writer."));
    m_entryDevice->close();
    Entry &entry = m_entries.back();
    if (entry.method == Deflated)
        m_deflater->finish();
    m_entryOpen = false;
    checkZip32(entry.uncompressedSize);
    checkZip32(entry.compressedSize);
    flushOutput();
    patchLocalHeader(entry);
}

void ZipWriter::patchLocalHeader(const Entry &entry)
{
    char fields[12];
    qToLittleEndian(entry.crc, fields);
    qToLittleEndian(quint32(entry.compressedSize), fields + 4);
    qToLittleEndian(quint32(entry.uncompressedSize), fields + 8);
    seekTo(entry.headerOffset + CrcFieldOffset);
    if (m_output.write(fields, sizeof fields) != qint64(sizeof fields))
        failWrite();
    seekTo(m_position);
}

QByteArray ZipWriter::localHeader(const Entry &entry) const
{
    QByteArray header;
    header.reserve(LocalHeaderSize + entry.name.size());
    appendUInt32(header, LocalHeaderSignature);
    appendUInt16(header, VersionNeeded);
    appendUInt16(header, Utf8NameFlag);
    appendUInt16(header, entry.method);
    appendUInt16(header, DosTime);
    appendUInt16(header, DosDate);
    appendUInt32(header, entry.crc);
    appendUInt32(header, quint32(entry.compressedSize));
    appendUInt32(header, quint32(entry.uncompressedSize));
    appendUInt16(header, quint16(entry.name.size()));
    appendUInt16(header, 0); // extra field length
    header.append(entry.name);
    return header;
}

QByteArray ZipWriter::centralHeader(const Entry &entry) const
{
    QByteArray header;
    appendUInt32(header, CentralHeaderSignature);
    appendUInt16(header, VersionMadeBy);
    appendUInt16(header, VersionNeeded);
    appendUInt16(header, Utf8NameFlag);
    appendUInt16(header, entry.method);
    appendUInt16(header, DosTime);
    appendUInt16(header, DosDate);
    appendUInt32(header, entry.crc);
    appendUInt32(header, quint32(entry.compressedSize));
    appendUInt32(header, quint32(entry.uncompressedSize));
    appendUInt16(header, quint16(entry.name.size()));
    appendUInt16(header, 0); // extra field length
    appendUInt16(header, 0); // comment length
    appendUInt16(header, 0); // disk number
    appendUInt16(header, 0); // internal attributes
    appendUInt32(header, 0); // external attributes
    appendUInt32(header, quint32(entry.headerOffset));
    header.append(entry.name);
    return header;
}

void ZipWriter::finish()
{
    if (m_entryOpen || m_finished)
        throw EXlsError(QStringLiteral("Internal error in zip writer."));
    const quint64 directoryOffset = m_position + quint64(m_outputUsed);
    checkZip32(directoryOffset);
    quint64 directorySize = 0;
    for (const Entry &entry : m_entries) {
        const QByteArray header = centralHeader(entry);
        writeOutput(header.constData(), header.size());
        directorySize += quint64(header.size());
    }
    checkZip32(directoryOffset + directorySize);
    QByteArray end;
    appendUInt32(end, EndRecordSignature);
    appendUInt16(end, 0); // this disk
    appendUInt16(end, 0); // disk with the central directory
    appendUInt16(end, quint16(m_entries.size()));
    appendUInt16(end, quint16(m_entries.size()));
    appendUInt32(end, quint32(directorySize));
    appendUInt32(end, quint32(directoryOffset));
    appendUInt16(end, 0); // comment length
    writeOutput(end.constData(), end.size());
    flushOutput();
    m_finished = true;
}
