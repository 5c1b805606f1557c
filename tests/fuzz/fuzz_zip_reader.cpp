// SPDX-License-Identifier: GPL-3.0-or-later
// The zip archive reader: any bytes open or fail with EZipError; every entry of an archive
// that opens is found by its own name, and reading it either fails with EZipError (a
// damaged entry, an unknown method, a folder, one too large) or gives exactly the size the
// central directory records.
#include "FuzzTarget.h"

#include "ZipArchive.h"

#include <QBuffer>

CARDIMEX_FUZZ_TARGET(zip_reader)
{
    QByteArray bytes = fuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    TZipArchive zip;
    try {
        zip.OpenArchive(buffer);
    } catch (const EZipError &) {
        return;
    }
    // Small enough that a crafted size cannot make one input run for long.
    zip.SetMaxUncompressedSize(1 << 20);
    const TZipEntries &entries = zip.ZipEntries();
    for (qsizetype i = 0; i < entries.Count(); ++i) {
        const TZipEntry *entry = entries.GetEntry(i);
        FUZZ_CHECK(entries.GetEntryByName(entry->FileName()) != nullptr, "an entry is not found by its own name");
        try {
            std::unique_ptr<QIODevice> stream = entry->GetStream(buffer, zip.MaxUncompressedSize());
            QByteArray chunk(4096, Qt::Uninitialized);
            qint64 total = 0;
            qint64 got = 0;
            while ((got = stream->read(chunk.data(), chunk.size())) > 0)
                total += got;
            FUZZ_CHECK(got == 0 || !stream->errorString().isEmpty(), "a failed read gives no reason");
            if (got == 0)
                FUZZ_CHECK(total == qint64(entry->UncompressedSize()), "an entry read whole differs from its size");
        } catch (const EZipError &) { }
    }
}
