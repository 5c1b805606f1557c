// SPDX-License-Identifier: GPL-3.0-or-later
// The one entry of the conversion core. See ConversionRequest.h.
#include "ConversionRequest.h"

#include "ColumnModel.h"
#include "ExcelFile.h"
#include "InputFile.h"
#include "OutputFile.h"
#include "Workers.h"
#include "vCardTextEncoding.h"
#include "vCardWriter.h"

#include <QBuffer>
#include <QFileInfo>

#include <functional>
#include <new>

namespace {

// Turns contacts into CSV, text, workbook, vCard or clipboard output, and reads input files or
// bytes back into contacts. On input the kind is told first, by name and leading bytes, and then
// decides between the vCard reader and the table import. On output, run() builds the columns,
// picks a writer for the format and hands it a memory buffer or the atomic file writer; failures
// it catches become EConversionError. TVCardTexts is the streaming counterpart for vCards:
// contact() fills a batch, flush() turns it into texts and names, and write() sorts and writes
// them. The two tables below serve lookups in both directions.
const struct
{
    // Must be lower case: formatByName() lowers what was typed before comparing, so a capital here
    // could never match.
    const char *name;
    TOutputFormat format;
} FormatNames[] = {
    { "csv", TOutputFormat::Csv },
    { "txt", TOutputFormat::Text },
    { "xlsx", TOutputFormat::Xlsx },
    { "xls", TOutputFormat::Xls },
    { "vcard", TOutputFormat::VCard },
    { "clipboard", TOutputFormat::Clipboard },
};

// Read both ways, by encodingName() and encodingByName(), so each name and each encoding should
// stand here once; the first match wins.
const struct
{
    const char *name;
    TCsvEncoding encoding;
} EncodingNames[] = {
    { "legacy", TCsvEncoding::Legacy },
    { "utf-8-bom", TCsvEncoding::Utf8Bom },
    { "utf-8", TCsvEncoding::Utf8 },
    { "utf-16", TCsvEncoding::Utf16Le },
    { "utf-16be", TCsvEncoding::Utf16Be },
};

// The contacts as one UTF-8 vCard file, every card followed by CR LF.
void writeCards(QIODevice &device, const QList<const TvContact *> &contacts, std::optional<TvCardVersion> version,
    const Conversion::ProgressCallback &progress)
{
    SaveContactsToStream(contacts, device, version, QString(), progress);
}

// A writer's failure as the clause that follows the file's name: the writers give the
// cause alone ("No space left on device"), whose capital and full stop go.
QString causeClause(QString cause)
{
    // The second letter tells a word from an abbreviation: "No space left" becomes "no space
    // left", while "XLS" or "I/O error" keeps its capital. A cause of one character is left alone.
    if (cause.size() > 1 && cause.at(0).isUpper() && cause.at(1).isLower())
        cause[0] = cause.at(0).toLower();
    if (cause.endsWith(u'.'))
        cause.chop(1);
    return cause;
}

// Goes by the last suffix alone, in any case: "Friends.VCF" is a vCard name, "friends.vcf.csv" is
// not.
bool hasVCardName(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix();
    for (const char *vCardSuffix : { "vcf", "vcr", "vcard" }) {
        if (suffix.compare(QLatin1String(vCardSuffix), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The bytes the kind of a file is told by: enough for a byte-order mark, white space and
// BEGIN:VCARD in UTF-16, and for the signatures of the workbooks.
constexpr qint64 SniffSize = 4096;

TInputReport importedReport(TImportResult &&result)
{
    TInputReport report;
    report.kind = TInputKind::AddressList;
    // Counted before the lines are moved out below. There is one line per contact, so the list's
    // length is the number of contacts.
    report.contacts = qsizetype(result.lines.size());
    report.mapping = std::move(result.mapping);
    report.lines = std::move(result.lines);
    report.leftOut = std::move(result.leftOut);
    report.warnings = std::move(result.warnings);
    return report;
}

} // namespace

namespace Conversion {

// The name decides first, then a workbook's signature, then the text. Empty bytes without a vCard
// name come out as an address list, since they cannot begin with BEGIN:VCARD.
TInputKind inputKindOfBytes(const QByteArray &bytes, const QString &name)
{
    if (!name.isEmpty() && hasVCardName(name))
        return TInputKind::VCard;
    const QByteArray start = bytes.left(SniffSize);
    // Tested before any decoding, because a workbook is binary. Only delimited text is still in
    // doubt here: a vCard is plain text too and lands in that class.
    if (detectTableFormat(start) != TTableFormat::DelimitedText)
        return TInputKind::AddressList;
    // The cut at SniffSize may split a character at the end, which does no harm: only the
    // beginning is compared. Trimming lets blank lines stand before the first card.
    const QString text = DecodeVCardFileText(start).trimmed();
    return text.startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive) ? TInputKind::VCard
                                                                              : TInputKind::AddressList;
}

TInputKind inputKind(const QString &path)
{
    if (hasVCardName(path))
        return TInputKind::VCard;
    QFile file(path);
    // A file that cannot be opened goes to the vCard reader, whose message says why, as
    // before address lists were read.
    if (!InputFile::openRegular(file).isEmpty())
        return TInputKind::VCard;
    // No name is passed, as the suffix has already been ruled out above.
    return inputKindOfBytes(file.read(SniffSize));
}

QStringList addressListPatterns()
{
    return { QStringLiteral("*.csv"), QStringLiteral("*.tsv"), QStringLiteral("*.txt"), QStringLiteral("*.xlsx"),
        QStringLiteral("*.ods"), QStringLiteral("*.xls") };
}

TInputReport readInput(const QString &path, const TImportOptions &options, TvCard &card)
{
    if (inputKind(path) == TInputKind::AddressList)
        return importedReport(importFile(path, options, card));
    TInputReport report;
    // The card may already hold contacts from earlier inputs, so the report takes the difference:
    // 10 before and 13 after gives 3.
    const qsizetype before = card.vContacts().Count();
    card.InsertFromFile(path);
    report.contacts = card.vContacts().Count() - before;
    return report;
}

// Does not test the kind of the file: the caller must have found it to be an address list, or a
// vCard file would be read as a table.
TInputReport readAddressList(const QString &path, const TImportOptions &options, TContactSink &sink)
{
    return importedReport(importFileStreamed(path, options, sink));
}

QByteArray cardBytes(const TvContact &contact, std::optional<TvCardVersion> version)
{
    QByteArray bytes = (version ? ContactToString(contact, *version) : ContactToString(contact)).toUtf8();
    // Every card carries its own line end, so TVCardTexts::write() can put the texts one after
    // another with nothing between them.
    bytes += "\r\n";
    return bytes;
}

TInputReport readInputBytes(const QByteArray &bytes, const QString &name, const TImportOptions &options, TvCard &card)
{
    // Only the content decides here; the name is not passed on, so a suffix in it has no influence
    // on the kind.
    if (inputKindOfBytes(bytes) == TInputKind::AddressList)
        return importedReport(importTable(readTable(bytes, name, options.table), options, card));
    TInputReport report;
    const qsizetype before = card.vContacts().Count();
    card.InsertFromBytes(bytes, name);
    report.contacts = card.vContacts().Count() - before;
    return report;
}

QChar layoutSeparator(TLayout layout, const TFormatSettings &settings)
{
    // Comes before the regional setting: where the list separator is a semicolon, these two still
    // get a comma, while the other layouts get the semicolon.
    if (layout == TLayout::Google || layout == TLayout::Outlook)
        return u',';
    return settings.listSeparator.isNull() ? QChar(u',') : settings.listSeparator;
}

TCsvEncoding layoutEncoding(TLayout layout)
{
    switch (layout) {
    case TLayout::Google:
        return TCsvEncoding::Utf8;
    case TLayout::Outlook:
        return TCsvEncoding::Utf8Bom;
    case TLayout::Cardimex:
    case TLayout::All:
        break;
    }
    return defaultCsvEncoding();
}

// Text output has a fixed separator and encoding, and ignores those of the request along with its
// code page. The formula guard applies to both forms.
TCsvOptions csvOptions(const TConversionRequest &request, const TFormatSettings &settings)
{
    TCsvOptions options;
    if (request.format == TOutputFormat::Text) {
        // The text of the cells as they are: a workbook's text form would write what its
        // type detection made of them ("007" as "7", "1e3" as "1.00E+03").
        options.separator = u'\t';
        options.encoding = TCsvEncoding::Utf8Bom;
        options.digitRuns = CsvField::DigitRuns::Bare;
    } else {
        options.separator = request.separator.value_or(layoutSeparator(request.layout, settings));
        options.encoding = request.encoding.value_or(layoutEncoding(request.layout));
        options.codePage = request.codePage;
    }
    options.guardFormulas = request.guardFormulas;
    return options;
}

TOutputFormat formatForFileName(const QString &fileName, TOutputFormat chosen)
{
    // Only a choice between workbooks is open to the file name: a CSV output named "list.xlsx"
    // stays CSV, while an XLSX output named "list.csv" becomes tab-separated text.
    if (chosen != TOutputFormat::Xlsx && chosen != TOutputFormat::Xls)
        return chosen;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"xltx" || suffix == u"xltm")
        return TOutputFormat::Xlsx;
    if (suffix == u"xls" || suffix == u"xlt")
        return TOutputFormat::Xls;
    if (suffix == u"csv" || suffix == u"txt" || suffix == u"tsv")
        return TOutputFormat::Text;
    return chosen;
}

QString formatName(TOutputFormat format)
{
    for (const auto &entry : FormatNames) {
        if (entry.format == format)
            return QLatin1String(entry.name);
    }
    return QString();
}

std::optional<TOutputFormat> formatByName(const QString &name)
{
    // Spaces around the name and its case do not count: " XLSX " finds the same entry as "xlsx".
    const QString key = name.trimmed().toLower();
    for (const auto &entry : FormatNames) {
        if (key == QLatin1String(entry.name))
            return entry.format;
    }
    return std::nullopt;
}

QString encodingName(TCsvEncoding encoding)
{
    for (const auto &entry : EncodingNames) {
        if (entry.encoding == encoding)
            return QLatin1String(entry.name);
    }
    return QString();
}

std::optional<TCsvEncoding> encodingByName(const QString &name)
{
    const QString key = name.trimmed().toLower();
    for (const auto &entry : EncodingNames) {
        if (key == QLatin1String(entry.name))
            return entry.encoding;
    }
    return std::nullopt;
}

TConversionResult run(
    const TConversionRequest &request, const ProgressCallback &progress, const TFormatSettings &settings)
{
    TConversionResult result;
    const QList<const TvContact *> &contacts = request.contacts;
    // A vCard output has no columns, so neither they nor an overflow are worked out for it.
    const bool table = request.format != TOutputFormat::VCard;
    const TTableColumns columns
        = table ? TTableColumns::forContacts(request.layout, contacts, request.choices) : TTableColumns();
    if (table)
        result.overflow = columns.overflow(contacts);
    QByteArray bytes;
    // Declared outside the switch because the writer chosen there holds a reference to it and is
    // called only after the switch has ended.
    TXlsFile workbook;
    // The switch only chooses the writer. A request refused there, such as too many contacts for
    // XLS, therefore fails before the target is touched.
    std::function<void(QIODevice &)> write;
    try {
        switch (request.format) {
        case TOutputFormat::Clipboard:
            result.text = tableText(
                contacts, columns, layoutSeparator(request.layout, settings), settings, request.guardFormulas);
            // The table's text is made in one go, so progress is reported once, as complete.
            if (progress)
                progress(contacts.size(), contacts.size());
            return result;
        case TOutputFormat::Csv:
        case TOutputFormat::Text: {
            // The options are copied into the writer, as they would otherwise end with this case.
            // The rest is held by reference, which is enough because the writer is called before
            // run() returns. The count of lossy contacts is known only once it has run.
            write = [&, options = csvOptions(request, settings)](QIODevice &device) {
                result.lossyContacts = writeCsv(device, contacts, columns, options, settings, progress);
            };
            break;
        }
        case TOutputFormat::Xlsx:
        case TOutputFormat::Xls: {
            // With the header row, 65,535 contacts fill 65,536 rows; one contact more is refused
            // before the workbook is filled.
            if (request.format == TOutputFormat::Xls && contacts.size() > XlsContactLimit)
                throw EConversionError(QStringLiteral("an XLS sheet holds at most %1 contacts, not %2")
                                           .arg(XlsContactLimit)
                                           .arg(contacts.size()));
            const TFileFormat format = request.format == TOutputFormat::Xlsx ? TFileFormat::Xlsx : TFileFormat::Xls;
            // Progress follows the filling of the sheet; saving it afterwards reports nothing.
            result.tooLong = fillWorkbook(workbook, contacts, columns, settings, progress, format == TFileFormat::Xlsx);
            write = [&workbook, format](QIODevice &device) { workbook.SaveToStream(device, format); };
            break;
        }
        case TOutputFormat::VCard:
            write = [&](QIODevice &device) { writeCards(device, contacts, request.vCardVersion, progress); };
            break;
        }
        if (request.target.isEmpty()) {
            if (bytes.isEmpty() || !write) {
                QBuffer buffer(&result.bytes);
                buffer.open(QIODevice::WriteOnly);
                write(buffer);
            } else {
                result.bytes = std::move(bytes);
            }
            return result;
        }
        OutputFile::writeAtomically(request.target, request.overwrite, write);
    } catch (const OutputFile::EOutputFileError &e) {
        // The handlers are tried in order. A reason from the file writer is taken as it is, and an
        // EConversionError passes unchanged, before the CardimexError handler could reword either.
        throw EConversionError(e.reason());
    } catch (const EConversionError &) {
        throw;
    } catch (const std::bad_alloc &) {
        throw EConversionError(QStringLiteral("not enough memory"));
    } catch (const CardimexError &e) {
        throw EConversionError(causeClause(e.message()));
    }
    return result;
}

} // namespace Conversion

// ---------------------------------------------------------------------------------------
// The vCard output of contacts handed over one at a time

namespace {

void writeBytes(QIODevice &device, QByteArrayView bytes)
{
    // A short write counts as a failure too, so a device that takes only part of the bytes cannot
    // leave a truncated output unnoticed.
    if (device.write(bytes.data(), bytes.size()) != bytes.size())
        throw CardimexError(device.errorString());
}

// Contacts whose telephone numbers are formatted at once, on the worker pool, before
// their cards' texts are made: enough for every thread, few enough that the contacts of
// a batch weigh little beside the texts.
constexpr size_t CardBatch = 2048;

} // namespace

TVCardTexts::TVCardTexts(std::optional<TvCardVersion> version, TPhoneFormat phoneFormat, const QString &phoneRegion,
    const TFormatSettings &settings)
    : m_version(version)
    , m_phoneFormat(phoneFormat)
    , m_phoneRegion(phoneRegion)
    , m_settings(settings)
{
    // flush() empties the batch as soon as it reaches this size, so the vector need not grow
    // again.
    m_batch.reserve(CardBatch);
}

// Takes ownership of the contact. Between calls up to 2,047 contacts may be waiting, which is why
// phonesAsWritten() and write() flush first.
void TVCardTexts::contact(std::unique_ptr<TvContact> contact, qsizetype)
{
    m_batch.push_back(std::move(contact));
    if (m_batch.size() >= CardBatch)
        flush();
}

// Everything collected goes together: the views in m_cards point into m_blocks, and m_names runs
// parallel to m_cards. The version, phone format and settings stay for the new pass.
void TVCardTexts::rewind()
{
    m_batch.clear();
    m_blocks.clear();
    m_cards.clear();
    m_names.clear();
    m_phonesAsWritten = 0;
}

qsizetype TVCardTexts::phonesAsWritten()
{
    // Numbers are counted only as a batch is formatted, so the contacts still waiting must go
    // through first.
    flush();
    return m_phonesAsWritten;
}

void TVCardTexts::flush()
{
    if (m_batch.empty())
        return;
    if (m_phoneFormat != TPhoneFormat::AsWritten) {
        // libphonenumber's reading is the slow part: shared among the threads.
        const size_t count = m_batch.size();
        // One part per 256 contacts, at least one and at most one per thread: a full batch of
        // 2,048 asks for 8 parts, a last batch of 100 is done in one.
        const int parts = int(std::clamp<size_t>(count / 256, 1, size_t(Workers::threadCount())));
        // Each part writes only its own element, so the threads need no lock; the sum is made
        // after they are done.
        std::vector<qsizetype> asWritten(size_t(parts), 0);
        Workers::run(parts, [&](int part) {
            QList<TvContact *> contacts;
            // Each part ends where the next begins, so no contact is missed or formatted twice:
            // 1,000 contacts in 3 parts are split at 333 and 666.
            for (size_t i = count * size_t(part) / size_t(parts); i < count * size_t(part + 1) / size_t(parts); ++i)
                contacts.append(m_batch[i].get());
            asWritten[size_t(part)] = PhoneFormat::formatPhones(contacts, m_phoneFormat, m_phoneRegion);
        });
        for (qsizetype n : asWritten)
            m_phonesAsWritten += n;
    }
    // The texts on this thread: made on the worker pool, a batch at a time, they took
    // longer (its threads waited on each other's locks): for 100,000 rows of a google CSV
    // 1.3 s here, 1.7-2.0 s on eight threads, whether each card was its own allocation or
    // each thread wrote into one buffer of its own.
    for (std::unique_ptr<TvContact> &contact : m_batch) {
        // Follows the formatting above, since the text must hold the formatted numbers. Text and
        // name are both taken before the contact is released.
        const QByteArray card = Conversion::cardBytes(*contact, m_version);
        m_names.push_back(GetvCardName(*contact));
        contact.reset();
        // Pushed in step with m_names: the same index must mean the same contact in both, as
        // write() sorts by the names and fetches the cards by index.
        m_cards.push_back(m_blocks.add(card));
    }
    m_batch.clear();
}

TConversionResult TVCardTexts::write(const TConversionRequest &request, const Conversion::ProgressCallback &progress)
{
    flush();
    // Only indexes are sorted; the card texts stay where they are in the blocks.
    const std::vector<qsizetype> order = Conversion::displayNameOrder(
        qsizetype(m_names.size()), [this](qsizetype i) { return m_names[size_t(i)]; }, m_settings);
    // The names served only for the order, so their memory is given back before writing. From here
    // on m_names no longer matches m_cards: rewind() has to come before further contacts are
    // collected.
    std::vector<QString>().swap(m_names);
    const auto write = [&](QIODevice &device) {
        // Cards are gathered to about 1 MB (1,048,576 bytes) per write, rather than one write per
        // card. A chunk may exceed that by part of its last card.
        constexpr qsizetype chunkSize = 1 << 20;
        QByteArray chunk;
        for (const qsizetype index : order) {
            chunk += m_cards[size_t(index)];
            if (chunk.size() >= chunkSize) {
                writeBytes(device, chunk);
                chunk.clear();
            }
        }
        // The rest that did not fill a chunk; without this the last cards would be missing.
        writeBytes(device, chunk);
    };
    if (progress)
        progress(qsizetype(order.size()), qsizetype(order.size()));
    TConversionResult result;
    try {
        if (request.target.isEmpty()) {
            QBuffer buffer(&result.bytes);
            buffer.open(QIODevice::WriteOnly);
            write(buffer);
            return result;
        }
        OutputFile::writeAtomically(request.target, request.overwrite, write);
    } catch (const OutputFile::EOutputFileError &e) {
        throw EConversionError(e.reason());
    } catch (const std::bad_alloc &) {
        throw EConversionError(QStringLiteral("not enough memory"));
    } catch (const CardimexError &e) {
        throw EConversionError(causeClause(e.message()));
    }
    return result;
}
