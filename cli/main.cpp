// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert: converts vCard files and address lists (CSV, tab-separated text, XLSX,
// ODS, XLS) to CSV, TXT, XLSX, XLS or vCard from the command line, producing the same
// table as the window's Convert command.
//
//   cardimex-convert INPUT [INPUT...] -o OUTPUT [-t FORMAT] [--layout NAME]
//                    [--columns LIST] [--separator CHAR] [--encoding ENCODING]
//                    [--input-encoding CODEPAGE] [--input-layout NAME] [--map LIST]
//                    [--sheet NAME] [--raw] [--vcard-version 2.1|3.0|4.0]
//                    [--overwrite] [-q]
//
// "-" as an input reads standard input, "-o -" writes standard output. The options follow
// the GNU conventions (getopt_long): short options bundle ("-qo FILE", "-oFILE"), a long
// option takes "--name value" or "--name=value" and may be shortened to any prefix that
// names one option alone; options and inputs come in any order, "--" ends the options.
//
// Exit codes: 0 done, 1 an input could not be read or the output not written, 2 bad
// arguments. Every failure is one line on standard error naming the file and the reason;
// a CSV file that could not hold some characters is written, with one warning line.
#include "CardimexError.h"
#include "CodePage.h"
#include "ColumnModel.h"
#include "ContactImport.h"
#include "Conversion.h"
#include "ConversionRequest.h"
#include "ExcelFile.h"
#include "HeapTunables.h"
#include "Layout.h"
#include "OutputFile.h"
#include "PhoneFormat.h"
#include "RegionalSettings.h"
#include "Streams.h"
#include "VersionInfo.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <new>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char *const ProgramName = "cardimex-convert";

// A bad command line: exit code 2.
struct UsageError
{
    QString message;
};

// A file that cannot be read or written: exit code 1.
struct FileError
{
    QString message;
};

using OutputFormat = TOutputFormat;

// The names --to takes, which are also the extensions that choose a format.
const struct
{
    const char *name;
    OutputFormat format;
} FormatNames[] = {
    { "csv", OutputFormat::Csv },
    { "txt", OutputFormat::Text },
    { "tsv", OutputFormat::Text },
    { "xlsx", OutputFormat::Xlsx },
    { "xls", OutputFormat::Xls },
    { "vcf", OutputFormat::VCard },
    { "vcard", OutputFormat::VCard },
};
const char *const FormatList = "csv, txt (or tsv), xlsx, xls or vcf (or vcard)";

struct Options
{
    QStringList inputs;
    QString output;
    std::optional<OutputFormat> to;
    OutputFormat format = OutputFormat::Csv; // --to, else by the output's name
    TFieldChoices choices = TFieldChoices::all();
    bool columnsGiven = false;
    TLayout layout = TLayout::Cardimex;
    bool layoutGiven = false;
    std::optional<QChar> separator;
    std::optional<TCsvEncoding> encoding;
    int codePage = 0; // with TCsvEncoding::Legacy: 0 the legacy code page in force
    int inputCodePage = 0; // the legacy code page of the inputs; 0 the one in force
    std::optional<TInputLayout> inputLayout; // --input-layout: the program an address list comes from
    QString userMapping; // --map "Header=field,..."
    QString sheet; // --sheet: a workbook's sheet by name or 1-based number
    bool raw = false;
    std::optional<TvCardVersion> vCardVersion;
    TPhoneFormat phoneFormat = TPhoneFormat::AsWritten;
    QString phoneRegion; // --phone-region; empty: the locale's
    bool overwrite = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

void printLine(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// One line on standard error: the program's name, then the message with any line
// breaks of a library's message folded into the line.
// A message may quote the input (a cell, a line): no control character reaches the
// terminal (ESC, BEL) and a quoted text of megabytes is cut to its start.
void printError(QString message)
{
    message.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : message) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = (c == u'\n' || c == u'\r' || c == u'\t') ? QChar(u' ') : QChar(u'?');
    }
    constexpr qsizetype limit = 600;
    if (message.size() > limit)
        message = message.left(limit) + QStringLiteral("... (%1 more characters)").arg(message.size() - limit);
    printLine(stderr, QLatin1String(ProgramName) + QLatin1String(": ") + message);
}

QString quoted(const QString &fileName)
{
    return u'"' + QDir::toNativeSeparators(fileName) + u'"';
}

QString helpText()
{
    QString columns;
    for (const TFieldChoiceInfo &info : FieldChoices()) {
        QStringList headers;
        for (int i = 0; i < info.columnCount; ++i)
            headers << QLatin1String(info.headers[static_cast<size_t>(i)]);
        columns += QStringLiteral("  %1%2\n").arg(QLatin1String(info.shortName), -16).arg(headers.join(u", "_qs));
    }
    QString fields;
    QString line = QStringLiteral(" ");
    for (const QString &name : TImportMapping::fieldNames()) {
        if (line.size() + name.size() + 2 > 80) {
            fields += line + u'\n';
            line = QStringLiteral(" ");
        }
        line += u' ' + name;
    }
    fields += line + u'\n';
    return QStringLiteral("Usage: %1 INPUT [INPUT...] -o OUTPUT [options]\n"
                          "\n"
                          "Converts the contacts of one or more vCard files (2.1, 3.0, 4.0) and address\n"
                          "lists into one table: a header row of column labels, then one row per contact,\n"
                          "the contacts of all inputs together in display-name order. An INPUT \"-\" is\n"
                          "standard input.\n"
                          "\n"
                          "An address list is a CSV or tab-separated text file (.csv, .tsv, .txt), an XLSX,\n"
                          "OpenDocument (.ods) or XLS workbook with one contact per row; what a file is\n"
                          "is told by its content (a file named .vcf, .vcr or .vcard is a vCard file). Its\n"
                          "columns are recognised by their headers: the layouts this program writes, the\n"
                          "exports of Google Contacts, Outlook (also in German, French, Spanish, Italian,\n"
                          "Portuguese, Polish and Russian), Thunderbird, Yahoo and LinkedIn, and the words\n"
                          "of lists made by hand (Name, Phone, Mobile, E-Mail, Firma...). A column that is\n"
                          "not recognised is not imported, and a warning names it; --map imports it.\n"
                          "Damage in a list (an unbalanced quote, a row of the wrong width) is a warning\n"
                          "naming the file and the line, and no other row is lost.\n"
                          "\n"
                          "The output format is the one --to names, else the one the extension of OUTPUT\n"
                          "names (another extension, or none, is an error); standard output gets CSV:\n"
                          "  csv     cells joined with the list separator of the regional settings (a comma\n"
                          "          for the google and outlook layouts), CR LF line ends, in the system's\n"
                          "          character set: UTF-8 with a byte-order mark in a UTF-8 locale, else the\n"
                          "          legacy 8-bit code page (UTF-8 for the google and outlook layouts)\n"
                          "  txt     tab-separated UTF-8 text with a byte-order mark (also .tsv)\n"
                          "  xlsx    Excel workbook\n"
                          "  xls     Excel 97-2003 workbook\n"
                          "  vcf     the contacts themselves, written as a vCard file (also .vcard)\n"
                          "Every cell holds the value as read: in the workbooks as text (\"007\" and \"3.0\"\n"
                          "stay as they are), but the birthdays, which are dates.\n"
                          "\n"
                          "Options:\n"
                          "  -o, --output FILE        the file to write (required); \"-\" is standard output.\n"
                          "                           An existing pipe or device (a FIFO, /dev/stdout, the\n"
                          "                           /dev/fd/N of a shell's >(...)) is written as it is;\n"
                          "                           a workbook is not written to a terminal\n"
                          "  -t, --to FORMAT          the output format, whatever OUTPUT is named: csv,\n"
                          "                           txt, tsv, xlsx, xls, vcf or vcard\n"
                          "  --layout NAME            the table's columns (default: cardimex):\n"
                          "                             cardimex  the 22 columns of the window's table\n"
                          "                             google    the CSV that Google Contacts imports:\n"
                          "                                       numbered E-mail, Phone, Address,\n"
                          "                                       Website, IM, Event, Relation and Custom\n"
                          "                                       Field groups, as many as needed\n"
                          "                             outlook   the CSV that Outlook imports: its 92\n"
                          "                                       fixed columns; a warning counts the\n"
                          "                                       values they cannot hold\n"
                          "                             all       every value of a card: numbered groups\n"
                          "                                       for e-mails, telephones, addresses,\n"
                          "                                       websites, notes, IM, events and related\n"
                          "                                       people, as many as needed, and a column\n"
                          "                                       per other property kept (X-...); where\n"
                          "                                       needed the photo's data, the types and\n"
                          "                                       groups of items, the lines' parameters\n"
                          "                                       and N as written. A workbook cell holds\n"
                          "                                       32,767 characters: a warning counts the\n"
                          "                                       longer values left out\n"
                          "  --columns LIST           the field choices of the cardimex layout, separated\n"
                          "                           by commas; the columns always come in table order\n"
                          "                           (default: all)\n"
                          "  --separator CHAR         the cell separator of a CSV file, one character or\n"
                          "                           \"tab\" (default: the regional list separator; a comma\n"
                          "                           for the google and outlook layouts)\n"
                          "  --encoding ENCODING      the character encoding of a CSV file: utf-8,\n"
                          "                           utf-8-bom (with a byte-order mark, which spreadsheet\n"
                          "                           programs look for), utf-16 or utf-16be (with a\n"
                          "                           byte-order mark), legacy (the legacy code page in\n"
                          "                           force), a Windows code page such as windows-1251, or\n"
                          "                           an ISO 8859 part, iso-8859-1 to iso-8859-16\n"
                          "                           (default: the system's, utf-8-bom or legacy; utf-8\n"
                          "                           for google, utf-8-bom for outlook). Characters an\n"
                          "                           8-bit encoding lacks become \"?\" and a warning names\n"
                          "                           the contacts affected.\n"
                          "  --input-encoding CODEPAGE\n"
                          "                           the code page of inputs that are neither UTF-8 nor\n"
                          "                           UTF-16, for the values without a CHARSET: a Windows\n"
                          "                           code page such as windows-1251 or an ISO 8859 part\n"
                          "                           such as iso-8859-5 (default: the legacy code page)\n"
                          "  --input-layout NAME      read the header of address lists as NAME writes it:\n"
                          "                           cardimex, google, outlook, all, thunderbird, yahoo\n"
                          "                           or linkedin (default: the best match); a list\n"
                          "                           without a header row takes that layout's columns\n"
                          "                           (cardimex, outlook, thunderbird or linkedin; the\n"
                          "                           others number their columns as the data needs,\n"
                          "                           so such a list needs its header or --map)\n"
                          "  --map LIST               the columns of address lists to import, as\n"
                          "                           Header=field pairs separated by commas; a header\n"
                          "                           by its text or its column number (1 is the first),\n"
                          "                           a field from the list below or none (not imported):\n"
                          "                           --map \"Handynummer=phone-cell,Notizen=none\"\n"
                          "  --sheet NAME             the sheet of workbook inputs to read, by name or by\n"
                          "                           number (1 is the first; default: the first sheet)\n"
                          "  --raw                    write CSV cells as they are: without it a cell that\n"
                          "                           a spreadsheet would run as a formula (\"=...\", \"@...\",\n"
                          "                           \"+A1\", \"-A1\") gets a leading apostrophe\n"
                          "  --vcard-version VERSION  2.1, 3.0 or 4.0 for a vcf output (default: each\n"
                          "                           contact's own)\n"
                          "  --phone-format FORMAT    telephone numbers as-written (default), international\n"
                          "                           (+49 30 1234567) or e164 (+49301234567); a number\n"
                          "                           that cannot be read stays as written, and a warning\n"
                          "                           counts them\n"
                          "  --phone-region CC        the country of numbers without a country code, as an\n"
                          "                           ISO 3166 code such as DE (default: the locale's)\n"
                          "  --overwrite              replace OUTPUT if it is an existing file (else it is\n"
                          "                           left alone)\n"
                          "  -q, --quiet              no progress line\n"
                          "  -h, --help               show this text\n"
                          "  -V, --version            show the program version\n"
                          "Short options bundle (-qo FILE, -oFILE); long options take --OPTION=VALUE too\n"
                          "and may be shortened while one option alone begins so (--lay google).\n"
                          "\n"
                          "Field choices for --columns, in table order, with their column labels:\n"
                          "%2"
                          "\n"
                          "Fields for --map:\n"
                          "%3"
                          "\n"
                          "Exit status: 0 done; 1 an input could not be read (or holds no contact, or is\n"
                          "no address list) or the output could not be written; 2 bad arguments.\n")
        .arg(QLatin1String(ProgramName), columns, fields);
}

std::optional<OutputFormat> formatByName(const QString &name)
{
    for (const auto &entry : FormatNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.format;
    }
    return std::nullopt;
}

OutputFormat parseFormat(const QString &value)
{
    const std::optional<OutputFormat> format = formatByName(value);
    if (!format)
        throw UsageError { QStringLiteral("--to takes %1, not \"%2\"").arg(QLatin1String(FormatList), value) };
    return *format;
}

bool isStandardOutput(const QString &output)
{
    return output == u"-" || output == u"/dev/stdout";
}

// --to, else the output's extension; standard output, which has none, gets CSV.
OutputFormat outputFormat(const Options &options)
{
    if (options.to)
        return *options.to;
    if (isStandardOutput(options.output))
        return OutputFormat::Csv;
    const QString suffix = QFileInfo(options.output).suffix();
    if (const std::optional<OutputFormat> format = formatByName(suffix))
        return *format;
    throw UsageError { (suffix.isEmpty() ? QStringLiteral("%1 has no extension that names its format")
                                         : QStringLiteral("the extension of %1 names no output format"))
                           .arg(quoted(options.output))
        + QStringLiteral(": name one with --to %1").arg(QLatin1String(FormatList)) };
}

QChar parseSeparator(const QString &value)
{
    if (value.compare(u"tab"_qs, Qt::CaseInsensitive) == 0 || value == u"\\t")
        return u'\t';
    if (value.size() != 1)
        throw UsageError { QStringLiteral("--separator takes one character, not \"%1\"").arg(value) };
    const QChar c = value.at(0);
    if (c == u'"' || c == u'\r' || c == u'\n')
        throw UsageError { QStringLiteral("--separator cannot be a double quote or a line break") };
    return c;
}

TvCardVersion parseVCardVersion(const QString &value)
{
    if (value == u"2.1")
        return vv21;
    if (value == u"3.0")
        return vv30;
    if (value == u"4.0")
        return vv40;
    throw UsageError { QStringLiteral("--vcard-version takes 2.1, 3.0 or 4.0, not \"%1\"").arg(value) };
}

TLayout parseLayout(const QString &value)
{
    const std::optional<TLayout> layout = LayoutByName(value);
    if (!layout)
        throw UsageError { QStringLiteral("--layout takes cardimex, google, outlook or all, not \"%1\"").arg(value) };
    return *layout;
}

// The Windows code pages a CSV file can be written in and an input read in, besides the
// ISO 8859 parts (Windows numbers ISO 8859-n as 28590 + n).
constexpr int legacyCodePages[] = { 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };

bool isIso8859(int codePage)
{
    return codePage >= 28591 && codePage <= 28606 && codePage != 28602; // 8859-12 was never published
}

// A code page by name: "windows-1251", "cp1251" or "1251"; "iso-8859-5" or "iso8859-5".
// 0 when the name is none of them.
int codePageByName(const QString &value)
{
    const QString name = value.trimmed().toLower();
    for (const char *prefix : { "iso-8859-", "iso8859-", "iso_8859-" }) {
        if (name.startsWith(QLatin1String(prefix))) {
            bool ok = false;
            const int part = name.mid(qsizetype(std::strlen(prefix))).toInt(&ok);
            return ok && isIso8859(28590 + part) ? 28590 + part : 0;
        }
    }
    QString digits = name;
    for (const char *prefix : { "windows-", "cp" }) {
        if (digits.startsWith(QLatin1String(prefix)))
            digits = digits.mid(qsizetype(std::strlen(prefix)));
    }
    bool ok = false;
    const int codePage = digits.toInt(&ok);
    if (!ok)
        return 0;
    if (isIso8859(codePage)
        || std::find(std::begin(legacyCodePages), std::end(legacyCodePages), codePage) != std::end(legacyCodePages))
        return codePage;
    return 0;
}

void parseEncoding(const QString &value, Options &options)
{
    QString name = value.trimmed().toLower();
    options.codePage = 0;
    // The names the window stores, and their spellings without the hyphen.
    if (name.startsWith(u"utf") && !name.startsWith(u"utf-"))
        name.insert(3, u'-');
    if (name == u"utf-16le")
        name = u"utf-16"_qs;
    if (const std::optional<TCsvEncoding> encoding = Conversion::encodingByName(name)) {
        options.encoding = *encoding;
        return;
    }
    options.encoding = TCsvEncoding::Legacy;
    options.codePage = codePageByName(name);
    if (!options.codePage || CodePage::iconvName(options.codePage).isEmpty())
        throw UsageError { QStringLiteral("--encoding takes utf-8, utf-8-bom, utf-16, utf-16be, legacy, a Windows "
                                          "code page such as windows-1252 or iso-8859-1 to iso-8859-16, not \"%1\"")
                               .arg(value) };
}

int parseInputEncoding(const QString &value)
{
    const int codePage = codePageByName(value);
    if (!codePage || CodePage::iconvName(codePage).isEmpty())
        throw UsageError { QStringLiteral("--input-encoding takes a Windows code page such as windows-1251 or "
                                          "iso-8859-1 to iso-8859-16, not \"%1\"")
                               .arg(value) };
    return codePage;
}

TFieldChoices parseColumns(const QString &value)
{
    QString unknown;
    const std::optional<TFieldChoices> choices = TFieldChoices::fromShortNames(value, &unknown);
    if (!choices)
        throw UsageError { unknown.isEmpty()
                ? QStringLiteral("--columns names no field choice (see --help)")
                : QStringLiteral("unknown column \"%1\" in --columns (see --help)").arg(unknown) };
    return *choices;
}

// The fields a --map names are known before any input is read; its headers are looked
// up in each address list.
void checkMapping(const QString &map)
{
    bool any = false;
    for (const QString &pair : map.split(u',', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.lastIndexOf(u'=');
        if (eq <= 0 || pair.left(eq).trimmed().isEmpty())
            throw UsageError {
                QStringLiteral("--map takes Header=field pairs separated by commas, not \"%1\"").arg(pair.trimmed())
            };
        const QString field = pair.mid(eq + 1).trimmed();
        if (!TImportMapping::columnForName(field))
            throw UsageError { QStringLiteral("unknown field \"%1\" in --map (see --help)").arg(field) };
        any = true;
    }
    if (!any)
        throw UsageError { QStringLiteral("--map names no column") };
}

void checkCombination(Options &options)
{
    if (options.help || options.version)
        return;
    if (options.inputs.isEmpty())
        throw UsageError { QStringLiteral("no input file given (see --help)") };
    if (options.output.isEmpty())
        throw UsageError { QStringLiteral("no output file given: use -o OUTPUT (see --help)") };
    if (options.inputs.count(u"-"_qs) > 1)
        throw UsageError { QStringLiteral("standard input (\"-\") can be read only once") };
    options.format = outputFormat(options);
    const OutputFormat format = options.format;
    const bool workbook = format == OutputFormat::Text || format == OutputFormat::Xlsx || format == OutputFormat::Xls;
    if (options.separator && format != OutputFormat::Csv)
        throw UsageError { QStringLiteral("--separator applies only to a .csv output") };
    if (options.vCardVersion && format != OutputFormat::VCard)
        throw UsageError { QStringLiteral("--vcard-version applies only to a .vcf output") };
    if (options.columnsGiven && format == OutputFormat::VCard)
        throw UsageError { QStringLiteral("--columns does not apply to a .vcf output, which holds whole contacts") };
    if (options.layoutGiven && format == OutputFormat::VCard)
        throw UsageError { QStringLiteral("--layout does not apply to a .vcf output, which holds whole contacts") };
    if (options.columnsGiven && options.layout != TLayout::Cardimex)
        throw UsageError { QStringLiteral("--columns applies only to the cardimex layout") };
    if (options.encoding && (workbook || format == OutputFormat::VCard))
        throw UsageError { QStringLiteral("--encoding applies only to a .csv output") };
    if (options.raw && format != OutputFormat::Csv)
        throw UsageError { QStringLiteral("--raw applies only to a .csv output") };
}

// The options getopt_long knows; those without a short form have codes past any character.
enum LongOnly : int {
    OptLayout = 256,
    OptColumns,
    OptSeparator,
    OptEncoding,
    OptInputEncoding,
    OptRaw,
    OptVCardVersion,
    OptPhoneFormat,
    OptPhoneRegion,
    OptOverwrite,
    OptInputLayout,
    OptMap,
    OptSheet,
};

const option LongOptions[] = {
    { "output", required_argument, nullptr, 'o' },
    { "to", required_argument, nullptr, 't' },
    { "layout", required_argument, nullptr, OptLayout },
    { "columns", required_argument, nullptr, OptColumns },
    { "separator", required_argument, nullptr, OptSeparator },
    { "encoding", required_argument, nullptr, OptEncoding },
    { "input-encoding", required_argument, nullptr, OptInputEncoding },
    { "input-layout", required_argument, nullptr, OptInputLayout },
    { "map", required_argument, nullptr, OptMap },
    { "sheet", required_argument, nullptr, OptSheet },
    { "raw", no_argument, nullptr, OptRaw },
    { "vcard-version", required_argument, nullptr, OptVCardVersion },
    { "phone-format", required_argument, nullptr, OptPhoneFormat },
    { "phone-region", required_argument, nullptr, OptPhoneRegion },
    { "overwrite", no_argument, nullptr, OptOverwrite },
    { "quiet", no_argument, nullptr, 'q' },
    { "help", no_argument, nullptr, 'h' },
    { "version", no_argument, nullptr, 'V' },
    { nullptr, 0, nullptr, 0 },
};
// "-": inputs come back in order among the options (code 1) whatever POSIXLY_CORRECT says;
// ":": a missing value is told apart from an unknown option.
const char ShortOptions[] = "-:o:t:qhV";

// The long options that a name ("out" of "--out=x") is or begins; the exact one alone.
QStringList longOptionsNamed(const QString &name)
{
    QStringList matches;
    for (const option *o = LongOptions; o->name; ++o) {
        const QLatin1String candidate(o->name);
        if (candidate == name)
            return { u"--"_qs + candidate };
        if (candidate.startsWith(name))
            matches << u"--"_qs + candidate;
    }
    return matches;
}

// The message for what getopt_long refused: argument is the one it stopped at.
UsageError refusedOption(int code, int unknownCode, const QString &argument)
{
    const bool known = unknownCode == 0 || unknownCode >= 256 || std::strchr("otqhV", unknownCode) != nullptr;
    if (!argument.startsWith(u"--") || !known) {
        const QString name = u'-' + QChar(unknownCode);
        if (code == ':')
            return { QStringLiteral("%1 needs a value").arg(name) };
        return { QStringLiteral("unknown option \"%1\" (see --help)").arg(name) };
    }
    const QString name = argument.mid(2).section(u'=', 0, 0);
    const QStringList matches = longOptionsNamed(name);
    if (matches.size() > 1)
        return { QStringLiteral("option \"--%1\" is ambiguous: it could be %2").arg(name, matches.join(u", "_qs)) };
    if (matches.isEmpty())
        return { QStringLiteral("unknown option \"%1\" (see --help)").arg(argument) };
    if (code == ':')
        return { QStringLiteral("%1 needs a value").arg(matches.first()) };
    return { QStringLiteral("%1 takes no value").arg(matches.first()) };
}

// arguments: the program's, its name first.
Options parseArguments(std::vector<QByteArray> arguments)
{
    std::vector<char *> argv;
    argv.reserve(arguments.size() + 1);
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = int(arguments.size());
    Options options;
    opterr = 0;
    optind = 0; // from the start, the whole of getopt's state
    for (;;) {
        const int code = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr);
        if (code == -1)
            break;
        const QString value = optarg ? QFile::decodeName(optarg) : QString();
        switch (code) {
        case 1:
            options.inputs.append(value);
            break;
        case 'o':
            if (!options.output.isEmpty())
                throw UsageError { QStringLiteral("only one output file can be given") };
            if (value.isEmpty())
                throw UsageError { QStringLiteral("-o needs a file name") };
            options.output = value;
            break;
        case 't':
            options.to = parseFormat(value);
            break;
        case 'q':
            options.quiet = true;
            break;
        case 'h':
            options.help = true;
            break;
        case 'V':
            options.version = true;
            break;
        case OptLayout:
            options.layout = parseLayout(value);
            options.layoutGiven = true;
            break;
        case OptColumns:
            options.choices = parseColumns(value);
            options.columnsGiven = true;
            break;
        case OptSeparator:
            options.separator = parseSeparator(value);
            break;
        case OptEncoding:
            parseEncoding(value, options);
            break;
        case OptInputEncoding:
            options.inputCodePage = parseInputEncoding(value);
            break;
        case OptRaw:
            options.raw = true;
            break;
        case OptVCardVersion:
            options.vCardVersion = parseVCardVersion(value);
            break;
        case OptPhoneFormat: {
            const std::optional<TPhoneFormat> format = PhoneFormat::byName(value);
            if (!format)
                throw UsageError {
                    QStringLiteral("--phone-format takes as-written, international or e164, not \"%1\"").arg(value)
                };
            options.phoneFormat = *format;
            break;
        }
        case OptPhoneRegion: {
            const std::optional<QString> region = PhoneFormat::regionByCode(value);
            if (!region)
                throw UsageError { QStringLiteral(
                    "--phone-region takes a country's two-letter ISO 3166 code such as DE or US, not \"%1\"")
                                       .arg(value) };
            options.phoneRegion = *region;
            break;
        }
        case OptOverwrite:
            options.overwrite = true;
            break;
        case OptInputLayout: {
            const std::optional<TInputLayout> layout = InputLayoutByName(value);
            if (!layout)
                throw UsageError {
                    QStringLiteral("--input-layout takes %1, not \"%2\"").arg(InputLayoutNames().join(u", "_qs), value)
                };
            options.inputLayout = layout;
            break;
        }
        case OptMap:
            checkMapping(value);
            options.userMapping = options.userMapping.isEmpty() ? value : options.userMapping + u',' + value;
            break;
        case OptSheet:
            if (value.trimmed().isEmpty())
                throw UsageError { QStringLiteral("--sheet needs a sheet's name or number") };
            options.sheet = value;
            break;
        default: // '?' or ':'
            throw refusedOption(code, optopt, QFile::decodeName(argv[static_cast<size_t>(std::max(optind - 1, 0))]));
        }
    }
    // After "--": inputs all.
    for (int i = optind; i < argc; ++i)
        options.inputs.append(QFile::decodeName(argv[static_cast<size_t>(i)]));
    checkCombination(options);
    return options;
}

// The progress line: drawn over itself with a carriage return, only on a terminal.
class Progress
{
public:
    explicit Progress(bool enabled)
        : m_enabled(enabled)
    { }
    ~Progress() { clear(); }

    void show(const QString &text)
    {
        if (!m_enabled)
            return;
        const QByteArray bytes = text.toLocal8Bit();
        std::fprintf(stderr, "\r%s\033[K", bytes.constData());
        std::fflush(stderr);
        m_shown = true;
    }
    void clear()
    {
        if (m_shown)
            std::fputs("\r\033[K", stderr);
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

// How address lists are read: the options that name their layout, mapping and sheet.
TImportOptions importOptions(const Options &options)
{
    TImportOptions import;
    import.layout = options.inputLayout;
    import.userMapping = options.userMapping;
    import.table.codePage = options.inputCodePage;
    import.keepRows = false; // the contacts are what is written
    // A number is a sheet's place, unless a sheet is named so ("2019").
    bool isNumber = false;
    const int sheet = options.sheet.toInt(&isNumber);
    import.table.sheetName = options.sheet;
    if (isNumber && sheet >= 1)
        import.table.sheetIndex = sheet - 1;
    return import;
}

// What one address list said while it was read: the columns left out, then its warnings
// (each names the file and the line), the first few of them and a count of the rest.
void reportAddressList(const QString &input, const TInputReport &report)
{
    if (report.kind != TInputKind::AddressList)
        return;
    const QString name = input == u"-" ? QStringLiteral("standard input") : quoted(input);
    if (!report.leftOut.isEmpty()) {
        QStringList headers;
        for (const QString &header : report.leftOut)
            headers << u'"' + header + u'"';
        const bool one = headers.size() == 1;
        printError(QStringLiteral("warning: %1: %2 %3 not imported (import %4 with --map \"Header=field\")")
                       .arg(name, (one ? u"column "_qs : u"columns "_qs) + headers.join(u", "_qs),
                           one ? u"was"_qs : u"were"_qs, one ? u"it"_qs : u"them"_qs));
    }
    constexpr size_t shown = 20;
    for (size_t i = 0; i < std::min(shown, report.warnings.size()); ++i)
        printError(u"warning: "_qs + report.warnings[i].message);
    if (report.warnings.size() > shown)
        printError(
            QStringLiteral("warning: %1: %2 more warnings like these").arg(name).arg(report.warnings.size() - shown));
}

// The readers' messages name the file; a message that does not is prefixed with it.
QString readFailure(const QString &input, const QString &message)
{
    if (input == u"-") {
        // The vCard reader names data without a file name so: say which data it was.
        QString text = message;
        for (const QLatin1String unnamed :
            { QLatin1String("Cannot read the vCard data: "), QLatin1String("Cannot read \"standard input\": ") }) {
            if (text.startsWith(unnamed))
                text = text.mid(unnamed.size());
        }
        if (text.startsWith(u"cannot read standard input"))
            return text;
        return QStringLiteral("cannot read standard input: %1").arg(text);
    }
    return message.contains(QFileInfo(input).fileName())
        ? message
        : QStringLiteral("cannot read %1: %2").arg(quoted(input), message);
}

// Reads the inputs into card, or with cards (every input an address list file) hands
// their contacts to cards as their rows are read.
void readInputs(TvCard &card, const Options &options, Progress &progress, TVCardTexts *cards = nullptr)
{
    const QStringList &inputs = options.inputs;
    const TImportOptions import = importOptions(options);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        TInputReport report;
        try {
            if (input == u"-") {
                progress.show(QStringLiteral("Reading standard input (%1 of %2)...").arg(i + 1).arg(inputs.size()));
                const QByteArray bytes
                    = Streams::readAll(STDIN_FILENO, Streams::StandardInputLimit, QStringLiteral("standard input"));
                report = Conversion::readInputBytes(bytes, QStringLiteral("standard input"), import, card);
            } else {
                const QFileInfo info(input);
                if (!info.exists())
                    throw FileError { QStringLiteral("cannot read %1: no such file").arg(quoted(input)) };
                if (info.isDir())
                    throw FileError { QStringLiteral("cannot read %1: it is a folder").arg(quoted(input)) };
                progress.show(
                    QStringLiteral("Reading %1 (%2 of %3)...").arg(info.fileName()).arg(i + 1).arg(inputs.size()));
                report = cards ? Conversion::readAddressList(input, import, *cards)
                               : Conversion::readInput(input, import, card);
            }
        } catch (const std::bad_alloc &) {
            throw FileError { readFailure(input, QStringLiteral("not enough memory")) };
        } catch (const CardimexError &e) {
            throw FileError { readFailure(input, e.message()) };
        }
        progress.clear();
        reportAddressList(input, report);
        // A file with no contact in it (a CSV named .vcf, an empty file, a list of headers
        // alone) is not an empty address book: a table of headers alone would hide the
        // mistake.
        if (report.contacts == 0)
            throw FileError { QStringLiteral("no contact found in %1")
                                  .arg(input == u"-" ? QStringLiteral("standard input") : quoted(input)) };
    }
}

// Writes the output, to a file through the atomic writer, or as a stream in place (a
// stream takes the output once it is whole: a workbook's writers go back to finish what
// they began, which a pipe cannot). What the conversion reports comes back.
TConversionResult writeOutput(const Options &options, Streams::Target target, const QList<const TvContact *> &contacts,
    Progress &progress, TVCardTexts *cards = nullptr)
{
    const QString label = target == Streams::Target::StandardOutput ? QStringLiteral("standard output")
                                                                    : QFileInfo(options.output).fileName();
    progress.show(QStringLiteral("Writing %1...").arg(label));
    TConversionRequest request;
    request.format = options.format;
    request.layout = options.layout;
    request.choices = options.choices;
    request.separator = options.separator;
    request.encoding = options.encoding;
    request.codePage = options.codePage;
    request.guardFormulas = !options.raw;
    request.vCardVersion = options.vCardVersion;
    request.contacts = contacts;
    request.overwrite = options.overwrite;
    if (target == Streams::Target::File)
        request.target = options.output;
    TConversionResult result;
    try {
        const Conversion::ProgressCallback shown = [&](qsizetype done, qsizetype total) {
            progress.show(QStringLiteral("Writing %1: %2 of %3 contacts").arg(label).arg(done).arg(total));
        };
        result = cards ? cards->write(request, shown) : Conversion::run(request, shown);
    } catch (const EConversionError &e) {
        throw FileError {
            QStringLiteral("cannot write %1: %2").arg(Streams::outputLabel(target, options.output), e.message())
        };
    }
    if (target == Streams::Target::File)
        return result;
    try {
        Streams::writeStream(target, options.output, result.bytes);
    } catch (const CardimexError &e) {
        throw FileError { e.message() };
    }
    return result;
}

// The contacts read whole. They stay until the process ends: freeing 100,000 of them one
// item at a time only delays the exit. A static keeps them reachable, so no leak is
// reported.
TvCard *card()
{
    static TvCard *contacts = new TvCard;
    return contacts;
}

int run(const std::vector<QByteArray> &arguments)
{
    Options options = parseArguments(arguments);
    if (options.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (options.version) {
        printLine(stdout, QStringLiteral("%1 %2").arg(QLatin1String(ProgramName), VersionInfo::programVersionText()));
        return ExitOk;
    }
    const Streams::Target target = Streams::targetOf(options.output);
    // A workbook's bytes would only garble the terminal (and never make a file there).
    if (target == Streams::Target::StandardOutput
        && (options.format == OutputFormat::Xlsx || options.format == OutputFormat::Xls) && isatty(STDOUT_FILENO))
        throw UsageError { QStringLiteral(
            "a workbook is not written to a terminal: send standard output to a file or a pipe, or use -o FILE") };
    // Refuse before reading: a large input takes a while, and the answer is known now.
    // The writers check the target again when they write.
    if (target == Streams::Target::File) {
        try {
            OutputFile::checkTarget(options.output, options.overwrite);
        } catch (const OutputFile::EOutputFileError &e) {
            const bool exists = e.cause() == OutputFile::EOutputFileError::Cause::Exists;
            throw FileError { exists ? e.message() + QStringLiteral(" (use --overwrite to replace it)") : e.message() };
        }
    }
    if (options.inputCodePage) {
        // The inputs' code page is not the output's: a legacy CSV stays in the one in force.
        if (!options.codePage)
            options.codePage = CodePage::ansiCodePage();
        CodePage::setAnsiCodePage(options.inputCodePage);
    }
    if (options.inputLayout || !options.userMapping.isEmpty() || !options.sheet.isEmpty()) {
        const bool anyList = std::any_of(options.inputs.begin(), options.inputs.end(), [](const QString &input) {
            return input == u"-" || Conversion::inputKind(input) == TInputKind::AddressList;
        });
        if (!anyList)
            throw UsageError { QStringLiteral(
                "--input-layout, --map and --sheet apply only to address lists, and every input is a vCard file") };
    }
    Progress progress(!options.quiet && isatty(STDERR_FILENO));
    const QString phoneRegion = options.phoneRegion.isEmpty() && options.phoneFormat != TPhoneFormat::AsWritten
        ? PhoneFormat::regionOfLocale()
        : options.phoneRegion;
    // Address lists to vCards: each contact's card is made as its row is read, and only
    // the cards' texts are held for the sorting, not the table nor the contacts (the same
    // bytes; bench/bench_import.sh has the figures). Standard input, a vCard file among
    // the inputs and the other outputs read the contacts whole.
    const bool streamed = options.format == OutputFormat::VCard
        && std::all_of(options.inputs.begin(), options.inputs.end(), [](const QString &input) {
               return input != u"-" && QFileInfo(input).isFile()
                   && Conversion::inputKind(input) == TInputKind::AddressList;
           });
    qsizetype phonesAsWritten = 0;
    qsizetype written = 0;
    TConversionResult result;
    if (streamed) {
        TVCardTexts cards(options.vCardVersion, options.phoneFormat, phoneRegion);
        readInputs(*card(), options, progress, &cards);
        phonesAsWritten = cards.phonesAsWritten();
        written = cards.count();
        result = writeOutput(options, target, {}, progress, &cards);
    } else {
        readInputs(*card(), options, progress);
        if (options.phoneFormat != TPhoneFormat::AsWritten) {
            // Every output alike (every layout, workbooks, vCard TEL): the numbers themselves.
            QList<TvContact *> all;
            all.reserve(card()->vContacts().Count());
            for (int i = 0; i < card()->vContacts().Count(); ++i)
                all.append(card()->vContacts().GetvContact(i));
            phonesAsWritten = PhoneFormat::formatPhones(all, options.phoneFormat, phoneRegion);
        }
        const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(*card());
        written = contacts.size();
        result = writeOutput(options, target, contacts, progress);
    }
    const TTableColumns::Overflow &overflow = result.overflow;
    const qsizetype lossy = result.lossyContacts;
    progress.clear();
    const QString outputName = Streams::outputLabel(target, options.output);
    if (overflow.values > 0) {
        // One line, like the code page's: the file is written all the same.
        const bool one = overflow.values == 1;
        printError(
            QStringLiteral("warning: %1 of %2 %3 no column in the %4 layout; %5 left out of %6 (use "
                           "--layout all to keep %7)")
                .arg(QString::number(overflow.values) + (one ? u" value"_qs : u" values"_qs),
                    QString::number(overflow.contacts) + (overflow.contacts == 1 ? u" contact"_qs : u" contacts"_qs),
                    one ? u"has"_qs : u"have"_qs, LayoutName(options.layout), one ? u"it was"_qs : u"they were"_qs,
                    outputName, one ? u"it"_qs : u"them"_qs));
    }
    if (result.tooLong.values > 0) {
        // A workbook cell holds 32,767 characters: a longer text (a photo's data) is left out.
        const bool one = result.tooLong.values == 1;
        printError(QStringLiteral("warning: %1 of %2 %3 longer than a workbook cell holds (32,767 characters); %4 "
                                  "left out of %5 (a CSV output keeps %6)")
                       .arg(QString::number(result.tooLong.values) + (one ? u" value"_qs : u" values"_qs),
                           QString::number(result.tooLong.contacts)
                               + (result.tooLong.contacts == 1 ? u" contact"_qs : u" contacts"_qs),
                           one ? u"is"_qs : u"are"_qs, one ? u"it was"_qs : u"they were"_qs, outputName,
                           one ? u"it"_qs : u"them"_qs));
    }
    if (phonesAsWritten > 0) {
        const bool one = phonesAsWritten == 1;
        const QString &region = phoneRegion;
        printError(
            QStringLiteral("warning: %1 telephone %2 could not be read as %3 %4 and %5 left as written in %6")
                .arg(phonesAsWritten)
                .arg(one ? u"number"_qs : u"numbers"_qs)
                .arg(one ? u"a number"_qs : u"numbers"_qs)
                .arg(region.isEmpty() ? u"with a country code (the locale names no country: use --phone-region)"_qs
                                      : QStringLiteral("of %1 or with a country code").arg(region))
                .arg(one ? u"was"_qs : u"were"_qs)
                .arg(outputName));
    }
    if (lossy > 0) {
        const int codePage = options.codePage ? options.codePage : CodePage::ansiCodePage();
        printError(QStringLiteral("warning: %1 %2 characters that %3 cannot hold; they were written as "
                                  "\"?\" in %4 (use --encoding utf-8-bom to keep them)")
                       .arg(lossy)
                       .arg(lossy == 1 ? QStringLiteral("contact has") : QStringLiteral("contacts have"))
                       .arg(isIso8859(codePage) ? QStringLiteral("ISO-8859-%1").arg(codePage - 28590)
                                                : QStringLiteral("code page %1").arg(codePage))
                       .arg(outputName));
    }
    if (!options.quiet && isatty(STDERR_FILENO))
        printLine(stderr, QStringLiteral("%1 contacts written to %2").arg(written).arg(outputName));
    return ExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    HeapTunables::restoreUsers(); // the starter's heap settings are for this process only
    // The arguments as given, before anything reads them: getopt_long works on a copy.
    const std::vector<QByteArray> arguments(argv, argv + argc);
    QCoreApplication app(argc, argv);
    try {
        return run(arguments);
    } catch (const UsageError &e) {
        printError(e.message);
        return ExitUsage;
    } catch (const FileError &e) {
        printError(e.message);
        return ExitFailure;
    } catch (const std::exception &e) {
        printError(QString::fromLocal8Bit(e.what()));
        return ExitFailure;
    }
}
