// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion core that the window's "Convert" command and the command-line converter
// share: the export table built from contacts and a layout's columns (Layout.h), its text
// form (CSV file in UTF-8 or a legacy code page, clipboard text), and the workbook filled
// from it. No widgets: the callers show the failure message and put text on the clipboard
// themselves.
//
// The one entry that writes files is Conversion::run (ConversionRequest.h).
#pragma once

#include "CardimexError.h"
#include "ColumnModel.h"
#include "ContactOrder.h"
#include "CsvField.h"
#include "Layout.h"
#include "RegionalSettings.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TvCard;
class TvContact;
class TXlsFile;

// A conversion output could not be written; the message gives the file and the reason.
class EConversionError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

// How a CSV file's text becomes bytes: UTF-8 with a byte-order mark (what spreadsheet
// programs look for to read UTF-8), UTF-8 without one, a legacy 8-bit code page, or
// UTF-16 (little or big endian) with a byte-order mark. The window offers the first three.
enum class TCsvEncoding : uint8_t { Legacy, Utf8Bom, Utf8, Utf16Le, Utf16Be };

// Everything about a CSV file but its columns.
struct TCsvOptions
{
    QChar separator = u',';
    TCsvEncoding encoding = TCsvEncoding::Legacy;
    int codePage = 0; // for Legacy: the Windows code page; 0 the legacy code page in force
    bool guardFormulas = true; // see guardFormula
    // Long digit runs in quotes, so that a spreadsheet program keeps them as text (the
    // .csv file); bare in the tab-separated .txt file, quoted only where the text needs it.
    CsvField::DigitRuns digitRuns = CsvField::DigitRuns::Quoted;
};

// A CSV file's bytes, and how many contacts lost characters the code page lacks.
struct TCsvFile
{
    QByteArray bytes;
    qsizetype lossyContacts = 0;
};

namespace Conversion {

// The encoding a CSV file gets unless the user chooses one: UTF-8 with a byte-order mark
// where the system's character set is UTF-8 (a UTF-8 locale, no code page chosen by
// CARDIMEX_CODEPAGE or the settings), else the legacy code page.
TCsvEncoding defaultCsvEncoding();

// Called now and then during a long conversion with the rows done and the rows in all;
// the window lets pending events run from it, the converter draws its progress line.
using ProgressCallback = std::function<void(qsizetype done, qsizetype total)>;

// For each column, whether a workbook stores its cells as dates; every other cell is
// stored as the text it is (no type detection: "007" and "3.0" stay as they are).
QList<bool> dateColumns(const TTableColumns &columns);

// The table as text: the header line, then one line per contact; each line the cells
// (formula-guarded unless guardFormulas is off) quoted by the CSV field rule
// (CsvField.h) and joined with separator. A line with no cells is empty.
QStringList tableLines(const QList<const TvContact *> &contacts, const TTableColumns &columns, QChar separator,
    const TFormatSettings &settings = RegionalSettings::current(), bool guardFormulas = true);
// The same table as one text, each line followed by CR LF (the last one too), without a
// string per line: the clipboard's text, and the CSV file's before it is encoded.
QString tableText(const QList<const TvContact *> &contacts, const TTableColumns &columns, QChar separator,
    const TFormatSettings &settings = RegionalSettings::current(), bool guardFormulas = true);
// The CSV file in the options' encoding written into device a batch of lines at a time,
// the lines made on the worker pool ahead of the write, so that neither the table's text
// nor its bytes are ever whole in memory; returns the count of contacts whose cells hold
// a character that a legacy code page lacks (written as its replacement character).
// Throws CardimexError with the device's message when a write fails.
qsizetype writeCsv(QIODevice &device, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    const TCsvOptions &options, const TFormatSettings &settings = RegionalSettings::current(),
    const ProgressCallback &progress = ProgressCallback());
// The same CSV file in memory, counting the contacts whose cells hold a
// character that a legacy code page lacks (written as its replacement character).
TCsvFile csvFile(const QList<const TvContact *> &contacts, const TTableColumns &columns, const TCsvOptions &options,
    const TFormatSettings &settings = RegionalSettings::current());
// Text in the code page (0: the legacy code page in force); a character the code page
// lacks becomes its replacement character.
QByteArray encodeText(const QString &text, int codePage = 0);

// Fills a new one-sheet workbook: the header in row 1, contact k in row k+1, cell i in
// column i (empty cells included). The cells of date columns are dates in a date-only
// format (a date before 1900, which a workbook cannot hold, stays text); every other
// cell is stored as its text, without the workbook's type detection. A text longer than a
// workbook cell holds (32,767 characters) leaves its cell empty; the result counts them.
// forXlsxOnly: the workbook will be saved as XLSX and nothing else; then the sheet's part
// is made as the rows are, and the rows do not stay in the workbook (TExcelFile::
// StartRowsAhead), so that a large table is never whole in memory.
TTableColumns::Overflow fillWorkbook(TXlsFile &workbook, const QList<const TvContact *> &contacts,
    const TTableColumns &columns, const TFormatSettings &settings = RegionalSettings::current(),
    const ProgressCallback &progress = ProgressCallback(), bool forXlsxOnly = false);

} // namespace Conversion
