// SPDX-License-Identifier: GPL-3.0-or-later
// What every table the readers return holds, whatever the input: rows that each hold a
// value, within the widths and row numbers a sheet has, the width counted, the header
// decided, and every warning naming the file.
#pragma once

#include "FuzzTarget.h"
#include "TableReader.h"

namespace fuzz {

inline void checkTable(const TTable &table, qsizetype maxWidth, bool linesIncrease)
{
    qsizetype previous = 0;
    for (const TTableRow &row : table.rows) {
        FUZZ_CHECK(!row.isBlank(), "a blank row is kept");
        FUZZ_CHECK(row.size() <= table.columnCount, "a row is wider than the table's width");
        FUZZ_CHECK(row.size() <= maxWidth, "a row is wider than a sheet");
        FUZZ_CHECK(row.line >= 1, "a row has no line");
        if (linesIncrease)
            FUZZ_CHECK(row.line > previous, "the rows' lines do not increase");
        FUZZ_CHECK(row.cell(row.size() - 1).size() > 0, "a row ends in an empty cell");
        previous = row.line;
    }
    FUZZ_CHECK(!table.hasHeader || !table.rows.empty(), "a header without rows");
    for (const TTableWarning &warning : table.warnings)
        FUZZ_CHECK(warning.message.contains(QLatin1String("\"fuzz")), "a warning does not name the file");
}

} // namespace fuzz
