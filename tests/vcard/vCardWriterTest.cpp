// SPDX-License-Identifier: GPL-3.0-or-later
// The vCard writer on its own: parameter helpers, the exact lines of each dialect,
// escaping, folding, quoted-printable, photos, line ends and the file outputs.
#include "vCardWriter.h"
#include "CardimexError.h"
#include "DateTime.h"
#include "FileSizeLimit.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardEncodings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Every test sees the same "now": 5 January 2015 07:08:09.
struct FixedClock : ::testing::Test
{
    void SetUp() override
    {
        DateTime::setClock([] { return QDateTime(QDate(2015, 1, 5), QTime(7, 8, 9)); });
    }
    void TearDown() override { DateTime::setClock({}); }
};

using WriterTest = FixedClock;

// The physical lines of a card (split at LF, a CR before it dropped).
QStringList physicalLines(const QString &card)
{
    QStringList lines = card.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// The content lines after unfolding (a line led by a space continues the one before).
QStringList contentLines(const QString &card)
{
    QStringList lines;
    for (const QString &line : physicalLines(card)) {
        if (line.startsWith(u' ') && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines.append(line);
    }
    return lines;
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

QByteArray pngBytes()
{
    QFile file(QStringLiteral(CARDIMEX_FIXTURES_DIR "/vcard-writer/dot.png"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

TEST(WriterParams, prefParamPerDialect)
{
    const struct
    {
        bool preferred;
        TvCardVersion version;
        const char *expected;
    } cases[] = {
        { false, vv21, "" },
        { false, vv30, "" },
        { false, vv40, "" },
        { true, vv21, ";PREF" },
        { true, vv30, ";TYPE=PREF" },
        { true, vv40, ";PREF=1" },
        { true, vvNone, ";TYPE=PREF" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.preferred << " " << int(c.version));
        EXPECT_EQ(GetPrefParam(c.preferred, c.version), QString::fromLatin1(c.expected));
    }
}

TEST(WriterParams, typeParamPerDialect)
{
    const struct
    {
        TvFieldType type;
        TvCardVersion version;
        const char *expected;
    } cases[] = {
        { ftHome, vv21, ";HOME" },
        { ftWork, vv21, ";WORK" },
        { ftOther, vv21, "" },
        { ftHome, vv30, ";TYPE=HOME" },
        { ftWork, vv30, ";TYPE=WORK" },
        { ftOther, vv30, "" },
        { ftHome, vv40, ";TYPE=HOME" },
        { ftWork, vv40, ";TYPE=WORK" },
        { ftOther, vv40, "" },
        { ftHome, vvNone, "HOME" },
        { ftWork, vvNone, "WORK" },
        { ftOther, vvNone, "OTHER" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.type) << " " << int(c.version));
        EXPECT_EQ(GetTypeParam(c.type, c.version), QString::fromLatin1(c.expected));
    }
}

// Nothing the contact does not hold: no revision with the time of writing, no sort string.
TEST_F(WriterTest, aNewContactGivesTheMinimalCard)
{
    TvContact contact;
    EXPECT_EQ(ContactToString(contact), QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:\r\nEND:VCARD"));
}

// The same contact gives the same bytes whenever it is written.
TEST_F(WriterTest, theTextDoesNotDependOnTheTimeOfWriting)
{
    TvContact contact;
    contact.SetFullName(QStringLiteral("Ann Lee"));
    contact.SetUpdated(DateTime::fromDateAndTime(QDate(2014, 11, 19), QTime(4, 45, 29)));
    for (TvCardVersion version : { vv21, vv30, vv40 }) {
        const QString first = ContactToString(contact, version);
        DateTime::setClock([] { return QDateTime(QDate(2031, 7, 1), QTime(23, 59, 59)); });
        EXPECT_EQ(ContactToString(contact, version), first);
        DateTime::setClock([] { return QDateTime(QDate(2015, 1, 5), QTime(7, 8, 9)); });
    }
}

// CR LF ends every line in every dialect: folded lines, quoted-printable soft breaks,
// photo lines and the end of each card in every output.
TEST_F(WriterTest, everyLineEndsWithCrLf)
{
    TvCard card;
    TvContact *contact = card.vContacts().Add();
    contact->SetFullName(QString::fromUtf8("Zoë ").repeated(40));
    contact->SetNote({ QStringLiteral("first line ").repeated(12), QStringLiteral("second") });
    contact->SetJobTitle(QStringLiteral("Head of sales ").repeated(10));
    TvAddress *address = contact->AddressesRef().Add();
    address->Street = QStringLiteral("1 Main St");
    address->MailingLabel = { QStringLiteral("1 Main St"), QStringLiteral("Town") };
    contact->SetPhotoStr(QStringLiteral("QUJD").repeated(60));
    const QRegularExpression bareLf(QStringLiteral("(^|[^\r])\n"));
    for (TvCardVersion version : { vv21, vv30, vv40 }) {
        contact->SetvCardVersion(version);
        const QString text = ContactToString(*contact);
        EXPECT_FALSE(bareLf.match(text).hasMatch()) << text.toStdString();
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\r(?!\n)")))) << text.toStdString();
        EXPECT_FALSE(bareLf.match(card.SaveToString()).hasMatch());
    }
}

namespace {

struct LineCase
{
    const char *name;
    TvCardVersion version;
    std::function<void(TvContact &)> fill;
    QStringList present; // content lines that must be in the card
    QStringList absent; // property names (with their parameters) that must not start a line
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.name;
}

class WriterLines : public FixedClock, public ::testing::WithParamInterface<LineCase>
{
};

TvEmail *addEmail(TvContact &c, const char *address, TvFieldType type, bool preferred)
{
    TvEmail *e = c.EmailsRef().Add();
    e->EmailAddress = QString::fromUtf8(address);
    e->EmailType = type;
    e->Preferred = preferred;
    return e;
}

TvPhone *addPhone(TvContact &c, const char *number, TvPhoneTypes types, TvFieldType field, bool preferred)
{
    TvPhone *p = c.PhoneNumbersRef().Add();
    p->PhoneNumber = QString::fromUtf8(number);
    p->PhoneType = types;
    p->FieldType = field;
    p->Preferred = preferred;
    return p;
}

TvAddress *addLabelledAddress(TvContact &c)
{
    TvAddress *a = c.AddressesRef().Add();
    a->Street = QStringLiteral("1 Main St");
    a->City = QStringLiteral("Town");
    a->AddressType = ftHome;
    a->MailingLabel = { QStringLiteral("1 Main St"), QStringLiteral("Town") };
    return a;
}

} // namespace

TEST_P(WriterLines, writesTheExpectedLines)
{
    const LineCase &c = GetParam();
    TvContact contact;
    contact.SetvCardVersion(c.version);
    c.fill(contact);
    const QString card = ContactToString(contact);
    const QStringList lines = contentLines(card);
    for (const QString &expected : c.present)
        EXPECT_TRUE(lines.contains(expected)) << "missing " << expected.toStdString() << "\nin\n" << card.toStdString();
    for (const QString &prefix : c.absent) {
        for (const QString &line : lines)
            EXPECT_FALSE(line.startsWith(prefix)) << "unexpected " << line.toStdString();
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Dialects, WriterLines, ::testing::Values(
    LineCase{"preferred home e-mail in 3.0", vv30,
             [](TvContact &c) { addEmail(c, "ann@example.org", ftHome, true); },
             {"EMAIL;TYPE=INTERNET;TYPE=PREF;TYPE=HOME:ann@example.org"}, {}},
    LineCase{"preferred home e-mail in 2.1", vv21,
             [](TvContact &c) { addEmail(c, "ann@example.org", ftHome, true); },
             {"VERSION:2.1", "EMAIL;INTERNET;PREF;HOME:ann@example.org"}, {}},
    LineCase{"other e-mail in 3.0", vv30,
             [](TvContact &c) { addEmail(c, "ann@example.org", ftOther, false); },
             {"EMAIL;TYPE=INTERNET:ann@example.org"}, {}},
    LineCase{"comma in the company is escaped, in the nickname it is not", vv30,
             [](TvContact &c) { c.SetCompany("Acme, Inc."); c.SetNickName("Bob, Bobby"); },
             {"ORG:Acme\\, Inc.", "NICKNAME:Bob, Bobby"}, {}},
    LineCase{"semicolons and backslashes are escaped", vv30,
             [](TvContact &c) { c.SetCompany("Acme; Sales"); c.SetFullName("a\\b"); c.SetJobTitle("x;y,z"); },
             {"ORG:Acme\\; Sales", "FN:a\\\\b", "TITLE:x\\;y\\,z"}, {}},
    LineCase{"name components are escaped one by one, a comma separating a part's values", vv30,
             [](TvContact &c) { c.SetLastName("Doe;Smith"); c.SetFirstName("J,R"); c.SetNameSuffix("Jr."); },
             {"N:Doe\\;Smith;J,R;;;Jr."}, {}},
    LineCase{"two additional names stay two", vv40,
             [](TvContact &c) { c.SetLastName("Doe"); c.SetFirstName("John"); c.SetMiddleName("Richter,James"); },
             {"N:Doe;John;Richter,James;;"}, {}},
    LineCase{"two-line note in 2.1", vv21,
             [](TvContact &c) { c.SetNote(QStringList{"first", "second"}); },
             {"NOTE;ENCODING=QUOTED-PRINTABLE:first=0D=0Asecond"}, {}},
    LineCase{"two-line note in 3.0", vv30,
             [](TvContact &c) { c.SetNote(QStringList{"first", "second"}); },
             {"NOTE:first\\nsecond"}, {}},
    LineCase{"note with separators in 4.0", vv40,
             [](TvContact &c) { c.SetNote(QStringList{"a;b", "c,d\\e"}); },
             {"NOTE:a\\;b\\nc\\,d\\\\e"}, {}},
    LineCase{"a note's empty first line is a line break, in 2.1 quoted-printable", vv21,
             [](TvContact &c) { c.SetNote(QStringList{"", "B"}); },
             {"NOTE;ENCODING=QUOTED-PRINTABLE:=0D=0AB"}, {}},
    LineCase{"an empty last line is a line break at the end", vv30,
             [](TvContact &c) { addLabelledAddress(c)->MailingLabel = {"42 Plantation St.", ""}; },
             {"LABEL;TYPE=HOME:42 Plantation St.\\n"}, {}},
    LineCase{"an empty last line in a 4.0 label", vv40,
             [](TvContact &c) { addLabelledAddress(c)->MailingLabel = {"42 Plantation St.", ""}; },
             {"ADR;TYPE=HOME;LABEL=\"42 Plantation St.\\n\":;;1 Main St;Town;;;"}, {}},
    LineCase{"preferred voice and cell phone, no field type, in 3.0", vv30,
             [](TvContact &c) { addPhone(c, "+1 555 0100", {ptVoice, ptCell}, ftOther, true); },
             {"TEL;TYPE=VOICE,CELL;TYPE=PREF:+1 555 0100"}, {}},
    LineCase{"home or work telephone keeps its field type", vv30,
             [](TvContact &c) {
                 addPhone(c, "1", {ptVoice, ptCell}, ftHome, true);
                 addPhone(c, "2", {}, ftWork, false);
             },
             {"TEL;TYPE=VOICE,CELL;TYPE=PREF;TYPE=HOME:1", "TEL;TYPE=WORK:2"}, {}},
    LineCase{"telephone kinds in 2.1", vv21,
             [](TvContact &c) { addPhone(c, "3", {ptTextPhone, ptFax, ptText}, ftWork, true); },
             {"TEL;TEXT;FAX;TEXTPHONE;PREF;WORK:3"}, {}},
    LineCase{"mailing label in 4.0 is an ADR parameter", vv40,
             [](TvContact &c) { addLabelledAddress(c); },
             {"ADR;TYPE=HOME;LABEL=\"1 Main St\\nTown\":;;1 Main St;Town;;;"}, {"LABEL"}},
    LineCase{"mailing label in 3.0 is an escaped LABEL line", vv30,
             [](TvContact &c) { addLabelledAddress(c); },
             {"ADR;TYPE=HOME:;;1 Main St;Town;;;", "LABEL;TYPE=HOME:1 Main St\\nTown"}, {}},
    LineCase{"mailing label in 2.1 is quoted-printable", vv21,
             [](TvContact &c) { addLabelledAddress(c)->Preferred = true; },
             {"ADR;PREF;HOME:;;1 Main St;Town;;;", "LABEL;PREF;HOME;ENCODING=QUOTED-PRINTABLE:1 Main St=0D=0ATown"}, {}},
    LineCase{"address components in order, escaped", vv30,
             [](TvContact &c) {
                 TvAddress *a = c.AddressesRef().Add();
                 a->POBox = "PO 1"; a->Number = "Flat 2"; a->Street = "3 High St; rear"; a->City = "Leeds";
                 a->Region = "Yorks"; a->PostCode = "LS1"; a->Country = "UK"; a->AddressType = ftWork;
             },
             {"ADR;TYPE=WORK:PO 1;Flat 2;3 High St\\; rear;Leeds;Yorks;LS1;UK"}, {"LABEL"}},
    LineCase{"position in 3.0 and 4.0", vv30,
             [](TvContact &c) { c.GeoLocationRef().Latitude = 37.386013; c.GeoLocationRef().Longitude = -122.082932; },
             {"GEO:37.386013;-122.082932"}, {}},
    LineCase{"position in 4.0", vv40,
             [](TvContact &c) { c.GeoLocationRef().Latitude = 37.386013; c.GeoLocationRef().Longitude = -122.082932; },
             {"GEO:geo:37.386013,-122.082932"}, {}},
    LineCase{"latitude 0 is no position", vv30,
             [](TvContact &c) { c.GeoLocationRef().Longitude = 10.5; },
             {}, {"GEO"}},
    LineCase{"dates and the product", vv30,
             [](TvContact &c) {
                 c.SetBirthDay(DateTime::fromDate(QDate(1980, 5, 17)));
                 c.SetUpdated(DateTime::fromDateAndTime(QDate(2014, 11, 19), QTime(4, 45, 29)));
             },
             {"BDAY:19800517", "REV:2014-11-19T04:45:29Z"}, {}},
    LineCase{"single fields in their words", vv30,
             [](TvContact &c) {
                 c.SetID("abc-123"); c.SetJobTitle("Boss"); c.SetProfession("Chemist");
                 c.SetWebsiteURL("http://x.example/a;b,c");
                 c.SetSource("ldap://x"); c.SetTimeZone("-05:00"); c.SetFirstName("Ann"); c.SetLastName("Lee");
             },
             {"FN:Ann Lee", "UID:abc-123", "TITLE:Boss", "ROLE:Chemist", "URL:http://x.example/a;b,c",
              "SOURCE:ldap://x", "TZ:-05:00"}, {"SORT-STRING"}},
    LineCase{"no sort string made of the full name", vv21,
             [](TvContact &c) { c.SetFullName("Ann Lee"); },
             {"FN:Ann Lee"}, {"SORT-STRING"}},
    LineCase{"the card's own sort string before 4.0", vv30,
             [](TvContact &c) { c.SetFullName("Ann Lee"); c.SetSortString("Lee"); },
             {"FN:Ann Lee", "SORT-STRING:Lee"}, {}},
    LineCase{"sort string in 4.0 is N's SORT-AS", vv40,
             [](TvContact &c) { c.SetLastName("Lee"); c.SetSortString("Lee, Ann"); },
             {"N;SORT-AS=\"Lee, Ann\":Lee;;;;"}, {"SORT-STRING"}},
    LineCase{"SORT-AS escapes a quote, a caret and a line break with carets", vv40,
             [](TvContact &c) { c.SetSortString("a\"b^c\r\nd"); },
             {"N;SORT-AS=\"a^'b^^c^nd\":;;;;"}, {}},
    LineCase{"4.0 preference is PREF=1, an e-mail has no INTERNET type", vv40,
             [](TvContact &c) {
                 addEmail(c, "ann@example.org", ftHome, true);
                 addPhone(c, "1", {ptVoice, ptCell}, ftOther, true);
             },
             {"EMAIL;PREF=1;TYPE=HOME:ann@example.org", "TEL;TYPE=VOICE,CELL;PREF=1:1"}, {"EMAIL;TYPE"}},
    LineCase{"a zone name in 3.0 says it is text, an offset does not", vv30,
             [](TvContact &c) { c.SetTimeZone("Europe/Berlin"); },
             {"TZ;VALUE=text:Europe/Berlin"}, {}},
    LineCase{"a revision in 4.0 is in the basic form", vv40,
             [](TvContact &c) { c.SetUpdated(DateTime::fromDateAndTime(QDate(2014, 11, 19), QTime(4, 45, 29))); },
             {"REV:20141119T044529Z"}, {}},
    LineCase{"categories are one list", vv30,
             [](TvContact &c) { c.SetCategories(QStringList{"Work", "Best Friends", "a,b", ""}); },
             {"CATEGORIES:Work,Best Friends,a\\,b"}, {}},
    LineCase{"social profile", vv30,
             [](TvContact &c) {
                 TvSocialItem *s = c.SocialProfileRef().Add();
                 s->Service = "twitter"; s->User = "ann"; s->URI = "https://twitter.com/ann";
             },
             {"X-SOCIALPROFILE;type=twitter;x-user=ann:https://twitter.com/ann"}, {}},
    LineCase{"photo by reference in 3.0", vv30,
             [](TvContact &c) { c.SetPhotoEncoding(feExternalURL); c.SetPhotoURL("http://x.example/p.jpg"); },
             {"PHOTO;VALUE=URI;TYPE=JPEG:http://x.example/p.jpg"}, {}},
    LineCase{"photo by reference in 2.1", vv21,
             [](TvContact &c) {
                 c.SetPhotoEncoding(feExternalURL); c.SetPhotoURL("http://x.example/p.gif"); c.SetPhotoType(itGIF);
             },
             {"PHOTO;VALUE=URL;TYPE=GIF:http://x.example/p.gif"}, {}},
    LineCase{"photo by reference in 4.0", vv40,
             [](TvContact &c) {
                 c.SetPhotoEncoding(feExternalURL); c.SetPhotoURL("http://x.example/p.png"); c.SetPhotoType(itPNG);
             },
             {"PHOTO;MEDIATYPE=image/png:http://x.example/p.png"}, {}},
    LineCase{"no version line and 3.0 parameters without a version", vvNone,
             [](TvContact &c) { addEmail(c, "a@x", ftWork, true); },
             {"EMAIL;TYPE=INTERNET;TYPE=PREF;TYPE=WORK:a@x"}, {"VERSION"}},
    LineCase{"2.1 puts a non-ASCII value in quoted-printable UTF-8", vv21,
             [](TvContact &c) { c.SetFullName("Zoë Ærø"); c.SetCompany("a;b"); },
             {"FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Zo=C3=AB =C3=86r=C3=B8", "ORG:a\\;b"}, {}},
    LineCase{"2.1 puts a line break in quoted-printable", vv21,
             [](TvContact &c) { c.SetJobTitle("Head\r\nof=sales"); },
             {"TITLE;ENCODING=QUOTED-PRINTABLE:Head=0D=0Aof=3Dsales"}, {}},
    LineCase{"3.0 writes a line break as \\n", vv30,
             [](TvContact &c) { c.SetJobTitle("Head\r\nof\nsales"); },
             {"TITLE:Head\\nof\\nsales"}, {}}));
// clang-format on

TEST_F(WriterTest, usesTheCardsProductIdentifierNotTheContacts)
{
    TvCard card;
    card.ProdID = QStringLiteral("-//Cardimex//EN");
    TvContact *contact = card.vContacts().Add();
    contact->SetProdID(QStringLiteral("-//Other//EN"));
    const QStringList lines = contentLines(card.SaveToString());
    EXPECT_TRUE(lines.contains(QStringLiteral("PRODID:-//Cardimex//EN")));
    EXPECT_FALSE(lines.contains(QStringLiteral("PRODID:-//Other//EN")));
}

TEST_F(WriterTest, foldsLongLinesWithoutSplittingACharacter)
{
    // 1-, 2-, 3- and 4-octet characters, so that a fold would fall inside one of them.
    const QString name = QString::fromUtf8("Ann ÆØÅ 東京都 😀 ").repeated(12);
    for (TvCardVersion version : { vv30, vv40 }) {
        SCOPED_TRACE(int(version));
        TvContact contact;
        contact.SetvCardVersion(version);
        contact.SetFullName(name);
        contact.SetNote(QStringList { name, QStringLiteral("x").repeated(300) });
        const QString card = ContactToString(contact);
        for (const QString &line : physicalLines(card)) {
            const QByteArray bytes = line.toUtf8();
            EXPECT_LE(bytes.size(), 75) << bytes.constData();
            EXPECT_FALSE(line.contains(QChar::ReplacementCharacter));
            // No lone surrogate: the line is whole characters.
            EXPECT_EQ(QString::fromUtf8(bytes), line);
        }
        EXPECT_TRUE(contentLines(card).contains(QStringLiteral("FN:") + name));
    }
}

TEST_F(WriterTest, quotedPrintableLinesUseSoftBreaks)
{
    TvContact contact;
    contact.SetvCardVersion(vv21);
    const QString note = QString::fromUtf8("Grüße aus Köln = Cologne; ").repeated(10);
    contact.SetNote(QStringList { note, QStringLiteral("second") });
    const QString card = ContactToString(contact);
    const QStringList lines = physicalLines(card);
    const qsizetype start = lines.indexOf(QRegularExpression(QStringLiteral("^NOTE;.*")));
    ASSERT_GE(start, 0);
    EXPECT_TRUE(lines[start].startsWith(QLatin1String("NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:")));
    QByteArray joined;
    qsizetype i = start;
    for (; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76);
        if (!lines[i].endsWith(u'=')) {
            joined += lines[i].toLatin1();
            break;
        }
        joined += lines[i].toLatin1() + "\n";
    }
    EXPECT_GT(i, start) << "a long note is spread over several lines";
    const QByteArray value = joined.mid(joined.indexOf(':') + 1);
    EXPECT_EQ(QString::fromUtf8(DecodeQuotedPrintableBytes(value)),
        QString(note).replace(u';', QLatin1String("\\;")) + QLatin1String("\r\nsecond"));
}

// Each dialect's form of inline data: 2.1 ENCODING=BASE64 and an empty line after the
// data, 3.0 ENCODING=b, 4.0 a data: URI.
TEST_F(WriterTest, inlinePhotoLinesHold74CharactersAndEndWithCrLf)
{
    const struct
    {
        int length;
        QStringList dataLengths;
    } cases[] = { { 148, { "74", "74" } }, { 149, { "74", "74", "1" } }, { 10, { "10" } } };
    const struct
    {
        TvCardVersion version;
        const char *header;
        const char *end;
    } dialects[] = { { vv21, "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n", "\r\n\r\nEND:VCARD" },
        { vv30, "PHOTO;ENCODING=b;TYPE=JPEG:\r\n", "A\r\nEND:VCARD" },
        { vv40, "PHOTO:data:image/jpeg;base64,\r\n", "A\r\nEND:VCARD" } };
    for (const auto &d : dialects) {
        for (const auto &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.length << " " << d.header);
            TvContact contact;
            contact.SetvCardVersion(d.version);
            // Text kept from reading a photo that did not decode: written as it was.
            contact.SetPhotoStr(QStringLiteral("A").repeated(c.length));
            const QString card = ContactToString(contact);
            const qsizetype header = card.indexOf(QLatin1String(d.header));
            ASSERT_GE(header, 0) << card.toStdString();
            const QStringList data = card.mid(header).split(QLatin1String("\r\n")).mid(1);
            QStringList lengths;
            for (const QString &line : data) {
                if (!line.startsWith(u' '))
                    break;
                EXPECT_EQ(line.mid(1), QStringLiteral("A").repeated(line.size() - 1));
                lengths << QString::number(line.size() - 1);
            }
            EXPECT_EQ(lengths, c.dataLengths);
            EXPECT_TRUE(card.endsWith(QLatin1String(d.end))) << card.toStdString();
        }
    }
}

TEST_F(WriterTest, photoTextComesFromThePictureInEveryDialect)
{
    const QByteArray png = pngBytes();
    ASSERT_FALSE(png.isEmpty());
    const struct
    {
        TvCardVersion version;
        const char *header;
    } cases[] = { { vv21, "PHOTO;ENCODING=BASE64;TYPE=PNG:" }, { vv30, "PHOTO;ENCODING=b;TYPE=PNG:" },
        { vv40, "PHOTO:data:image/png;base64," } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        TvContact contact;
        contact.SetvCardVersion(c.version);
        contact.SetPhotoStr(QStringLiteral("c3RhbGU=")); // stale: the picture wins
        TPicture picture(png, TGraphicKind::Png);
        contact.SetPhoto(&picture);
        const QStringList lines = contentLines(ContactToString(contact));
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.header) + QString::fromLatin1(png.toBase64())));
    }
}

TEST_F(WriterTest, referencedPhotoWithoutAddressFallsBackToThePicture)
{
    TvContact contact;
    contact.SetPhotoEncoding(feExternalURL);
    contact.SetPhotoStr(QStringLiteral("QUJD"));
    EXPECT_TRUE(contentLines(ContactToString(contact)).contains(QStringLiteral("PHOTO;ENCODING=b;TYPE=JPEG:QUJD")));
}

TEST_F(WriterTest, saveToStringEndsEachCardWithCrLf)
{
    TvCard card;
    card.vContacts().Add()->SetFullName(QStringLiteral("One"));
    card.vContacts().Add()->SetFullName(QStringLiteral("Two"));
    const QString text = card.SaveToString();
    const TvContact &one = *card.vContacts().GetvContact(0);
    const TvContact &two = *card.vContacts().GetvContact(1);
    EXPECT_EQ(text, ContactToString(one) + QLatin1String("\r\n") + ContactToString(two) + QLatin1String("\r\n"));
}

TEST_F(WriterTest, saveToStreamReplacesTheStreamWithUtf8CardsEndedByCrLf)
{
    TvCard card;
    card.vContacts().Add()->SetFullName(QString::fromUtf8("Jörg"));
    card.vContacts().Add()->SetFullName(QStringLiteral("Two"));
    QBuffer buffer;
    buffer.setData(QByteArray(5000, 'x'));
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    buffer.seek(100);
    card.SaveToStream(buffer);
    const QByteArray expected = (ContactToString(*card.vContacts().GetvContact(0)) + QLatin1String("\r\n")
        + ContactToString(*card.vContacts().GetvContact(1)) + QLatin1String("\r\n"))
                                    .toUtf8();
    EXPECT_EQ(buffer.data(), expected);
    EXPECT_FALSE(buffer.data().startsWith("\xEF\xBB\xBF"));
}

TEST_F(WriterTest, filesHoldWhatTheStreamGets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TvCard card;
    card.ProdID = QStringLiteral("-//Test//EN");
    TvContact *first = card.vContacts().Add();
    first->SetFullName(QString::fromUtf8("Ελένη Παπαδοπούλου"));
    first->SetvCardVersion(vv40);
    card.vContacts().Add()->SetFullName(QStringLiteral("Bo"));

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    card.SaveToStream(buffer);

    const QString all = dir.filePath(QStringLiteral("all.vcf"));
    QFile old(all);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'z'));
    old.close();
    card.SaveToFile(all);
    EXPECT_EQ(readFile(all), buffer.data());

    // One contact: its card and CR LF, in UTF-8 (a Greek name survives).
    const QString one = dir.filePath(QStringLiteral("one.vcf"));
    card.SaveToFile(one, first);
    EXPECT_EQ(readFile(one), (ContactToString(*first, card.ProdID) + QLatin1String("\r\n")).toUtf8());

    // The converter's entry: chosen contacts, one dialect for all.
    const QString chosen = dir.filePath(QStringLiteral("chosen.vcf"));
    SaveContactsToFile({ card.vContacts().GetvContact(1), first }, chosen, vv21);
    const QString text = QString::fromUtf8(readFile(chosen));
    EXPECT_EQ(text,
        ContactToString(*card.vContacts().GetvContact(1), vv21) + QLatin1String("\r\n") + ContactToString(*first, vv21)
            + QLatin1String("\r\n"));
    EXPECT_EQ(text.count(QLatin1String("VERSION:2.1")), 2);
}

TEST_F(WriterTest, aFileThatCannotBeCreatedIsReportedWithItsName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TvCard card;
    TvContact *contact = card.vContacts().Add();
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/out.vcf"));
    const QString aFolder = dir.path();
    const std::function<void(const QString &)> writers[] = {
        [&](const QString &f) { card.SaveToFile(f); },
        [&](const QString &f) { card.SaveToFile(f, contact); },
        [&](const QString &f) { SaveContactsToFile({ contact }, f); },
    };
    for (const QString &target : { missingFolder, aFolder }) {
        for (const auto &write : writers) {
            SCOPED_TRACE(target.toStdString());
            try {
                write(target);
                FAIL() << "no error";
            } catch (const EvCardError &e) {
                EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
            }
        }
    }
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
}

TEST_F(WriterTest, aFileCutShortIsAnErrorAndNeverCommitted)
{
    // A full disk stops a write part-way. Outputs below and above the size of a file
    // buffer, through each writer: none may be committed cut short, none may replace a file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const int count : { 2, 40 }) {
        TvCard card;
        for (int i = 0; i < count; ++i) {
            TvContact *contact = card.vContacts().Add();
            contact->SetFullName(QStringLiteral("Contact %1").arg(i));
            contact->SetNote(QStringList { QStringLiteral("A longer note line. ").repeated(80) });
        }
        TvContact *first = card.vContacts().GetvContact(0);
        const struct
        {
            const char *name;
            std::function<void(const QString &)> write;
        } writers[] = {
            { "all", [&](const QString &f) { card.SaveToFile(f); } },
            { "one", [&](const QString &f) { card.SaveToFile(f, first); } },
            { "chosen",
                [&](const QString &f) {
                    SaveContactsToFile({ first, first }, f, vv21);
                } },
        };
        for (const auto &writer : writers) {
            SCOPED_TRACE(std::to_string(count) + " contacts, " + writer.name);
            const QString target = dir.filePath(QStringLiteral("existing.vcf"));
            {
                QFile old(target);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old content");
            }
            const QString fresh = dir.filePath(QStringLiteral("fresh.vcf"));
            {
                FileSizeLimit limit(1024); // every output here is longer
                for (const QString &name : { target, fresh }) {
                    try {
                        writer.write(name);
                        ADD_FAILURE() << "no error for " << name.toStdString();
                    } catch (const EvCardError &e) {
                        // The message names the file and the cause.
                        EXPECT_TRUE(e.message().contains(name)) << e.message().toStdString();
                        EXPECT_TRUE(e.message().contains(QLatin1String("disk full"))) << e.message().toStdString();
                    }
                }
            }
            EXPECT_EQ(readFile(target), QByteArray("old content"));
            EXPECT_FALSE(QFile::exists(fresh));
            const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
            EXPECT_EQ(files, QStringList { u"existing.vcf"_qs }) << files.join(u' ').toStdString();
        }
    }
}
