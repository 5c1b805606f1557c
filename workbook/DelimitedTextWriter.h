// SPDX-License-Identifier: GPL-3.0-or-later
// The delimited-text form of a workbook (".csv" and ".txt" names): the active sheet's
// displayed texts, TAB between cells, CR LF after every row, UTF-8 with a byte-order mark.
#pragma once

#include "RegionalSettings.h"
#include "WorkbookModel.h"

#include <QChar>
#include <QString>
#include <QStringConverter>

class QIODevice;

namespace DelimitedText {

// The text a cell displays (strings as they are, numbers and dates by their number format).
QString displayText(
    const TWorkbookModel &model, const TSheet &sheet, const TCell &cell, const TFormatSettings &settings);

// Writes rows 1 to the last used row and columns 1 to the last used column of the sheet,
// each field quoted by the CSV field rule (CsvField.h) without quoting digit runs, and a
// text that a spreadsheet would take for a formula guarded (CsvField::guardFormula)
// unless guardFormulas is off. Throws EXlsError when the device refuses the bytes.
void write(const TWorkbookModel &model, const TSheet &sheet, QIODevice &out, QChar delimiter,
    QStringConverter::Encoding encoding, const TFormatSettings &settings, bool guardFormulas = true);

} // namespace DelimitedText
