// SPDX-License-Identifier: GPL-3.0-or-later
// The data of a zip entry deflated ahead of its place in the package, while its content
// is still being made: the writer of a large part hands its bytes over as it makes them
// and only the compressed bytes are kept, until ZipWriter::writeDeflated puts the entry
// in its place. The entry's bytes are those the part would have had streamed in place:
// the same blocks, the same deflate (ParallelDeflater), the same CRC-32.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

class ParallelDeflater;

class DeflatedEntry : public QIODevice
{
public:
    // Open for writing from the start.
    DeflatedEntry();
    ~DeflatedEntry() override;
    DeflatedEntry(const DeflatedEntry &) = delete;
    DeflatedEntry &operator=(const DeflatedEntry &) = delete;

    bool isSequential() const override { return true; }
    // Ends the deflate; nothing may be written after it.
    void finish();
    bool isFinished() const { return m_finished; }

    quint32 crc() const { return m_crc; }
    quint64 uncompressedSize() const { return m_uncompressedSize; }
    quint64 compressedSize() const { return m_compressedSize; }
    // The compressed bytes in order, each piece as short as it is.
    const std::vector<QByteArray> &pieces() const { return m_pieces; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    std::unique_ptr<ParallelDeflater> m_deflater;
    std::vector<QByteArray> m_pieces;
    quint32 m_crc = 0;
    quint64 m_uncompressedSize = 0;
    quint64 m_compressedSize = 0;
    bool m_finished = false;
};
