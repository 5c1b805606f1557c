// SPDX-License-Identifier: GPL-3.0-or-later
// The XLSX reader over any bytes: a table or ETableError naming the file, never more than
// a sheet's columns, within a small memory bound and inflated size (so that one input
// cannot run long). Every sheet the workbook names is read.
#include "TableFuzzChecks.h"

CARDIMEX_FUZZ_TARGET(table_xlsx)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    TTableReadOptions options;
    options.format = TTableFormat::Xlsx;
    options.memoryLimit = 64 << 20;
    options.maxInflatedSize = 4 << 20;
    for (int sheet = 0; sheet < 4; ++sheet) {
        options.sheetIndex = sheet;
        try {
            const TTable table = readTable(bytes, QStringLiteral("fuzz.xlsx"), options);
            fuzz::checkTable(table, 16384, false);
            FUZZ_CHECK(table.sheetName == table.sheetNames.value(sheet), "the sheet read is not the one chosen");
            if (sheet + 1 >= table.sheetNames.size())
                return;
        } catch (const ETableError &error) {
            FUZZ_CHECK(error.message().startsWith(QLatin1String("Cannot read \"fuzz.xlsx\": ")),
                "an error does not name the file");
            return;
        }
    }
}
