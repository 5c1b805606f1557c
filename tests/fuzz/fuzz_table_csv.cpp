// SPDX-License-Identifier: GPL-3.0-or-later
// The delimited-text reader: the first byte picks the options (bits 0-1 the separator:
// found, comma, semicolon, tab; bits 2-3 the code page for text that is not UTF-8: the
// ANSI one, 1251, 932 (multi-byte), 1252; bits 4-5 the header: detected, present, absent),
// the rest is the file. Any bytes give a table or ETableError; the table holds what
// checkTable asks, its rows' lines increase, and the same bytes read again give the same grid.
#include "TableFuzzChecks.h"

#include <limits>

CARDIMEX_FUZZ_TARGET(table_csv)
{
    if (size == 0)
        return;
    const uint8_t choice = data[0];
    const QByteArray bytes = fuzz::bytes(data + 1, size - 1);
    TTableReadOptions options;
    options.format = TTableFormat::DelimitedText;
    static const char16_t separators[] = { 0, u',', u';', u'\t' };
    static const int codePages[] = { 0, 1251, 932, 1252 };
    options.separator = QChar(separators[choice & 3]);
    options.codePage = codePages[(choice >> 2) & 3];
    options.header = TTableHeader((choice >> 4) % 3);
    TTable table;
    try {
        table = readTable(bytes, QStringLiteral("fuzz.csv"), options);
    } catch (const ETableError &error) {
        FUZZ_CHECK(
            error.message().startsWith(QLatin1String("Cannot read \"fuzz.csv\": ")), "an error does not name the file");
        return;
    }
    fuzz::checkTable(table, std::numeric_limits<qsizetype>::max(), true);
    FUZZ_CHECK(!table.encoding.isEmpty() && !table.separator.isNull(), "the encoding or separator is not told");
    const TTable again = readTable(bytes, QStringLiteral("fuzz.csv"), options);
    FUZZ_CHECK(again.rows.size() == table.rows.size(), "a second reading differs");
    for (size_t k = 0; k < table.rows.size(); ++k)
        FUZZ_CHECK(again.rows[k].cells() == table.rows[k].cells(), "a second reading differs");
}
