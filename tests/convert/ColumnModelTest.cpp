// SPDX-License-Identifier: GPL-3.0-or-later
// The export table's columns, the pickers and the display name.
#include "ColumnModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TvEmail *addEmail(TvContact &c, const QString &address, TvFieldType type)
{
    TvEmail *e = c.EmailsRef().Add();
    e->EmailAddress = address;
    e->EmailType = type;
    return e;
}

TvPhone *addPhone(TvContact &c, const QString &number, TvFieldType field, TvPhoneTypes types = {})
{
    TvPhone *p = c.PhoneNumbersRef().Add();
    p->PhoneNumber = number;
    p->FieldType = field;
    p->PhoneType = types;
    return p;
}

TvAddress *addAddress(TvContact &c, const QString &street, TvFieldType type)
{
    TvAddress *a = c.AddressesRef().Add();
    a->Street = street;
    a->City = street + QStringLiteral(" City");
    a->PostCode = QStringLiteral("12345");
    a->Country = QStringLiteral("Land");
    a->AddressType = type;
    return a;
}

TFormatSettings germanSettings()
{
    return TFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
}

QStringList only(TFieldChoice choice, const TvContact *v)
{
    TFieldChoices choices;
    choices.set(choice);
    return ContactToLine(v, choices, germanSettings());
}

} // namespace

TEST(ColumnModel, headerWithAllChoicesHasTheTwentyTwoLabelsInTableOrder)
{
    const QStringList expected = {
        "Full Name",
        "First Name",
        "Last Name",
        "Nickname",
        "Personal Email",
        "Work Email",
        "Home Phone",
        "Cell Phone",
        "Work Phone",
        "Company",
        "Job Title",
        "Profession",
        "Birth Date",
        "Website",
        "Home Street",
        "Home City",
        "Home PostCode",
        "Home Country",
        "Work Street",
        "Work City",
        "Work PostCode",
        "Work Country",
    };
    EXPECT_EQ(ContactToLine(nullptr, TFieldChoices::all()), expected);
    EXPECT_EQ(TFieldChoices::all().columnCount(), MaxColumnCount);
}

TEST(ColumnModel, everyBoxClearedGivesEmptyHeaderAndEmptyRows)
{
    TvContact c;
    c.SetFullName(QStringLiteral("Someone"));
    QStringList line { QStringLiteral("left over") };
    ContactToLine(line, nullptr, TFieldChoices::none());
    EXPECT_TRUE(line.isEmpty());
    line = QStringList { QStringLiteral("left over") };
    ContactToLine(line, &c, TFieldChoices::none());
    EXPECT_TRUE(line.isEmpty());
}

TEST(ColumnModel, onlyHomeAddressGivesFourLabelsAndFourEmptyCellsWithoutOne)
{
    TvContact c;
    addAddress(c, QStringLiteral("Work Road"), ftWork);
    EXPECT_EQ(
        only(fcHomeAddress, nullptr), QStringList({ "Home Street", "Home City", "Home PostCode", "Home Country" }));
    EXPECT_EQ(only(fcHomeAddress, &c), QStringList({ "", "", "", "" }));
    EXPECT_EQ(only(fcWorkAddress, &c), QStringList({ "Work Road", "Work Road City", "12345", "Land" }));
}

TEST(ColumnModel, checkBoxCaptionsAndObjectNames)
{
    struct Case
    {
        TFieldChoice choice;
        const char *box;
        const char *caption;
    };
    const Case cases[] = {
        { fcEmailHome, "ckEmailHome", "Personal email" },
        { fcEmailWork, "ckEmailWork", "Work email" },
        { fcPhoneHome, "ckPhoneHome", "Personal phone" },
        { fcPhoneCell, "ckPhoneCell", "Cell phone" },
        { fcPhoneWork, "ckPhoneWork", "Work phone" },
        { fcBirthdate, "ckBirthdate", "Birth date" },
        { fcHomeAddress, "ckHomeAddress", "Home Address" },
        { fcNickname, "ckNickname", "Nickname" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_STREQ(FieldChoiceInfo(c.choice).checkBoxName, c.box);
        EXPECT_STREQ(FieldChoiceInfo(c.choice).caption, c.caption);
    }
}

// Each column's cell for one contact that has two candidates of every kind. (Once the
// work cell phone filled the work column too, and an unclassified e-mail none.)
TEST(ColumnModel, cellsTakeTheColumnsPick)
{
    TvContact c;
    c.SetFullName(QStringLiteral("Full"));
    c.SetFirstName(QStringLiteral("First"));
    c.SetLastName(QStringLiteral("Last"));
    c.SetNickName(QStringLiteral("Nick"));
    c.SetCompany(QStringLiteral("Firm"));
    c.SetJobTitle(QStringLiteral("Boss"));
    c.SetProfession(QStringLiteral("Baker"));
    c.SetWebsiteURL(QStringLiteral("https://example.org"));
    addEmail(c, QStringLiteral("other@x"), ftOther);
    addEmail(c, QStringLiteral("home1@x"), ftHome);
    addEmail(c, QStringLiteral("home2@x"), ftHome);
    addPhone(c, QStringLiteral("other"), ftOther);
    addPhone(c, QStringLiteral("work-cell"), ftWork, { ptCell });
    addPhone(c, QStringLiteral("work2"), ftWork);
    addPhone(c, QStringLiteral("home"), ftHome, { ptVoice });

    struct Case
    {
        TFieldChoice choice;
        const char *cell;
    };
    const Case cases[] = {
        { fcFullName, "Full" },
        { fcFirstName, "First" },
        { fcLastName, "Last" },
        { fcNickname, "Nick" },
        { fcEmailHome, "home1@x" }, // a home item before one without a type
        { fcEmailWork, "" },
        { fcPhoneHome, "home" },
        { fcPhoneCell, "work-cell" },
        { fcPhoneWork, "work2" }, // the cell phone is in its own column
        { fcCompany, "Firm" },
        { fcJobTitle, "Boss" },
        { fcProfession, "Baker" },
        { fcWebsite, "https://example.org" },
        { fcBirthdate, "" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(FieldChoiceInfo(k.choice).shortName);
        EXPECT_EQ(only(k.choice, &c), QStringList { QString::fromUtf8(k.cell) });
    }
}

// Which telephone fills the three telephone columns: typed, untyped, cell, fax and pager
// lines. A number fills one voice column at most; a fax or pager none.
TEST(ColumnModel, telephoneColumnsPickVoiceLines)
{
    struct Phone
    {
        const char *number;
        TvFieldType field;
        TvPhoneTypes kinds;
    };
    struct Case
    {
        const char *label;
        std::vector<Phone> phones;
        const char *home;
        const char *cell;
        const char *work;
    };
    const Case cases[] = {
        { "untyped voice line is the home phone", { { "u", ftOther, {} } }, "u", "", "" },
        { "TYPE=VOICE alone too", { { "v", ftOther, { ptVoice } } }, "v", "", "" },
        { "home before untyped", { { "u", ftOther, {} }, { "h", ftHome, {} } }, "h", "", "" },
        { "untyped cell phone is the cell phone only", { { "c", ftOther, { ptCell } } }, "", "c", "" },
        { "home cell phone is the cell phone", { { "hc", ftHome, { ptCell } }, { "h", ftHome, {} } }, "h", "hc", "" },
        { "a second cell phone of work fills the work column",
            { { "c", ftOther, { ptCell } }, { "wc", ftWork, { ptCell } } }, "", "c", "wc" },
        { "work fax fills no column", { { "wf", ftWork, { ptFax } } }, "", "", "" },
        { "home fax gives way to the untyped line", { { "hf", ftHome, { ptFax } }, { "u", ftOther, {} } }, "u", "",
            "" },
        { "untyped fax is no home phone", { { "f", ftOther, { ptFax } } }, "", "", "" },
        { "pager fills no column", { { "p", ftOther, { ptPager } }, { "hp", ftHome, { ptPager } } }, "", "", "" },
        { "cell pager is no cell phone", { { "cp", ftOther, { ptCell, ptPager } } }, "", "", "" },
        { "a line that says voice and fax is a voice line", { { "wvf", ftWork, { ptVoice, ptFax } } }, "", "", "wvf" },
        { "work fax then work voice", { { "wf", ftWork, { ptFax } }, { "w", ftWork, {} } }, "", "", "w" },
        { "an untyped line never fills the work column", { { "u", ftOther, {} } }, "u", "", "" },
        { "first of each kind",
            { { "h1", ftHome, {} }, { "h2", ftHome, {} }, { "w1", ftWork, {} }, { "w2", ftWork, {} } }, "h1", "",
            "w1" },
    };
    TFieldChoices phones;
    phones.set(fcPhoneHome);
    phones.set(fcPhoneCell);
    phones.set(fcPhoneWork);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        TvContact c;
        for (const Phone &p : k.phones)
            addPhone(c, QString::fromLatin1(p.number), p.field, p.kinds);
        EXPECT_EQ(ContactToLine(&c, phones),
            QStringList({ QString::fromLatin1(k.home), QString::fromLatin1(k.cell), QString::fromLatin1(k.work) }));
    }
}

// E-mails and addresses: the home column takes the home item, else one without a type;
// the work column takes work items only.
TEST(ColumnModel, emailAndAddressColumnsTakeHomeElseUntyped)
{
    struct Case
    {
        const char *label;
        std::vector<std::pair<const char *, TvFieldType>> items;
        const char *home;
        const char *work;
    };
    const Case cases[] = {
        { "untyped only", { { "u", ftOther } }, "u", "" },
        { "untyped, then home", { { "u", ftOther }, { "h", ftHome } }, "h", "" },
        { "untyped and work", { { "u", ftOther }, { "w", ftWork } }, "u", "w" },
        { "two untyped", { { "u1", ftOther }, { "u2", ftOther } }, "u1", "" },
        { "work only", { { "w", ftWork } }, "", "w" },
    };
    TFieldChoices emails;
    emails.set(fcEmailHome);
    emails.set(fcEmailWork);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        TvContact c;
        for (const auto &[text, type] : k.items) {
            addEmail(c, QString::fromLatin1(text), type);
            addAddress(c, QString::fromLatin1(text), type);
        }
        EXPECT_EQ(ContactToLine(&c, emails), QStringList({ QString::fromLatin1(k.home), QString::fromLatin1(k.work) }));
        EXPECT_EQ(only(fcHomeAddress, &c).value(0), QString::fromLatin1(k.home));
        EXPECT_EQ(only(fcWorkAddress, &c).value(0), QString::fromLatin1(k.work));
    }
}

// The lookups by type alone find no unclassified e-mail; the personal column takes it.
TEST(ColumnModel, getEmailLooksAtTheTypeAlone)
{
    TvContact c;
    addEmail(c, QStringLiteral("who@x"), ftOther);
    EXPECT_EQ(GetEmail(c, ftHome), QString());
    EXPECT_EQ(GetEmail(c, ftWork), QString());
    EXPECT_EQ(only(fcEmailHome, &c), QStringList { QStringLiteral("who@x") });
}

TEST(ColumnModel, anEmptyFirstMatchStillWins)
{
    TvContact c;
    addEmail(c, QString(), ftWork);
    addEmail(c, QStringLiteral("later@x"), ftWork);
    addPhone(c, QString(), ftHome);
    addPhone(c, QStringLiteral("555"), ftHome);
    EXPECT_EQ(GetEmail(c, ftWork), QString());
    EXPECT_EQ(GetPhoneByType(c, ftHome), QString());
    EXPECT_EQ(only(fcEmailWork, &c), QStringList { QString() });
    EXPECT_EQ(only(fcPhoneHome, &c), QStringList { QString() });
}

TEST(ColumnModel, getAddressReturnsTheFirstOfItsType)
{
    TvContact c;
    addAddress(c, QStringLiteral("Other"), ftOther);
    const TvAddress *first = addAddress(c, QStringLiteral("One"), ftWork);
    addAddress(c, QStringLiteral("Two"), ftWork);
    EXPECT_EQ(GetAddress(c, ftWork), first);
    EXPECT_EQ(GetAddress(c, ftHome), nullptr);
}

TEST(ColumnModel, birthDateInTheShortDateFormatOrEmptyForZero)
{
    struct Case
    {
        TDateTime value;
        const char *german;
        const char *us;
    };
    const Case cases[] = {
        { 0, "", "" }, { -1, "29.12.1899", "12/29/1899" }, // before the epoch: still written
        { DateTime::fromDate(QDate(1985, 4, 12)) + 0.75, "12.04.1985", "4/12/1985" }, // time dropped
    };
    const TFormatSettings us = TFormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        TvContact c;
        c.SetBirthDay(k.value);
        TFieldChoices choices;
        choices.set(fcBirthdate);
        EXPECT_EQ(ContactToLine(&c, choices, germanSettings()), QStringList { QString::fromLatin1(k.german) });
        EXPECT_EQ(ContactToLine(&c, choices, us), QStringList { QString::fromLatin1(k.us) });
    }
}

TEST(ColumnModel, displayNameRules)
{
    struct Case
    {
        const char *label;
        const char *fullName;
        const char *given;
        const char *family;
        const char *company;
        QStringList emails;
        QStringList phones;
        const char *expected;
    };
    const Case cases[] = {
        { "full name first", "Ann", "Anna", "Lee", "Firm", { "a@x" }, { "1" }, "Ann" },
        { "then given and family name", "", "Anna", "Lee", "Firm", { "a@x" }, { "1" }, "Anna Lee" },
        { "given name alone", "", "Anna", "", "Firm", { "a@x" }, { "1" }, "Anna" },
        { "family name alone", "", "", "Lee", "", {}, { "1" }, "Lee" },
        { "then company", "", "", "", "Firm", { "a@x" }, { "1" }, "Firm" },
        { "then first non-empty e-mail", "", "", "", "", { "", "second@x" }, { "1" }, "second@x" },
        { "then first non-empty phone", "", "", "", "", { "" }, { "", "555" }, "555" },
        { "else empty", "", "", "", "", {}, {}, "" },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.label);
        TvContact c;
        c.SetFullName(QString::fromUtf8(k.fullName));
        c.SetFirstName(QString::fromUtf8(k.given));
        c.SetLastName(QString::fromUtf8(k.family));
        c.SetCompany(QString::fromUtf8(k.company));
        for (const QString &e : k.emails)
            addEmail(c, e, ftOther);
        for (const QString &p : k.phones)
            addPhone(c, p, ftOther);
        EXPECT_EQ(GetvCardName(c), QString::fromUtf8(k.expected));
    }
}

TEST(ColumnModel, shortNamesPickColumnsInTableOrder)
{
    QString unknown;
    const auto choices = TFieldChoices::fromShortNames(QStringLiteral("work-address, full-name,EMAIL-HOME"), &unknown);
    ASSERT_TRUE(choices.has_value());
    EXPECT_EQ(ContactToLine(nullptr, *choices),
        QStringList({ "Full Name", "Personal Email", "Work Street", "Work City", "Work PostCode", "Work Country" }));

    EXPECT_FALSE(TFieldChoices::fromShortNames(QStringLiteral("full-name,fax"), &unknown).has_value());
    EXPECT_EQ(unknown, QStringLiteral("fax"));
    EXPECT_FALSE(TFieldChoices::fromShortNames(QString(), &unknown).has_value());

    // Every short name is distinct and finds its own choice.
    for (const TFieldChoiceInfo &info : FieldChoices())
        EXPECT_EQ(FieldChoiceByShortName(QLatin1String(info.shortName)), info.choice) << info.shortName;
}
