// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists as inputs of a conversion: what an input is (by its name and content),
// reading one into contacts beside vCard files, a headerless list with a layout given,
// and the corpus through each of our layouts the other way round: a table in the layout
// becomes vCards (written and read back), which give the same table again.
#include "ColumnModel.h"
#include "ContactImport.h"
#include "ConversionRequest.h"
#include "CorpusCards.h"
#include "Layout.h"
#include "MissingPiece.h"
#include "RoundTripChecks.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString Tables = QStringLiteral(CARDIMEX_FIXTURES_DIR "/workbook/tables/");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name decides for a vCard name; otherwise the content: a workbook's archive or
// compound file, vCard text in any of its encodings, else delimited text.
TEST(AddressListInput, anInputsKindIsToldByItsNameAndContent)
{
    QByteArray utf16("\xFF\xFE", 2);
    for (char c : QByteArray("BEGIN:VCARD\r\nFN:Wide\r\nEND:VCARD\r\n"))
        utf16.append(c).append('\0');
    const struct
    {
        const char *name;
        QByteArray bytes;
        TInputKind kind;
    } cases[] = {
        { "cards.vcf", "Name,E-mail\r\nAda,ada@example.org\r\n", TInputKind::VCard }, // its reader says what is wrong
        { "cards.VCARD", "", TInputKind::VCard },
        { "saved.txt", "\xEF\xBB\xBF\r\n begin:vcard\r\nEND:VCARD\r\n", TInputKind::VCard },
        { "wide", utf16, TInputKind::VCard },
        { "list.csv", "Name,E-mail\r\nAda,ada@example.org\r\n", TInputKind::AddressList },
        { "list.txt", "Name\tE-mail\r\n", TInputKind::AddressList },
        { "book.xlsx", readAll(Tables + u"contacts.xlsx"_qs), TInputKind::AddressList },
        { "attachment", readAll(Tables + u"contacts.xls"_qs), TInputKind::AddressList },
        { "list.ods", readAll(Tables + u"contacts.ods"_qs), TInputKind::AddressList },
        { "empty", "", TInputKind::AddressList },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.isNull() && qstrcmp(c.name, "empty") != 0 && qstrcmp(c.name, "cards.VCARD") != 0);
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(Conversion::inputKind(path), c.kind);
        EXPECT_EQ(Conversion::inputKindOfBytes(c.bytes, QLatin1String(c.name)), c.kind);
    }
}

// A vCard file and an address list read into one card: each report says what it read,
// the list's lines, and the columns left out.
TEST(AddressListInput, vCardsAndListsAreReadIntoOneCard)
{
    TvCard card;
    const TInputReport vCards
        = Conversion::readInput(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/two-people-3.0.vcf"), {}, card);
    EXPECT_EQ(vCards.kind, TInputKind::VCard);
    EXPECT_EQ(vCards.contacts, 2);
    const TInputReport list = Conversion::readInputBytes(
        "Name,Shoe size,E-mail\r\nAda Lovelace,38,ada@example.org\r\n\r\nAlan Turing,,alan@example.org\r\n",
        QStringLiteral("list.csv"), {}, card);
    EXPECT_EQ(list.kind, TInputKind::AddressList);
    EXPECT_EQ(list.contacts, 2);
    EXPECT_EQ(list.lines, (std::vector<qsizetype> { 2, 4 }));
    EXPECT_EQ(list.leftOut, QStringList { u"Shoe size"_qs });
    ASSERT_EQ(card.vContacts().Count(), 4);
    EXPECT_EQ(card.vContacts().at(3)->FullName(), u"Alan Turing"_qs);
    EXPECT_EQ(card.vContacts().at(3)->Emails().at(0)->EmailAddress, u"alan@example.org"_qs);
}

// A first row that looks like a header but names nothing, in a list whose layout is
// given, is the first contact; without the layout, or with a mapping of its own, it stays
// a header that names nothing.
TEST(AddressListInput, aHeaderThatNamesNothingIsDataWhenTheLayoutIsGiven)
{
    const QByteArray rows = "Jane Roe,Jane,Roe,JR\r\nMax Muster,Max,Muster,\r\n";
    TImportOptions options;
    options.layout = TInputLayout::Cardimex;
    TvCard card;
    const TInputReport report = Conversion::readInputBytes(rows, QStringLiteral("rows.csv"), options, card);
    ASSERT_EQ(report.contacts, 2);
    EXPECT_EQ(report.lines, (std::vector<qsizetype> { 1, 2 }));
    EXPECT_EQ(card.vContacts().at(0)->FirstName(), u"Jane"_qs);
    EXPECT_EQ(card.vContacts().at(0)->NickName(), u"JR"_qs);

    TvCard none;
    EXPECT_THROW(Conversion::readInputBytes(rows, QStringLiteral("rows.csv"), {}, none), EImportError);
    EXPECT_EQ(none.vContacts().Count(), 0);
}

// What writing a vCard rightly changes: the version a file is written in, the product
// that wrote it (PRODID), and the full name a 3.0 or 4.0 card must have, made from the
// name parts where the table had none (and with it Google's "File As" and Outlook's
// e-mail display names, which follow it).
bool writerMakes(const QString &header, const QString &before, const QString &after, bool versionChosen)
{
    if (header == u"vCard Version")
        return versionChosen;
    if (header == u"Product ID")
        return true;
    // vCard has one way to write a line break: a bare CR (gammu's test card) comes back as LF.
    if (before.contains(u'\r')
        && QString(before).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n') == after)
        return true;
    if (header.startsWith(u"E-mail") && header.endsWith(u"Display Name")) // "Name (address)"
        return after.endsWith(QStringLiteral(" (") + before.trimmed() + u')');
    return (header == u"Full Name" || header == u"File As") && before.trimmed().isEmpty();
}

// Google's custom fields as "label=value" pairs, sorted: the kept properties behind them
// are written back grouped by kind, so their numbering may change, not their pairs.
QStringList customFields(const QStringList &header, const QStringList &line)
{
    QStringList pairs;
    for (qsizetype c = 0; c + 1 < header.size(); ++c) {
        if (header[c].startsWith(u"Custom Field ") && header[c].endsWith(u" - Label"))
            pairs << line[c].trimmed() + u'=' + line[c + 1].trimmed(); // as the cells are compared
    }
    pairs.sort();
    return pairs;
}

// The kind of a related person without a name: Evolution writes empty X-EVOLUTION-MANAGER
// and -ASSISTANT lines, which Google's table shows as a label beside an empty value; a row
// with no name in it gives Google no related person, so the kind cannot come back. (The
// all layout's table brings back the empty line itself.)
bool kindOfNobody(const QStringList &header, const QStringList &line, qsizetype c)
{
    QString value = header[c];
    if (value.startsWith(u"Relation ") && value.endsWith(u" - Label"))
        value.replace(QStringLiteral(" - Label"), QStringLiteral(" - Value"));
    else
        return false;
    const qsizetype v = header.indexOf(value);
    return v >= 0 && line[v].trimmed().isEmpty();
}

TTable tableOf(const QString &name, const TTableColumns &columns, const QList<const TvContact *> &contacts,
    const TFormatSettings &settings, std::vector<QStringList> &lines)
{
    TTable table;
    table.sourceName = name;
    table.hasHeader = true;
    auto addRow = [&table](const QStringList &cells) {
        TTableRow row;
        row.line = qsizetype(table.rows.size()) + 1;
        for (const QString &cell : cells)
            row.append(cell);
        row.finish();
        table.rows.push_back(std::move(row));
    };
    QStringList line;
    columns.headerLine(line);
    addRow(line);
    for (const TvContact *v : contacts) {
        columns.contactLine(line, *v, settings);
        bool blank = true;
        for (const QString &cell : line)
            blank = blank && cell.trimmed().isEmpty();
        if (blank)
            continue; // a row of no value is no contact
        lines.push_back(line);
        addRow(line);
    }
    table.columnCount = columns.columnCount();
    return table;
}

// A table in each of our layouts (made from the corpus) read as an address list and
// written as vCard files (in each contact's own version, in 3.0 and in 4.0); those files
// read back give the table again, cell for cell, but for what the writer makes.
TEST(AddressListInput, corpusTablesOfEveryLayoutBecomeVCardsThatGiveTheSameTable)
{
    const QString corpus = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QDir(corpus).exists())
        CARDIMEX_SKIP_MISSING("no " << corpus.toStdString() << " (../shared/corpus)");
    const TFormatSettings settings; // MM/dd/yyyy
    int tables = 0;
    for (const CorpusCard &loaded : corpusCards(corpus)) {
        const QString &path = loaded.path;
        TvCard &card = *loaded.card;
        // The all layout's table carries an item without a value; the others' cannot.
        const QList<const TvContact *> asRead = RoundTrip::contactsOf(card);
        TvCard withoutEmptyItems;
        const QList<const TvContact *> withValues = RoundTrip::withoutEmptyItems(card, withoutEmptyItems);
        if (asRead.isEmpty())
            continue;
        for (TLayout layout : Layouts()) {
            const QList<const TvContact *> &contacts = layout == TLayout::All ? asRead : withValues;
            const TTableColumns columns = TTableColumns::forContacts(layout, contacts);
            std::vector<QStringList> lines;
            const TTable table = tableOf(path, columns, contacts, settings, lines);
            if (lines.empty())
                continue;
            ++tables;
            QStringList header;
            columns.headerLine(header);
            TImportOptions options;
            options.layout = InputLayoutByName(LayoutName(layout));
            options.settings = settings;
            TvCard imported;
            try {
                importTable(table, options, imported);
            } catch (const EImportError &e) {
                ADD_FAILURE() << path.toStdString() << " " << LayoutName(layout).toStdString() << ": "
                              << e.message().toStdString();
                continue;
            }
            for (const std::optional<TvCardVersion> version :
                { std::optional<TvCardVersion>(), std::optional(vv30), std::optional(vv40) }) {
                TConversionRequest request;
                request.format = TOutputFormat::VCard;
                request.vCardVersion = version;
                for (const TvContact *v : imported.vContacts())
                    request.contacts << v;
                const QByteArray bytes = Conversion::run(request).bytes;
                TvCard back;
                back.InsertFromBytes(bytes, QStringLiteral("written.vcf"));
                ASSERT_EQ(size_t(back.vContacts().Count()), lines.size())
                    << path.toStdString() << " " << LayoutName(layout).toStdString();
                for (size_t i = 0; i < lines.size(); ++i) {
                    QStringList line;
                    columns.contactLine(line, *back.vContacts().at(int(i)), settings);
                    QStringList want = lines[i];
                    if (layout == TLayout::Outlook) {
                        EXPECT_EQ(RoundTrip::outlookPhones(header, line), RoundTrip::outlookPhones(header, want))
                            << path.toStdString();
                    }
                    EXPECT_EQ(customFields(header, line).join(u'\n').toStdString(),
                        customFields(header, want).join(u'\n').toStdString())
                        << path.toStdString();
                    for (qsizetype c = 0; c < line.size(); ++c) {
                        if (header[c].startsWith(u"Custom Field "))
                            continue; // compared as pairs above
                        if (kindOfNobody(header, want, c))
                            continue;
                        if (line[c].trimmed() != want[c].trimmed()
                            && !writerMakes(header[c], want[c], line[c], version.has_value()))
                            ADD_FAILURE()
                                << path.toStdString() << " " << LayoutName(layout).toStdString() << " vCard "
                                << (!version                 ? "as read"
                                           : version == vv30 ? "3.0"
                                                             : "4.0")
                                << " row " << i + 2 << " column " << header[c].toStdString() << ": \""
                                << want[c].toStdString() << "\" came back as \"" << line[c].toStdString() << "\"";
                    }
                }
            }
        }
    }
    EXPECT_GT(tables, 0);
}

} // namespace
