// SPDX-License-Identifier: GPL-3.0-or-later
// Reading faults that other vCard readers do not have, each with the smallest input that
// showed it: characters split by folding, blanks after quoted-printable soft breaks,
// quoted ":" in folded parameters, cards inside cards, CR CR LF line ends, and large
// texts read in parts giving what one pass gives.
#include "CodePage.h"
#include "Workers.h"
#include "vCard.h"
#include "vCardLineReader.h"
#include "vCardReader.h"
#include "vCardReaderParts.h"
#include "vCardTextEncoding.h"
#include "vCardWriter.h"

#include <QBuffer>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The one contact of a text, kept alive with the card that owns it.
class One
{
public:
    explicit One(const QByteArray &text)
    {
        m_card.InsertFromBytes(text);
        EXPECT_EQ(m_card.vContacts().Count(), 1) << text.left(200).toStdString();
    }
    const TvContact *operator->() const
    {
        static const TvContact none;
        return m_card.vContacts().Count() > 0 ? m_card.vContacts().at(0) : &none;
    }

private:
    TvCard m_card;
};

QByteArray card(const QByteArray &body, const char *version = "3.0")
{
    return "BEGIN:VCARD\r\nVERSION:" + QByteArray(version) + "\r\n" + body + "END:VCARD\r\n";
}

// The properties of a text as the line reader gives them: name and value bytes.
std::vector<std::pair<QByteArray, QByteArray>> properties(QByteArrayView text)
{
    std::vector<std::pair<QByteArray, QByteArray>> result;
    VCardLineReader lines(text);
    VCardProperty property;
    while (lines.next(property))
        result.emplace_back(property.name.toByteArray(), property.valueBytes());
    return result;
}

} // namespace

// --- a UTF-8 character split by a fold ---------------------------------------------------

TEST(ReaderFaultsUtf8, aCharacterSplitByAFoldIsJoinedAndTheFileStaysUtf8)
{
    // Writers that fold by bytes split characters; once unfolded the text is UTF-8. Read
    // as Windows-1252 instead, every name of the file came out as "RenÃ©e".
    const struct
    {
        const char *label;
        QByteArray fn;
        const char16_t *expected;
    } cases[] = {
        { "two bytes, CR LF and a space",
            "Ren\xC3\r\n \xA9"
            "e",
            u"Ren\u00E9e" },
        { "two bytes, LF and a tab",
            "Ren\xC3\n\t\xA9"
            "e",
            u"Ren\u00E9e" },
        { "two bytes, CR alone",
            "Ren\xC3\r \xA9"
            "e",
            u"Ren\u00E9e" },
        { "two bytes, CR CR LF",
            "Ren\xC3\r\r\n \xA9"
            "e",
            u"Ren\u00E9e" },
        { "three bytes split twice", "\xE2\r\n \x82\r\n \xAC 5", u"\u20AC 5" },
        { "four bytes", "x\xF0\x9F\r\n \x98\x80", u"x\U0001F600" },
        { "a fold holding only its blank",
            "Ren\xC3\r\n \r\n \xA9"
            "e",
            u"Ren\u00E9e" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray text = card("FN:" + c.fn
            + "\r\nN:D\xC3\xBCrer;Ren\xC3\xA9"
              "e;;;\r\n");
        const One contact(text);
        EXPECT_EQ(contact->FullName(), QString::fromStdU16String(c.expected));
        EXPECT_EQ(contact->LastName(), QStringLiteral(u"D\u00FCrer")) << "the rest of the file is UTF-8 too";
        EXPECT_EQ(DetectVCardTextEncoding(text), VCardTextEncoding::Utf8);
        EXPECT_EQ(VCardFirstInvalidUtf8(text), -1);
        // After a UTF-8 byte-order mark such a file is no error.
        const One marked("\xEF\xBB\xBF" + text);
        EXPECT_EQ(marked->FullName(), QString::fromStdU16String(c.expected));
    }
}

TEST(ReaderFaultsUtf8, aLineEndThatIsNoFoldStillMakesTheTextLegacy)
{
    const struct
    {
        const char *label;
        QByteArray bytes;
        qsizetype invalid;
    } cases[] = {
        { "a line end without a blank", "ab\xC3\r\nX", 2 },
        { "two line ends", "ab\xC3\r\n\r\n \xA9", 2 },
        { "the text ends inside the character", "ab\xC3\r\n ", 2 },
        { "a fold, then no continuation byte", "ab\xC3\r\n x", 2 },
        { "a byte no character begins with", "ab\xA9", 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(VCardFirstInvalidUtf8(c.bytes), c.invalid);
        EXPECT_EQ(DetectVCardTextEncoding(c.bytes), VCardTextEncoding::CodePage);
    }
    // Read in the code page, the split bytes are two characters.
    const One legacy(card("FN:Ren\xC3\r\nNOTE:\xE9\r\n"));
    EXPECT_EQ(legacy->FullName(), QStringLiteral(u"Ren\u00C3"));
}

TEST(ReaderFaultsUtf8, aFoldAtTheEndOfALookAheadChunkSplitsNoCharacter)
{
    // The look-ahead checks the text in chunks of half a megabyte that end after a line
    // feed: here the first one ends between the two bytes of the "é".
    const QByteArray note(600 << 10, 'a');
    const QByteArray text = card("NOTE:" + note
        + "\xC3\r\n \xA9\r\nFN:Ren\xC3\xA9"
          "e\r\n");
    const One contact(text);
    EXPECT_EQ(contact->FullName(), QStringLiteral(u"Ren\u00E9e"));
    ASSERT_EQ(contact->Note().size(), 1);
    EXPECT_TRUE(contact->Note().front().endsWith(QStringLiteral(u"a\u00E9")));
}

// --- quoted-printable soft line breaks ---------------------------------------------------

TEST(ReaderFaultsQuotedPrintable, theBlankAfterASoftBreakIsText)
{
    const struct
    {
        const char *label;
        QByteArray note;
        const char *expected;
    } cases[] = {
        { "a space", "to come=\r\n to the aid", "to come to the aid" },
        { "a tab", "to come=\r\n\tto the aid", "to come\tto the aid" },
        { "a line after a line", "to=\r\ncome=\r\n to the aid", "tocome to the aid" },
        { "an encoded character after it", "caf=\r\n =C3=A9", "caf \u00E9" },
        { "a fold without a soft break drops its blank", "to come\r\n  to the aid", "to come to the aid" },
        { "a soft break at the end of a folded line", "to \r\n come=\r\n to the aid", "to come to the aid" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const One contact(card("NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:" + c.note + "\r\n", "2.1"));
        EXPECT_EQ(contact->Note().join(u'\n'), QString::fromUtf8(c.expected));
    }
    // The header folded too: the blank after the soft break is still text.
    const One folded(card("NOTE;ENCODING=\r\n QUOTED-PRINTABLE:to come=\r\n to the aid\r\n", "2.1"));
    EXPECT_EQ(folded->Note().join(u'\n'), QStringLiteral("to come to the aid"));
}

// --- a quoted ":" in a folded parameter list ---------------------------------------------

TEST(ReaderFaultsParameters, aQuotedColonInAFoldedHeaderWherneverTheFoldIs)
{
    // kcontacts writes 4.0 addresses with GEO and LABEL parameters, and folds them
    // anywhere: the header ends at the first ":" outside quotes, whichever piece holds it.
    const QByteArray header = "ADR;GEO=\"geo:12.3,4.5\";LABEL=\"Suite 5: back door\";TYPE=work";
    const QByteArray value = ":;;1 Main St;Town;;;";
    for (qsizetype at = 1; at <= header.size(); ++at) {
        SCOPED_TRACE(at);
        const QByteArray line = header.left(at) + "\r\n " + header.mid(at) + value + "\r\n";
        const One contact(card("FN:Geo\r\n" + line + "TEL:123\r\n", "4.0"));
        ASSERT_EQ(contact->Addresses().Count(), 1) << line.toStdString();
        const TvAddress &address = *contact->Addresses()[0];
        EXPECT_EQ(address.Street, QStringLiteral("1 Main St"));
        EXPECT_EQ(address.City, QStringLiteral("Town"));
        EXPECT_EQ(address.AddressType, ftWork);
        EXPECT_EQ(address.MailingLabel, QStringList { QStringLiteral("Suite 5: back door") });
        EXPECT_EQ(contact->PhoneNumbers().Count(), 1);
    }
}

TEST(ReaderFaultsParameters, foldsSplitTheHeaderAndTheValueApart)
{
    // Folded in the header and in the value at once: each part is read in full.
    const auto read = properties("EMAIL;TYPE=\"wo\r\n rk\";X-A=\"x:y\r\n \":jo\r\n hn@example.com\r\n");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].first, "EMAIL");
    EXPECT_EQ(read[0].second, "john@example.com");
    // An unmatched quote: the header ends at the first ":" after it, as on one line.
    const auto unmatched = properties("NOTE;X-A=\"a\r\n b:text\r\n");
    ASSERT_EQ(unmatched.size(), 1u);
    EXPECT_EQ(unmatched[0].second, "text");
}

TEST(ReaderFaultsParameters, typeValueOfSeveralWordsShowsEachWord)
{
    // A quoted value of several words: both WORK and HOME are in it.
    VCardLineReader lines("TEL;TYPE=\"Both work and home\":+1 555 0100\r\n");
    VCardProperty p;
    ASSERT_TRUE(lines.next(p));
    EXPECT_TRUE(p.parametersContain("WORK"));
    EXPECT_TRUE(p.parametersContain("HOME"));
    EXPECT_EQ(p.parameter("TYPE"), "Both work and home");
    EXPECT_EQ(p.valueBytes(), "+1 555 0100");
}

// --- a card inside a card ----------------------------------------------------------------

TEST(ReaderFaultsNesting, anAgentsCardIsPartOfTheCardAroundIt)
{
    const QByteArray agent = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Agent\r\nTEL:111\r\nEND:VCARD";
    const struct
    {
        const char *label;
        QByteArray body;
    } cases[] = {
        { "on the AGENT line", "AGENT:" + agent + "\r\n" },
        { "after an empty AGENT line", "AGENT:\r\n" + agent + "\r\n" },
        { "with a group and parameters", "item1.AGENT;X-A=b:" + agent + "\r\n" },
        { "an agent inside the agent",
            "AGENT:BEGIN:VCARD\r\nFN:Agent\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent's agent\r\n"
            "END:VCARD\r\nTEL:111\r\nEND:VCARD\r\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TvCard cards;
        cards.InsertFromBytes(
            card("FN:Outer\r\n" + c.body + "TEL:222\r\nEMAIL:outer@example.com\r\n", "2.1") + card("FN:Next\r\n"));
        ASSERT_EQ(cards.vContacts().Count(), 2);
        const TvContact &outer = *cards.vContacts()[0];
        EXPECT_EQ(outer.FullName(), QStringLiteral("Outer"));
        ASSERT_EQ(outer.PhoneNumbers().Count(), 1);
        EXPECT_EQ(outer.PhoneNumbers()[0]->PhoneNumber, QStringLiteral("222"));
        ASSERT_EQ(outer.Emails().Count(), 1);
        EXPECT_EQ(outer.Emails()[0]->EmailAddress, QStringLiteral("outer@example.com"));
        EXPECT_EQ(cards.vContacts()[1]->FullName(), QStringLiteral("Next"));
    }
}

TEST(ReaderFaultsNesting, cardsInsideACardWithoutAgent)
{
    // Android's test of nesting: two cards inside a card, and the outer card's TEL after
    // them, which was lost.
    TvCard cards;
    cards.InsertFromBytes("BEGIN:VCARD\nVERSION:2.1\nN:parent\nBEGIN:VCARD\nVERSION:2.1\nN:nest1\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:2.1\nN:nest2\nEND:VCARD\nTEL:1\nEND:VCARD\n");
    ASSERT_EQ(cards.vContacts().Count(), 3);
    const TvContact &parent = *cards.vContacts()[0];
    EXPECT_EQ(parent.LastName(), QStringLiteral("parent"));
    ASSERT_EQ(parent.PhoneNumbers().Count(), 1);
    EXPECT_EQ(parent.PhoneNumbers()[0]->PhoneNumber, QStringLiteral("1"));
    EXPECT_EQ(cards.vContacts()[1]->LastName(), QStringLiteral("nest1"));
    EXPECT_EQ(cards.vContacts()[2]->LastName(), QStringLiteral("nest2"));
    EXPECT_EQ(cards.vContacts()[2]->PhoneNumbers().Count(), 0);
}

TEST(ReaderFaultsNesting, manyCardsBegunAndNeverEndedAreEachAContact)
{
    // Each BEGIN without END holds the cards after it: a deep nesting, read as a list.
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "BEGIN:VCARD\r\nFN:" + QByteArray::number(i) + "\r\n";
    text += QByteArray("END:VCARD\r\nTEL:1\r\n").repeated(3);
    TvCard cards;
    cards.InsertFromBytes(text);
    ASSERT_EQ(cards.vContacts().Count(), 100000);
    EXPECT_EQ(cards.vContacts()[99999]->FullName(), QStringLiteral("99999"));
    EXPECT_EQ(cards.vContacts()[99999]->PhoneNumbers().Count(), 0);
    EXPECT_EQ(cards.vContacts()[99998]->PhoneNumbers().Count(), 1) << "the card around the ended one";
    EXPECT_EQ(cards.vContacts()[99996]->PhoneNumbers().Count(), 1);
    EXPECT_EQ(cards.vContacts()[99995]->PhoneNumbers().Count(), 0);
}

TEST(ReaderFaultsNesting, theAgentsValueIsItsCardAsWritten)
{
    const QByteArray agent = "BEGIN:VCARD\r\nFN:Agent\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n b\r\nEND:VCARD";
    for (const QByteArray &line : { "AGENT:" + agent, "AGENT:\r\n" + agent }) {
        const auto read = properties(line + "\r\nTEL:222\r\n");
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].first, "AGENT");
        EXPECT_EQ(read[0].second, agent);
        EXPECT_EQ(read[1].second, "222");
    }
    // 3.0 writes the agent as one escaped value: nothing after it belongs to it.
    const auto escaped = properties("AGENT:BEGIN:VCARD\\nFN:Agent\\nEND:VCARD\r\nTEL:222\r\n");
    ASSERT_EQ(escaped.size(), 2u);
    EXPECT_EQ(escaped[0].second, "BEGIN:VCARD\\nFN:Agent\\nEND:VCARD");
    // "AGENT:" and no card after it is an empty value.
    const auto empty = properties("AGENT:\r\nTEL:222\r\n");
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0].second, "");
}

TEST(ReaderFaultsNesting, aCardThatBeginsInsideAnAgentEndsIt)
{
    // The agent's END is missing: a "BEGIN:VCARD" of its own begins the next card, as
    // one does after any card without END; a folded " END:VCARD" is a value's text.
    TvCard cards;
    cards.InsertFromBytes("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Outer\r\nAGENT:BEGIN:VCARD\r\nNOTE:a\r\n END:VCARD\r\n"
                          "FN:Agent\r\nBEGIN:VCARD\r\nFN:Next\r\nEND:VCARD\r\n");
    ASSERT_EQ(cards.vContacts().Count(), 2);
    EXPECT_EQ(cards.vContacts()[0]->FullName(), QStringLiteral("Outer"));
    EXPECT_EQ(cards.vContacts()[1]->FullName(), QStringLiteral("Next"));
}

// --- CR CR LF line ends ------------------------------------------------------------------

TEST(ReaderFaultsLineEnds, crCrLfIsOneLineEndAndThePhotoIsWhole)
{
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "JPEG"));
    ASSERT_GT(jpeg.size(), 500);
    const QByteArray base64 = jpeg.toBase64();
    QByteArray folded, unindented;
    for (qsizetype i = 0; i < base64.size(); i += 74) {
        folded += (i == 0 ? "" : "\r\r\n ") + base64.mid(i, 74);
        unindented += "\r\r\n" + base64.mid(i, 74);
    }
    const struct
    {
        const char *label;
        QByteArray text;
    } cases[] = {
        { "3.0, folded",
            "BEGIN:VCARD\r\r\nVERSION:3.0\r\r\nFN:Photo\r\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + folded
                + "\r\r\nTEL:1\r\r\nEND:VCARD\r\r\n" },
        { "2.1, data lines",
            "BEGIN:VCARD\r\r\nVERSION:2.1\r\r\nFN:Photo\r\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:" + unindented
                + "\r\r\n\r\r\nTEL:1\r\r\nEND:VCARD\r\r\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const One contact(c.text);
        EXPECT_EQ(contact->FullName(), QStringLiteral("Photo"));
        EXPECT_EQ(contact->Photo().data(), jpeg);
        EXPECT_EQ(contact->PhotoType(), itJPEG);
        EXPECT_EQ(contact->PhoneNumbers().Count(), 1);
    }
    // Lines are counted as the reader ends them.
    EXPECT_EQ(VCardLineNumberAt("a\r\r\nb\r\nc\rd\ne", 12), 5);
    EXPECT_EQ(VCardLineNumberAt("a\r\r\r\nb", 5), 3) << "CR, then CR CR LF";
}

// --- reading in parts --------------------------------------------------------------------

namespace {

// Everything the model holds of a contact, as text.
QString describe(const TvContact &c)
{
    QStringList d { c.ID(), c.FirstName(), c.LastName(), c.MiddleName(), c.NamePrefix(), c.NameSuffix(), c.FullName(),
        c.NickName(), c.Company(), c.Department(), c.JobTitle(), c.Profession(), c.WebsiteURL(), c.Source(),
        c.PhotoURL(), c.ProdID(), c.SortString(), c.TimeZone(), c.Categories().join(u'|'), c.Note().join(u'|'),
        QString::number(c.BirthDay()), QString::number(c.Updated()), QString::number(c.vCardVersion()),
        QString::number(c.GeoLocation().Latitude), QString::number(c.GeoLocation().Longitude), c.PhotoStr(),
        QString::fromLatin1(c.Photo().data().toBase64()) };
    for (const TvEmail *e : c.Emails())
        d << QStringLiteral("email %1 %2 %3").arg(e->EmailAddress).arg(e->EmailType).arg(e->Preferred);
    for (const TvPhone *p : c.PhoneNumbers())
        d << QStringLiteral("tel %1 %2 %3 %4")
                 .arg(p->PhoneNumber)
                 .arg(p->FieldType)
                 .arg(p->PhoneType.bits())
                 .arg(p->Preferred);
    for (const TvAddress *a : c.Addresses())
        d << QStringLiteral("adr %1|%2|%3|%4|%5|%6|%7 %8 %9")
                 .arg(a->POBox, a->Number, a->Street, a->City, a->Region, a->PostCode, a->Country)
                 .arg(a->AddressType)
                 .arg(a->MailingLabel.join(u'|'));
    for (const TvSocialItem *s : c.SocialProfile())
        d << QStringLiteral("social %1 %2 %3").arg(s->Service, s->User, s->URI);
    return d.join(u'\n');
}

QStringList describe(const TvCard &card)
{
    QStringList all;
    for (const TvContact *c : card.vContacts())
        all << describe(*c);
    return all;
}

// The contacts of one pass over the text.
QStringList onePass(QByteArrayView text, bool utf8)
{
    TvCard card;
    VCardLookAhead ahead(text, utf8);
    EXPECT_EQ(ReadVCardContacts(card, text, utf8, ahead), VCardReadOutcome::Done);
    return describe(card);
}

VCardSourceText source(const QByteArray &bytes)
{
    VCardSourceText s;
    s.storage = bytes;
    s.text = s.storage;
    return s;
}

// Small parts: a cut tried at every "BEGIN:VCARD" line of the text.
constexpr VCardPartSizes s_everyCut { 1, 1 << 20 };

// Cards that hold a line "BEGIN:VCARD" which is no card's start, or one that a pass
// reads as something else, each between two plain cards.
const struct
{
    const char *label;
    QByteArray card;
    bool cutInside; // a cut is tried where a BEGIN line begins no card or a card is open
} s_trapCards[] = {
    { "a quoted-printable soft break before it",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:QP\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9=\r\nBEGIN:VCARD\r\n"
        "TEL:1\r\nEND:VCARD\r\n",
        false },
    { "an agent's card on the lines after AGENT:",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Outer\r\nAGENT:\r\nBEGIN:VCARD\r\nFN:Agent\r\nTEL:9\r\nEND:VCARD\r\n"
        "TEL:2\r\nEND:VCARD\r\n",
        true },
    { "a folded BEGIN line", "BEGIN:VCARD\r\nFN:Folded\r\nNOTE:x\r\n BEGIN:VCARD\r\nTEL:3\r\nEND:VCARD\r\n", false },
    { "a BEGIN whose line is folded on",
        "BEGIN:VCARD\r\nFN:Open\r\nTEL:4\r\nBEGIN:VCARD\r\n X\r\nTEL:5\r\nEND:VCARD\r\n", true },
    { "a card without END", "BEGIN:VCARD\r\nFN:Unended\r\nTEL:6\r\n", true },
    { "a card inside the card",
        "BEGIN:VCARD\r\nFN:Parent\r\nBEGIN:VCARD\r\nFN:Nested\r\nEND:VCARD\r\nTEL:10\r\nEND:VCARD\r\n", true },
    { "CR CR LF line ends",
        "BEGIN:VCARD\r\r\nFN:Crcrlf\r\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\r\r\nBEGIN:VCARD\r\r\n"
        "TEL:7\r\r\nEND:VCARD\r\r\n",
        false },
    { "2.1 photo data lines",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Photo\r\nPHOTO;ENCODING=BASE64;TYPE=GIF:\r\n"
        "R0lGODlh\r\nBEGIN:VCARD\r\nTEL:8\r\nEND:VCARD\r\nEND:VCARD\r\n",
        true },
};

QByteArray plainCard(int i)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Plain " + QByteArray::number(i) + "\r\nTEL;TYPE=CELL:+49 30 "
        + QByteArray::number(i) + "\r\nEND:VCARD\r\n";
}

} // namespace

TEST(ReaderFaultsParts, partsGiveWhatOnePassGivesWhateverTheCut)
{
    for (const auto &trap : s_trapCards) {
        SCOPED_TRACE(trap.label);
        const QByteArray text = plainCard(1) + trap.card + plainCard(2) + trap.card + plainCard(3);
        const QStringList expected = onePass(text, true);
        ASSERT_GE(expected.size(), 4);
        TvCard card;
        const VCardPartsOutcome outcome = ReadVCardInParts(card, source(text), false, true, s_everyCut);
        if (trap.cutInside) {
            // The checks of the cuts find the bad one: the caller reads in one pass.
            EXPECT_EQ(outcome, VCardPartsOutcome::Single);
            EXPECT_EQ(card.vContacts().Count(), 0);
        } else {
            ASSERT_EQ(outcome, VCardPartsOutcome::Read);
            EXPECT_EQ(describe(card), expected);
        }
        // Through the public operation the result is the one pass's, either way.
        TvCard loaded;
        loaded.InsertFromBytes(text);
        EXPECT_EQ(describe(loaded), expected);
    }
}

TEST(ReaderFaultsParts, eachCutAlone)
{
    // Two parts, cut at one "BEGIN:VCARD" line after the other: blank lines before or
    // after the cards put the middle of the text there. A cut where the one pass begins
    // no card is refused (the caller then reads in one pass); any other gives the one
    // pass's contacts.
    for (const auto &trap : s_trapCards) {
        SCOPED_TRACE(trap.label);
        const QByteArray text = plainCard(1) + trap.card + plainCard(2);
        int read = 0, refused = 0;
        for (qsizetype at = text.indexOf("\nBEGIN:VCARD"); at >= 0; at = text.indexOf("\nBEGIN:VCARD", at + 1)) {
            const qsizetype cut = at + 1;
            const qsizetype pad = text.size() - 2 * cut;
            const QByteArray padded = pad > 0 ? QByteArray(pad, '\n') + text : text + QByteArray(-pad, '\n');
            const QStringList expected = onePass(padded, true);
            TvCard card;
            const VCardPartsOutcome outcome
                = ReadVCardInParts(card, source(padded), false, true, VCardPartSizes { 1, 2 });
            if (outcome == VCardPartsOutcome::Read) {
                EXPECT_EQ(describe(card), expected) << "cut at " << cut;
                ++read;
            } else {
                EXPECT_EQ(outcome, VCardPartsOutcome::Single);
                EXPECT_EQ(card.vContacts().Count(), 0);
                ++refused;
            }
        }
        EXPECT_GE(read, 1) << "the trap card's own BEGIN line is a cut";
        EXPECT_EQ(refused > 0, trap.cutInside);
    }
}

TEST(ReaderFaultsParts, threadsThatReadManyPartsGiveWhatOnePassGives)
{
    // Far more parts than reading threads, each thread keeping one table of shared texts
    // and photos for all the parts it reads: the same city, company, group, parameter and
    // photo in every card, and a text that only some cards repeat.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    QByteArray text;
    for (int i = 0; i < 200; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe " + n + ";Jane;;;\r\nFN:Jane Doe " + n
            + "\r\nORG:Acme;Sales\r\nitem1.EMAIL;TYPE=WORK:jane" + n + "@acme.example\r\nitem1.X-ABLabel:Office "
            + QByteArray::number(i % 7) + "\r\nADR;TYPE=HOME:;;" + n + " Main St;Springfield;;12345;USA\r\n"
            + "PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64() + "\r\nEND:VCARD\r\n";
    }
    const QStringList expected = onePass(text, true);
    ASSERT_EQ(expected.size(), 200);
    for (const int parts : { 2, 7, 64, 200 }) {
        SCOPED_TRACE(parts);
        TvCard card;
        ASSERT_EQ(
            ReadVCardInParts(card, source(text), false, true, VCardPartSizes { 1, parts }), VCardPartsOutcome::Read);
        EXPECT_EQ(describe(card), expected);
        // One block for the photo every card of a thread gives: no more blocks than threads.
        QSet<const char *> blocks;
        for (const TvContact *c : card.vContacts())
            blocks.insert(c->Photo().data().constData());
        EXPECT_LE(blocks.size(), std::max(2, Workers::threadCount()));
    }
}

TEST(ReaderFaultsParts, legacyTextInPartsToo)
{
    // Windows-1252 bytes: the same cuts, read in the code page.
    CodePage::ansiCodePage();
    QByteArray text;
    for (int i = 0; i < 4; ++i)
        text += "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ren\xE9"
                "e "
            + QByteArray::number(i) + "\r\nNOTE;ENCODING=QUOTED-PRINTABLE:caf=E9=\r\nBEGIN:VCARD\r\nEND:VCARD\r\n";
    const QStringList expected = onePass(text, false);
    ASSERT_EQ(expected.size(), 4);
    TvCard card;
    ASSERT_EQ(ReadVCardInParts(card, source(text), false, false, s_everyCut), VCardPartsOutcome::Read);
    EXPECT_EQ(describe(card), expected);
}

// Base64 data may go on in lines that are not indented; what follows it is read as the
// property it is: one whose ":" stands only in a fold of its long name, or a short one
// (no CR of the line end is left in its value).
TEST(ReaderFaultsBase64, thePropertyAfterUnindentedDataIsReadWhole)
{
    for (const char *version : { "2.1", "3.0", "4.0" }) {
        SCOPED_TRACE(version);
        TvCard card;
        card.InsertFromBytes(QByteArray("BEGIN:VCARD\r\nVERSION:") + version
            + "\r\nFN:A\r\nX-DATA;ENCODING=b:QUJD\r\nREVG\r\nX-LONGNAMEPARTONE\r\n PARTTWO:value\r\n"
              "X-DATA2;ENCODING=b:QUJD\r\nX-ABUID:123\r\nEND:VCARD\r\n");
        ASSERT_EQ(card.vContacts().Count(), 1);
        QStringList read;
        for (const TvProperty *property : card.vContacts()[0]->OtherProperties())
            read << property->Name() + u':' + property->Value;
        EXPECT_EQ(read,
            QStringList({ u"X-DATA:QUJDREVG"_qs, u"X-LONGNAMEPARTONEPARTTWO:value"_qs, u"X-DATA2:QUJD"_qs,
                u"X-ABUID:123"_qs }));
    }
}

// A second PHOTO line is kept as read beside the first, which stays the contact's photo
// (its text kept when it is no picture); both are written back, the contact's first.
TEST(ReaderFaultsPhoto, aLaterPhotoIsKeptBesideTheFirst)
{
    const QByteArray png
        = "iVBORw0KGgoAAAANSUhEUgAAAAQAAAADCAIAAAA7ljmRAAAAEElEQVR4nGM4IScHRww4OQD1xwwxB+utmQAAAABJRU5ErkJggg==";
    TvCard card;
    card.InsertFromBytes("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:A\r\nPHOTO;ENCODING=b;TYPE=GIF:bm90IGFuIGltYWdl\r\n"
                         "PHOTO;ENCODING=b;TYPE=PNG:"
        + png + "\r\nEND:VCARD\r\n");
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &contact = *card.vContacts()[0];
    EXPECT_EQ(contact.PhotoStr(), u"bm90IGFuIGltYWdl"_qs);
    EXPECT_TRUE(contact.Photo().isEmpty());
    ASSERT_EQ(contact.OtherProperties().Count(), 1);
    EXPECT_EQ(contact.OtherProperties()[0]->Header, u"PHOTO;TYPE=PNG"_qs);
    EXPECT_EQ(contact.OtherProperties()[0]->Value, QString::fromLatin1(png));
    EXPECT_TRUE(contact.OtherProperties()[0]->Base64);
    const QString written = ContactToString(contact, vv30);
    const qsizetype first = written.indexOf(u"PHOTO;ENCODING=b;TYPE=GIF:"_qs);
    EXPECT_GE(first, 0) << written.toStdString();
    EXPECT_GT(written.indexOf(u"PHOTO;TYPE=PNG;ENCODING=b:"_qs), first) << written.toStdString();
}
