// SPDX-License-Identifier: GPL-3.0-or-later
// The OpenDocument reader over any bytes: a table or ETableError naming the file; repeated
// cells and rows stay within a sheet's columns and rows and a small memory bound; the
// rows' numbers increase. Every sheet (up to four) is read.
#include "TableFuzzChecks.h"

CARDIMEX_FUZZ_TARGET(table_ods)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    TTableReadOptions options;
    options.format = TTableFormat::Ods;
    options.memoryLimit = 64 << 20;
    options.maxInflatedSize = 4 << 20;
    for (int sheet = 0; sheet < 4; ++sheet) {
        options.sheetIndex = sheet;
        try {
            const TTable table = readTable(bytes, QStringLiteral("fuzz.ods"), options);
            fuzz::checkTable(table, 16384, true);
            FUZZ_CHECK(table.rows.empty() || table.rows.back().line <= 1048576, "a row beyond the last");
            FUZZ_CHECK(table.sheetName == table.sheetNames.value(sheet), "the sheet read is not the one chosen");
            if (sheet + 1 >= table.sheetNames.size())
                return;
        } catch (const ETableError &error) {
            FUZZ_CHECK(error.message().startsWith(QLatin1String("Cannot read \"fuzz.ods\": ")),
                "an error does not name the file");
            return;
        }
    }
}
