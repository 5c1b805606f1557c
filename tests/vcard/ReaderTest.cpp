// SPDX-License-Identifier: GPL-3.0-or-later
// The vCard reader: property mapping, the syntax it has to survive (folding, groups,
// quoted parameters, quoted-printable in several character sets, escapes), text
// decoding of whole files, photos and failures.
#include "CardimexError.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardEncodings.h"
#include "vCardTextEncoding.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString fixture(const char *name)
{
    return QStringLiteral(CARDIMEX_FIXTURES_DIR "/vcard/") + QString::fromLatin1(name);
}

QByteArray readFixture(const char *name)
{
    QFile file(fixture(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Cards given as lines of text (joined with CR LF).
class Cards
{
public:
    explicit Cards(const QByteArray &text) { m_card.InsertFromBytes(text); }
    int count() const { return m_card.vContacts().Count(); }
    const TvContact &operator[](int i) const { return *m_card.vContacts().at(i); }
    const TvContact &only() const
    {
        EXPECT_EQ(count(), 1);
        return *m_card.vContacts().at(0);
    }

private:
    TvCard m_card;
};

// One card's contact, kept alive with the TvCard that owns it.
class One
{
public:
    explicit One(const QByteArray &text)
        : m_card(std::make_unique<TvCard>())
    {
        m_card->InsertFromBytes(text);
        EXPECT_EQ(m_card->vContacts().Count(), 1);
    }
    const TvContact *operator->() const { return m_card->vContacts().at(0); }

private:
    std::unique_ptr<TvCard> m_card;
};

QByteArray card(const char *body, const char *version = "3.0")
{
    return QByteArray("BEGIN:VCARD\r\nVERSION:") + version + "\r\n" + body + "END:VCARD\r\n";
}

// --- cards -------------------------------------------------------------------------------

TEST(ReaderCards, emptyInputsAddNoContact)
{
    for (const char *text : { "", "\xEF\xBB\xBF", "\r\n\r\n", "N:Doe;John\r\nFN:Outside\r\n", "END:VCARD\r\n" })
        EXPECT_EQ(Cards(text).count(), 0) << text;
}

TEST(ReaderCards, beginAndEndIgnoreCaseAndSpaces)
{
    const Cards cards("begin:vcard\r\nFN:One\r\nend:vcard\r\nBEGIN : VCARD\r\nFN:Two\r\nEND : VCARD\r\n"
                      "FN:Outside\r\n");
    ASSERT_EQ(cards.count(), 2);
    EXPECT_EQ(cards[0].FullName(), QStringLiteral("One"));
    EXPECT_EQ(cards[1].FullName(), QStringLiteral("Two"));
}

TEST(ReaderCards, nestedCardIsItsOwnAndTheCardAroundItGoesOn)
{
    // The lines after the inner END belong to the outer card (they were once dropped).
    const Cards cards("BEGIN:VCARD\r\nFN:Open\r\nBEGIN:VCARD\r\nFN:Inner\r\nEND:VCARD\r\nTEL:222\r\n"
                      "END:VCARD\r\nBEGIN:VCARD\r\nFN:Last\r\n");
    ASSERT_EQ(cards.count(), 3);
    EXPECT_EQ(cards[0].FullName(), QStringLiteral("Open"));
    ASSERT_EQ(cards[0].PhoneNumbers().Count(), 1);
    EXPECT_EQ(cards[0].PhoneNumbers()[0]->PhoneNumber, QStringLiteral("222"));
    EXPECT_EQ(cards[1].FullName(), QStringLiteral("Inner"));
    EXPECT_EQ(cards[1].PhoneNumbers().Count(), 0);
    EXPECT_EQ(cards[2].FullName(), QStringLiteral("Last"));
    // A card without END: the next BEGIN still starts a contact of its own.
    const Cards unended("BEGIN:VCARD\r\nFN:A\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n");
    ASSERT_EQ(unended.count(), 2);
    EXPECT_EQ(unended[0].FullName(), QStringLiteral("A"));
    EXPECT_EQ(unended[1].FullName(), QStringLiteral("B"));
}

TEST(ReaderCards, versionWords)
{
    const struct
    {
        const char *line;
        TvCardVersion expected;
    } cases[] = { { "VERSION:2.1\r\n", vv21 }, { "VERSION:3.0\r\n", vv30 }, { "VERSION:4.0\r\n", vv40 },
        { "VERSION:5.0\r\n", vv21 }, { "", vv30 } };
    for (const auto &c : cases)
        EXPECT_EQ(Cards(QByteArray("BEGIN:VCARD\r\n") + c.line + "END:VCARD\r\n").only().vCardVersion(), c.expected)
            << c.line;
}

TEST(ReaderCards, lineEndingsAndNulAndMissingFinalBreak)
{
    EXPECT_EQ(Cards("BEGIN:VCARD\rFN:Mac\rEND:VCARD").only().FullName(), QStringLiteral("Mac"));
    EXPECT_EQ(Cards("BEGIN:VCARD\nFN:Unix\nEND:VCARD\n").only().FullName(), QStringLiteral("Unix"));
    const Cards cut(QByteArray("BEGIN:VCARD\r\nFN:Before\r\nEND:VCARD\r\n\0BEGIN:VCARD\r\nEND:VCARD\r\n", 57));
    EXPECT_EQ(cut.count(), 2) << "a NUL ends nothing";
    // A NUL inside a value is left out; the value and what follows it are kept.
    EXPECT_EQ(
        Cards(QByteArray("BEGIN:VCARD\r\nFN:Ann\0a\r\nEMAIL:a@example.com\r\nEND:VCARD\r\n", 55)).only().FullName(),
        QStringLiteral("Anna"));
}

// --- names and text ----------------------------------------------------------------------

TEST(ReaderText, nameComponents)
{
    const struct
    {
        const char *line;
        const char *last, *first, *middle, *prefix, *suffix;
    } cases[] = {
        { "N:Doe;John;;;", "Doe", "John", "", "", "" },
        { "N:Doe;John", "Doe", "John", "", "", "" }, // 2.1 leaves out trailing components
        { "N:Doe;John;Rezerev;Dr.;Jr.", "Doe", "John", "Rezerev", "Dr.", "Jr." },
        { "N:Stevenson;John;Philip,Paul;Dr.;Jr.,M.D.,A.C.P.", "Stevenson", "John", "Philip,Paul", "Dr.",
            "Jr.,M.D.,A.C.P." },
        { "N;CHARSET=UTF-8:M\xC3\xBCller;J\xC3\xBCrgen;;;", "M\xC3\xBCller", "J\xC3\xBCrgen", "", "", "" },
        { "N:O\\;Brien;Pat\\, Jr;;", "O;Brien", "Pat, Jr", "", "", "" },
        { "item1.N:Grouped;Name", "Grouped", "Name", "", "", "" },
        { "n:lower;case", "lower", "case", "", "", "" },
    };
    for (const auto &c : cases) {
        const One contact(card((QByteArray(c.line) + "\r\n").constData()));
        EXPECT_EQ(contact->LastName(), QString::fromUtf8(c.last)) << c.line;
        EXPECT_EQ(contact->FirstName(), QString::fromUtf8(c.first)) << c.line;
        EXPECT_EQ(contact->MiddleName(), QString::fromUtf8(c.middle)) << c.line;
        EXPECT_EQ(contact->NamePrefix(), QString::fromUtf8(c.prefix)) << c.line;
        EXPECT_EQ(contact->NameSuffix(), QString::fromUtf8(c.suffix)) << c.line;
    }
}

TEST(ReaderText, unstructuredTextIsUnescapedAndNeverCut)
{
    const One c(card("FN:Doe\\, John\r\nFN:Second\r\nNICKNAME:a;b\r\nTITLE:\"Chief\" of R&D\r\n"
                     "ROLE:  padded  \r\nSOURCE:http\\://example.com/a.vcf\r\n"
                     "URL:https://example.com/?a=1;b=2\r\nSORT-STRING:Doe\r\n"
                     "ORG:Tyrell\\; Corp;Sales\r\nUID:urn:uuid:abc-123\r\nPRODID:-//Test//EN\r\n"));
    EXPECT_EQ(c->FullName(), QStringLiteral("Doe, John"));
    EXPECT_EQ(c->NickName(), QStringLiteral("a;b"));
    EXPECT_EQ(c->JobTitle(), QStringLiteral("\"Chief\" of R&D"));
    EXPECT_EQ(c->Profession(), QStringLiteral("padded"));
    EXPECT_EQ(c->Source(), QStringLiteral("http://example.com/a.vcf"));
    EXPECT_EQ(c->WebsiteURL(), QStringLiteral("https://example.com/?a=1;b=2"));
    EXPECT_EQ(c->SortString(), QStringLiteral("Doe"));
    EXPECT_EQ(c->Company(), QStringLiteral("Tyrell; Corp"));
    EXPECT_EQ(c->ID(), QStringLiteral("urn:uuid:abc-123")); // as written, its scheme kept
    EXPECT_EQ(c->ProdID(), QStringLiteral("-//Test//EN"));
}

TEST(ReaderText, notesAndCategories)
{
    const One c(card("NOTE:first\\nsecond;third\\, end\\n\r\nCATEGORIES:Work,Best Friends, VIP ,,"
                     "Golf\\,Club\r\n"));
    // The final "\n" is the note's: an empty last line.
    EXPECT_EQ(c->Note(), (QStringList { "first", "second;third, end", "" }));
    EXPECT_EQ(c->Categories(), (QStringList { "Work", "Best Friends", "VIP", "Golf,Club" }));
}

TEST(ReaderText, timeZoneFromTzAndTimezone)
{
    EXPECT_EQ(Cards(card("TZ:-05:00\r\n")).only().TimeZone(), QStringLiteral("-05:00"));
    EXPECT_EQ(Cards(card("TIMEZONE:Europe/Berlin\r\n")).only().TimeZone(), QStringLiteral("Europe/Berlin"));
}

TEST(ReaderText, foldedLinesAreJoined)
{
    const One c(card("NOTE:This note was fol\r\n ded by a space\r\n\tand a tab\r\n"
                     "FN:Jo\r\n hn\r\nEMAIL;TYPE=\r\n WORK:j@example.com\r\n"));
    EXPECT_EQ(c->Note(), QStringList { "This note was folded by a spaceand a tab" });
    EXPECT_EQ(c->FullName(), QStringLiteral("John"));
    ASSERT_EQ(c->Emails().Count(), 1);
    EXPECT_EQ(c->Emails()[0]->EmailType, ftWork) << "a header folded inside its parameters";
}

// --- e-mails, phones, addresses ---------------------------------------------------------

struct PhoneCase
{
    const char *line;
    const char *number;
    uint8_t types;
    TvFieldType field;
    bool preferred;
};

void PrintTo(const PhoneCase &c, std::ostream *os)
{
    *os << c.line;
}

class ReaderPhones : public ::testing::TestWithParam<PhoneCase>
{
};

TEST_P(ReaderPhones, numberKindsAndPlace)
{
    const PhoneCase &c = GetParam();
    const One contact(card((QByteArray(c.line) + "\r\n").constData(), "4.0"));
    ASSERT_EQ(contact->PhoneNumbers().Count(), 1);
    const TvPhone &phone = *contact->PhoneNumbers()[0];
    EXPECT_EQ(phone.PhoneNumber, QString::fromUtf8(c.number));
    EXPECT_EQ(phone.PhoneType.bits(), c.types);
    EXPECT_EQ(phone.FieldType, c.field);
    EXPECT_EQ(phone.Preferred, c.preferred);
}

constexpr uint8_t bit(TvPhoneType t)
{
    return static_cast<uint8_t>(1u << t);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderPhones,
    ::testing::Values(PhoneCase { "TEL;TYPE=HOME,VOICE,PREF:+1 555 0100", "+1 555 0100", bit(ptVoice), ftHome, true },
        PhoneCase { "TEL:123", "123", 0, ftOther, false },
        PhoneCase { "TEL;TYPE=TEXTPHONE:1", "1", bit(ptText) | bit(ptTextPhone), ftOther, false },
        PhoneCase { "TEL;CELL;WORK:2", "2", bit(ptCell), ftWork, false },
        PhoneCase { "tel;type=fax;type=home:3", "3", bit(ptFax), ftHome, false },
        PhoneCase {
            "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+1-555-0100", "+1-555-0100", bit(ptVoice), ftWork, true },
        PhoneCase { "item2.TEL;type=pager:4", "4", bit(ptPager), ftOther, false },
        PhoneCase { "TEL;TYPE=video,text:5", "5", bit(ptVideo) | bit(ptText), ftOther, false },
        // A word anywhere in a name or value, in any case; never across two of them; a
        // LABEL's address text says nothing.
        PhoneCase { "TEL;X-HOMEWORK=CeLlPhOnE:6", "6", bit(ptCell), ftHome, false },
        PhoneCase { "TEL;X-PREFER=tExTpHoNeS:7", "7", bit(ptText) | bit(ptTextPhone), ftOther, true },
        PhoneCase { "TEL;X-HO=ME;X-TE=XT:8", "8", 0, ftOther, false },
        PhoneCase { "TEL;LABEL=\"Home Farm, Pager Lane\";TYPE=workfax:9", "9", bit(ptFax), ftWork, false },
        PhoneCase { "TEL;TYPE=pagevoicevideox:10", "10", bit(ptVoice) | bit(ptVideo), ftOther, false }));

TEST(ReaderItems, emailsInFileOrderWithTheirKinds)
{
    const One c(card("EMAIL;TYPE=INTERNET,WORK:w@example.com\r\n"
                     "EMAIL;TYPE=HOME;TYPE=WORK:both@example.com\r\n"
                     "EMAIL:plain@example.com\r\n"
                     "item1.EMAIL;type=INTERNET;type=pref:grouped@example.com\r\n"
                     "item1.X-ABLabel:_$!<Other>!$_\r\n"
                     "EMAIL;PREF=1:mailto:uri@example.com\r\n"));
    const struct
    {
        const char *address;
        TvFieldType type;
        bool preferred;
    } expected[] = { { "w@example.com", ftWork, false }, { "both@example.com", ftHome, false },
        { "plain@example.com", ftOther, false }, { "grouped@example.com", ftOther, true },
        { "uri@example.com", ftOther, true } };
    ASSERT_EQ(c->Emails().Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(c->Emails()[i]->EmailAddress, QString::fromLatin1(expected[i].address));
        EXPECT_EQ(c->Emails()[i]->EmailType, expected[i].type) << i;
        EXPECT_EQ(c->Emails()[i]->Preferred, expected[i].preferred) << i;
    }
}

TEST(ReaderItems, addressComponents)
{
    const Cards cards(card("item1.ADR;type=HOME;type=pref:;;1 Main St;Springfield;IL;62701;USA\r\n"
                           "ADR:;;2 Side St;Shelbyville\r\n"
                           "ADR;WORK:PO 5;Suite 7;3 Elm St\\, Apt 4;Town\\;ship;;;Land;extra\r\n"));
    const TvContact &c = cards.only();
    ASSERT_EQ(c.Addresses().Count(), 3);
    const TvAddress &a = *c.Addresses()[0];
    EXPECT_EQ(a.Street, QStringLiteral("1 Main St"));
    EXPECT_EQ(a.City, QStringLiteral("Springfield"));
    EXPECT_EQ(a.Region, QStringLiteral("IL"));
    EXPECT_EQ(a.PostCode, QStringLiteral("62701"));
    EXPECT_EQ(a.Country, QStringLiteral("USA"));
    EXPECT_EQ(a.AddressType, ftHome);
    EXPECT_TRUE(a.Preferred);
    EXPECT_EQ(c.Addresses()[1]->City, QStringLiteral("Shelbyville"));
    EXPECT_EQ(c.Addresses()[1]->AddressType, ftOther);
    const TvAddress &w = *c.Addresses()[2];
    EXPECT_EQ(w.POBox, QStringLiteral("PO 5"));
    EXPECT_EQ(w.Number, QStringLiteral("Suite 7"));
    EXPECT_EQ(w.Street, QStringLiteral("3 Elm St, Apt 4"));
    EXPECT_EQ(w.City, QStringLiteral("Town;ship"));
    EXPECT_EQ(w.Country, QStringLiteral("Land"));
    EXPECT_EQ(w.AddressType, ftWork);
}

TEST(ReaderItems, aValueThatRepeatsFromCardToCardIsHeldOnce)
{
    // The texts of every card hold the same company, unit, title, name, city, country and
    // group: each field of the later cards shares the first card's string.
    const char *body = "N:Doe;Jane;;;\r\nORG:Acme;Sales\r\nTITLE:Engineer\r\n"
                       "item1.ADR;TYPE=HOME:;;1 Main St;Springfield;;;USA\r\nitem1.X-ABLabel:Office\r\n";
    const Cards cards(card(body) + card(body) + card(body));
    ASSERT_EQ(cards.count(), 3);
    const struct
    {
        const char *field;
        QString (*of)(const TvContact &);
    } fields[] = {
        { "company", [](const TvContact &c) { return c.Company(); } },
        { "department", [](const TvContact &c) { return c.Department(); } },
        { "title", [](const TvContact &c) { return c.JobTitle(); } },
        { "first name", [](const TvContact &c) { return c.FirstName(); } },
        { "last name", [](const TvContact &c) { return c.LastName(); } },
        { "city", [](const TvContact &c) { return c.Addresses()[0]->City; } },
        { "country", [](const TvContact &c) { return c.Addresses()[0]->Country; } },
        { "group", [](const TvContact &c) { return c.Addresses()[0]->Group(); } },
        { "label", [](const TvContact &c) { return c.Addresses()[0]->Label(); } },
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.field);
        const QString first = f.of(cards[0]);
        ASSERT_FALSE(first.isEmpty());
        for (int i = 1; i < cards.count(); ++i) {
            EXPECT_EQ(f.of(cards[i]), first);
            EXPECT_TRUE(f.of(cards[i]).isSharedWith(first));
        }
    }
}

TEST(ReaderItems, mailingLabels)
{
    const Cards cards("BEGIN:VCARD\r\nVERSION:2.1\r\nADR;HOME:;;1 Main St;Town;;;\r\n"
                      "LABEL;HOME;ENCODING=QUOTED-PRINTABLE:1 Main St=0D=0ATown\r\n"
                      "LABEL:second label changes nothing\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:2.1\r\nLABEL:no address here\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                      "ADR;TYPE=home;LABEL=\"Home Farm: back door\\n12 Lane\":;;12 Lane;Village;;;\r\n"
                      "LABEL:a 4.0 label line is ignored\r\nEND:VCARD\r\n"
                      "BEGIN:VCARD\r\nVERSION:4.0\r\n"
                      "ADR;LABEL=\"Desk C:\\\\new\\n2 Road\":;;2 Road;;;;\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.count(), 4);
    EXPECT_EQ(cards[3].Addresses()[0]->MailingLabel, (QStringList { "Desk C:\\new", "2 Road" }))
        << "an escaped backslash before 'n' is no line break";
    EXPECT_EQ(cards[0].Addresses()[0]->MailingLabel, (QStringList { "1 Main St", "Town" }));
    EXPECT_TRUE(cards[1].Addresses().isEmpty());
    const TvAddress &v4 = *cards[2].Addresses()[0];
    EXPECT_EQ(v4.MailingLabel, (QStringList { "Home Farm: back door", "12 Lane" }));
    EXPECT_EQ(v4.Street, QStringLiteral("12 Lane")) << "the ':' inside the quoted label is not the value's start";
    EXPECT_EQ(v4.City, QStringLiteral("Village"));
    EXPECT_EQ(v4.AddressType, ftHome);
}

TEST(ReaderItems, socialProfiles)
{
    const One c(card("X-SOCIALPROFILE;TYPE=twitter;X-USER=jdoe:https://twitter.com/jdoe\r\n"));
    ASSERT_EQ(c->SocialProfile().Count(), 1);
    EXPECT_EQ(c->SocialProfile()[0]->Service, QStringLiteral("twitter"));
    EXPECT_EQ(c->SocialProfile()[0]->User, QStringLiteral("jdoe"));
    EXPECT_EQ(c->SocialProfile()[0]->URI, QStringLiteral("https://twitter.com/jdoe"));
}

// --- dates and position ------------------------------------------------------------------

// A birthday is never dropped: a whole date is BirthDay, and what BirthDay cannot hold (no
// year, a time, text, Apple's placeholder year) is kept as written in BirthDate.
TEST(ReaderValues, birthDays)
{
    const struct
    {
        const char *lines;
        QDate expected; // BirthDay; null: 0
        const char *written; // BirthDate().Text()
        int year, month, day;
    } cases[] = {
        { "BDAY:19800517\r\n", QDate(1980, 5, 17), "1980-05-17", 1980, 5, 17 },
        { "BDAY:1980-05-17\r\n", QDate(1980, 5, 17), "1980-05-17", 1980, 5, 17 },
        { "BDAY;VALUE=date:1980-05-17T00:00:00Z\r\n", QDate(1980, 5, 17), "1980-05-17T00:00:00Z", 1980, 5, 17 },
        { "BDAY:--0517\r\n", QDate(), "--0517", 0, 5, 17 }, { "BDAY:--05-17\r\n", QDate(), "--05-17", 0, 5, 17 },
        { "BDAY:---17\r\n", QDate(), "---17", 0, 0, 17 }, { "BDAY:1980-05\r\n", QDate(), "1980-05", 1980, 5, 0 },
        { "BDAY:--1317\r\n", QDate(), "--1317", 0, 0, 0 }, // no 13th month: no parts, kept
        { "BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-17\r\n", QDate(), "1604-05-17", 0, 5, 17 },
        { "BDAY;X-APPLE-OMIT-YEAR=1604:1975-05-17\r\n", QDate(1975, 5, 17), "1975-05-17", 1975, 5, 17 },
        { "BDAY;VALUE=text:circa 1800\r\n", QDate(), "circa 1800", 0, 0, 0 },
        // A second birthday is kept as read, beside the first.
        { "BDAY:19800517\r\nBDAY;VALUE=text:circa 1800\r\n", QDate(1980, 5, 17), "1980-05-17", 1980, 5, 17 },
        { "BDAY:19800231\r\n", QDate(), "19800231", 1980, 2, 31 }, // no such day: no BirthDay, kept
    };
    for (const auto &c : cases) {
        const One contact(card(c.lines));
        if (c.expected.isNull())
            EXPECT_EQ(contact->BirthDay(), 0.0) << c.lines;
        else
            EXPECT_EQ(DateTime::toDate(contact->BirthDay()), c.expected) << c.lines;
        const TvPartialDate date = contact->BirthDate();
        EXPECT_EQ(date.Text(), QString::fromLatin1(c.written)) << c.lines;
        EXPECT_EQ(date.Year(), c.year) << c.lines;
        EXPECT_EQ(date.Month(), c.month) << c.lines;
        EXPECT_EQ(date.Day(), c.day) << c.lines;
    }
}

TEST(ReaderValues, invalidRevisionAndPositionAreIgnoredAndLoadingGoesOn)
{
    const Cards cards(card("REV:2014-11-19T04:45:29Z\r\nREV:not a date\r\nGEO:1.5;2.5\r\nGEO:north;south\r\n"
                           "GEO:1.5\r\n")
        + card("FN:Next\r\n"));
    ASSERT_EQ(cards.count(), 2);
    EXPECT_EQ(DateTime::toDateTime(cards[0].Updated()), QDateTime(QDate(2014, 11, 19), QTime(4, 45, 29)));
    EXPECT_EQ(cards[0].GeoLocation().Latitude, 1.5);
    EXPECT_EQ(cards[0].GeoLocation().Longitude, 2.5);
    EXPECT_EQ(cards[1].FullName(), QStringLiteral("Next"));
}

TEST(ReaderValues, positionInEveryVersionAndLocale)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *cards[] = { "BEGIN:VCARD\r\nVERSION:3.0\r\nGEO:37.386013;-122.082932\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nGEO:geo:37.386013,-122.082932\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nGEO:GEO:37.386013,-122.082932;u=20\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nGEO:37.386013,-122.082932\r\nEND:VCARD\r\n" };
    for (const char *text : cards) {
        const One c(text);
        EXPECT_DOUBLE_EQ(c->GeoLocation().Latitude, 37.386013) << text;
        EXPECT_DOUBLE_EQ(c->GeoLocation().Longitude, -122.082932) << text;
    }
    QLocale::setDefault(QLocale::c());
}

// --- quoted-printable and character sets ------------------------------------------------

TEST(ReaderQuotedPrintable, decodedInTheCharsetItNames)
{
    const One c(readFixture("qp-charsets.vcf"));
    EXPECT_EQ(c->LastName(), QStringLiteral(u"山田"));
    EXPECT_EQ(c->FirstName(), QStringLiteral(u"太郎"));
    EXPECT_EQ(c->FullName(), QStringLiteral(u"Renée Lévesque"));
    EXPECT_EQ(c->Note(),
        (QStringList { QStringLiteral(u"Grüße aus Köln, eine lange Notiz über mehrere Zeilen"),
            QStringLiteral(u"zweite Zeile") }));
    EXPECT_EQ(c->JobTitle(), QStringLiteral("E=3Dmc2")) << "a line that is not quoted-printable is not decoded";
    EXPECT_EQ(c->Company(), QStringLiteral(u"Straße=1")) << "no CHARSET in a UTF-8 file: UTF-8";
}

TEST(ReaderQuotedPrintable, softBreakFollowedByIndentedLineAndNoCharsetInLegacyFile)
{
    // "=" ends the first physical line; the next one's blank is the value's text.
    const One a("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:abc=\r\n =C3=A9\r\nEND:VCARD\r\n");
    EXPECT_EQ(a->Note(), QStringList { QStringLiteral(u"abc é") });
    // A file that is not UTF-8 (the 0xE9 in FN) reads CHARSET-less QP in the legacy code page.
    const One b("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ren\xE9"
                "e\r\n"
                "NOTE;QUOTED-PRINTABLE:caf=E9\r\nEND:VCARD\r\n");
    EXPECT_EQ(b->FullName(), QStringLiteral(u"Renée"));
    EXPECT_EQ(b->Note(), QStringList { QStringLiteral(u"café") });
}

TEST(ReaderQuotedPrintable, legacyFileHonoursCharsetOfPlainValues)
{
    const QByteArray text = QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=SHIFT_JIS:")
        + QByteArray("\x8E\x52\x93\x63;\x91\xBE\x98\x59", 9) + "\r\nEND:VCARD\r\n";
    const One c(text);
    EXPECT_EQ(c->LastName(), QStringLiteral(u"山田"));
    EXPECT_EQ(c->FirstName(), QStringLiteral(u"太郎"));
}

TEST(ReaderQuotedPrintable, eachValueInItsOwnCharsetWhenSetsAlternate)
{
    // One reading pass keeps a decoder per character set: values that switch between
    // sets, spell a set in another case, leave a multi-byte sequence unfinished, name a
    // set iconv does not know, or name more sets than are kept are each read in their own.
    const struct
    {
        const char *charset;
        const char *quotedPrintable;
        const char16_t *text;
    } values[] = {
        { "WINDOWS-1251", "=CF=F0=E8", u"При" },
        { "SHIFT_JIS", "=8E=52", u"山" },
        { "windows-1251", "=E2=E5=F2", u"вет" },
        { "SHIFT_JIS", "a=82", u"a\uFFFD" },
        { "Shift_JIS", "=93=63", u"田" },
        { "NO-SUCH-SET", "caf=C3=A9", u"café" },
        { "ISO-8859-1", "=E9", u"é" },
        { "ISO-8859-2", "=B3", u"ł" },
        { "ISO-8859-5", "=BF", u"П" },
        { "ISO-8859-7", "=E1", u"α" },
        { "KOI8-R", "=F0", u"П" },
        { "CP1250", "=9C", u"ś" },
        { "CP1253", "=E3", u"γ" },
        { "CP1257", "=E8", u"č" },
        { "WINDOWS-1251", "=CF", u"П" },
        { "UTF-8", "=C3=BC", u"ü" },
    };
    QByteArray text;
    for (const auto &v : values)
        text += QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=") + v.charset
            + ";ENCODING=QUOTED-PRINTABLE:" + v.quotedPrintable + "\r\nEND:VCARD\r\n";
    const Cards cards(text);
    ASSERT_EQ(cards.count(), int(std::size(values)));
    for (int i = 0; i < cards.count(); ++i)
        EXPECT_EQ(cards[i].Note(), QStringList { QString::fromUtf16(values[i].text) })
            << values[i].charset << " #" << i;
}

TEST(ReaderQuotedPrintable, legacyAndCharsetValuesReadAsTheSameValuesInUtf8)
{
    // The same card three ways: UTF-8, a Windows-1252 file (not UTF-8, so read in the
    // legacy code page), and quoted-printable values tagged CHARSET=WINDOWS-1252. Escapes,
    // structured values, a URI and texts that repeat must come out alike.
    const struct
    {
        const char *name;
        const char16_t *value;
    } properties[] = {
        { "N", u"Lévesque\\;Dupré;Renée;;;" },
        { "FN", u"Renée Lévesque" },
        { "NICKNAME", u"Née" },
        { "ORG", u"Café \\, Crème\\\\Bar;Küche" },
        { "TITLE", u"Chef de cuisine" },
        { "ADR;TYPE=HOME", u";;Rue de l'Église 5\\nCour;Montréal;QC;H2X;Canada" },
        { "ADR;TYPE=WORK", u";;Rue de l'Église 5;Montréal;QC;H2X;Canada" },
        { "NOTE", u"Première ligne\\nSeconde: « ça »" },
        { "UID", u"urn:uuid:é-1" },
        { "CATEGORIES", u"Amis,Café\\,Bar" },
    };
    QByteArray utf8, legacy, tagged;
    for (const auto &p : properties) {
        const QString value = QString::fromUtf16(p.value);
        const QByteArray bytes = value.toLatin1(); // the values are all in Windows-1252's Latin-1 part
        utf8 += QByteArray(p.name) + ":" + value.toUtf8() + "\r\n";
        legacy += QByteArray(p.name) + ":" + bytes + "\r\n";
        tagged += QByteArray(p.name)
            + ";CHARSET=WINDOWS-1252;ENCODING=QUOTED-PRINTABLE:" + EncodeQuotedPrintableBytes(bytes) + "\r\n";
    }
    const auto card = [](const QByteArray &body) { return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + body + "END:VCARD\r\n"; };
    const One expected(card(utf8));
    EXPECT_EQ(expected->LastName(), QStringLiteral(u"Lévesque;Dupré"));
    EXPECT_EQ(expected->Company(), QStringLiteral(u"Café , Crème\\Bar"));
    EXPECT_EQ(expected->ID(), QStringLiteral(u"urn:uuid:é-1"));
    for (const QByteArray &text : { card(legacy), card(tagged) }) {
        const One c(text);
        EXPECT_EQ(c->LastName(), expected->LastName());
        EXPECT_EQ(c->FirstName(), expected->FirstName());
        EXPECT_EQ(c->FullName(), expected->FullName());
        EXPECT_EQ(c->NickName(), expected->NickName());
        EXPECT_EQ(c->Company(), expected->Company());
        EXPECT_EQ(c->JobTitle(), expected->JobTitle());
        EXPECT_EQ(c->Note(), expected->Note());
        EXPECT_EQ(c->ID(), expected->ID());
        EXPECT_EQ(c->Categories(), expected->Categories());
        ASSERT_EQ(c->Addresses().Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const TvAddress &got = *c->Addresses()[i], &want = *expected->Addresses()[i];
            EXPECT_EQ(got.Street, want.Street);
            EXPECT_EQ(got.City, want.City);
            EXPECT_EQ(got.Country, want.Country);
        }
    }
}

// --- photos ------------------------------------------------------------------------------

TEST(ReaderPhotos, inlineDataEveryWayItIsWritten)
{
    const QByteArray png = readFixture("red-4x3.png");
    TvCard card;
    card.LoadFromFile(fixture("photos.vcf"));
    ASSERT_EQ(card.vContacts().Count(), 5);
    const TvContact &unindented = *card.vContacts()[0];
    EXPECT_EQ(unindented.Photo().data(), png);
    EXPECT_EQ(unindented.PhotoType(), itPNG);
    EXPECT_EQ(unindented.PhotoEncoding(), feInternalBase64);
    ASSERT_EQ(unindented.PhoneNumbers().Count(), 1) << "X-ABUID:123 is a property, not photo data";
    EXPECT_EQ(unindented.Photo().image().size(), QSize(4, 3));

    const TvContact &folded = *card.vContacts()[1];
    EXPECT_EQ(folded.Photo().data(), png);
    EXPECT_EQ(folded.PhotoType(), itJPEG) << "the type the PHOTO line names";
    EXPECT_EQ(folded.Emails().Count(), 1);

    const TvContact &dataUri = *card.vContacts()[2];
    EXPECT_EQ(dataUri.Photo().data(), png);
    EXPECT_EQ(dataUri.PhotoType(), itPNG);

    const TvContact &broken = *card.vContacts()[3];
    EXPECT_TRUE(broken.Photo().isEmpty());
    EXPECT_TRUE(broken.PhotoStr().startsWith(QStringLiteral("bm90IGFu"))) << "kept for writing";
    EXPECT_EQ(broken.PhotoType(), itGIF);

    const TvContact &url = *card.vContacts()[4];
    EXPECT_EQ(url.PhotoEncoding(), feExternalURL);
    EXPECT_EQ(url.PhotoURL(), QStringLiteral("https://example.com/a.jpg"));
    EXPECT_EQ(url.PhotoType(), itJPEG) << "a URL leaves the type as it was";
    EXPECT_TRUE(url.Photo().isEmpty());
}

// --- whole files -------------------------------------------------------------------------

TEST(ReaderFiles, everyEncodingGivesTheSameContact)
{
    for (const char *name :
        { "utf8-bom.vcf", "cp1252-accents.vcf", "utf16le-bom.vcf", "utf16be-bom.vcf", "utf16le-no-bom.vcf" }) {
        TvCard card;
        card.LoadFromFile(fixture(name));
        ASSERT_EQ(card.vContacts().Count(), 1) << name;
        const TvContact &c = *card.vContacts()[0];
        EXPECT_EQ(c.LastName(), QStringLiteral(u"Müller")) << name;
        EXPECT_EQ(c.FirstName(), QStringLiteral(u"Jürgen")) << name;
        EXPECT_EQ(c.Company(), QStringLiteral(u"Café €")) << name;
        EXPECT_EQ(DecodeVCardFileText(readFixture(name)), DecodeVCardFileText(readFixture("utf8-bom.vcf"))) << name;
    }
}

TEST(ReaderFiles, encodingDetection)
{
    EXPECT_EQ(DetectVCardTextEncoding(readFixture("utf16le-no-bom.vcf")), VCardTextEncoding::Utf16LE);
    EXPECT_EQ(DetectVCardTextEncoding(readFixture("utf16be-bom.vcf")), VCardTextEncoding::Utf16BE);
    EXPECT_EQ(DetectVCardTextEncoding(readFixture("cp1252-accents.vcf")), VCardTextEncoding::CodePage);
    EXPECT_EQ(DetectVCardTextEncoding(readFixture("qp-charsets.vcf")), VCardTextEncoding::Utf8);
    EXPECT_EQ(DetectVCardTextEncoding(QByteArray("BEGIN:VCARD\r\n").toUpper().append(QByteArray(3, '\0'))),
        VCardTextEncoding::Utf8);
}

TEST(ReaderFiles, errorsNameTheFileAndTheReason)
{
    TvCard card;
    const QString missing = fixture("no-such-file.vcf");
    try {
        card.LoadFromFile(missing);
        FAIL() << "no error for a missing file";
    } catch (const EvCardError &error) {
        EXPECT_TRUE(error.message().contains(missing)) << error.message().toStdString();
    }
    const QString invalid = fixture("utf8-bom-invalid.vcf");
    try {
        card.LoadFromFile(invalid);
        FAIL() << "no error for a UTF-8 marked file that is not UTF-8";
    } catch (const EvCardError &error) {
        EXPECT_TRUE(error.message().contains(invalid)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("UTF-8"))) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("line 3 "))) << error.message().toStdString();
    }
    EXPECT_EQ(card.vContacts().Count(), 0);
}

TEST(ReaderFiles, onlyARegularFileIsRead)
{
    // A device is read without end and a FIFO with no writer waits for ever: both are
    // refused at once, by name. A folder is refused too.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.vcf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct
    {
        QString path;
        const char *reason;
    } cases[] = {
        { QStringLiteral("/dev/zero"), "device" },
        { fifo, "FIFO" },
        { dir.path(), "folder" },
    };
    for (const auto &c : cases) {
        TvCard card;
        try {
            card.LoadFromFile(c.path);
            ADD_FAILURE() << "read " << c.path.toStdString();
        } catch (const EvCardError &error) {
            EXPECT_TRUE(error.message().contains(c.path)) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason))) << error.message().toStdString();
        }
    }
}

// Bytes of a string literal, NULs included.
template <size_t N> QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

TEST(ReaderFiles, textThatIsNotUtf8AfterAUtf8MarkNamesTheLine)
{
    const struct
    {
        const char *what;
        QByteArray text; // after the mark
        int line;
    } cases[] = {
        { "first line", bytes("BEGIN:VCARD\xFF\r\nFN:a\r\nEND:VCARD\r\n"), 1 },
        { "CR LF",
            bytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ren\xE9"
                  "e\r\nEND:VCARD\r\n"),
            3 },
        { "LF", bytes("BEGIN:VCARD\nVERSION:3.0\nFN:x\nNOTE:\xE9\nEND:VCARD\n"), 4 },
        { "CR alone", bytes("BEGIN:VCARD\rVERSION:3.0\rFN:\xE9\rEND:VCARD\r"), 3 },
        { "blank lines, CR LF and a lone CR", bytes("\r\n\r\nBEGIN:VCARD\r\rFN:x\r\nNOTE:\xE9\r\nEND:VCARD\r\n"), 6 },
        { "folded line", bytes("BEGIN:VCARD\r\nNOTE:first\r\n second\r\n th\xE9rd\r\nEND:VCARD\r\n"), 4 },
        { "quoted-printable continuation",
            bytes("BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb\xE9\r\nEND:VCARD\r\n"), 4 },
        { "outside any card", bytes("FN:x\r\n\r\nX-JUNK:\xE9\r\n"), 3 },
        { "after the NUL that ends the text", bytes("BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n\0\r\n\xE9"), 5 },
        { "after valid sequences",
            bytes("BEGIN:VCARD\r\nFN:J\xC3\xBCrgen \xE2\x82\xAC \xF0\x9F\x98\x80\r\nNOTE:\xE2\x28\xA1\r\n"), 3 },
        { "overlong", bytes("BEGIN:VCARD\r\nFN:\xC0\xAF\r\n"), 2 },
        { "overlong of three bytes", bytes("BEGIN:VCARD\r\nFN:\xE0\x80\xAF\r\n"), 2 },
        { "surrogate", bytes("BEGIN:VCARD\r\nFN:\xED\xA0\x80\r\n"), 2 },
        { "past U+10FFFF", bytes("BEGIN:VCARD\r\nFN:\xF4\x90\x80\x80\r\n"), 2 },
        { "cut short at the end", bytes("BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n\xE2\x82"), 4 },
    };
    for (const auto &c : cases) {
        TvCard card;
        try {
            card.InsertFromBytes("\xEF\xBB\xBF" + c.text);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const EvCardError &error) {
            const QString &message = error.message();
            EXPECT_TRUE(message.contains(QStringLiteral("line %1 ").arg(c.line)))
                << c.what << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("the vCard data"))) << c.what << ": " << message.toStdString();
        }
        EXPECT_EQ(card.vContacts().Count(), 0) << c.what;
    }
}

TEST(ReaderFiles, insertAppendsAndLoadReplaces)
{
    TvCard card;
    card.InsertFromFile(fixture("photos.vcf"));
    card.InsertFromFile(fixture("utf8-bom.vcf"));
    ASSERT_EQ(card.vContacts().Count(), 6);
    EXPECT_EQ(card.vContacts()[0]->LastName(), QStringLiteral("Photo"));
    EXPECT_EQ(card.vContacts()[5]->LastName(), QStringLiteral(u"Müller"));
    card.LoadFromFile(fixture("utf8-bom.vcf"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    EXPECT_EQ(card.vContacts()[0]->LastName(), QStringLiteral(u"Müller"));
}

TEST(ReaderFiles, streamsReadFromTheirPosition)
{
    QByteArray bytes = "FN:skipped\r\n" + card("FN:Streamed\r\n");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    buffer.seek(0);
    TvCard card;
    card.InsertFromStream(buffer);
    buffer.seek(bytes.indexOf("BEGIN"));
    card.LoadFromStream(buffer);
    ASSERT_EQ(card.vContacts().Count(), 1);
    EXPECT_EQ(card.vContacts()[0]->FullName(), QStringLiteral("Streamed"));
    QBuffer closed;
    EXPECT_THROW(card.InsertFromStream(closed), EvCardError);
}

} // namespace
