// The conversion core that the window's "Convert" command and the command-line converter
// share: the export table built from contacts and field choices, its text form (CSV file
// in the legacy code page, clipboard text), and the workbook filled from it. No widgets:
// the callers show the failure message and put text on the clipboard themselves.
//
// Every file is written to a temporary file beside the target and renamed over it only
// when complete, so a failed write leaves an existing file as it was and no partial file.
#pragma once

#include "CardimexError.h"
#include "ColumnModel.h"
#include "ContactOrder.h"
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

namespace Conversion {

// Called now and then during a long conversion with the rows done and the rows in all;
// the window lets pending events run from it, the converter draws its progress line.
using ProgressCallback = std::function<void(qsizetype done, qsizetype total)>;

// The fixed first line of the failure box.
QString writeFailureText();
// The failure box's text: the fixed line, then the reason on a second line.
QString writeFailureMessage(const QString &reason);

// For each column the choices give, whether its cells are stored as text in a workbook
// (telephones and postcodes: type detection would drop their leading zeros and "+").
QList<bool> textColumns(const TFieldChoices &choices);

// The table as text: the header line, then one line per contact; each line the cells
// quoted by the CSV field rule (CsvField.h) and joined with separator. A line with no
// cells is empty.
QStringList tableLines(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings = RegionalSettings::current());
// The same table as one text, each line followed by CR LF: what tableLines and linesText
// give, without a string per line (the large conversions of the command-line converter).
QString tableText(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings = RegionalSettings::current());
// The lines, each followed by CR LF (the last one too): the clipboard text.
QString linesText(const QStringList &lines);
// The CSV file's bytes: linesText in the code page (0: the legacy code page in force),
// no byte-order mark; a character the code page lacks becomes its replacement character.
QByteArray csvBytes(const QStringList &lines, int codePage = 0);
// The CSV file's bytes straight from the contacts: csvBytes of tableLines, in one pass.
QByteArray csvFileBytes(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings = RegionalSettings::current(), int codePage = 0);
// Text in the code page (0: the legacy code page in force), as csvBytes encodes it.
QByteArray encodeText(const QString &text, int codePage = 0);

// Writes bytes to fileName through a temporary file beside it. An existing file is
// replaced only when overwrite is set. Throws EConversionError naming file and reason.
void writeFile(const QString &fileName, const QByteArray &bytes, bool overwrite);
// The same with write putting the bytes into the temporary file itself; a CardimexError
// it throws (a write it found short, say) leaves the target as it was.
void writeFileWith(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write);

// The CSV output in full: table, text, code page, file.
void saveCsvFile(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    QChar separator, bool overwrite, const TFormatSettings &settings = RegionalSettings::current(), int codePage = 0);

// Fills a new one-sheet workbook: the header in row 1, contact k in row k+1, cell i in
// column i (empty cells included). Telephone and postcode cells are stored as text,
// every other cell through the workbook's type detection under settings.
void fillWorkbook(TXlsFile &workbook, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    const TFormatSettings &settings = RegionalSettings::current(),
    const ProgressCallback &progress = ProgressCallback());
// The workbook output in full; the format follows the file name's extension (.xlsx,
// .xls, .csv/.txt as tab-separated UTF-8, anything else XLS). Throws EConversionError.
void saveWorkbook(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    bool overwrite, const TFormatSettings &settings = RegionalSettings::current(),
    const ProgressCallback &progress = ProgressCallback());

} // namespace Conversion
