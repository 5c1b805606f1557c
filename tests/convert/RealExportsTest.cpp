// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists that other programs wrote (tests/fixtures/address-lists/SOURCES.md),
// imported as the converter imports a list and written as vCard 3.0: every contact and
// every line of its card, as a reader of the file finds them.
#include "ContactImport.h"

#include "ConvertTestSupport.h"
#include "TestConfig.h"
#include "vCardWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

// Each entry of files is one run of the test: its fixture is imported with the entry's options,
// the contacts are written to a temporary vCard 3.0 file, and that file is read back and compared
// with the entry. The import's own report (layout, columns left out, warnings) is checked first,
// then the cards. cardsOf turns the written bytes into lists of lines, and sortedLines brings the
// expected text into the same form. Cards are matched by position, so the contacts' order counts,
// while the lines within a card are sorted on both sides and may come in any order.
struct ExpectedCard
{
    // Counted from 1 in the file, header included: the first contact stands at 2 below a header
    // row and at 1 in a list without one. It is a line of the file and not a row count, so the
    // second contact of the Outlook 2013 list is at 4.
    qsizetype line; // where the contact's row begins
    // A real line break separates two lines of the card. In the raw literals a \n stays as two
    // characters, the vCard escape for a break inside a value; in the ordinary literals \n is the
    // separator and an escaped comma has to be spelled \\, instead.
    const char *lines; // its card's lines without BEGIN, VERSION and END, in any order
};

// The entries fill this struct by position, so a member put in the middle shifts the values of the
// entries after it. New members belong at the end with a default, as header and map do: entries
// that don't need them stop at warnings.
struct ExpectedFile
{
    // The name inside the address-lists folder. Each expected warning has to contain it, and the
    // test's name is made from the part before the first dot, so that part must differ from entry
    // to entry.
    const char *file;
    // Shown in failure messages and not used for the import.
    const char *program;
    int codePage = 0; // the code page a user chooses for a file without a mark
    // With std::nullopt the import gets no layout from the user and has to settle on one itself.
    std::optional<TInputLayout> layout; // --input-layout, for a file without a header
    // Not necessarily the layout of the program that wrote the file: roundcube-outlook.csv is
    // expected to be read as Generic.
    TInputLayout readAs; // the layout the header is recognised as
    std::vector<ExpectedCard> cards;
    // Column headings in the order the import reports them. An empty list is a check too: no
    // column may be reported as left out.
    QStringList leftOut;
    // The number of messages has to match as well, so an empty list means that the import must not
    // warn. A warning does not cost the contact: the rows of 89 fields under a header of 92 still
    // have their cards.
    QStringList warnings; // a part of each message, in order
    // A list without a header row: the user says so and names the columns (--map).
    TTableHeader header = TTableHeader::Detect;
    // Column numbers count from 1, as in "1=last-name,2=first-name". Empty where the user maps
    // nothing.
    const char *map = "";
};

// The unfolded lines of each card of a .vcf text, BEGIN, VERSION and END left out.
std::vector<QStringList> cardsOf(const QByteArray &bytes)
{
    // The bytes are decoded before the lines are unfolded, so a fold that cut a multi-byte
    // character in two would leave replacement characters here and fail the comparison.
    QString text = QString::fromUtf8(bytes);
    // A long line continues after CRLF and one space, and both go: "NOTE:ab", CRLF, " cd" becomes
    // "NOTE:abcd". This has to come before the split, which would otherwise make the continuation
    // a line of its own.
    text.replace(QLatin1String("\r\n "), QString());
    std::vector<QStringList> cards;
    // Skipping empty parts drops the piece after the last CRLF. It also means that blank lines
    // between cards go unnoticed.
    for (const QString &line : text.split(QLatin1String("\r\n"), Qt::SkipEmptyParts)) {
        // A BEGIN opens a new list and the lines that follow go to the last one opened. Lines
        // before the first BEGIN are dropped, as there is no list for back() to return. VERSION is
        // matched whole, so a card of another version keeps that line and fails the comparison.
        if (line == u"BEGIN:VCARD")
            cards.emplace_back();
        else if (line != u"END:VCARD" && line != u"VERSION:3.0" && !cards.empty())
            cards.back() << line;
    }
    return cards;
}

// Sorts the expected lines as the test sorts the written ones, which takes their order out of the
// comparison. Duplicates stay, so a line written twice does not match one expected once.
QStringList sortedLines(const char *lines)
{
    QStringList out = QString::fromUtf8(lines).split(u'\n', Qt::SkipEmptyParts);
    std::sort(out.begin(), out.end());
    return out;
}

// In each entry the two lists after the cards are leftOut and warnings, in that order. A contact
// without a name is still expected to have its N and FN lines, with empty values.
const ExpectedFile files[] = {
    // --- Google Contacts, the older table ("Name, Given Name, ... E-mail 1 - Type")
    { "roundcube-gmail.csv", "Google (older)", 0, std::nullopt, TInputLayout::Google,
        {
            { 2, R"(N:Lastname;Firstname;Middle;Prefix;Suffix
FN:Prefix Firstname Middle Lastname Suffix
NICKNAME:nick
ORG:company
TITLE:jobtitle
item1.URL:test.com
item1.X-ABLabel:Profile
item2.URL:home.page.com
item2.X-ABLabel:Home Page
BDAY:19751212
CATEGORIES:Test
NOTE:note"note
ADR;TYPE=HOME:home_pobox;;home_street;home_city;home_state;home_zip;home_country
LABEL;TYPE=HOME:home_street\nhome_pobox\nhome_city\, home_state home_zip\nhome_country
ADR;TYPE=WORK:;;work_street;work_city;;work_zip;work_country
TEL;TYPE=PAGER:pager
TEL:mainphone
TEL;TYPE=HOME:homephone
TEL;TYPE=FAX;TYPE=HOME:homefax
TEL;TYPE=CELL:mobile
TEL;TYPE=WORK:workphone
TEL;TYPE=FAX;TYPE=WORK:workfax
EMAIL;TYPE=INTERNET;TYPE=PREF;TYPE=HOME:home@aaa.pl
EMAIL;TYPE=INTERNET;TYPE=WORK:work@email.pl
EMAIL;TYPE=INTERNET:unknown@email.com
EMAIL;TYPE=INTERNET:other@email.com
X-RELATED;TYPE=spouse;VALUE=text:spouse)" },
        },
        {}, {} },
    { "tine-google_contacts.csv", "Google (older)", 0, std::nullopt, TInputLayout::Google,
        {
            { 2, R"(N:family;Ando;;;
FN:Ando
TEL;TYPE=CELL:+49227913452)" },
            { 3, R"(N:family;Anna;;;
FN:Anna
TEL;TYPE=CELL:+494471707801)" },
            { 4, R"(N:family;Anne;;;
FN:Anne
TEL;TYPE=CELL:01235684494)" },
            { 5, R"(N:gert;axel;;;
FN:axel
CATEGORIES:kunden
NOTE:rutan
TEL;TYPE=CELL:+4921234435
EMAIL;TYPE=INTERNET;TYPE=PREF:abc@here.de)" },
            { 6, R"(N:family;Bus Winsen;;;
FN:Bus Winsen
ADR;TYPE=HOME:;;Niedersachsen Ring 22;Winsen;;;
LABEL;TYPE=HOME:Ring 22\nWinsen
TEL;TYPE=HOME:021224351809)" },
        },
        { QStringLiteral("Yomi Name") }, {} },
    // --- Gmail's first table: a section per kind of details
    { "horde-Gmail.csv", "Google (Gmail, first table)", 0, std::nullopt, TInputLayout::Google,
        {
            { 2, R"(N:;;;;
FN:John Doe
ORG:Example\, Corp.
TITLE:Mr
ADR:;;Foo Street;;;;
TEL:9999999
TEL;TYPE=CELL:9999999
TEL;TYPE=PAGER:9999999
TEL;TYPE=FAX:9999999
EMAIL;TYPE=INTERNET:john@example.com
EMAIL;TYPE=INTERNET:john.doe@example.com)" },
            { 3, R"(N:;;;;
FN:Jeniffer Doe
ORG:Example\, Corp.
TITLE:Mrs
ADR:;;Foo Street;;;;
TEL:9999999
TEL;TYPE=CELL:9999999
TEL;TYPE=PAGER:9999999
TEL;TYPE=FAX:9999999
EMAIL;TYPE=INTERNET:jeniffer@example.com
EMAIL;TYPE=INTERNET:jeniffer.doe@example.com)" },
        },
        {}, {} },
    // --- Outlook in English
    { "horde-Outlook.csv", "Outlook (English)", 0, std::nullopt, TInputLayout::Outlook,
        {
            { 2, R"(N:Wandayandi;Firman;;;
FN:Firman Wandayandi
ORG:Foo;Foo Net
TITLE:Web Developer
URL:http://php.hm/~firman
NOTE:It's\nmultiline\nmemo.
ADR;TYPE=HOME:;;Foo Street;Bandung;West Java;99999;Indonesia
ADR;TYPE=WORK:;;Foo Street;Bandung;West Java;99999;Indonesia
TEL;TYPE=FAX;TYPE=WORK:99999999
TEL:99999999
TEL;TYPE=FAX;TYPE=HOME:99999999
TEL;TYPE=HOME:99999999
TEL;TYPE=CELL:999999999
TEL;TYPE=PAGER:99999999
EMAIL;TYPE=INTERNET:firman@php.net)" },
        },
        {}, {} },
    { "roundcube-outlook.csv", "Outlook (English)", 0, std::nullopt, TInputLayout::Generic,
        {
            { 2, R"(N:;;;;
FN:
EMAIL;TYPE=INTERNET:test1@domain.tld
EMAIL;TYPE=INTERNET:test2@domain.tld
EMAIL;TYPE=INTERNET:test3@domain.tld)" },
        },
        {}, {} },
    // Outlook Express's address book, in Outlook's words
    { "horde-WAB.csv", "Windows Address Book", 0, std::nullopt, TInputLayout::Outlook,
        {
            { 2, R"(N:Wandayandi;Firman;;;
FN:Firman Wandayandi
NICKNAME:firman
ORG:Foo;Foo Net
TITLE:Web Developer
URL;TYPE=HOME:http://php.hm/~firman
NOTE:It's\nmultiline\nmemo.
ADR;TYPE=HOME:;;Foo Street;Bandung;West Java;99999;Indonesia
ADR;TYPE=WORK:;;Foo Street;Bandung;West Java;99999;Indonesia
TEL;TYPE=HOME:99999999
TEL;TYPE=FAX;TYPE=HOME:99999999
TEL;TYPE=CELL:999999999
TEL;TYPE=WORK:99999999
TEL;TYPE=FAX;TYPE=WORK:99999999
TEL;TYPE=PAGER:99999999
EMAIL;TYPE=INTERNET:firman@php.net)" },
        },
        {}, {} },
    // --- Outlook 2013 in German, in the Windows code page; rows shorter than the header
    { "tine-importtest_outlook2013.csv", "Outlook 2013 (German)", 1252, std::nullopt, TInputLayout::Outlook,
        {
            { 2, R"(N:Baumann;Christian;;;
FN:Christian Baumann - Metaways (c.baumann@metaways.de)
ORG:unittest
TITLE:Vertrieb
ADR;TYPE=WORK:;;Pickhuben 2;Hamburg;;20457;Deutschland
TEL;TYPE=WORK:+49 (0) 40 6432131-550
EMAIL;TYPE=INTERNET:c.baumann@unittest.de)" },
            { 4, R"(N:Weiß;Cornelius;;;
FN:Cornelius Weiß - Metaways (c.weiss@metaways.de)
ORG:unittest
TITLE:Softwareengineering
TEL;TYPE=WORK:040 6432131545
TEL;TYPE=HOME:040 6432131545
TEL;TYPE=CELL:0176 164321545
EMAIL;TYPE=INTERNET:c.weiss@unittest.de)" },
        },
        { QStringLiteral("Initialen"), QStringLiteral("Priorität"), QStringLiteral("Privat"),
            QStringLiteral("Vertraulichkeit") },
        { QStringLiteral("line 2: the row has 89 fields where the first row has 92"),
            QStringLiteral("line 4: the row has 89 fields where the first row has 92") } },
    // --- Thunderbird
    { "thunderbird-basic_csv_addressbook.csv", "Thunderbird", 0, std::nullopt, TInputLayout::Thunderbird,
        {
            { 2, R"(N:Doe;John;;;
FN:John Doe
EMAIL;TYPE=INTERNET:john@doe.invalid)" },
            { 3, R"(N:Doe;Jane;;;
FN:Jane Doe
EMAIL;TYPE=INTERNET:jane@doe.invalid)" },
        },
        {},
        { QStringLiteral("line 2: the row has 38 fields where the first row has 37"),
            QStringLiteral("line 3: the row has 38 fields where the first row has 37") } },
    { "thunderbird-quote.csv", "Thunderbird", 0, std::nullopt, TInputLayout::Thunderbird,
        {
            { 2, R"(N:;;;;
FN:Acer America
ORG:Acer America
TEL;TYPE=WORK:(800) 000-0000)" },
        },
        {}, {} },
    { "thunderbird-utf16_addressbook.csv", "Thunderbird (UTF-16)", 0, std::nullopt, TInputLayout::Thunderbird,
        {
            { 2, R"(N:Doe;John;;;
FN:John Doe
EMAIL;TYPE=INTERNET:johndoe@host.invalid)" },
        },
        {}, {} },
    { "thunderbird-shiftjis_addressbook.csv", "Thunderbird (Shift JIS)", 932, std::nullopt, TInputLayout::Thunderbird,
        {
            { 2, R"(N:名無し;権兵衛;;;
FN:名無しの権兵衛
EMAIL;TYPE=INTERNET:名無しの権兵衛@host.invalid)" },
        },
        {}, {} },
    { "roundcube-tb_plain.csv", "Thunderbird", 0, std::nullopt, TInputLayout::Thunderbird,
        {
            { 2, R"(N:Lastname;Firstname;;;
FN:Displayname
NICKNAME:Nick
ORG:Organization;department
TITLE:title
URL:http://page.com
URL:http://webpage.tld
BDAY:19701115
ADR;TYPE=HOME:;;Priv address;City;region;xx-xxx;USA
ADR;TYPE=WORK:;;Addr work;Wcity;Wstate;33-333;Poland
TEL;TYPE=WORK:phone work
TEL;TYPE=HOME:phone home
TEL;TYPE=FAX:fax
TEL;TYPE=PAGER:pager
TEL;TYPE=CELL:mobile
EMAIL;TYPE=INTERNET:test@domain.tld
EMAIL;TYPE=INTERNET:next@domain.tld)" },
        },
        {}, {} },
    // An export of a version that wrote no header and no Screen Name
    { "horde-Thunderbird.csv", "Thunderbird (no header)", 0, TInputLayout::Thunderbird, TInputLayout::Thunderbird,
        {
            { 1, R"(N:Wandayandi;Firman;;;
FN:Firman Wandayandi
NICKNAME:firman
ORG:Foo;Foo Net
TITLE:Web Developer
URL:http://php.hm/~firman
NOTE:It's a notes.
ADR;TYPE=HOME:;;Foo Street;Bandung;West Java;99999;
ADR;TYPE=WORK:;;Foo Street;Bandung;West Java;99999;Indonesia
TEL;TYPE=WORK:99999999
TEL;TYPE=HOME:99999999
TEL;TYPE=FAX:99999999
TEL;TYPE=PAGER:99999999
TEL;TYPE=CELL:999999999
EMAIL;TYPE=INTERNET:firman@php.net)" },
        },
        {}, {} },
    // --- Yahoo (the user name stands in the Work telephone column, as the file has it)
    { "horde-Yahoo.csv", "Yahoo", 0, std::nullopt, TInputLayout::Yahoo,
        {
            { 2, R"(N:Wandayandi;Firman;;;
FN:Firman Wandayandi
NICKNAME:firman
ORG:Foo
URL;TYPE=HOME:http://php.hm/~firman
NOTE:It's\nmultiline\nmemo.
ADR;TYPE=HOME:;;Foo Street;Bandung;West Java;99999;Indonesia
ADR;TYPE=WORK:;;Foo Street;Bandung;West Java;99999;Indonesia
TEL;TYPE=WORK:tarzillamax
TEL;TYPE=PAGER:99999999
TEL;TYPE=CELL:999999999
EMAIL;TYPE=INTERNET:firman@php.net)" },
        },
        {}, {} },
    // --- Lists made by hand: one column of addresses, semicolons, the Windows code page
    { "roundcube-email.csv", "hand-made", 0, std::nullopt, TInputLayout::Generic,
        {
            { 2, "N:;;;;\nFN:\nEMAIL;TYPE=INTERNET:test1@domain.tld" },
            { 3, "N:;;;;\nFN:\nEMAIL;TYPE=INTERNET:test2@domain.tld" },
            { 4, "N:;;;;\nFN:\nEMAIL;TYPE=INTERNET:test3@domain.tld" },
            { 5, "N:;;;;\nFN:\nEMAIL;TYPE=INTERNET:test4@domain.tld" },
        },
        {}, {} },
    { "thunderbird-csv_semicolon.csv", "hand-made", 0, std::nullopt, TInputLayout::Generic,
        {
            { 2, "N:Doe;John;;;\nFN:John Doe\nEMAIL;TYPE=INTERNET:john@doe.invalid" },
            { 3, "N:Doe;Jane;;;\nFN:Jane Doe\nEMAIL;TYPE=INTERNET:jane@doe.invalid" },
        },
        {}, {} },
    { "tine-importtest_win1252.csv", "hand-made", 1252, std::nullopt, TInputLayout::Generic,
        {
            { 2, "N:Pan;Peter;;;\nFN:Peter Pan\nEMAIL;TYPE=INTERNET:peter.pan@ecologic.eu" },
            { 3, "N:Biene;Maja;;;\nFN:Maja Biene\nEMAIL;TYPE=INTERNET:maja.biene@bienenstock.de" },
            { 4, "N:Üglü;ÖzdemirÖ;;;\nFN:ÖzdemirÖ Üglü\nEMAIL;TYPE=INTERNET:oezdemir@ueglue.tu" },
            { 5, "N:Cornelius;Weiss;;;\nFN:Weiss Cornelius\nEMAIL;TYPE=INTERNET:c.weiss@metaways.de" },
        },
        {}, {} },
    { "gawk-addresses.csv", "hand-made, no header", 0, std::nullopt, TInputLayout::Generic,
        {
            { 1,
                "N:Robbins;Arnold;;;\nFN:Arnold Robbins\nADR:;;1234 A Pretty Street\\, "
                "NE;MyTown;MyState;12345-6789;USA" },
        },
        {}, {}, TTableHeader::Absent, "1=last-name,2=first-name,3=street,4=city,5=region,6=postcode,7=country" },
};

// GoogleTest finds this by the parameter's type and prints the file name for it, where it would
// otherwise dump the struct's bytes.
void PrintTo(const ExpectedFile &f, std::ostream *os)
{
    *os << f.file;
}

// Holds no state: what a run needs is in its parameter and in the test's local variables.
class RealExports : public testing::TestWithParam<ExpectedFile>
{
};

TEST_P(RealExports, EveryContactAndEveryLineOfItsCard)
{
    const ExpectedFile &f = GetParam();
    // Adds the file and its program to the failures reported below.
    SCOPED_TRACE(std::string(f.file) + " (" + f.program + ")");
    TImportOptions options;
    options.settings = TFormatSettings {}; // MM/dd/yyyy: no birthday depends on the locale
    options.table.codePage = f.codePage;
    options.layout = f.layout;
    options.table.header = f.header;
    options.userMapping = QString::fromUtf8(f.map);
    TvCard card;
    const TImportResult result = importFile(
        QStringLiteral(CARDIMEX_FIXTURES_DIR "/address-lists/") + QString::fromUtf8(f.file), options, card);
    EXPECT_EQ(result.mapping.layout(), f.readAs);
    // Joined into one string, so that a failure shows both lists as readable text and a difference
    // in order counts.
    EXPECT_EQ(result.leftOut.join(u'|').toStdString(), f.leftOut.join(u'|').toStdString());
    QStringList warnings;
    for (const TTableWarning &w : result.warnings)
        warnings << w.message;
    // An ASSERT, since it leaves the test: the loop below indexes both lists by the same number.
    ASSERT_EQ(warnings.size(), f.warnings.size()) << warnings.join(u'\n').toStdString();
    for (qsizetype w = 0; w < warnings.size(); ++w) {
        EXPECT_TRUE(warnings[w].contains(QString::fromUtf8(f.file))) << warnings[w].toStdString();
        EXPECT_TRUE(warnings[w].contains(f.warnings[w])) << warnings[w].toStdString();
    }

    // Written as the converter writes a .vcf.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("contacts.vcf"));
    // These point to the contacts held by card, so card has to outlive the writing. They are added
    // in the order of the import, which the comparison by index below relies on.
    QList<const TvContact *> contacts;
    for (int i = 0; i < card.vContacts().Count(); ++i)
        contacts << card.vContacts().at(i);
    SaveContactsToFile(contacts, path, vv30);
    QFile written(path);
    // Opened without the Text flag, so the CRLFs reach cardsOf as they were written on every
    // platform.
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const std::vector<QStringList> cards = cardsOf(written.readAll());

    // Both sizes are checked before the loop, which uses one index for the written cards, the
    // reported lines and the expected cards.
    ASSERT_EQ(cards.size(), f.cards.size());
    ASSERT_EQ(result.lines.size(), f.cards.size());
    for (size_t i = 0; i < f.cards.size(); ++i) {
        SCOPED_TRACE("contact " + std::to_string(i + 1));
        EXPECT_EQ(result.lines[i], f.cards[i].line);
        // A copy is sorted, so that cards[i] can still show the lines in their written order when
        // the comparison fails.
        QStringList got = cards[i];
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got.join(u'\n').toStdString(), sortedLines(f.cards[i].lines).join(u'\n').toStdString())
            << "written:\n"
            << cards[i].join(u'\n').toStdString();
    }
}

// The last argument names each run after its file, which makes a single list easy to pick with a
// test filter; GoogleTest requires these names to be unique.
INSTANTIATE_TEST_SUITE_P(
    AddressLists, RealExports, testing::ValuesIn(files), [](const testing::TestParamInfo<ExpectedFile> &param) {
        std::string name;
        // GoogleTest accepts letters, digits and underscores in a name, so other characters become
        // underscores and the extension is cut: "roundcube-gmail.csv" gives "roundcube_gmail". The
        // cast is needed because isalnum is undefined for negative char values.
        for (const char *c = param.param.file; *c && *c != '.'; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

} // namespace
