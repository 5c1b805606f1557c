// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion as the window's Convert command and the command-line converter ask for
// it, and the one entry that carries it out. Every decision about the output is made here,
// once: the layout's separator and encoding, the list-separator fallback, the format a
// typed file name asks for, and the names the options are stored and typed by.
#pragma once

#include "ByteBlocks.h"
#include "ColumnModel.h"
#include "ContactImport.h"
#include "Conversion.h"
#include "Layout.h"
#include "PhoneFormat.h"
#include "RegionalSettings.h"
#include "vCard.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What a conversion makes: a CSV file, tab-separated text (.txt), a workbook, a vCard
// file, or the table as text for the clipboard.
enum class TOutputFormat : uint8_t { Csv, Text, Xlsx, Xls, VCard, Clipboard };

struct TConversionRequest
{
    TOutputFormat format = TOutputFormat::Csv;
    TLayout layout = TLayout::Cardimex;
    TFieldChoices choices = TFieldChoices::all(); // the cardimex layout's field choices
    std::optional<QChar> separator; // CSV; else the layout's (Conversion::layoutSeparator)
    std::optional<TCsvEncoding> encoding; // CSV; else the layout's (Conversion::layoutEncoding)
    int codePage = 0; // CSV in TCsvEncoding::Legacy: the Windows code page; 0 the one in force
    bool guardFormulas = true; // CSV, text and clipboard
    std::optional<TvCardVersion> vCardVersion; // vCard; else each contact's own
    QList<const TvContact *> contacts;
    // The file to write through the atomic writer; empty: the bytes (or the clipboard
    // text) come back in the result.
    QString target;
    bool overwrite = false;
};

struct TConversionResult
{
    qsizetype lossyContacts = 0; // CSV in an 8-bit code page: the contacts that lost characters
    TTableColumns::Overflow overflow; // what the layout's fixed columns could not hold
    TTableColumns::Overflow tooLong; // workbooks: the texts longer than a cell holds, left out
    QByteArray bytes; // without a target: the output's bytes
    QString text; // the clipboard's text
};

// What an input file holds: vCards, or an address list (CSV, tab-separated text, XLSX,
// OpenDocument or XLS) whose columns become contacts (ContactImport.h).
enum class TInputKind : uint8_t { VCard, AddressList };

// What reading one input gave.
struct TInputReport
{
    TInputKind kind = TInputKind::VCard;
    qsizetype contacts = 0; // the contacts appended
    // An address list: the mapping used, per contact appended its row's line, the
    // columns left out that hold a value, and what could not be kept (each names the
    // file and the line).
    TImportMapping mapping;
    std::vector<qsizetype> lines;
    QStringList leftOut;
    std::vector<TTableWarning> warnings;
};

namespace Conversion {

// The kind of an input by its name and content: a name ending in .vcf, .vcr or .vcard is
// a vCard file (its reader says what is wrong with it); any other is one when its text
// begins with BEGIN:VCARD (in UTF-8, UTF-16 or an 8-bit code page), and otherwise an
// address list: a workbook's archive or compound file, or delimited text.
TInputKind inputKind(const QString &path);
TInputKind inputKindOfBytes(const QByteArray &bytes, const QString &name = QString());
// The names of the address lists the window and the converter open without looking
// inside: "*.csv", "*.tsv", "*.txt", "*.xlsx", "*.ods", "*.xls".
QStringList addressListPatterns();

// Reads one input and appends its contacts to card: a vCard file through the vCard
// reader, an address list through importFile (options: the table's reading, the input
// layout and the user's mapping; unused for vCards). Throws the readers' errors
// (EvCardError, ETableError, EImportError) with messages naming the file. A file that
// holds no contact is not an error here: the report says so (contacts 0).
TInputReport readInput(const QString &path, const TImportOptions &options, TvCard &card);
// The same for bytes already read (standard input); name names them in messages.
TInputReport readInputBytes(const QByteArray &bytes, const QString &name, const TImportOptions &options, TvCard &card);

// Reads one address list (inputKind AddressList) as readInput does, its contacts handed
// to sink as its rows are read rather than appended to a card (importFileStreamed).
TInputReport readAddressList(const QString &path, const TImportOptions &options, TContactSink &sink);

// One contact's card in the vCard output, as SaveContactsToStream writes it: UTF-8, in
// the version given (else its own), followed by CR LF.
QByteArray cardBytes(const TvContact &contact, std::optional<TvCardVersion> version);

// The most rows an XLS sheet holds after its header row.
constexpr qsizetype XlsContactLimit = 65535;

// The CSV separator of a layout: a comma for Google and Outlook, which read nothing
// else, else the regional list separator, or a comma where the settings have none.
QChar layoutSeparator(TLayout layout, const TFormatSettings &settings = RegionalSettings::current());
// The CSV encoding of a layout: UTF-8 for Google, UTF-8 with a byte-order mark for
// Outlook (which needs it to recognise UTF-8), else defaultCsvEncoding().
TCsvEncoding layoutEncoding(TLayout layout);
// The CSV options a request makes: what it asks for, else its layout's.
TCsvOptions csvOptions(
    const TConversionRequest &request, const TFormatSettings &settings = RegionalSettings::current());

// The format a file name typed for a table output asks for: .xlsx (.xlsm, .xltx, .xltm)
// an XLSX workbook, .xls (.xlt) an XLS workbook, .csv, .txt and .tsv tab-separated text;
// any other name the format chosen (chosen itself for a CSV, vCard or clipboard output).
TOutputFormat formatForFileName(const QString &fileName, TOutputFormat chosen);

// The names of the options, as the settings store them and the converter's options take
// them: "csv", "txt", "xlsx", "xls", "vcard", "clipboard"; "legacy", "utf-8-bom", "utf-8".
QString formatName(TOutputFormat format);
std::optional<TOutputFormat> formatByName(const QString &name);
QString encodingName(TCsvEncoding encoding);
std::optional<TCsvEncoding> encodingByName(const QString &name);

// Carries the request out. Throws EConversionError with the cause alone (no file name,
// no sentence): the caller says which output failed and how.
TConversionResult run(const TConversionRequest &request, const ProgressCallback &progress = ProgressCallback(),
    const TFormatSettings &settings = RegionalSettings::current());

} // namespace Conversion

// The vCard output of contacts handed over one at a time (an address list read row by row,
// readAddressList), without holding them: a batch at a time, each contact's telephone
// numbers are formatted (on the worker pool), and its card text (cardBytes) and display
// name are kept while the contact goes. write() then writes the cards in display-name
// order. The bytes are those Conversion::run writes for the same contacts formatted by
// PhoneFormat::formatPhones and sorted by contactsByDisplayName.
class TVCardTexts final : public TContactSink
{
public:
    explicit TVCardTexts(std::optional<TvCardVersion> version, TPhoneFormat phoneFormat = TPhoneFormat::AsWritten,
        const QString &phoneRegion = QString(), const TFormatSettings &settings = RegionalSettings::current());

    void contact(std::unique_ptr<TvContact> contact, qsizetype line) override;
    void rewind() override;

    // The contacts taken, and their numbers left as written (formatPhones' count).
    qsizetype count() const { return qsizetype(m_cards.size() + m_batch.size()); }
    qsizetype phonesAsWritten();
    // Writes the cards as Conversion::run writes a vCard output (request.format VCard; its
    // contacts are not used): to request.target through the atomic writer, else into the
    // result's bytes. The texts go as they are written. Throws EConversionError as run does.
    TConversionResult write(const TConversionRequest &request,
        const Conversion::ProgressCallback &progress = Conversion::ProgressCallback());

private:
    void flush();

    std::optional<TvCardVersion> m_version;
    TPhoneFormat m_phoneFormat;
    QString m_phoneRegion;
    TFormatSettings m_settings;
    std::vector<std::unique_ptr<TvContact>> m_batch;
    // The cards' texts one after another in blocks of 4 MB, and each card's place in them.
    TByteBlocks m_blocks { 4 << 20 };
    std::vector<QByteArrayView> m_cards;
    std::vector<QString> m_names;
    qsizetype m_phonesAsWritten = 0;
};
