// SPDX-License-Identifier: GPL-3.0-or-later
// The XLSX reader over any bytes: a table or ETableError naming the file, never more than
// a sheet's columns, within a small memory bound and inflated size (so that one input
// cannot run long). Every sheet the workbook names is read, once in one piece and once
// cut into small pieces read beside each other, which must give the same table or the
// same error.
#include "TableFuzzChecks.h"

namespace {

// The table as text to compare: its rows with their lines, its warnings, its sheets.
QString shown(const TTable &table)
{
    QString text = table.sheetNames.join(u'|') + u'\n' + table.sheetName + u'\n' + QString::number(table.columnCount)
        + (table.hasHeader ? u'H' : u'-') + u'\n';
    for (const TTableRow &row : table.rows)
        text += QString::number(row.line) + u':' + row.cells().join(u'\t') + u'\n';
    for (const TTableWarning &warning : table.warnings)
        text += QString::number(warning.line) + u'!' + warning.message + u'\n';
    return text;
}

// The table read, or the error it gave; whether it was read.
bool read(const QByteArray &bytes, const TTableReadOptions &options, QString &result)
{
    try {
        const TTable table = readTable(bytes, QStringLiteral("fuzz.xlsx"), options);
        fuzz::checkTable(table, 16384, false);
        FUZZ_CHECK(
            table.sheetName == table.sheetNames.value(options.sheetIndex), "the sheet read is not the one chosen");
        result = shown(table);
        return table.sheetNames.size() > options.sheetIndex + 1;
    } catch (const ETableError &error) {
        FUZZ_CHECK(error.message().startsWith(QLatin1String("Cannot read \"fuzz.xlsx\": ")),
            "an error does not name the file");
        result = QStringLiteral("error: ") + error.message();
        return false;
    }
}

} // namespace

CARDIMEX_FUZZ_TARGET(table_xlsx)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    TTableReadOptions options;
    options.format = TTableFormat::Xlsx;
    options.memoryLimit = 64 << 20;
    options.maxInflatedSize = 4 << 20;
    for (int sheet = 0; sheet < 4; ++sheet) {
        options.sheetIndex = sheet;
        QString whole, cut;
        const bool more = read(bytes, options, whole);
        TTableReadOptions inPieces = options;
        inPieces.xlsxPieceSize = 64;
        read(bytes, inPieces, cut);
        FUZZ_CHECK(cut == whole, "read in pieces:\n" + cut.toStdString() + "\nin one piece:\n" + whole.toStdString());
        if (!more)
            return;
    }
}
