// SPDX-License-Identifier: GPL-3.0-or-later
// One-pass zip writer for the workbook packages: entries are streamed into a seekable
// device, deflated block by block on worker threads (ParallelDeflater), and their local
// headers are patched once each entry is complete.
//
//   [local header 1][data 1] ... [local header n][data n][central directory][end record]
//
// Local headers carry the real CRC-32 and sizes (filled in by seeking back), so no data
// descriptors follow the data and general-purpose bit 3 stays clear. Every entry has the
// time stamp 1 January 1980 00:00:00 so that two saves of one model give the same bytes.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

class DeflatedEntry;
class ParallelDeflater;

class ZipWriter
{
public:
    enum Method : quint16 { Stored = 0, Deflated = 8 };

    // The device must be open for writing and seekable; entries start at its position.
    explicit ZipWriter(QIODevice &output);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Starts an entry with the method its name calls for (see methodForName) and returns
    // the device its data is written to, valid until endEntry().
    QIODevice &beginEntry(const QString &name);
    // Starts an entry with an explicit method (Stored or Deflated only).
    QIODevice &beginEntry(const QString &name, quint16 method);
    // Completes the current entry: flushes the deflater and patches its local header.
    void endEntry();
    // Writes a whole deflated entry made ahead (finished): the same bytes as if its data
    // had been written through beginEntry.
    void writeDeflated(const QString &name, const DeflatedEntry &data);
    // Writes the central directory and the end record. No entry may be open.
    void finish();

    // Names of folders and of already-compressed files are stored, all others deflated.
    static Method methodForName(QStringView name);

    int entryCount() const { return int(m_entries.size()); }

private:
    class EntryDevice;
    struct Entry
    {
        QByteArray name;
        quint16 method = Deflated;
        quint32 crc = 0;
        quint64 compressedSize = 0;
        quint64 uncompressedSize = 0;
        quint64 headerOffset = 0;
    };

    // Checks and records a new entry and writes its local header (with the entry's CRC and
    // sizes as they are now).
    Entry &addEntry(
        const QString &name, quint16 method, quint32 crc = 0, quint64 compressedSize = 0, quint64 uncompressedSize = 0);
    void writeEntryData(const char *data, qint64 size);
    void writeOutput(const char *data, qint64 size);
    void flushOutput();
    void patchLocalHeader(const Entry &entry);
    void seekTo(quint64 position);
    [[noreturn]] void failWrite() const;
    QByteArray localHeader(const Entry &entry) const;
    QByteArray centralHeader(const Entry &entry) const;

    QIODevice &m_output;
    std::unique_ptr<EntryDevice> m_entryDevice;
    std::vector<Entry> m_entries;
    std::vector<char> m_outputBuffer;
    qsizetype m_outputUsed = 0;
    quint64 m_position = 0; // where the next byte of m_outputBuffer goes in the device
    bool m_entryOpen = false;
    bool m_finished = false;
    std::unique_ptr<ParallelDeflater> m_deflater;
};
