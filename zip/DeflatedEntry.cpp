// SPDX-License-Identifier: GPL-3.0-or-later
// An entry's data deflated ahead. See DeflatedEntry.h.
#include "DeflatedEntry.h"

#include "CardimexError.h"
#include "ParallelDeflater.h"

#include <libdeflate.h>

DeflatedEntry::DeflatedEntry()
    : m_deflater(std::make_unique<ParallelDeflater>())
{
    m_deflater->begin([this](const char *data, qsizetype size) {
        // A copy as long as the piece: the deflater's own output keeps the room of a
        // whole block, eight times the compressed size of a sheet's XML.
        m_pieces.emplace_back(data, size);
        m_compressedSize += quint64(size);
    });
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

DeflatedEntry::~DeflatedEntry() = default;

qint64 DeflatedEntry::writeData(const char *data, qint64 size)
{
    if (m_finished)
        throw EXlsError(QStringLiteral("Internal error in zip writer."));
    m_crc = libdeflate_crc32(m_crc, data, size_t(size));
    m_uncompressedSize += quint64(size);
    m_deflater->write(data, size);
    return size;
}

void DeflatedEntry::finish()
{
    if (m_finished)
        return;
    m_deflater->finish();
    m_deflater.reset(); // its workers and blocks are no longer needed
    m_finished = true;
    close();
}
