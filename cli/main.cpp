// SPDX-License-Identifier: GPL-3.0-or-later
// cardimex-convert: converts vCard files to CSV, TXT, XLSX, XLS or vCard from the command
// line, producing the same table as the window's Convert command.
//
//   cardimex-convert INPUT.vcf [INPUT...] -o OUTPUT [--layout NAME] [--columns LIST]
//                    [--separator CHAR] [--encoding ENCODING] [--raw]
//                    [--vcard-version 2.1|3.0|4.0] [--overwrite] [--quiet]
//
// Exit codes: 0 done, 1 an input could not be read or the output not written, 2 bad
// arguments. Every failure is one line on standard error naming the file and the reason;
// a CSV file that could not hold some characters is written, with one warning line.
#include "CardimexError.h"
#include "CodePage.h"
#include "ColumnModel.h"
#include "Conversion.h"
#include "HeapTunables.h"
#include "Layout.h"
#include "OutputFile.h"
#include "RegionalSettings.h"
#include "VersionInfo.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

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

enum class OutputKind { Csv, Workbook, VCard };

struct Options
{
    QStringList inputs;
    QString output;
    TFieldChoices choices = TFieldChoices::all();
    bool columnsGiven = false;
    TLayout layout = TLayout::Cardimex;
    bool layoutGiven = false;
    std::optional<QChar> separator;
    std::optional<TCsvEncoding> encoding;
    int codePage = 0; // with TCsvEncoding::Legacy: 0 the legacy code page in force
    bool raw = false;
    std::optional<TvCardVersion> vCardVersion;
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
void printError(QString message)
{
    message.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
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
    return QStringLiteral("Usage: %1 INPUT.vcf [INPUT...] -o OUTPUT [options]\n"
                          "\n"
                          "Converts the contacts of one or more vCard files (2.1, 3.0, 4.0) into one table:\n"
                          "a header row of column labels, then one row per contact, the contacts of all\n"
                          "inputs together in display-name order.\n"
                          "\n"
                          "The output format follows the extension of OUTPUT:\n"
                          "  .csv    cells joined with the list separator of the regional settings (a comma\n"
                          "          for the google and outlook layouts), CR LF line ends, in the system's\n"
                          "          character set: UTF-8 with a byte-order mark in a UTF-8 locale, else the\n"
                          "          legacy 8-bit code page (UTF-8 for the google and outlook layouts)\n"
                          "  .txt    tab-separated UTF-8 text with a byte-order mark\n"
                          "  .xlsx   Excel workbook\n"
                          "  .xls    Excel 97-2003 workbook (also for any other extension)\n"
                          "  .vcf    the contacts themselves, written as a vCard file\n"
                          "Every cell holds the value as read: in the workbooks as text (\"007\" and \"3.0\"\n"
                          "stay as they are), but the birthdays, which are dates.\n"
                          "\n"
                          "Options:\n"
                          "  -o, --output FILE        the file to write (required)\n"
                          "  --layout NAME            the table's columns (default: cardimex):\n"
                          "                             cardimex  the 22 columns of the window's table\n"
                          "                             google    the CSV that Google Contacts imports\n"
                          "                             outlook   the CSV that Outlook imports\n"
                          "                             all       every field; several e-mails, telephones\n"
                          "                                       and addresses in numbered columns\n"
                          "  --columns LIST           the field choices of the cardimex layout, separated\n"
                          "                           by commas; the columns always come in table order\n"
                          "                           (default: all)\n"
                          "  --separator CHAR         the cell separator of a .csv file, one character or\n"
                          "                           \"tab\" (default: the regional list separator; a comma\n"
                          "                           for the google and outlook layouts)\n"
                          "  --encoding ENCODING      the character encoding of a .csv file: utf-8,\n"
                          "                           utf-8-bom (with a byte-order mark, which spreadsheet\n"
                          "                           programs look for), legacy (the legacy code page in\n"
                          "                           force) or a Windows code page such as windows-1251\n"
                          "                           (default: the system's, utf-8-bom or legacy; utf-8\n"
                          "                           for google, utf-8-bom for outlook). Characters a\n"
                          "                           code page lacks become \"?\"\n"
                          "                           and a warning names the contacts affected.\n"
                          "  --raw                    write .csv cells as they are: without it a cell that\n"
                          "                           a spreadsheet would run as a formula (\"=...\", \"@...\",\n"
                          "                           \"+A1\", \"-A1\") gets a leading apostrophe\n"
                          "  --vcard-version VERSION  2.1, 3.0 or 4.0 for a .vcf output (default: each\n"
                          "                           contact's own)\n"
                          "  --overwrite              replace OUTPUT if it exists (else it is left alone)\n"
                          "  -q, --quiet              no progress line\n"
                          "  -h, --help               show this text\n"
                          "  --version                show the program version\n"
                          "\n"
                          "Field choices for --columns, in table order, with their column labels:\n"
                          "%2"
                          "\n"
                          "Exit status: 0 done; 1 an input could not be read or the output could not be\n"
                          "written; 2 bad arguments.\n")
        .arg(QLatin1String(ProgramName), columns);
}

OutputKind outputKind(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv")
        return OutputKind::Csv;
    if (suffix == u"vcf")
        return OutputKind::VCard;
    return OutputKind::Workbook;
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

// The Windows code pages a CSV file can be written in.
constexpr int legacyCodePages[] = { 874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258 };

void parseEncoding(const QString &value, Options &options)
{
    const QString name = value.trimmed().toLower();
    if (name == u"utf-8" || name == u"utf8") {
        options.encoding = TCsvEncoding::Utf8;
        return;
    }
    if (name == u"utf-8-bom" || name == u"utf8-bom") {
        options.encoding = TCsvEncoding::Utf8Bom;
        return;
    }
    options.encoding = TCsvEncoding::Legacy;
    if (name == u"legacy")
        return;
    // "windows-1251", "cp1251" or "1251".
    QString digits = name;
    for (const char *prefix : { "windows-", "cp" }) {
        if (digits.startsWith(QLatin1String(prefix)))
            digits = digits.mid(qsizetype(std::strlen(prefix)));
    }
    bool ok = false;
    const int codePage = digits.toInt(&ok);
    if (!ok || std::find(std::begin(legacyCodePages), std::end(legacyCodePages), codePage) == std::end(legacyCodePages))
        throw UsageError { QStringLiteral("--encoding takes utf-8, utf-8-bom, legacy or a Windows code page such as "
                                          "windows-1252, not \"%1\"")
                               .arg(value) };
    options.codePage = codePage;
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

// Splits "--name=value" and takes the value of "--name value" from the next argument.
class ArgumentReader
{
public:
    explicit ArgumentReader(QStringList arguments)
        : m_arguments(std::move(arguments))
    { }

    bool atEnd() const { return m_next >= m_arguments.size(); }
    QString next() { return m_arguments.at(m_next++); }
    QString valueOf(const QString &name, std::optional<QString> &inlineValue)
    {
        if (inlineValue)
            return *std::exchange(inlineValue, std::nullopt);
        if (atEnd())
            throw UsageError { QStringLiteral("%1 needs a value").arg(name) };
        return next();
    }

private:
    QStringList m_arguments;
    qsizetype m_next = 0;
};

void checkCombination(const Options &options)
{
    if (options.help || options.version)
        return;
    if (options.inputs.isEmpty())
        throw UsageError { QStringLiteral("no input file given (see --help)") };
    if (options.output.isEmpty())
        throw UsageError { QStringLiteral("no output file given: use -o OUTPUT (see --help)") };
    const OutputKind kind = outputKind(options.output);
    if (options.separator && kind != OutputKind::Csv)
        throw UsageError { QStringLiteral("--separator applies only to a .csv output") };
    if (options.vCardVersion && kind != OutputKind::VCard)
        throw UsageError { QStringLiteral("--vcard-version applies only to a .vcf output") };
    if (options.columnsGiven && kind == OutputKind::VCard)
        throw UsageError { QStringLiteral("--columns does not apply to a .vcf output, which holds whole contacts") };
    if (options.layoutGiven && kind == OutputKind::VCard)
        throw UsageError { QStringLiteral("--layout does not apply to a .vcf output, which holds whole contacts") };
    if (options.columnsGiven && options.layout != TLayout::Cardimex)
        throw UsageError { QStringLiteral("--columns applies only to the cardimex layout") };
    if (options.encoding && kind != OutputKind::Csv)
        throw UsageError { QStringLiteral("--encoding applies only to a .csv output") };
    if (options.raw && kind != OutputKind::Csv)
        throw UsageError { QStringLiteral("--raw applies only to a .csv output") };
}

Options parseArguments(const QStringList &arguments)
{
    Options options;
    ArgumentReader reader(arguments);
    bool optionsEnded = false;
    while (!reader.atEnd()) {
        const QString argument = reader.next();
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            options.inputs.append(argument);
            continue;
        }
        QString name = argument;
        std::optional<QString> inlineValue;
        const qsizetype equals = argument.indexOf(u'=');
        if (argument.startsWith(u"--") && equals > 0) {
            name = argument.left(equals);
            inlineValue = argument.mid(equals + 1);
        }
        if (name == u"--") {
            optionsEnded = true;
        } else if (name == u"-h" || name == u"--help") {
            options.help = true;
        } else if (name == u"--version") {
            options.version = true;
        } else if (name == u"-o" || name == u"--output") {
            if (!options.output.isEmpty())
                throw UsageError { QStringLiteral("only one output file can be given") };
            options.output = reader.valueOf(name, inlineValue);
            if (options.output.isEmpty())
                throw UsageError { QStringLiteral("%1 needs a file name").arg(name) };
        } else if (name == u"--columns") {
            options.choices = parseColumns(reader.valueOf(name, inlineValue));
            options.columnsGiven = true;
        } else if (name == u"--layout") {
            options.layout = parseLayout(reader.valueOf(name, inlineValue));
            options.layoutGiven = true;
        } else if (name == u"--encoding") {
            parseEncoding(reader.valueOf(name, inlineValue), options);
        } else if (name == u"--raw") {
            options.raw = true;
        } else if (name == u"--separator") {
            options.separator = parseSeparator(reader.valueOf(name, inlineValue));
        } else if (name == u"--vcard-version") {
            options.vCardVersion = parseVCardVersion(reader.valueOf(name, inlineValue));
        } else if (name == u"--overwrite") {
            options.overwrite = true;
        } else if (name == u"-q" || name == u"--quiet") {
            options.quiet = true;
        } else {
            throw UsageError { QStringLiteral("unknown option \"%1\" (see --help)").arg(argument) };
        }
        if (inlineValue)
            throw UsageError { QStringLiteral("%1 takes no value").arg(name) };
    }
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

void readInputs(TvCard &card, const QStringList &inputs, Progress &progress)
{
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString &input = inputs.at(i);
        const QFileInfo info(input);
        if (!info.exists())
            throw FileError { QStringLiteral("cannot read %1: no such file").arg(quoted(input)) };
        if (info.isDir())
            throw FileError { QStringLiteral("cannot read %1: it is a folder").arg(quoted(input)) };
        progress.show(QStringLiteral("Reading %1 (%2 of %3)...").arg(info.fileName()).arg(i + 1).arg(inputs.size()));
        try {
            card.InsertFromFile(input);
        } catch (const CardimexError &e) {
            // The reader's messages name the file; say which one when a message does not.
            const QString message = e.message();
            throw FileError { message.contains(info.fileName())
                    ? message
                    : QStringLiteral("cannot read %1: %2").arg(quoted(input), message) };
        }
    }
}

// The CSV options: what was asked, else what the layout's target program reads. Google
// and Outlook import comma-separated UTF-8 (Outlook needs the byte-order mark to know it).
TCsvOptions csvOptions(const Options &options, const TFormatSettings &settings)
{
    const bool foreign = options.layout == TLayout::Google || options.layout == TLayout::Outlook;
    TCsvOptions csv;
    const QChar listSeparator = settings.listSeparator.isNull() ? QChar(u',') : settings.listSeparator;
    csv.separator = options.separator.value_or(foreign ? QChar(u',') : listSeparator);
    csv.encoding = options.encoding.value_or(options.layout == TLayout::Google ? TCsvEncoding::Utf8
            : options.layout == TLayout::Outlook                               ? TCsvEncoding::Utf8Bom
                                                                               : Conversion::defaultCsvEncoding());
    csv.codePage = options.codePage;
    csv.guardFormulas = !options.raw;
    return csv;
}

// Returns the count of contacts that lost characters to a legacy code page; overflow
// gets what the layout's fixed columns could not hold.
qsizetype writeOutput(const Options &options, const QList<const TvContact *> &contacts, Progress &progress,
    TTableColumns::Overflow &overflow)
{
    const QString name = QFileInfo(options.output).fileName();
    progress.show(QStringLiteral("Writing %1...").arg(name));
    const TFormatSettings &settings = RegionalSettings::current();
    qsizetype lossy = 0;
    try {
        const OutputKind kind = outputKind(options.output);
        const TTableColumns columns = kind == OutputKind::VCard
            ? TTableColumns()
            : TTableColumns::forContacts(options.layout, contacts, options.choices);
        overflow = columns.overflow(contacts);
        switch (kind) {
        case OutputKind::Csv:
            lossy = Conversion::saveCsv(
                options.output, contacts, columns, csvOptions(options, settings), options.overwrite, settings);
            break;
        case OutputKind::Workbook:
            Conversion::saveWorkbook(
                options.output, contacts, columns, options.overwrite, settings, [&](qsizetype done, qsizetype total) {
                    progress.show(QStringLiteral("Writing %1: %2 of %3 contacts").arg(name).arg(done).arg(total));
                });
            break;
        case OutputKind::VCard:
            SaveContactsToFile(contacts, options.output, options.vCardVersion, QString(), options.overwrite);
            break;
        }
    } catch (const CardimexError &e) {
        throw FileError { e.message() };
    }
    return lossy;
}

int run(const QStringList &arguments)
{
    const Options options = parseArguments(arguments);
    if (options.help) {
        std::fputs(helpText().toLocal8Bit().constData(), stdout);
        return ExitOk;
    }
    if (options.version) {
        printLine(stdout, QStringLiteral("%1 %2").arg(QLatin1String(ProgramName), VersionInfo::programVersionText()));
        return ExitOk;
    }
    // Refuse before reading: a large input takes a while, and the answer is known now.
    // The writers check the target again when they write.
    try {
        OutputFile::checkTarget(options.output, options.overwrite);
    } catch (const OutputFile::EOutputFileError &e) {
        const bool exists = e.cause() == OutputFile::EOutputFileError::Cause::Exists;
        throw FileError { exists ? e.message() + QStringLiteral(" (use --overwrite to replace it)") : e.message() };
    }
    Progress progress(!options.quiet && isatty(STDERR_FILENO));
    // The contacts stay until the process ends: freeing 100,000 of them one item at a
    // time only delays the exit. A static keeps them reachable, so no leak is reported.
    static TvCard *card = new TvCard;
    readInputs(*card, options.inputs, progress);
    const QList<const TvContact *> contacts = Conversion::contactsByDisplayName(*card);
    TTableColumns::Overflow overflow;
    const qsizetype lossy = writeOutput(options, contacts, progress, overflow);
    progress.clear();
    if (overflow.values > 0) {
        // One line, like the code page's: the file is written all the same.
        const bool one = overflow.values == 1;
        printError(
            QStringLiteral("warning: %1 of %2 %3 no column in the %4 layout; %5 left out of %6 (use "
                           "--layout all to keep %7)")
                .arg(QString::number(overflow.values) + (one ? u" value"_qs : u" values"_qs),
                    QString::number(overflow.contacts) + (overflow.contacts == 1 ? u" contact"_qs : u" contacts"_qs),
                    one ? u"has"_qs : u"have"_qs, LayoutName(options.layout), one ? u"it was"_qs : u"they were"_qs,
                    quoted(options.output), one ? u"it"_qs : u"them"_qs));
    }
    if (lossy > 0) {
        const int codePage = options.codePage ? options.codePage : CodePage::ansiCodePage();
        printError(QStringLiteral("warning: %1 %2 characters that code page %3 cannot hold; they were written as "
                                  "\"?\" in %4 (use --encoding utf-8-bom to keep them)")
                       .arg(lossy)
                       .arg(lossy == 1 ? QStringLiteral("contact has") : QStringLiteral("contacts have"))
                       .arg(codePage)
                       .arg(quoted(options.output)));
    }
    if (!options.quiet && isatty(STDERR_FILENO))
        printLine(stderr, QStringLiteral("%1 contacts written to %2").arg(contacts.size()).arg(options.output));
    return ExitOk;
}

} // namespace

int main(int argc, char **argv)
{
    HeapTunables::restoreUsers(); // the starter's heap settings are for this process only
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments().mid(1));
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
