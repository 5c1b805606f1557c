// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing of a card is lost: each kind of value the model keeps (repeated values, the five
// name parts, IM, events, relations, birthdays without a year, item labels, any other
// property) is read into its place and written back in every version; and every file of
// the shared corpus comes back whole from 3.0 -> 4.0 -> 3.0.
#include "ContactDump.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardEncodings.h"
#include "vCardLineReader.h"
#include "vCardWriter.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <set>

// Runs cards as text through the reader, the contact model and the writer, and compares what the
// model holds before and after. The rows of s_keptCases drive KeptKinds: cardOf wraps a row's
// lines into a card, the row's own function checks the model, writtenLines shows the output, and
// ContactDump compares the contact with its re-read self. The single tests take what a row cannot
// express: a contact built or changed in code, the layout of physical lines, and walks through the
// corpus folder. PrintTo stays outside the unnamed namespace so that GoogleTest finds it by
// argument-dependent lookup when it prints a parameter.
void PrintTo(const TvParameter &parameter, std::ostream *os)
{
    *os << (parameter.Name + u'=' + parameter.Value).toStdString();
}

namespace {

// The lines go in as raw bytes straight before END:VCARD, so the last of them must bring its own
// CR LF or END would be glued to its value. FN is already there: a row that adds an FN line of its
// own is giving the card a second one.
QByteArray cardOf(const char *version, const char *lines)
{
    // The first literal is made a QByteArray because two char pointers cannot be added.
    return QByteArray("BEGIN:VCARD\r\nVERSION:") + version + "\r\nFN:Jane Doe\r\n" + lines + "END:VCARD\r\n";
}

// Gives the physical lines, not unfolded ones: a line the writer folds comes back in pieces.
// Callers look for a whole line with contains(), so an expected line has to be short enough to
// stay unfolded (75 octets).
QStringList writtenLines(const TvContact &contact, TvCardVersion version)
{
    QStringList lines = ContactToString(contact, version).split(u'\n');
    // Splitting at LF leaves the CR of a CR LF at the end of the line, and no expected line would
    // match with it; trimmed() takes it off, along with the blank that starts a folded
    // continuation.
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

// One row of the table: a card fragment, what the model must hold after reading it, and sample
// lines that must be in the output.
struct KeptCase
{
    // Also becomes the end of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    const char *version; // of the input card
    const char *lines; // after FN
    // Runs on the first reading, before anything is written. An ASSERT in it leaves this function
    // and not the test: it protects the indexing that follows it in the row, and the written lines
    // are still checked afterwards.
    std::function<void(const TvContact &)> holds; // what the model holds
    // The lines listed must be present, but others may be written too: a list is a sample, and an
    // empty one demands nothing of that version.
    QStringList written30; // lines of the card written in 3.0
    QStringList written40; // and in 4.0
};

// Without this overload GoogleTest would show a failing row as the bytes of the struct.
void PrintTo(const KeptCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no state of its own: what a test needs comes from its row, and GoogleTest makes a new
// fixture object for each row.
class KeptKinds : public testing::TestWithParam<KeptCase>
{
};

// Four steps for each row: read the card, let the row check the model, look for the expected lines
// in 3.0 and 4.0, then write and re-read in three versions. The row's lists name the exact text of
// a few lines; the dump comparison at the end catches a value that no list mentions.
TEST_P(KeptKinds, areReadIntoTheirPlaceAndWrittenBack)
{
    const KeptCase &c = GetParam();
    TvCard card;
    card.InsertFromBytes(cardOf(c.version, c.lines));
    // Fatal, because the next line takes the first contact and there would be nothing to index if
    // the card was not read.
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &contact = *card.vContacts()[0];
    c.holds(contact);
    const QStringList lines30 = writtenLines(contact, vv30);
    for (const QString &line : c.written30)
        EXPECT_TRUE(lines30.contains(line)) << "3.0 lacks " << line.toStdString() << " in\n"
                                            << lines30.join(u'\n').toStdString();
    const QStringList lines40 = writtenLines(contact, vv40);
    for (const QString &line : c.written40)
        EXPECT_TRUE(lines40.contains(line)) << "4.0 lacks " << line.toStdString() << " in\n"
                                            << lines40.join(u'\n').toStdString();
    // And read back from each version, the model holds the same.
    for (TvCardVersion version : { vv21, vv30, vv40 }) {
        // Each version starts from the first contact, not from the previous re-read, so a loss in
        // 2.1 is reported for 2.1 and does not spread into the results for 3.0 and 4.0.
        TvCard again;
        again.InsertFromBytes(ContactToString(contact, version).toUtf8());
        ASSERT_EQ(again.vContacts().Count(), 1);
        const QStringList held = ContactDump::lines(contact);
        // firstDifference gives an empty string when the two dumps agree. withoutStamps gets the
        // first dump beside the new one, so the comparison is made on its result and not on the
        // raw second dump.
        EXPECT_EQ(ContactDump::firstDifference(
                      held, ContactDump::withoutStamps(held, ContactDump::lines(*again.vContacts()[0]))),
            std::string())
            << "written in version " << int(version) << ":\n"
            << ContactToString(contact, version).toStdString();
    }
}

// In these literals "\r\n" ends a line of the card, while "\\n" is a backslash and an n on the
// card, vCard's escape for a line break inside a value. In the same way "\\," is an escaped comma.
const KeptCase s_keptCases[] = {
    { "nameParts", "3.0", "N:Doe;Jane;Ann;Dr.;PhD\r\n",
        [](const TvContact &c) {
            // N has its parts in a fixed order: family, given, additional, prefix, suffix. "Dr."
            // is the fourth and "PhD" the fifth, so a reader that stopped after three parts would
            // lose both.
            EXPECT_EQ(c.NamePrefix(), u"Dr."_qs);
            EXPECT_EQ(c.NameSuffix(), u"PhD"_qs);
        },
        { u"N:Doe;Jane;Ann;Dr.;PhD"_qs }, { u"N:Doe;Jane;Ann;Dr.;PhD"_qs } },
    { "repeatedTexts", "3.0",
        "NICKNAME:JD\r\nNICKNAME:Janie\r\nTITLE:CEO\r\nTITLE:Chair\r\nROLE:Lead\r\nROLE:Mentor\r\n"
        "NOTE:first\\nnote\r\nNOTE:second\r\n",
        [](const TvContact &c) {
            // The singular getters answer with the first line's value, the plural ones with the
            // values of both lines in card order: NickName() is "JD", NickNames() is "JD" and
            // "Janie".
            EXPECT_EQ(c.NickName(), u"JD"_qs);
            EXPECT_EQ(c.NickNames(), (QStringList { u"JD"_qs, u"Janie"_qs }));
            EXPECT_EQ(c.JobTitle(), u"CEO"_qs);
            EXPECT_EQ(c.JobTitles(), (QStringList { u"CEO"_qs, u"Chair"_qs }));
            EXPECT_EQ(c.Professions(), (QStringList { u"Lead"_qs, u"Mentor"_qs }));
            // A note is a list of its text lines, so "first\nnote" gives two strings in one note.
            // Notes() has one such list for each NOTE line: size 2 here, not 3.
            EXPECT_EQ(c.Note(), (QStringList { u"first"_qs, u"note"_qs }));
            ASSERT_EQ(c.Notes().size(), 2);
            EXPECT_EQ(c.Notes()[1], QStringList { u"second"_qs });
        },
        { u"NICKNAME:Janie"_qs, u"TITLE:CEO"_qs, u"TITLE:Chair"_qs, u"ROLE:Mentor"_qs, u"NOTE:second"_qs },
        { u"NICKNAME:Janie"_qs, u"TITLE:Chair"_qs } },
    { "organisations", "3.0", "ORG:Acme;Sales;East;Team 4\r\nORG:Board\\, Inc.\r\n",
        [](const TvContact &c) {
            // Company and Department are the first two components of the first ORG. The deeper
            // units, "East" and "Team 4", are reached through Organizations(), which holds a list
            // of components for each ORG line.
            EXPECT_EQ(c.Company(), u"Acme"_qs);
            EXPECT_EQ(c.Department(), u"Sales"_qs);
            ASSERT_EQ(c.Organizations().size(), 2);
            EXPECT_EQ(c.Organizations()[0], (QStringList { u"Acme"_qs, u"Sales"_qs, u"East"_qs, u"Team 4"_qs }));
            // The escaped comma belongs to the name, so this ORG has a single component, "Board,
            // Inc.", and the comma gets its backslash back when written.
            EXPECT_EQ(c.Organizations()[1], QStringList { u"Board, Inc."_qs });
        },
        { u"ORG:Acme;Sales;East;Team 4"_qs, u"ORG:Board\\, Inc."_qs }, { u"ORG:Acme;Sales;East;Team 4"_qs } },
    { "categoriesOfEveryLine", "3.0", "CATEGORIES:Work,Friends\r\nCATEGORIES:Golf\r\n",
        [](const TvContact &c) {
            // Two CATEGORIES lines are merged into one flat list, in card order, and leave as a
            // single line: "Work,Friends" and "Golf" become "Work,Friends,Golf".
            EXPECT_EQ(c.Categories(), (QStringList { u"Work"_qs, u"Friends"_qs, u"Golf"_qs }));
        },
        { u"CATEGORIES:Work,Friends,Golf"_qs }, {} },
    { "urlsWithTypesAndLabels", "3.0",
        "URL;TYPE=HOME:https://jane.example\r\nitem1.URL:https://blog.example\r\n"
        "item1.X-ABLabel:_$!<HomePage>!$_\r\nURL;TYPE=x-blog:https://x.example\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(c.WebsiteURL(), u"https://jane.example"_qs);
            ASSERT_EQ(c.Websites().Count(), 3);
            EXPECT_EQ(c.Websites()[0]->WebsiteType, ftHome);
            // The group prefix ties the X-ABLabel line to the URL: both carry "item1", so the
            // label ends up on that website and not on the ones around it.
            EXPECT_EQ(c.Websites()[1]->Group(), u"item1"_qs);
            // The label keeps its wrapper characters, since the written line must show them again
            // exactly.
            EXPECT_EQ(c.Websites()[1]->Label(), u"_$!<HomePage>!$_"_qs);
            // HOME has a field value of its own (ftHome), but "x-blog" has none and stays behind
            // as a TYPE parameter, from which the written line gets it back.
            EXPECT_EQ(c.Websites()[2]->Parameters(), (TvParameters { { u"TYPE"_qs, u"x-blog"_qs } }));
            // A label that found its item is used up. Kept as another property as well, it would
            // be written twice.
            EXPECT_TRUE(c.OtherProperties().isEmpty());
        },
        { u"URL;TYPE=HOME:https://jane.example"_qs, u"item1.URL:https://blog.example"_qs,
            u"item1.X-ABLabel:_$!<HomePage>!$_"_qs, u"URL;TYPE=x-blog:https://x.example"_qs },
        { u"item1.URL:https://blog.example"_qs } },
    { "itemLabels", "3.0",
        "item1.EMAIL;type=INTERNET;type=pref:jane@example.com\r\nitem1.X-ABLabel:Private\r\n"
        "item2.TEL;type=CELL:+1 555 0100\r\nitem2.X-ABLabel:Boat\r\n"
        "item3.ADR;type=HOME:;;1 Main St;Town;;;\r\nitem3.X-ABLabel:Cabin\r\nitem3.X-ABADR:us\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.Emails().Count(), 1);
            EXPECT_EQ(c.Emails()[0]->Label(), u"Private"_qs);
            EXPECT_EQ(c.Emails()[0]->Group(), u"item1"_qs);
            EXPECT_TRUE(c.Emails()[0]->Preferred);
            EXPECT_TRUE(c.Emails()[0]->Parameters().isEmpty()) << "INTERNET and PREF have their fields";
            EXPECT_EQ(c.PhoneNumbers()[0]->Label(), u"Boat"_qs);
            EXPECT_EQ(c.Addresses()[0]->Label(), u"Cabin"_qs);
            // Only the X-ABLabel lines are taken up by their items. X-ABADR of the same group
            // stays a property on its own and keeps "item3", so that in the output it still
            // belongs to the address.
            ASSERT_EQ(c.OtherProperties().Count(), 1);
            EXPECT_EQ(c.OtherProperties()[0]->Group(), u"item3"_qs);
            EXPECT_EQ(c.OtherProperties()[0]->Name(), u"X-ABADR"_qs);
        },
        { u"item1.X-ABLabel:Private"_qs, u"item2.X-ABLabel:Boat"_qs, u"item3.X-ABLabel:Cabin"_qs,
            u"item3.X-ABADR:us"_qs, u"item2.TEL;TYPE=CELL:+1 555 0100"_qs },
        { u"item1.X-ABLabel:Private"_qs } },
    { "labelBeforeItsItem", "2.1",
        "item1.X-ABLabel;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Priv=C3=A9\r\nitem1.EMAIL:a@example.com\r\n"
        "item2.X-ABLabel:\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.Emails().Count(), 1);
            // The label comes before the e-mail it names, so it has to wait for an item of group
            // "item1". Its bytes C3 A9, written =C3=A9, are the UTF-8 form of one letter:
            // "Priv=C3=A9" is "Privé".
            EXPECT_EQ(c.Emails()[0]->Label(), u"Privé"_qs);
            EXPECT_TRUE(c.OtherProperties().isEmpty()) << "an empty label names nothing";
        },
        { u"item1.X-ABLabel:Privé"_qs }, { u"item1.X-ABLabel:Privé"_qs } },
    { "unknownParametersOfItems", "3.0",
        "EMAIL;TYPE=INTERNET;X-EVOLUTION-UI-SLOT=1:jane@example.com\r\nTEL;TYPE=CELL,IPHONE:+1 555 0101\r\n"
        "ADR;TYPE=WORK,POSTAL:;;2 Road;City;;;\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(c.Emails()[0]->Parameters(), (TvParameters { { u"X-EVOLUTION-UI-SLOT"_qs, u"1"_qs } }));
            // A TYPE list is taken apart value by value: CELL goes to the field, and IPHONE is
            // left as a parameter. That is why the written line has two TYPE parameters in place
            // of the one list.
            EXPECT_EQ(c.PhoneNumbers()[0]->Parameters(), (TvParameters { { u"TYPE"_qs, u"IPHONE"_qs } }));
            EXPECT_EQ(c.Addresses()[0]->Parameters(), (TvParameters { { u"TYPE"_qs, u"POSTAL"_qs } }));
        },
        { u"EMAIL;TYPE=INTERNET;X-EVOLUTION-UI-SLOT=1:jane@example.com"_qs,
            u"TEL;TYPE=CELL;TYPE=IPHONE:+1 555 0101"_qs },
        {} },
    { "instantMessaging", "3.0",
        "IMPP;TYPE=home:xmpp:jane@example.com\r\nX-SKYPE:jane.doe\r\nX-JABBER;TYPE=WORK:jd@work.example\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.Impps().Count(), 3);
            // The property name is remembered with the address. The three lines share one list,
            // and without the name X-SKYPE and X-JABBER could not be written back as what they
            // were.
            EXPECT_EQ(c.Impps()[0]->Property, u"IMPP"_qs);
            // The value starts after the first colon of the line and keeps its own "xmpp:" scheme.
            EXPECT_EQ(c.Impps()[0]->Address, u"xmpp:jane@example.com"_qs);
            EXPECT_EQ(c.Impps()[0]->ImppType, ftHome);
            EXPECT_EQ(c.Impps()[1]->Property, u"X-SKYPE"_qs);
            EXPECT_EQ(c.Impps()[2]->ImppType, ftWork);
        },
        { u"IMPP;TYPE=HOME:xmpp:jane@example.com"_qs, u"X-SKYPE:jane.doe"_qs,
            u"X-JABBER;TYPE=WORK:jd@work.example"_qs },
        { u"IMPP;TYPE=HOME:xmpp:jane@example.com"_qs } },
    { "anniversaryAndAppleDates", "4.0",
        "ANNIVERSARY:20090808\r\nitem1.X-ABDATE;type=pref:2010-06-01\r\nitem1.X-ABLabel:_$!<Anniversary>!$_\r\n"
        "item2.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-03-15\r\nitem2.X-ABLabel:Name day\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.Events().Count(), 3);
            EXPECT_EQ(c.Events()[0]->Property, u"ANNIVERSARY"_qs);
            EXPECT_EQ(DateTime::toDate(c.Events()[0]->Date.ToDate()), QDate(2009, 8, 8));
            EXPECT_EQ(c.Events()[1]->Label(), u"_$!<Anniversary>!$_"_qs);
            // Unlike an e-mail, which has a Preferred field, an event keeps type=pref among its
            // parameters.
            EXPECT_EQ(c.Events()[1]->Parameters(), (TvParameters { { u"TYPE"_qs, u"pref"_qs } }));
            // The value 1604-03-15 with X-APPLE-OMIT-YEAR=1604 is held as year 0, month 3, so no
            // caller sees 1604 as a real year. The writer must put both the year and the parameter
            // back, as the expected 3.0 line shows.
            EXPECT_EQ(c.Events()[2]->Date.Year(), 0) << "Apple's placeholder year is no year";
            EXPECT_EQ(c.Events()[2]->Date.Month(), 3);
            EXPECT_EQ(c.Events()[2]->Label(), u"Name day"_qs);
        },
        { u"X-ANNIVERSARY:20090808"_qs, u"item1.X-ABDATE;TYPE=pref:2010-06-01"_qs,
            u"item2.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1604-03-15"_qs, u"item2.X-ABLabel:Name day"_qs },
        { u"ANNIVERSARY:20090808"_qs } },
    { "birthdaysKeptAsWritten", "4.0", "BDAY;VALUE=text:circa 1800\r\nX-EVOLUTION-ANNIVERSARY:--0501\r\n",
        [](const TvContact &c) {
            // BirthDay() is a plain date number and gives 0.0 when there is no full date. The text
            // is held by BirthDate(), so code that looks at BirthDay() alone would take this
            // birthday for a missing one.
            EXPECT_EQ(c.BirthDay(), 0.0);
            EXPECT_TRUE(c.BirthDate().IsText());
            EXPECT_EQ(c.BirthDate().Text(), u"circa 1800"_qs);
            ASSERT_EQ(c.Events().Count(), 1);
            // "--0501" has two dashes where the year would be: month 5, day 1.
            EXPECT_EQ(c.Events()[0]->Date.Month(), 5);
            EXPECT_EQ(c.Events()[0]->Date.Day(), 1);
        },
        { u"BDAY;VALUE=text:circa 1800"_qs, u"X-EVOLUTION-ANNIVERSARY:--0501"_qs },
        { u"BDAY;VALUE=text:circa 1800"_qs } },
    { "birthdayWithoutAYear", "3.0", "BDAY:--0501\r\n",
        [](const TvContact &c) {
            // A day without a year is no full date, so BirthDay() is 0.0 here too, and month and
            // day have to be asked of BirthDate().
            EXPECT_EQ(c.BirthDay(), 0.0);
            EXPECT_EQ(c.BirthDate().Month(), 5);
        },
        { u"BDAY:--0501"_qs }, { u"BDAY:--0501"_qs } },
    { "birthdayWithATime", "4.0", "BDAY:19530407T1000\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(DateTime::toDate(c.BirthDay()), QDate(1953, 4, 7));
            // The date number alone would lose the T1000 part; HasTime() shows that the time was
            // kept for the written line.
            EXPECT_TRUE(c.BirthDate().HasTime());
        },
        { u"BDAY:19530407T1000"_qs }, {} },
    { "genderAndRelations", "4.0",
        "GENDER:F;she/her\r\nRELATED;TYPE=spouse;VALUE=text:John Doe\r\n"
        "RELATED;TYPE=friend:urn:uuid:03a0e51f-d1aa-4385-8a53-e29025acd8af\r\n",
        [](const TvContact &c) {
            // The sex and the free text after the semicolon stay together as one string. In 3.0,
            // which has neither property, GENDER and RELATED are written with "X-" before their
            // names.
            EXPECT_EQ(c.Gender(), u"F;she/her"_qs);
            ASSERT_EQ(c.Related().Count(), 2);
            EXPECT_EQ(c.Related()[0]->Value, u"John Doe"_qs);
            EXPECT_EQ(c.Related()[0]->RelationType, u"spouse"_qs);
            EXPECT_EQ(c.Related()[1]->RelationType, u"friend"_qs);
        },
        { u"X-GENDER:F;she/her"_qs, u"X-RELATED;TYPE=spouse;VALUE=text:John Doe"_qs },
        { u"GENDER:F;she/her"_qs, u"RELATED;TYPE=friend:urn:uuid:03a0e51f-d1aa-4385-8a53-e29025acd8af"_qs } },
    { "vendorRelatedNames", "3.0",
        "item1.X-ABRELATEDNAMES;type=pref:Anna\r\nitem1.X-ABLabel:_$!<Sister>!$_\r\n"
        "X-EVOLUTION-SPOUSE:John\r\nX-EVOLUTION-MANAGER:Boss\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.Related().Count(), 3);
            EXPECT_EQ(c.Related()[0]->Label(), u"_$!<Sister>!$_"_qs);
            // The relation comes from the TYPE parameter as it stands, even where that is "pref".
            // For the X-EVOLUTION lines it comes from the end of the property name:
            // X-EVOLUTION-SPOUSE gives "spouse".
            EXPECT_EQ(c.Related()[0]->RelationType, u"pref"_qs);
            EXPECT_EQ(c.Related()[1]->RelationType, u"spouse"_qs);
            EXPECT_EQ(c.Related()[2]->RelationType, u"manager"_qs);
        },
        { u"item1.X-ABRELATEDNAMES;TYPE=pref:Anna"_qs, u"item1.X-ABLabel:_$!<Sister>!$_"_qs,
            u"X-EVOLUTION-SPOUSE:John"_qs, u"X-EVOLUTION-MANAGER:Boss"_qs },
        { u"X-EVOLUTION-SPOUSE:John"_qs } },
    { "otherPropertiesVerbatim", "3.0",
        "X-PHONETIC-FIRST-NAME:Jeyn\r\nitem9.X-CUSTOM;X-FOO=\"a:b\";bar:v\\,1;2\r\nKIND:individual\r\n"
        "FBURL;PREF=1:http://example.com/fb/jdoe\r\nCLASS:PRIVATE\r\nLANG;TYPE=work:en\r\n"
        "KEY;ENCODING=b;TYPE=PGP:MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhvcNAQEE\r\n"
        "SOUND;VALUE=uri:https://example.com/jane.wav\r\n",
        [](const TvContact &c) {
            // Each of the eight lines is kept, in card order; the indexes below depend on that
            // order: 1 is X-CUSTOM and 6 is KEY.
            ASSERT_EQ(c.OtherProperties().Count(), 8);
            const TvProperty &custom = *c.OtherProperties()[1];
            EXPECT_EQ(custom.Group(), u"item9"_qs);
            EXPECT_EQ(custom.Name(), u"X-CUSTOM"_qs);
            // The quotes are not part of the value a:b, but the colon in it needs them, so the
            // writer adds them again. A bare parameter such as "bar" is read as a TYPE and written
            // as TYPE=bar.
            EXPECT_EQ(custom.Parameters(), (TvParameters { { u"X-FOO"_qs, u"a:b"_qs }, { u"TYPE"_qs, u"bar"_qs } }));
            EXPECT_EQ(custom.Value, u"v\\,1;2"_qs) << "kept as written";
            // ENCODING=b is held as this flag, and the written line has it after the other
            // parameters: ENCODING=b;TYPE=PGP comes back as TYPE=PGP;ENCODING=b.
            EXPECT_TRUE(c.OtherProperties()[6]->Base64);
        },
        { u"X-PHONETIC-FIRST-NAME:Jeyn"_qs, u"item9.X-CUSTOM;X-FOO=\"a:b\";TYPE=bar:v\\,1;2"_qs,
            u"X-KIND:individual"_qs, u"FBURL;PREF=1:http://example.com/fb/jdoe"_qs, u"CLASS:PRIVATE"_qs,
            u"X-LANG;TYPE=work:en"_qs, u"KEY;TYPE=PGP;ENCODING=b:MIICajCCAdOgAwIBAgICBEUwDQYJKoZIhvcNAQEE"_qs,
            u"SOUND;VALUE=uri:https://example.com/jane.wav"_qs },
        { u"KIND:individual"_qs, u"LANG;TYPE=work:en"_qs } },
    // Inline data of a KEY, LOGO or SOUND is a data: URI in 4.0, of the media type its type
    // names, and comes back as the other versions' base64.
    { "binaryDataUris", "3.0",
        "KEY;ENCODING=b;TYPE=PGP:QUJD\r\nLOGO;ENCODING=b;TYPE=image/png:QUJD\r\nSOUND;ENCODING=b:QUJD\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.OtherProperties().Count(), 3);
            // The three lines differ in 4.0. PGP stays as TYPE and also gives
            // application/pgp-keys; image/png moves into the URI and leaves no TYPE; SOUND has no
            // type, so its URI names no media type ("data:;base64,"). Reading them back must still
            // give the same model.
            EXPECT_TRUE(c.OtherProperties()[1]->Base64);
        },
        { u"KEY;TYPE=PGP;ENCODING=b:QUJD"_qs, u"LOGO;TYPE=image/png;ENCODING=b:QUJD"_qs, u"SOUND;ENCODING=b:QUJD"_qs },
        { u"KEY;TYPE=PGP:data:application/pgp-keys;base64,QUJD"_qs, u"LOGO:data:image/png;base64,QUJD"_qs,
            u"SOUND:data:;base64,QUJD"_qs } },
    { "quotedPrintableVendorLine", "2.1",
        "X-ANDROID-CUSTOM;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:vnd.android.cursor.item/nickname;=C3=89lo=C3=AFse\r\n"
        "LABEL;HOME:an orphan label\r\n",
        [](const TvContact &c) {
            ASSERT_EQ(c.OtherProperties().Count(), 2);
            // The value is decoded (=C3=89 is "É", =C3=AF is "ï") but not split: the semicolon
            // stays in it, since the model does not know the parts of a property it has no field
            // for.
            EXPECT_EQ(c.OtherProperties()[0]->Value, u"vnd.android.cursor.item/nickname;Éloïse"_qs);
            EXPECT_TRUE(c.OtherProperties()[0]->Parameters().isEmpty()) << "its encoding is undone";
            EXPECT_EQ(c.OtherProperties()[1]->Name(), u"LABEL"_qs) << "a LABEL with no address before it";
        },
        { u"X-ANDROID-CUSTOM:vnd.android.cursor.item/nickname;Éloïse"_qs, u"LABEL;TYPE=HOME:an orphan label"_qs }, {} },
    // A second line of a one-value property is kept as read: it no longer replaces the first.
    { "secondOneValueLines", "3.0",
        "FN:Second\r\nN:Doe;Jane;;;\r\nN:Roe;Ann;;;\r\nUID:urn:uuid:1\r\nUID:urn:uuid:2\r\nBDAY:19800517\r\n"
        "BDAY;VALUE=text:circa 1980\r\nGEO:1.5;2.5\r\nGEO:3.5;4.5\r\nPHOTO;VALUE=uri:https://a.example/1.jpg\r\n"
        "PHOTO;VALUE=uri:https://a.example/2.jpg\r\nREV:20150105T070809Z\r\nREV:20160105T070809Z\r\n",
        [](const TvContact &c) {
            // This is the FN that cardOf puts before the row's lines, so it is the first one and
            // wins over "Second".
            EXPECT_EQ(c.FullName(), u"Jane Doe"_qs);
            EXPECT_EQ(c.LastName(), u"Doe"_qs);
            EXPECT_EQ(c.ID(), u"urn:uuid:1"_qs);
            EXPECT_EQ(DateTime::toDate(c.BirthDay()), QDate(1980, 5, 17));
            EXPECT_EQ(c.GeoLocation().Latitude, 1.5);
            EXPECT_EQ(c.PhotoURL(), u"https://a.example/1.jpg"_qs);
            EXPECT_EQ(DateTime::toDate(c.Updated()), QDate(2015, 1, 5));
            QStringList kept;
            for (const TvProperty *p : c.OtherProperties())
                kept << p->Header + u':' + p->Value;
            // Seven second lines are kept, in card order. VALUE=uri is missing from the PHOTO
            // header because each version has its own way to say it: the 3.0 line gets VALUE=uri
            // again and the 4.0 line has none.
            EXPECT_EQ(kept,
                (QStringList { u"FN:Second"_qs, u"N:Roe;Ann;;;"_qs, u"UID:urn:uuid:2"_qs,
                    u"BDAY;VALUE=text:circa 1980"_qs, u"GEO:3.5;4.5"_qs, u"PHOTO:https://a.example/2.jpg"_qs,
                    u"REV:20160105T070809Z"_qs }));
        },
        { u"FN:Jane Doe"_qs, u"FN:Second"_qs, u"N:Doe;Jane;;;"_qs, u"N:Roe;Ann;;;"_qs, u"UID:urn:uuid:1"_qs,
            u"UID:urn:uuid:2"_qs, u"BDAY:19800517"_qs, u"BDAY;VALUE=text:circa 1980"_qs, u"GEO:1.5;2.5"_qs,
            u"GEO:3.5;4.5"_qs, u"PHOTO;VALUE=uri:https://a.example/2.jpg"_qs, u"REV:20160105T070809Z"_qs },
        { u"FN:Second"_qs, u"N:Roe;Ann;;;"_qs, u"PHOTO:https://a.example/2.jpg"_qs } },
    // The parameters of a one-value property that the model has no field for stay with it.
    { "oneValueParameters", "4.0",
        "N;LANGUAGE=de:Doe;Jane;;;\r\nBDAY;X-FOO=1:19800517\r\nTITLE;LANGUAGE=en:CEO\r\nNOTE;X-A=y:hi\r\n"
        "UID;X-B=c:urn:uuid:x\r\nGEO;X-C=d:geo:1.5,2.5\r\nCATEGORIES;X-D=e:Golf\r\n",
        [](const TvContact &c) {
            // FieldParameters() is asked by property name. The value itself may change form while
            // the parameter stays: GEO;X-C=d holds geo:1.5,2.5 in 4.0 and 1.5;2.5 in 3.0.
            EXPECT_EQ(c.FieldParameters(u"N"), (TvParameters { { u"LANGUAGE"_qs, u"de"_qs } }));
            EXPECT_EQ(c.FieldParameters(u"BDAY"), (TvParameters { { u"X-FOO"_qs, u"1"_qs } }));
            EXPECT_EQ(c.LastName(), u"Doe"_qs);
            EXPECT_TRUE(c.OtherProperties().isEmpty());
        },
        { u"N;LANGUAGE=de:Doe;Jane;;;"_qs, u"BDAY;X-FOO=1:19800517"_qs, u"TITLE;LANGUAGE=en:CEO"_qs,
            u"NOTE;X-A=y:hi"_qs, u"UID;X-B=c:urn:uuid:x"_qs, u"GEO;X-C=d:1.5;2.5"_qs, u"CATEGORIES;X-D=e:Golf"_qs },
        { u"N;LANGUAGE=de:Doe;Jane;;;"_qs, u"GEO;X-C=d:geo:1.5,2.5"_qs } },
    // Values exactly as read: a note's final line break, a kept value of a line break
    // only (through 2.1's quoted-printable too), UID's scheme, REV's milliseconds.
    { "valuesAsRead", "3.0",
        "NOTE:a\\n\r\nNOTE:\\n\r\nX-FOO:\\n\r\nUID:urn:uuid:abc\r\nREV:2016-11-19T17:44:22.057Z\r\n",
        [](const TvContact &c) {
            // A final line break leaves an empty last string, so "a\n" is two strings. A note of
            // one line break is two empty strings, not an empty list: that keeps it apart from no
            // note.
            EXPECT_EQ(c.Note(), (QStringList { u"a"_qs, QString() }));
            ASSERT_EQ(c.Notes().size(), 2);
            EXPECT_EQ(c.Notes()[1], (QStringList { QString(), QString() }));
            ASSERT_EQ(c.OtherProperties().Count(), 1);
            // A kept property is not unescaped: its value is the two characters backslash and n,
            // unlike the NOTE above, where they became a line break.
            EXPECT_EQ(c.OtherProperties()[0]->Value, u"\\n"_qs);
            EXPECT_EQ(c.ID(), u"urn:uuid:abc"_qs);
            // The fraction .057 is 57 milliseconds and must come through the date number unharmed.
            // The 4.0 line has the same moment in the form without dashes and colons.
            EXPECT_EQ(DateTime::toDateTime(c.Updated()).time().msec(), 57);
        },
        { u"NOTE:a\\n"_qs, u"NOTE:\\n"_qs, u"X-FOO:\\n"_qs, u"UID:urn:uuid:abc"_qs,
            u"REV:2016-11-19T17:44:22.057Z"_qs },
        { u"REV:20161119T174422.057Z"_qs } },
    // An escaped comma in a name part is the part's own, not a separator of its values.
    { "escapedCommaInAName", "3.0", "N:Doe\\,Jr;John;Richter,James;;\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(c.LastName(), u"Doe,Jr"_qs);
            EXPECT_EQ(c.MiddleName(), u"Richter,James"_qs);
            // Once unescaped, "Doe,Jr" (one value) and "Richter,James" (two values) look alike.
            // The raw text is kept beside the parts because nothing else tells the writer which
            // comma needs a backslash.
            EXPECT_EQ(c.NameAsWritten(), u"Doe\\,Jr;John;Richter,James;;"_qs);
        },
        { u"N:Doe\\,Jr;John;Richter,James;;"_qs }, { u"N:Doe\\,Jr;John;Richter,James;;"_qs } },
    // A property the version lacks is "X-" and its name there: read back as the property.
    { "namesAVersionLacks", "2.1", "X-NICKNAME:JD\r\nX-CATEGORIES:Golf\r\nX-CLASS:PUBLIC\r\nLABEL:orphan\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(c.NickName(), u"JD"_qs);
            EXPECT_EQ(c.Categories(), QStringList { u"Golf"_qs });
            ASSERT_EQ(c.OtherProperties().Count(), 2);
            // The "X-" is dropped on reading because 2.1 has no CLASS. It comes back according to
            // the version written: 3.0 has CLASS and LABEL, while 4.0 has neither and gets X-CLASS
            // and X-LABEL.
            EXPECT_EQ(c.OtherProperties()[0]->Name(), u"CLASS"_qs);
            EXPECT_EQ(c.OtherProperties()[1]->Name(), u"LABEL"_qs);
        },
        { u"NICKNAME:JD"_qs, u"CATEGORIES:Golf"_qs, u"CLASS:PUBLIC"_qs, u"LABEL:orphan"_qs },
        { u"NICKNAME:JD"_qs, u"X-CLASS:PUBLIC"_qs, u"X-LABEL:orphan"_qs } },
    // An item of both types keeps both (the model's field type is the home one).
    { "homeAndWorkOnOneItem", "3.0",
        "EMAIL;TYPE=home,work:jane@example.com\r\nTEL;TYPE=WORK;TYPE=HOME:1\r\nADR;TYPE=\"Both work and home\":;;1 "
        "Main St;;;;\r\n",
        [](const TvContact &c) {
            EXPECT_EQ(c.Emails()[0]->EmailType, ftHome);
            EXPECT_EQ(c.Emails()[0]->Parameters(), (TvParameters { { u"TYPE"_qs, u"WORK"_qs } }));
            // The order on the line does not decide: WORK comes first here, yet the field is home
            // and WORK is what stays as a parameter.
            EXPECT_EQ(c.PhoneNumbers()[0]->FieldType, ftHome);
            EXPECT_EQ(c.Addresses()[0]->AddressType, ftHome);
        },
        { u"EMAIL;TYPE=INTERNET;TYPE=HOME;TYPE=WORK:jane@example.com"_qs, u"TEL;TYPE=HOME;TYPE=WORK:1"_qs,
            u"ADR;TYPE=HOME;TYPE=WORK,Both work and home:;;1 Main St;;;;"_qs },
        { u"EMAIL;TYPE=HOME;TYPE=WORK:jane@example.com"_qs } },
};

// The function builds the test's name from the row's, so a failure and a test filter both show the
// kind of value and not an index.
INSTANTIATE_TEST_SUITE_P(Cases, KeptKinds, testing::ValuesIn(s_keptCases),
    [](const testing::TestParamInfo<KeptCase> &param) { return std::string(param.param.name); });

// A label set on an item without a group gets a group no other item of the card uses.
TEST(KeptLabels, anItemWithALabelAndNoGroupGetsAFreeGroup)
{
    TvContact contact;
    TvEmail *grouped = contact.EmailsRef().Add();
    grouped->EmailAddress = u"a@example.com"_qs;
    // With ftOther no HOME or WORK is written, which is why the expected line has TYPE=INTERNET
    // alone.
    grouped->EmailType = ftOther;
    // Takes the first name the writer might choose, so the second e-mail has to get "item2".
    grouped->SetGroup(u"item1"_qs);
    grouped->SetLabel(u"First"_qs);
    TvEmail *bare = contact.EmailsRef().Add();
    bare->EmailAddress = u"b@example.com"_qs;
    bare->EmailType = ftOther;
    bare->SetLabel(u"Second"_qs);
    const QStringList lines = writtenLines(contact, vv30);
    // Both lines are needed: a label reaches its e-mail only if the two carry the same group.
    EXPECT_TRUE(lines.contains(u"item2.EMAIL;TYPE=INTERNET:b@example.com"_qs)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"item2.X-ABLabel:Second"_qs));
    EXPECT_TRUE(lines.contains(u"item1.X-ABLabel:First"_qs));
}

// A byte-order mark inside the text (files joined by cat) does not make its line a
// property of another name: the e-mail stays an e-mail, and nothing is kept twice.
TEST(KeptNames, aByteOrderMarkBeforeANameIsNoPartOfIt)
{
    TvCard card;
    // The mark stands in the middle of the card, where stripping it from the start of the text
    // would not help. The literal is split after \xBF because a hex escape takes in every hex
    // digit that follows, and the E of EMAIL is one.
    card.InsertFromBytes(cardOf("3.0",
        "\xEF\xBB\xBF"
        "EMAIL;TYPE=HOME:bob@example.com\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &contact = *card.vContacts()[0];
    ASSERT_EQ(contact.Emails().Count(), 1);
    EXPECT_EQ(contact.Emails()[0]->EmailAddress, u"bob@example.com"_qs);
    EXPECT_TRUE(contact.OtherProperties().isEmpty());
}

// A BEGIN or END line that starts or ends no card is not kept: written back, it would.
TEST(KeptNames, aBrokenFrameLineIsNotKeptAsAProperty)
{
    TvCard card;
    // The first line has a control byte after VCARD and the second a longer word, so neither is a
    // frame line. TEL comes after both to show that the card is still open there.
    card.InsertFromBytes(cardOf("2.1", "END:VCARD\x02\r\nBEGIN:VCARDS\r\nTEL:1\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &contact = *card.vContacts()[0];
    EXPECT_TRUE(contact.OtherProperties().isEmpty());
    TvCard again;
    again.InsertFromBytes(ContactToString(contact, vv21).toUtf8());
    ASSERT_EQ(again.vContacts().Count(), 1);
    // The re-read card must still have its number: a stray END in the output would have closed the
    // card before TEL.
    EXPECT_EQ(again.vContacts()[0]->PhoneNumbers().Count(), 1);
}

// The copy of a contact holds everything the contact holds.
TEST(KeptCopies, assignCopiesEveryKeptValue)
{
    TvCard card;
    card.InsertFromBytes(cardOf("3.0",
        "N;LANGUAGE=en:Doe\\,Jr;Jane;;Dr.;PhD\r\nTITLE:A\r\nTITLE:B\r\nORG:X;Y;Z\r\nitem1.EMAIL:j@example.com\r\n"
        "item1.X-ABLabel:Mine\r\nIMPP:sip:j@example.com\r\nX-ABDATE:2001-01-01\r\nX-EVOLUTION-SPOUSE:J\r\n"
        "BDAY:--0102\r\nX-ODD;A=1:value\r\nURL;TYPE=WORK:https://w.example\r\n"));
    const TvContact &original = *card.vContacts()[0];
    TvContact copy;
    copy.Assign(&original);
    EXPECT_EQ(ContactDump::firstDifference(ContactDump::lines(original), ContactDump::lines(copy)), std::string());
    // Two empty dumps would be equal too; the minimum size makes sure that the comparison above
    // had something to compare.
    EXPECT_GT(ContactDump::lines(copy).size(), 12);
    EXPECT_EQ(copy.NameAsWritten(), u"Doe\\,Jr;Jane;;Dr.;PhD"_qs);
    EXPECT_EQ(copy.FieldParameters(u"N"), (TvParameters { { u"LANGUAGE"_qs, u"en"_qs } }));
}

// N as written says which comma is the name's own only while the parts are what it says:
// a name changed after reading is written from its parts; 2.1 writes every comma as is.
TEST(KeptName, theNameAsWrittenIsUsedOnlyForTheSameParts)
{
    TvCard card;
    card.InsertFromBytes(cardOf("3.0", "N:Doe\\,Jr;John;Richter,James;;\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    // Not const, unlike in the other tests: the name is changed below.
    TvContact &contact = *card.vContacts()[0];
    EXPECT_TRUE(writtenLines(contact, vv30).contains(u"N:Doe\\,Jr;John;Richter,James;;"_qs));
    // 2.1 has no escape for a comma, so the same name loses its backslash there.
    EXPECT_TRUE(writtenLines(contact, vv21).contains(u"N:Doe,Jr;John;Richter,James;;"_qs));
    // One changed part is enough: the written form still says "John", so the whole N is built from
    // the parts, and the comma of "Doe,Jr" is then written as the parts hold it.
    contact.SetFirstName(u"Jack"_qs);
    EXPECT_TRUE(writtenLines(contact, vv30).contains(u"N:Doe,Jr;Jack;Richter,James;;"_qs))
        << writtenLines(contact, vv30).join(u'\n').toStdString();
    // A 2.1 comma is the name's own: 3.0 escapes it.
    TvCard old;
    old.InsertFromBytes(cardOf("2.1", "N:Doe,Jr;John;;;\r\n"));
    ASSERT_EQ(old.vContacts().Count(), 1);
    EXPECT_TRUE(writtenLines(*old.vContacts()[0], vv30).contains(u"N:Doe\\,Jr;John;;;"_qs));
}

// What a 4.0 card lacks a line for in 3.0 comes back under the name it had.
TEST(KeptCorpus, everyFileComesBackWholeFrom30To40To30)
{
    const QString root = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    // A checkout without the shared corpus skips the test and does not fail it.
    if (!QFile::exists(root))
        GTEST_SKIP() << "no corpus at " << root.toStdString();
    int files = 0, contacts = 0;
    QDirIterator it(
        root, { QStringLiteral("*.vcf"), QStringLiteral("*.VCF") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        TvCard original;
        original.LoadFromFile(path);
        ++files;
        for (const TvContact *contact : original.vContacts()) {
            ++contacts;
            // The two steps are chained: the 3.0 text is made from the contact read out of the 4.0
            // text, so whatever the 4.0 form does not carry is missing at the end.
            TvCard as40;
            as40.InsertFromBytes(ContactToString(*contact, vv40).toUtf8());
            // Fatal, and so ends the whole walk, since the next step indexes the contact. A
            // difference in content, below, is only added as a failure, and the walk goes on to
            // the other files.
            ASSERT_EQ(as40.vContacts().Count(), 1) << path.toStdString();
            TvCard as30;
            as30.InsertFromBytes(ContactToString(*as40.vContacts()[0], vv30).toUtf8());
            ASSERT_EQ(as30.vContacts().Count(), 1) << path.toStdString();
            // 3.0 and 4.0 have one line break ("\n"): a lone CR comes back as one.
            const auto breaks = [](QStringList dump) {
                // The pair must be replaced before the lone CR: the other way round, CR LF would
                // turn into two line breaks. The dump is taken by value, so the caller's list is
                // not touched.
                for (QString &line : dump)
                    line.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
                return dump;
            };
            const QStringList before = breaks(ContactDump::lines(*contact));
            const QStringList after
                = ContactDump::withoutStamps(before, breaks(ContactDump::lines(*as30.vContacts()[0])));
            const std::string difference = ContactDump::firstDifference(before, after);
            if (!difference.empty())
                ADD_FAILURE() << path.toStdString() << ", contact " << contact->FullName().toStdString() << ": "
                              << difference;
        }
    }
    // An empty corpus folder would pass without testing anything; the two counts turn that into a
    // failure.
    EXPECT_GT(files, 0);
    EXPECT_GT(contacts, 0);
}

// The names of the properties of a text that hold a value, upper case, a 4.0 name that
// versions before 4.0 write with "X-" without it (TIMEZONE is written TZ). PRODID is left
// out: the writer names the program that writes, not the one that wrote the card.
std::set<QByteArray> propertyNames(const QByteArray &text)
{
    // A set: a name counts once however many lines have it, so the result tells which properties
    // occur and not how often.
    std::set<QByteArray> names;
    VCardLineReader lines(text);
    VCardProperty property;
    // Holds until the first VERSION line and then changes with each one, so in a text of several
    // cards a name is judged by the version of its own card.
    TvCardVersion version = vv30;
    while (lines.next(property)) {
        QByteArray name = property.name.toByteArray().toUpper();
        if (name == "VERSION") {
            const QByteArray value = property.valueBytes();
            // Any value that contains neither 2.1 nor 4.0 counts as 3.0.
            version = value.contains("2.1") ? vv21 : value.contains("4.0") ? vv40 : vv30;
        }
        // A line with a blank value holds nothing to lose, so its name is not demanded of the
        // output.
        if (trimmedView(property.valueBytes()).isEmpty() || name == "PRODID")
            continue;
        // These five lose their "X-" whatever the version, so X-GENDER of a 3.0 card and GENDER of
        // a 4.0 card count as the same name. The version check after the loop then finds no "X-"
        // left on them.
        for (const char *newer : { "KIND", "GENDER", "ANNIVERSARY", "RELATED", "LANG" })
            if (name == QByteArray("X-") + newer)
                name = newer;
        // A name the version lacks is written "X-" and the name (X-NICKNAME in 2.1).
        if (name.startsWith("X-") && vCardVersionLacks(version, QString::fromLatin1(name.sliced(2))))
            name = name.sliced(2);
        names.insert(name == "TIMEZONE" ? QByteArray("TZ") : name);
    }
    return names;
}

// Every property name of a UTF-8 corpus file is written back when its cards are written in
// their own versions: what the reader does not take into the model shows here.
TEST(KeptCorpus, everyPropertyOfAFileIsWrittenBack)
{
    const QString root = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QFile::exists(root))
        GTEST_SKIP() << "no corpus at " << root.toStdString();
    int files = 0;
    QDirIterator it(
        root, { QStringLiteral("*.vcf"), QStringLiteral("*.VCF") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Bytes that are not valid UTF-8 are replaced in decoding, so encoding them again gives a
        // different text. A zero byte is valid UTF-8 and survives that, hence its own check.
        if (QString::fromUtf8(bytes).toUtf8() != bytes || bytes.contains('\0'))
            continue; // not UTF-8: its names are not read by bytes here
        TvCard card;
        card.InsertFromBytes(bytes);
        QByteArray written;
        // The cards of a file are joined before the names are taken, so the test sees a name lost
        // from the whole file, not one lost from a single card while another card still has it.
        for (const TvContact *contact : card.vContacts())
            written += ContactToString(*contact).toUtf8() + "\r\n";
        const std::set<QByteArray> out = propertyNames(written);
        for (const QByteArray &name : propertyNames(bytes))
            EXPECT_TRUE(out.count(name)) << path.toStdString() << " loses " << name.toStdString();
        // Counted after the UTF-8 check: a corpus in which every file was skipped fails below.
        ++files;
    }
    EXPECT_GT(files, 0);
}

// The physical lines of a card as written (CR LF removed).
QStringList physicalLines(const QString &text)
{
    // Nothing is trimmed here, unlike in writtenLines: the blanks at the start of a line are what
    // the folding test looks at. The text's last CR LF leaves one empty string, which is removed.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Faults the independent readers found in the corpus outputs, each with its minimal input.
TEST(KeptForReaders, aFoldedLineNeverContinuesWithABlank)
{
    // Folding at 75 octets fell just before the blank of "by engine": "by" CR LF and two
    // blanks, which a 2.1 reader unfolds by dropping both ("byengine").
    const char *value
        = "has to be stored internally by engine and preserved in testExtensions test\\; never sent to a peer";
    // Nine combinations, three versions read by three written. SCOPED_TRACE names the version read
    // in a failure, and the messages name the one written.
    for (const char *version : { "2.1", "3.0", "4.0" }) {
        SCOPED_TRACE(version);
        TvCard card;
        // The note adds 200 octets with a blank at every fifth place, so that its folds too fall
        // near blanks.
        card.InsertFromBytes(cardOf(version,
            (QByteArray("X-FOOBAR-EXTENSION;X-FOOBAR-PARAMETER=foobar:") + value
                + "\r\nNOTE:" + QByteArray("word ").repeated(40) + "\r\n")
                .constData()));
        ASSERT_EQ(card.vContacts().Count(), 1);
        for (TvCardVersion out : { vv21, vv30, vv40 }) {
            const QStringList lines = physicalLines(ContactToString(*card.vContacts()[0], out));
            QString unfolded;
            for (const QString &line : lines) {
                EXPECT_FALSE(line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String(" \t")))
                    << int(out) << ": " << line.toStdString();
                // 75 octets of content and the blank that marks a continuation. The size is taken
                // in UTF-8, since the limit counts octets and not characters.
                EXPECT_LE(line.toUtf8().size(), 76);
                // Undoes the folding: a continuation loses exactly one blank and joins the line
                // before it; any other line starts a new one. The long value must then be there
                // again without a gap.
                if (line.startsWith(u' '))
                    unfolded += line.mid(1);
                else
                    unfolded += u'\n' + line;
            }
            EXPECT_TRUE(unfolded.contains(
                QLatin1String("X-FOOBAR-EXTENSION;X-FOOBAR-PARAMETER=foobar:") + QLatin1String(value)))
                << int(out) << unfolded.toStdString();
        }
    }
}

TEST(KeptForReaders, kept21Base64DataEndsBeforeTheNextProperty)
{
    // 2.1 base64 data runs on until an empty line: a kept X- line of base64 data is ended
    // by one, as a photo is, and the property after it stays a property.
    TvCard card;
    card.InsertFromBytes(cardOf("3.0", "X-KEYDATA;ENCODING=b:QUJDREVG\r\nX-AFTER:kept\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    const QString written = ContactToString(*card.vContacts()[0], vv21);
    // Compared as raw text and not through writtenLines, because the place of the empty line,
    // directly after the data, is what matters.
    EXPECT_TRUE(written.contains(u"X-KEYDATA;ENCODING=BASE64:QUJDREVG\r\n\r\nX-AFTER:kept\r\n"_qs))
        << written.toStdString();
    TvCard back;
    back.InsertFromBytes(written.toUtf8());
    ASSERT_EQ(back.vContacts().Count(), 1);
    QStringList names;
    for (const TvProperty *property : back.vContacts()[0]->OtherProperties())
        names << property->Name() + u':' + property->Value;
    // Had the data run on, the second line would be part of the first value and X-AFTER would be
    // missing from this list.
    EXPECT_EQ(names, QStringList({ u"X-KEYDATA:QUJDREVG"_qs, u"X-AFTER:kept"_qs }));
}

TEST(KeptForReaders, aKeyThatIsAUrlSaysSoBefore40)
{
    // KEY is binary data in 2.1 and 3.0 unless VALUE says otherwise: the URL of a 4.0 KEY
    // came back empty from a strict reader.
    TvCard card;
    // Three cases in one card: a KEY with no VALUE, a SOUND that has one, and a property whose
    // name merely ends in KEY and must stay as it is.
    card.InsertFromBytes(cardOf("4.0",
        "KEY;MEDIATYPE=application/pgp-keys:https://example.org/jane.asc\r\n"
        "SOUND;VALUE=uri:https://example.org/jane.ogg\r\n"
        "X-NOTE-KEY:https://example.org/other\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &contact = *card.vContacts()[0];
    // The same address is marked in each version's own word: VALUE=URL in 2.1, VALUE=uri in 3.0,
    // and nothing in 4.0.
    struct
    {
        TvCardVersion version;
        const char *key;
        const char *sound;
    } cases[] = {
        { vv21, "KEY;MEDIATYPE=application/pgp-keys;VALUE=URL:https://example.org/jane.asc",
            "SOUND;VALUE=URL:https://example.org/jane.ogg" },
        { vv30, "KEY;MEDIATYPE=application/pgp-keys;VALUE=uri:https://example.org/jane.asc",
            "SOUND;VALUE=uri:https://example.org/jane.ogg" },
        { vv40, "KEY;MEDIATYPE=application/pgp-keys:https://example.org/jane.asc",
            "SOUND:https://example.org/jane.ogg" },
    };
    for (const auto &c : cases) {
        const QStringList lines = writtenLines(contact, c.version);
        EXPECT_TRUE(lines.contains(QLatin1String(c.key))) << lines.join(u'\n').toStdString();
        // A VALUE it had is the version's (4.0 needs none), and other properties get none.
        EXPECT_TRUE(lines.contains(QLatin1String(c.sound))) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(QLatin1String("X-NOTE-KEY:https://example.org/other")));
    }
    // A 3.0 KEY that says VALUE=uri says it once, and the 4.0 card it makes keeps the URL.
    TvCard card30;
    // The parameter is already there when the card is read, so the exact match below also shows
    // that the writer does not add a second one.
    card30.InsertFromBytes(cardOf("3.0", "KEY;VALUE=uri:https://example.org/jane.asc\r\n"));
    ASSERT_EQ(card30.vContacts().Count(), 1);
    EXPECT_TRUE(writtenLines(*card30.vContacts()[0], vv30)
                    .contains(QLatin1String("KEY;VALUE=uri:https://example.org/jane.asc")));
    EXPECT_TRUE(writtenLines(*card30.vContacts()[0], vv40).contains(QLatin1String("KEY:https://example.org/jane.asc")));
}

TEST(KeptForReaders, a21TypeThatIsNoWordIsWrittenAsTypeEquals)
{
    // A bare 2.1 parameter is a word of ASCII letters: "TEL;费:1" is refused by a 2.1
    // reader, so such a kept type stays TYPE=费.
    TvCard card;
    // The three bytes are the UTF-8 form of one character that is not ASCII. The type is quoted in
    // the 3.0 input, and the 2.1 line has it without quotes.
    card.InsertFromBytes(cardOf("3.0", "TEL;TYPE=\"\xe8\xb4\xb9\":1\r\n"));
    ASSERT_EQ(card.vContacts().Count(), 1);
    const QStringList lines = writtenLines(*card.vContacts()[0], vv21);
    EXPECT_TRUE(lines.contains(QString::fromUtf8("TEL;TYPE=\xe8\xb4\xb9:1"))) << lines.join(u'\n').toStdString();
}

} // namespace
