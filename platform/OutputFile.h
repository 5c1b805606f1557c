// A file written beside its target and renamed over it only when complete (QSaveFile),
// unbuffered so that every write reports a short write.
#pragma once

#include <QSaveFile>

// A buffered QSaveFile flushes its last block at commit, and a write cut short there (a
// full disk, a size limit) goes unreported: the truncated file would be committed. Open
// this one with QIODevice::Unbuffered; a short write is then an error that says so.
class OutputFile : public QSaveFile
{
public:
    using QSaveFile::QSaveFile;

protected:
    qint64 writeData(const char *data, qint64 size) override;
};
