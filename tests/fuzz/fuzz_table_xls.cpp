// SPDX-License-Identifier: GPL-3.0-or-later
// The XLS reader (libfreexl, which reads only from a file: the bytes go to a temporary
// file) over any bytes: a table or ETableError naming the file, within 256 columns, the
// rows' numbers increasing. The first two sheets are read.
#include "TableFuzzChecks.h"

#include <QTemporaryFile>

CARDIMEX_FUZZ_TARGET(table_xls)
{
    QTemporaryFile file;
    if (!file.open() || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size) || !file.flush())
        return;
    TTableReadOptions options;
    options.format = TTableFormat::Xls;
    options.memoryLimit = 64 << 20;
    for (int sheet = 0; sheet < 2; ++sheet) {
        options.sheetIndex = sheet;
        try {
            const TTable table = readTable(file.fileName(), options);
            fuzz::checkTable(table, 256, true);
            if (sheet + 1 >= table.sheetNames.size())
                return;
        } catch (const ETableError &error) {
            FUZZ_CHECK(error.message().contains(file.fileName()), "an error does not name the file");
            return;
        }
    }
}
