#include "OutputFile.h"

qint64 OutputFile::writeData(const char *data, qint64 size)
{
    const qint64 written = QSaveFile::writeData(data, size);
    if (written >= 0 && written < size) {
        setErrorString(
            QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)").arg(written).arg(size));
        return -1;
    }
    return written;
}
