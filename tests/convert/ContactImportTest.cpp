// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists in: header words, the mapping, the import of rows into contacts, and the
// round trip of the corpus through each of our layouts.
#include "ContactImport.h"
#include "CorpusCards.h"

#include "ColumnModel.h"
#include "Layout.h"
#include "MissingPiece.h"
#include "RoundTripChecks.h"
#include "TestConfig.h"
#include "vCardWriter.h"

#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

using F = TImportField;

TTable tableOf(const QString &csv, const TTableReadOptions &options = {})
{
    return readTable(csv.toUtf8(), QStringLiteral("list.csv"), options);
}

// The contacts of a CSV text, read with its header.
struct Imported
{
    // The card holds the contacts and at() hands out references into it, so an Imported has to
    // outlive each contact taken from it. at() checks no range itself, which is why the tests
    // assert the count before they take a contact.
    TvCard card;
    TImportResult result;
    const TvContact &at(int i) const { return *card.vContacts().at(i); }
    int count() const { return card.vContacts().Count(); }
};

// Forces the header to Present in a copy of the caller's options and uses that same copy for
// reading the table and for importing it, so both steps agree on what the first row is. Tests
// about finding the header, or about lists without one, call importTable directly, since this
// helper would hide what they check. The result is replaced while the card is filled in place, so
// each import here gets a fresh Imported.
void import(Imported &out, const QString &csv, const TImportOptions &options = {})
{
    TImportOptions o = options;
    o.table.header = TTableHeader::Present;
    out.result = importTable(tableOf(csv, o.table), o, out.card);
}

// Builds a mapping from a header of a single column, so the answer rests on that header's words
// and the given layout alone, without neighbouring columns that could hint at a program. Without a
// layout the mapping has to decide for itself.
TImportColumn fieldOf(const QString &header, std::optional<TInputLayout> layout = std::nullopt)
{
    return TImportMapping::fromHeader({ header }, 1, layout).column(0);
}

// Headers are compared in this normal form, so two spellings that reduce to the same letters count
// as one header. "Straße geschäftlich" loses its space, ß becomes ss and ä becomes a, which gives
// "strassegeschaftlich". The ł of "służbowy" has to become l although Unicode has no decomposition
// for it. Cyrillic letters stay Cyrillic, and digits stay too, as "E-mail 2 - Value" needs its 2
// to name its group.
TEST(ContactImport, NormalizedHeadersIgnoreCaseAccentsPunctuationAndSpacing)
{
    const std::pair<const char *, const char *> cases[] = {
        { "E-Mail-Adresse", "emailadresse" },
        { "  e mail ADRESSE ", "emailadresse" },
        { "Straße geschäftlich", "strassegeschaftlich" },
        { "Prénom", "prenom" },
        { "Ulica (adres służbowy)", "ulicaadressluzbowy" },
        { "Téléphone (bureau)", "telephonebureau" },
        { "Адрес эл. почты", "адресэлпочты" },
        { "E-mail 2 - Value", "email2value" },
    };
    for (const auto &[header, normal] : cases)
        EXPECT_EQ(NormalizeHeader(QString::fromUtf8(header)), QString::fromUtf8(normal)) << header;
}

// A header's field in the mapping, shown by the name a user mapping uses (or the field).
TEST(ContactImport, HeaderWordsOfEveryLanguageAndProgram)
{
    // One header with what its column must come out as. The field and the phone kinds are compared
    // in each row, the type just where a row gives one.
    struct Case
    {
        const char *header;
        F field;
        // Left out, it means that the row makes no claim about the type, not that the column must
        // be without one.
        std::optional<TvFieldType> type = std::nullopt;
        // Left out, it still is an expectation: the column must then carry no phone kind at all,
        // so a header like "Home Phone 2" fails if it is taken for a mobile or a fax.
        TvPhoneTypes kinds = {};
    };
    // Neighbouring rows show rules that are easy to break. A trailing 2 on a street is the
    // address's further line ("Home Street 2" is AddressExtended), while on a telephone it is one
    // more number of the same type ("Home Phone 2" is a home Phone). The word for address alone is
    // AddressFormatted, but next to a word for mail it is an Email, as in "Адрес 2 эл. почты". The
    // last rows must stay NotImported, the empty header among them.
    const Case cases[] = {
        // hand-made lists
        { "Name", F::FullName },
        { "Phone", F::Phone, ftOther },
        { "Email", F::Email },
        { "Mobile", F::Phone, ftOther, { ptCell } },
        { "Handy", F::Phone, ftOther, { ptCell } },
        { "E-Mail-Adresse", F::Email },
        { "Firma", F::Company },
        { "Telefon", F::Phone, ftOther },
        { "Adresse", F::AddressFormatted },
        { "Geburtstag", F::Birthday },
        { "PLZ", F::AddressPostCode },
        { "Ort", F::AddressCity },
        { "date of birth", F::Birthday },
        // Google, current and older
        { "Given Name", F::FirstName },
        { "Family Name", F::LastName },
        { "Additional Name", F::MiddleName },
        { "E-mail 1 - Value", F::Email },
        { "E-mail 1 - Label", F::EmailLabel },
        { "Phone 1 - Type", F::PhoneLabel },
        { "Phone 3 - Value", F::Phone },
        { "Address 2 - Postal Code", F::AddressPostCode },
        { "Organization 1 - Name", F::Company },
        { "Organization Title", F::JobTitle },
        { "Group Membership", F::Categories },
        { "Labels", F::Categories },
        { "File As", F::FullName },
        // Outlook, English and localized
        { "Business Street", F::AddressStreet, ftWork },
        { "Home Street 2", F::AddressExtended, ftHome },
        { "Other Postal Code", F::AddressPostCode, ftOther },
        { "Mobile Phone", F::Phone, ftOther, { ptCell } },
        { "Business Fax", F::Phone, ftWork, { ptFax } },
        { "Home Phone 2", F::Phone, ftHome },
        { "E-mail 2 Address", F::Email },
        { "E-mail Display Name", F::EmailDisplayName },
        { "Weitere Vornamen", F::MiddleName },
        { "Nachname", F::LastName },
        { "Position", F::JobTitle },
        { "Telefon geschäftlich", F::Phone, ftWork },
        { "Mobiltelefon", F::Phone, ftOther, { ptCell } },
        { "Straße privat", F::AddressStreet, ftHome },
        { "Postleitzahl geschäftlich", F::AddressPostCode, ftWork },
        { "E-Mail 2: Adresse", F::Email },
        { "Prénom", F::FirstName },
        { "Nom", F::LastName },
        { "Société", F::Company },
        { "Rue (domicile)", F::AddressStreet, ftHome },
        { "Code postal (bureau)", F::AddressPostCode, ftWork },
        { "Tél. mobile", F::Phone, ftOther, { ptCell } },
        { "Téléphone portable", F::Phone, ftOther, { ptCell } },
        { "Tel. privat", F::Phone, ftHome },
        { "Hausnummer", F::AddressHouseNumber },
        { "Tel. geschäftlich", F::Phone, ftWork },
        { "Tel. mobil", F::Phone, ftOther, { ptCell } },
        { "Phone (Home)", F::Phone, ftHome },
        { "Email (Work)", F::Email, ftWork },
        { "Street Address", F::AddressStreet },
        { "Address Line 2", F::AddressExtended },
        { "Company Name", F::Company },
        { "Website URL", F::Website },
        { "Teléfono móvil", F::Phone, ftOther, { ptCell } },
        { "Telefono cellulare", F::Phone, ftOther, { ptCell } },
        { "Сотовый телефон", F::Phone, ftOther, { ptCell } },
        { "Apellidos", F::LastName },
        { "Calle del trabajo", F::AddressStreet, ftWork },
        { "Móvil", F::Phone, ftOther, { ptCell } },
        { "Cognome", F::LastName },
        { "CAP (ab.)", F::AddressPostCode, ftHome },
        { "Cellulare", F::Phone, ftOther, { ptCell } },
        { "Sobrenome", F::LastName },
        { "CEP do endereço comercial", F::AddressPostCode, ftWork },
        { "Telefone celular", F::Phone, ftOther, { ptCell } },
        { "Nazwisko", F::LastName },
        { "Ulica 2 (adres domowy)", F::AddressExtended, ftHome },
        { "Telefon komórkowy", F::Phone, ftOther, { ptCell } },
        { "Фамилия", F::LastName },
        { "Отчество", F::MiddleName },
        { "Улица (раб. адрес)", F::AddressStreet, ftWork },
        { "Адрес 2 эл. почты", F::Email },
        { "День рождения", F::Birthday },
        // Thunderbird, Yahoo, LinkedIn
        { "Primary Email", F::Email, ftOther },
        { "Home ZipCode", F::AddressPostCode, ftHome },
        { "Work Address 2", F::AddressExtended, ftWork },
        { "Birth Month", F::BirthMonth },
        { "Web Page 2", F::Website },
        { "Alternate Email 1", F::Email, ftOther },
        { "Home ZIP", F::AddressPostCode, ftHome },
        { "URL", F::Website },
        { "Email Address", F::Email },
        // our own tables
        { "Personal Email", F::Email, ftHome },
        { "Cell Phone", F::Phone, ftOther, { ptCell } },
        { "Birth Date", F::Birthday },
        { "Home PostCode", F::AddressPostCode, ftHome },
        { "Work Country", F::AddressCountry, ftWork },
        { "Phone 2 Kinds", F::PhoneKinds },
        { "Social 1 Service", F::SocialService },
        { "vCard Version", F::Version },
        // nothing of a contact
        { "Connected On", F::NotImported },
        { "Favourite colour", F::NotImported },
        { "", F::NotImported },
    };
    for (const Case &c : cases) {
        // No layout is passed, so these are the meanings a word has by itself. "Ort" is a city
        // here, while the German Outlook header in the next test, read as a whole, leaves its
        // plain "Ort" out.
        const TImportColumn column = fieldOf(QString::fromUtf8(c.header));
        EXPECT_EQ(column.field, c.field) << c.header;
        // typed and type are checked apart because ftOther can be a real answer: "Phone" must be
        // marked as typed and have ftOther. A column that has the right type without the mark
        // fails.
        if (c.type) {
            EXPECT_TRUE(column.typed) << c.header;
            EXPECT_EQ(column.type, *c.type) << c.header;
        }
        EXPECT_EQ(column.phoneKinds, c.kinds) << c.header;
    }
}

// The header line of a German Outlook's CSV export, as it was found in a public
// repository's notes: every column a card can hold is recognised, and Outlook's own
// columns of the same words ("Ort" is its location, "Privat" its private flag) are not
// taken for a city or a telephone.
TEST(ContactImport, GermanOutlookHeaderAsWritten)
{
    // The adjacent literals join before the split, so a name broken over two source lines ("Straße
    // " and "geschäftlich 2") is one column. A plain split at commas is enough because no name in
    // this header contains one. A name that did would need the CSV reader instead.
    const QStringList header = QString::fromUtf8(
        "Anrede,Vorname,Weitere Vornamen,Nachname,Suffix,Firma,Abteilung,Position,Straße geschäftlich,Straße "
        "geschäftlich 2,Straße geschäftlich 3,Ort geschäftlich,Region geschäftlich,Postleitzahl geschäftlich,"
        "Land/Region geschäftlich,Straße privat,Straße privat 2,Straße privat 3,Ort privat,Bundesland/Kanton privat,"
        "Postleitzahl privat,Land/Region privat,Weitere Straße,Weitere Straße 2,Weitere Straße 3,Weiterer Ort,"
        "Weiteres/r Bundesland/Kanton,Weitere Postleitzahl,Weiteres/e Land/Region,Telefon Assistent,Fax "
        "geschäftlich,Telefon geschäftlich,Telefon geschäftlich 2,Rückmeldung,Autotelefon,Telefon Firma,Fax privat,"
        "Telefon (privat),Telefon (privat 2),ISDN,Mobiltelefon,Weiteres Fax,Weiteres Telefon,Pager,Haupttelefon,"
        "Mobiltelefon 2,Telefon für Hörbehinderte,Telex,Abrechnungsinformation,Assistent(in),Benutzer 1,Benutzer 2,"
        "Benutzer 3,Benutzer 4,Beruf,Büro,E-Mail-Adresse,E-Mail-Typ,E-Mail: Angezeigter Name,E-Mail 2: Adresse,"
        "E-Mail 2: Typ,E-Mail 2: Angezeigter Name,E-Mail 3: Adresse,E-Mail 3: Typ,E-Mail 3: Angezeigter Name,"
        "Empfohlen von,Geburtstag,Geschlecht,Hobby,Initialen,Internet Frei/Gebucht,Jahrestag,Kategorien,Kinder,"
        "Konto,Name des/r Vorgesetzten,Notizen,Organisationsnr.,Ort,Partner,Postfach geschäftlich,Postfach privat,"
        "Priorität,Privat,Reisekilometer,Sozialversicherungsnr.,Sprache,Stichwörter,Vertraulichkeit,"
        "Verzeichnisserver,Webseite,Weiteres Postfach")
                                   .split(u',');
    // The layout is left for the mapping to find from the header as a whole, and the rest of the
    // test depends on it: once the list is known as Outlook's, "Ort" and "Privat" no longer count
    // as a city and a telephone.
    const TImportMapping mapping = TImportMapping::fromHeader(header, header.size());
    EXPECT_EQ(mapping.layout(), TInputLayout::Outlook);
    // Gathers the headers that got some field. Which field it is matters just for the few columns
    // checked at the end.
    QStringList imported;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (mapping.column(i).field == F::NotImported)
            continue;
        imported << header[i];
    }
    // The complete list of what may be dropped. When the importer learns one of these columns, its
    // name has to leave this list, or the loop below fails.
    const QStringList notImported { "Abrechnungsinformation", "Benutzer 1", "Benutzer 2", "Benutzer 3", "Benutzer 4",
        "Büro", "Hobby", "Initialen", "Internet Frei/Gebucht", "Konto", "Organisationsnr.", "Ort", "Priorität",
        "Privat", "Reisekilometer", "Sozialversicherungsnr.", "Sprache", "Stichwörter", "Vertraulichkeit",
        "Verzeichnisserver" };
    // The two answers have to differ, so each header is either imported or listed as not imported.
    // A header in both lists fails, and so does one in neither, which catches a column that is
    // silently lost as well as one that is wrongly taken.
    for (const QString &h : header)
        EXPECT_NE(imported.contains(h), notImported.contains(h)) << h.toStdString();
    // indexOf needs the name exactly as it stands in the header above and gives -1 otherwise, so
    // an edit of the header text has to be repeated here. The columns picked are those with odd
    // spellings: a slash inside the word for "other", and a number inside the parentheses of
    // "Telefon (privat 2)", which still is a home number.
    const qsizetype weiteresLand = header.indexOf(QStringLiteral("Weiteres/e Land/Region"));
    EXPECT_EQ(mapping.column(weiteresLand).field, F::AddressCountry);
    EXPECT_EQ(mapping.column(weiteresLand).type, ftOther);
    EXPECT_EQ(mapping.column(header.indexOf(QStringLiteral("Telefon (privat 2)"))).type, ftHome);
    EXPECT_EQ(mapping.column(header.indexOf(QStringLiteral("Anrede"))).field, F::NamePrefix);
}

// Outlook's columns for the gender, an anniversary and five related people fill the
// model's; "Unspecified", which Outlook writes for every contact without a gender, is none.
TEST(ContactImport, OutlookGenderAnniversaryAndPeople)
{
    TImportOptions options;
    options.layout = TInputLayout::Outlook;
    // Default settings read and write dates month first, so 6/23/2001 is 23 June. The write-back
    // further down uses the same defaults and therefore expects the same text again.
    options.settings = TFormatSettings {};
    Imported in;
    import(in,
        QStringLiteral("First Name,Gender,Anniversary,Spouse,Manager's Name,Assistant's Name,Children,Referred By\n"
                       "Ann,Female,6/23/2001,Bob,Carl,Dana,Eve,Finn\n"
                       "Ben,Unspecified,,,,,,\n"),
        options);
    // An ASSERT and not an EXPECT, because it leaves the test at once: the lines after it index
    // into the contacts and would run past the end of a shorter list.
    ASSERT_EQ(in.count(), 2);
    const TvContact &ann = in.at(0);
    EXPECT_EQ(ann.Gender(), u"F"_qs);
    ASSERT_EQ(ann.Events().Count(), 1);
    EXPECT_EQ(ann.Events().at(0)->Property, u"ANNIVERSARY"_qs);
    EXPECT_EQ(ann.Events().at(0)->Date.Text(), u"2001-06-23"_qs);
    // The related people come in the order of their columns, whatever their relation: Spouse,
    // Manager, Assistant, Children, Referred By. Dana is therefore at index 2. Bob, Carl and the
    // others are plain names in the cells, and the relation comes from the header.
    ASSERT_EQ(ann.Related().Count(), 5);
    EXPECT_EQ(ann.Related().at(0)->RelationType, u"spouse"_qs);
    EXPECT_EQ(ann.Related().at(0)->Value, u"Bob"_qs);
    EXPECT_EQ(ann.Related().at(1)->RelationType, u"manager"_qs);
    EXPECT_EQ(ann.Related().at(2)->Value, u"Dana"_qs);
    EXPECT_EQ(in.at(1).Gender(), QString());
    // Ben's "Unspecified" gives no gender, but the Gender column itself counts as used, so it must
    // not be reported as left out.
    EXPECT_TRUE(in.result.leftOut.isEmpty()) << in.result.leftOut.join(u',').toStdString();
    // And written back where they came from.
    QList<const TvContact *> contacts { &ann };
    // The reverse way: the columns are built for the Outlook layout and this one contact, and
    // header and cells are written as two parallel lists.
    const TTableColumns outlook = TTableColumns::forContacts(TLayout::Outlook, contacts);
    QStringList header, cells;
    outlook.headerLine(header);
    outlook.contactLine(cells, ann, TFormatSettings {});
    // Each value is looked up by its column name, so the order of the layout's columns does not
    // matter here. A missing column makes indexOf return -1, and QList::value then gives an empty
    // string, so the check fails with the column's name and does not read out of range.
    for (const auto &[column, value] :
        { std::pair { "Gender", u"Female" }, std::pair { "Anniversary", u"6/23/2001" }, std::pair { "Spouse", u"Bob" },
            std::pair { "Manager's Name", u"Carl" }, std::pair { "Assistant's Name", u"Dana" },
            std::pair { "Children", u"Eve" }, std::pair { "Referred By", u"Finn" } })
        EXPECT_EQ(cells.value(header.indexOf(QLatin1String(column))), QString::fromUtf16(value)) << column;
    // No value may be reported as having found no column. The cell checks above would not notice
    // an extra value that was dropped.
    EXPECT_EQ(outlook.overflow(contacts).values, 0);
}

TEST(ContactImport, TheSourceDecidesWordsOfTwoMeanings)
{
    // Outlook's "Title" is the name prefix; a list's "Title" is a job title.
    const QStringList outlook { "Title", "First Name", "Last Name", "Business Street", "Home Street", "Mobile Phone",
        "E-mail Address", "E-mail Display Name" };
    // Detected from the company "Title" keeps: the other names, such as "Business Street" and
    // "E-mail Display Name", mark the list as Outlook's, and that turns "Title" into the prefix.
    // In the three-column list below nothing does so, and it stays Generic with a job title.
    const TImportMapping detected = TImportMapping::fromHeader(outlook, outlook.size());
    EXPECT_EQ(detected.layout(), TInputLayout::Outlook);
    EXPECT_EQ(detected.column(0).field, F::NamePrefix);
    const QStringList list { "Name", "Title", "Phone" };
    EXPECT_EQ(TImportMapping::fromHeader(list, 3).layout(), TInputLayout::Generic);
    EXPECT_EQ(TImportMapping::fromHeader(list, 3).column(1).field, F::JobTitle);
    // The same list again with the layout given by the caller: it wins over what the header alone
    // suggests, and "Title" changes from job title to name prefix.
    EXPECT_EQ(TImportMapping::fromHeader(list, 3, TInputLayout::Outlook).column(1).field, F::NamePrefix);
    // Google's "Address 1 - Label" is the address's type, ours is the envelope text.
    EXPECT_EQ(fieldOf(QStringLiteral("Address 1 - Label"), TInputLayout::Google).field, F::AddressLabel);
    // Without punctuation and spaces both headers are "address1label", so the words cannot tell
    // them apart and the layout argument has to.
    EXPECT_EQ(fieldOf(QStringLiteral("Address 1 Label"), TInputLayout::All).field, F::AddressFormatted);
}

TEST(ContactImport, UserMappingOverridesAndNamesItsErrors)
{
    const QStringList header { "Name", "Nummer unterwegs", "Notes", "Spalte" };
    // Five columns but four names: the fifth column has no header, so a user mapping can reach it
    // by its number alone.
    TImportMapping mapping = TImportMapping::fromHeader(header, 5);
    EXPECT_EQ(mapping.column(1).field, F::NotImported);
    // One string tests several freedoms at once: other case and a doubled space in the header
    // name, blanks around the equals sign and none after a comma. "none" switches off a column
    // whose word the importer knows. Column numbers count from 1, so 5=email-work lands in
    // column(4), the one without a name.
    mapping.applyUserMapping(QStringLiteral("nummer  Unterwegs = phone-cell, Notes=none,5=email-work"));
    EXPECT_EQ(TImportMapping::nameOf(mapping.column(1)), QStringLiteral("phone-cell"));
    EXPECT_EQ(mapping.column(2).field, F::NotImported);
    EXPECT_EQ(TImportMapping::nameOf(mapping.column(4)), QStringLiteral("email-work"));
    // Every field choice of the export table is a name of the mapping.
    for (const TFieldChoiceInfo &info : FieldChoices())
        EXPECT_TRUE(TImportMapping::columnForName(QLatin1String(info.shortName))) << info.shortName;

    // Each map must be refused with a message that contains the second text. The entries cover a
    // part without an equals sign, an unknown field, an unknown name and a number beyond the five
    // columns. The list of columns in the last message has the four names and no entry for the
    // nameless fifth.
    const std::pair<const char *, const char *> errors[] = {
        { "Name", "is not Header=field" },
        { "Name=phone-satellite", "\"phone-satellite\" is not a field" },
        { "Fax=phone", "no column \"Fax\"" },
        { "9=phone", "no column \"9\"" },
        // A typing error: the error names the columns there are.
        { "Nummer untewegs=phone",
            "no column \"Nummer untewegs\"; its columns are \"Name\", \"Nummer unterwegs\", "
            "\"Notes\", \"Spalte\"" },
    };
    // The same mapping object takes all the faulty maps one after another. ADD_FAILURE is reached
    // just when applyUserMapping did not throw. The message is searched and not compared whole, so
    // text around the quoted part may change.
    for (const auto &[map, message] : errors) {
        try {
            mapping.applyUserMapping(QLatin1String(map));
            ADD_FAILURE() << map;
        } catch (const EImportError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(message))) << e.message().toStdString();
        }
    }
}

TEST(ContactImport, HandMadeGermanList)
{
    TImportOptions options;
    // The semicolon is given here and not left to detection. The quoted address contains a line
    // break, which the line numbers checked below depend on.
    options.table.separator = u';';
    Imported in;
    import(in,
        QStringLiteral("Name;Handy;E-Mail-Adresse;Firma;Geburtstag;Adresse;Lieblingsfarbe;Notiz\n"
                       "Jörg Müller;0171 1234567;joerg@example.de;Müller GmbH;23.04.1980;\"Hauptstr. 1\n10115 "
                       "Berlin\";blau;Kunde seit 2019\n"
                       ";;;;;;grün;\n"
                       "Anna Schmidt;;anna@example.de;;kein Datum;;;\n"),
        options);
    // Three rows under the header but two contacts: the middle row has a value in Lieblingsfarbe
    // alone, a column that is not imported, so nothing is left to make a contact of.
    ASSERT_EQ(in.count(), 2);
    const TvContact &j = in.at(0);
    EXPECT_EQ(j.FullName(), QStringLiteral("Jörg Müller"));
    ASSERT_EQ(j.PhoneNumbers().Count(), 1);
    EXPECT_EQ(j.PhoneNumbers().at(0)->PhoneNumber, QStringLiteral("0171 1234567"));
    EXPECT_TRUE(j.PhoneNumbers().at(0)->PhoneType.contains(ptCell));
    ASSERT_EQ(j.Emails().Count(), 1);
    EXPECT_EQ(j.Emails().at(0)->EmailAddress, QStringLiteral("joerg@example.de"));
    EXPECT_EQ(j.Company(), QStringLiteral("Müller GmbH"));
    // BirthDay is a number, and DateTime::toDate turns it into a calendar date for the comparison.
    // In 23.04.1980 the 23 cannot be a month, so this row does not test which of day and month
    // comes first.
    EXPECT_EQ(DateTime::toDate(j.BirthDay()), QDate(1980, 4, 23));
    ASSERT_EQ(j.Addresses().Count(), 1);
    // An address written as text is its street (a phone shows an address's parts).
    EXPECT_EQ(j.Addresses().at(0)->Street, QStringLiteral("Hauptstr. 1\n10115 Berlin"));
    EXPECT_TRUE(j.Addresses().at(0)->MailingLabel.isEmpty());
    EXPECT_EQ(j.Note(), QStringList { "Kunde seit 2019" });
    // A birthday that is no date stays in the note, and the user is told.
    const TvContact &a = in.at(1);
    // Zero stands for no birthday. The text is not lost, though: the note gets it behind the
    // header's own name, so the user can see which column it came from.
    EXPECT_EQ(a.BirthDay(), 0);
    EXPECT_EQ(a.Note(), QStringList { "Geburtstag: kein Datum" });
    EXPECT_EQ(in.result.leftOut, QStringList { "Lieblingsfarbe" });
    EXPECT_EQ(in.result.lines, (std::vector<qsizetype> { 2, 5 }));
    QStringList messages;
    for (const TTableWarning &w : in.result.warnings)
        messages << w.message;
    // filter keeps the messages that contain the text, so a size of 1 means the user is told once,
    // not once per cell or not at all. Other warnings may stand beside it.
    EXPECT_TRUE(messages.filter(QStringLiteral("list.csv, line 4: no imported column")).size() == 1)
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(
        messages.filter(QStringLiteral("list.csv, line 5: \"Geburtstag\" \"kein Datum\" is kept in the note")).size()
        == 1)
        << messages.join(u'\n').toStdString();
}

TEST(ContactImport, BirthdaysInTheirWrittenForms)
{
    // Read from a fixed locale and not from the machine's, so the German rows below give the same
    // result wherever the test runs.
    TFormatSettings german = TFormatSettings::fromLocale(QLocale(QLocale::German, QLocale::Germany));
    struct Case
    {
        const char *text;
        // Empty means that no layout is passed and the importer goes by the header.
        std::optional<TInputLayout> layout;
        bool germanLocale;
        QDate date; // null: kept as text
    };
    // A number above 12 settles day and month by itself, so 4/23/1980 and 23/4/1980 are the same
    // day. For 3/4/1980 both readings are possible: default settings give 4 March, and in the
    // Outlook layout slashes stay month first even with German settings. 03.04.1980 with those
    // settings is 3 April. 3-4-1980 fits no accepted form there and 30 February does not exist, so
    // both are kept as text.
    const Case cases[] = {
        { "1980-04-23", {}, false, QDate(1980, 4, 23) },
        { "19800423", {}, false, QDate(1980, 4, 23) },
        { "1980-04-23T00:00:00", {}, false, QDate(1980, 4, 23) },
        { "23.4.1980", {}, false, QDate(1980, 4, 23) },
        { "4/23/1980", {}, false, QDate(1980, 4, 23) },
        { "23/4/1980", {}, false, QDate(1980, 4, 23) },
        // both could be the month: the locale's short date decides
        { "3/4/1980", {}, false, QDate(1980, 3, 4) },
        { "3/4/1980", TInputLayout::Outlook, true, QDate(1980, 3, 4) },
        { "03.04.1980", {}, true, QDate(1980, 4, 3) },
        { "3-4-1980", {}, true, QDate() },
        { "1980-02-30", {}, false, QDate() },
        { "soon", {}, false, QDate() },
    };
    for (const Case &c : cases) {
        TImportOptions options;
        options.layout = c.layout;
        options.settings = TFormatSettings {};
        if (c.germanLocale)
            options.settings = german;
        Imported in;
        import(in, QStringLiteral("Name,Birthday\nX,") + QLatin1String(c.text) + u'\n', options);
        // The count is checked first because a birthday that cannot be read must not cost the
        // contact: X comes in with its name either way.
        ASSERT_EQ(in.count(), 1) << c.text;
        // A null date marks the rows where nothing may be guessed: the birthday must then be 0 and
        // the note must hold exactly one entry, the header's name and the cell as it was typed.
        if (c.date.isValid()) {
            EXPECT_EQ(DateTime::toDate(in.at(0).BirthDay()), c.date) << c.text;
        } else {
            EXPECT_EQ(in.at(0).BirthDay(), 0) << c.text;
            EXPECT_EQ(in.at(0).Note(), QStringList { QStringLiteral("Birthday: ") + QLatin1String(c.text) }) << c.text;
        }
    }
    // A birthday without a year (Google writes --MM-DD) and, in the all layout, one with a
    // time or as text are kept as written, not in the note.
    const struct
    {
        const char *text;
        std::optional<TInputLayout> layout;
        // Tells a date in one of the vCard forms from free text such as "circa 1800". Both are
        // kept in the birthday, and this flag is what sets them apart afterwards.
        bool isText;
    } asWritten[] = {
        { "--04-23", {}, false },
        { "--04-23", TInputLayout::Google, false },
        { "--0423", TInputLayout::All, false },
        { "1980-04-23T10:30:00Z", TInputLayout::All, false },
        { "circa 1800", TInputLayout::All, true },
    };
    for (const auto &c : asWritten) {
        TImportOptions options;
        options.layout = c.layout;
        options.settings = TFormatSettings {};
        Imported in;
        import(in, QStringLiteral("Full Name,Birthday\nX,") + QLatin1String(c.text) + u'\n', options);
        ASSERT_EQ(in.count(), 1) << c.text;
        // BirthDate().Text() is compared here and not BirthDay(), because a day without a year has
        // no full date to compare. The text must be unchanged: "--0423" may not turn into
        // "--04-23".
        EXPECT_EQ(in.at(0).BirthDate().Text(), QLatin1String(c.text)) << c.text;
        EXPECT_EQ(in.at(0).BirthDate().IsText(), c.isText) << c.text;
        EXPECT_EQ(in.at(0).Note(), QStringList()) << c.text;
    }
    // The cardimex layout writes the birthday in the locale's short date, month names
    // included ("22 Mar 1980" in the C locale): it reads back in the same locale.
    for (const QLocale &locale : { QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
             QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French, QLocale::France),
             QLocale(QLocale::Russian, QLocale::Russia), QLocale(QLocale::Japanese, QLocale::Japan) }) {
        TImportOptions options;
        // The written date and the import share one format, that of the locale's settings. The
        // locales differ in order, separators and month names, and the day, 22, cannot pass for a
        // month, so a failure points at the format and not at a swap of day and month.
        options.settings = TFormatSettings::fromLocale(locale);
        const QString written = locale.toString(QDate(1980, 3, 22), options.settings.shortDateFormat);
        Imported in;
        import(in, QStringLiteral("Full Name,Birth Date\nX,") + written + u'\n', options);
        ASSERT_EQ(in.count(), 1) << written.toStdString();
        EXPECT_EQ(DateTime::toDate(in.at(0).BirthDay()), QDate(1980, 3, 22)) << written.toStdString();
        EXPECT_EQ(in.at(0).Note(), QStringList()) << written.toStdString();
    }
    // The day and month of a list made by hand ("31.12.") are a birthday without a year;
    // a day that no month has stays in the note.
    const std::pair<const char *, const char *> dayMonth[]
        = { { "31.12.", "--12-31" }, { "1.5.", "--05-01" }, { "31.2.", nullptr } };
    // A null date means that the text has to end up in the note. With dots the day comes first, so
    // "1.5." is 1 May and becomes "--05-01", padded to two digits each. February has no 31st even
    // in a leap year, so "31.2." cannot be a birthday.
    for (const auto &[text, date] : dayMonth) {
        Imported in;
        import(in, QStringLiteral("Name,Birthday\nX,") + QLatin1String(text) + u'\n');
        ASSERT_EQ(in.count(), 1) << text;
        if (date) {
            EXPECT_EQ(in.at(0).BirthDate().Text(), QLatin1String(date)) << text;
            EXPECT_EQ(in.at(0).Note(), QStringList()) << text;
        } else {
            // isEmpty is the check here, since BirthDay() being 0 would not rule out a partly
            // filled date such as one without a year.
            EXPECT_TRUE(in.at(0).BirthDate().isEmpty()) << text;
            EXPECT_EQ(in.at(0).Note(), QStringList { QStringLiteral("Birthday: ") + QLatin1String(text) }) << text;
        }
    }
}

// A German list's house number in a column of its own joins the street; alone it is
// the street line.
TEST(ContactImport, AHouseNumberColumnJoinsTheStreet)
{
    // No separator is given, so the reader has to find the semicolons itself. In the first row
    // street and number are joined with one space, "Hauptstr." and "12a" to "Hauptstr. 12a". In
    // the second the street is empty and the number stands alone, without a leading space. The
    // postal code is text and keeps its first zero.
    Imported in;
    import(in, QStringLiteral("Name;Straße;Hausnr.;PLZ;Ort\nAnn;Hauptstr.;12a;01067;Dresden\nBo;;7;;Ulm\n"));
    ASSERT_EQ(in.count(), 2);
    ASSERT_EQ(in.at(0).Addresses().Count(), 1);
    EXPECT_EQ(in.at(0).Addresses().at(0)->Street, QStringLiteral("Hauptstr. 12a"));
    EXPECT_EQ(in.at(0).Addresses().at(0)->PostCode, QStringLiteral("01067"));
    ASSERT_EQ(in.at(1).Addresses().Count(), 1);
    EXPECT_EQ(in.at(1).Addresses().at(0)->Street, QStringLiteral("7"));
    EXPECT_TRUE(in.result.leftOut.isEmpty()) << in.result.leftOut.join(u',').toStdString();
}

// Google writes the values of one label in one cell; the "* " of a preferred label marks
// the first of them, not every one.
TEST(ContactImport, GoogleValuesOfOneLabelInOneCell)
{
    Imported in;
    import(in,
        QStringLiteral("First Name,E-mail 1 - Label,E-mail 1 - Value,Phone 1 - Label,Phone 1 - Value\n"
                       "Ann,* Home,a@x.org ::: b@x.org,* Mobile,+1 555 ::: +1 666\n"));
    ASSERT_EQ(in.count(), 1);
    const TvContact &v = in.at(0);
    ASSERT_EQ(v.Emails().Count(), 2);
    ASSERT_EQ(v.PhoneNumbers().Count(), 2);
    // Addresses and telephones follow the same rule, so one loop checks both. The kinds are
    // compared as a whole set: a number that got a further kind beside ptCell would fail.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(v.Emails().at(i)->EmailType, ftHome) << i;
        EXPECT_EQ(v.Emails().at(i)->Preferred, i == 0) << i;
        EXPECT_EQ(v.PhoneNumbers().at(i)->PhoneType, (TvPhoneTypes { ptCell })) << i;
        EXPECT_EQ(v.PhoneNumbers().at(i)->Preferred, i == 0) << i;
    }
    EXPECT_EQ(v.Emails().at(1)->EmailAddress, QStringLiteral("b@x.org"));
    EXPECT_EQ(v.PhoneNumbers().at(1)->PhoneNumber, QStringLiteral("+1 666"));
}

// A CSV saved by a spreadsheet that showed a number column in exponent form holds the
// numbers so: kept as written, with a warning naming the line, as the digits are gone.
TEST(ContactImport, ATelephoneNumberWithAnExponentIsNamed)
{
    // The semicolon separates the cells here, so the comma in 4,93012E+11 is part of the number,
    // as a spreadsheet with a decimal comma writes it.
    Imported in;
    import(in, QStringLiteral("Name;Handy;Telefon\nAnn;4,93012E+11;030 1\nBo;+49 171 2;1E3\n"));
    ASSERT_EQ(in.count(), 2);
    EXPECT_EQ(in.at(0).PhoneNumbers().at(0)->PhoneNumber, QStringLiteral("4,93012E+11"));
    // Exactly one warning for the whole list. Bo's "1E3" must pass without one although it has the
    // shape of an exponent too, so a looser check that fires at every E between digits would fail
    // here.
    ASSERT_EQ(in.result.warnings.size(), 1u);
    EXPECT_TRUE(in.result.warnings[0].message.startsWith(
        QStringLiteral("list.csv, line 2: the telephone number \"4,93012E+11\" is written with an exponent")))
        << in.result.warnings[0].message.toStdString();
}

TEST(ContactImport, NumberedGroupsMakeOneItemEach)
{
    // The number in a header ties its columns together: "Phone 2 - Label" belongs to "Phone 2 -
    // Value" and to no other telephone. The long row is split in mid cell over several literals,
    // and the quoted formatted address has a line break of its own.
    Imported in;
    import(in,
        QStringLiteral("First Name,Last Name,E-mail 1 - Label,E-mail 1 - Value,E-mail 2 - Label,E-mail 2 - Value,"
                       "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value,Address 1 - Label,"
                       "Address 1 - Street,Address 1 - City,Address 1 - Formatted,Labels,Website 1 - Label,"
                       "Website 1 - Value,Website 2 - Label,Website 2 - Value\n"
                       "Ada,Lovelace,* Work,ada@work.example,Home,ada@home.example,Mobile,+44 1,Work Fax,+44 2,Home,"
                       "1 St James's Sq,London,\"1 St James's Sq\nLondon\",* myContacts ::: Friends ::: Math,,"
                       "https://ada.example,Twitter,https://twitter.example/ada\n"));
    ASSERT_EQ(in.count(), 1);
    const TvContact &v = in.at(0);
    EXPECT_EQ(v.FullName(), QString()); // the vCard writer makes FN from N
    EXPECT_EQ(v.FirstName(), QStringLiteral("Ada"));
    EXPECT_EQ(v.LastName(), QStringLiteral("Lovelace"));
    ASSERT_EQ(v.Emails().Count(), 2);
    EXPECT_EQ(v.Emails().at(0)->EmailAddress, QStringLiteral("ada@work.example"));
    EXPECT_EQ(v.Emails().at(0)->EmailType, ftWork);
    EXPECT_TRUE(v.Emails().at(0)->Preferred);
    EXPECT_EQ(v.Emails().at(1)->EmailType, ftHome);
    EXPECT_FALSE(v.Emails().at(1)->Preferred);
    ASSERT_EQ(v.PhoneNumbers().Count(), 2);
    // A label can say two things: "Mobile" gives a kind, while "Work Fax" gives both the kind
    // ptFax and the field type ftWork.
    EXPECT_EQ(v.PhoneNumbers().at(0)->PhoneType, (TvPhoneTypes { ptCell }));
    EXPECT_EQ(v.PhoneNumbers().at(1)->PhoneType, (TvPhoneTypes { ptFax }));
    EXPECT_EQ(v.PhoneNumbers().at(1)->FieldType, ftWork);
    // Street, city and the formatted text share the number 1, so they must make one address and
    // not a second one for the formatted text.
    ASSERT_EQ(v.Addresses().Count(), 1);
    EXPECT_EQ(v.Addresses().at(0)->AddressType, ftHome);
    EXPECT_EQ(v.Addresses().at(0)->City, QStringLiteral("London"));
    EXPECT_TRUE(v.Addresses().at(0)->MailingLabel.isEmpty()); // the parts give it
    // Google's groups are separated like repeated values. The starred entry, "* myContacts", is
    // the program's own group and must not become a category.
    EXPECT_EQ(v.Categories(), (QStringList { "Friends", "Math" }));
    // The two website columns part by label: the one without a label is the contact's website,
    // while the one labelled Twitter becomes a social profile whose service is that label.
    EXPECT_EQ(v.WebsiteURL(), QStringLiteral("https://ada.example"));
    ASSERT_EQ(v.SocialProfile().Count(), 1);
    EXPECT_EQ(v.SocialProfile().at(0)->Service, QStringLiteral("Twitter"));
}

TEST(ContactImport, OutlookSlotsAndDisplayName)
{
    // No layout and no settings are passed. The header has to be recognised as Outlook's for
    // "Title" to give the prefix, and 12/9/1906 has to be read month first, as 9 December.
    Imported in;
    import(in,
        QStringLiteral("Title,First Name,Last Name,Business Street,Business City,Home Phone,Home Phone 2,"
                       "Mobile Phone,Birthday,Categories,E-mail Address,E-mail Type,E-mail Display Name,"
                       "E-mail 2 Address,E-mail 2 Type,E-mail 2 Display Name\n"
                       "Dr.,Grace,Hopper,1 Navy Way,Arlington,111,222,333,12/9/1906,Navy;Code,"
                       "grace@example.com,SMTP,Amazing Grace (grace@example.com),g2@example.com,SMTP,"
                       "g2@example.com\n"));
    ASSERT_EQ(in.count(), 1);
    const TvContact &v = in.at(0);
    EXPECT_EQ(v.NamePrefix(), QStringLiteral("Dr."));
    // The display name supplies the full name, without the address in parentheses that Outlook
    // adds. The second display name is nothing but its own address and must not take the place of
    // the first.
    EXPECT_EQ(v.FullName(), QStringLiteral("Amazing Grace"));
    EXPECT_EQ(DateTime::toDate(v.BirthDay()), QDate(1906, 12, 9));
    EXPECT_EQ(v.Categories(), (QStringList { "Navy", "Code" }));
    // Three filled telephone columns, three numbers, in the order of the columns. "Home Phone 2"
    // is a home number of its own and does not replace the first.
    ASSERT_EQ(v.PhoneNumbers().Count(), 3);
    EXPECT_EQ(v.PhoneNumbers().at(0)->FieldType, ftHome);
    EXPECT_EQ(v.PhoneNumbers().at(1)->PhoneNumber, QStringLiteral("222"));
    EXPECT_EQ(v.PhoneNumbers().at(1)->FieldType, ftHome);
    EXPECT_TRUE(v.PhoneNumbers().at(2)->PhoneType.contains(ptCell));
    ASSERT_EQ(v.Emails().Count(), 2);
    EXPECT_EQ(v.Emails().at(1)->EmailAddress, QStringLiteral("g2@example.com"));
    ASSERT_EQ(v.Addresses().Count(), 1);
    EXPECT_EQ(v.Addresses().at(0)->AddressType, ftWork);
    EXPECT_EQ(v.Addresses().at(0)->Street, QStringLiteral("1 Navy Way"));
    // The E-mail Type columns hold "SMTP", which says nothing about a contact. They must not be
    // reported as left out all the same, as the user loses nothing.
    EXPECT_TRUE(in.result.leftOut.isEmpty()) << in.result.leftOut.join(u',').toStdString();
    // Printing each message and not just their count shows at once which warning came up.
    for (const TTableWarning &w : in.result.warnings)
        ADD_FAILURE() << w.message.toStdString();
}

// Outlook's columns of related people, gender and anniversary, in English and German;
// its "no date" and "Unspecified" say nothing.
TEST(ContactImport, OutlookPeopleGenderAndAnniversary)
{
    // The child's cell is quoted because it contains a comma. It stays one value: the importer
    // does not split it into two children.
    Imported en;
    import(en,
        QStringLiteral("First Name,Last Name,Spouse,Children,Manager's Name,Assistant's Name,Referred By,Gender,"
                       "Anniversary,Birthday\n"
                       "Ada,King,William King,\"Byron, Annabella\",Charles Babbage,Mary Somerville,Augustus De Morgan,"
                       "Female,7/8/1835,0/0/00\n"
                       "Bob,Roe,,,,,,Unspecified,0/0/00,\n"));
    ASSERT_EQ(en.count(), 2);
    const TvContact &ada = en.at(0);
    // The order follows the columns of the header above, where Children comes before Manager's
    // Name. The loop compares by index, so a change of the header's order has to be made here as
    // well.
    const std::pair<const char *, const char *> people[]
        = { { "spouse", "William King" }, { "child", "Byron, Annabella" }, { "manager", "Charles Babbage" },
              { "assistant", "Mary Somerville" }, { "referred by", "Augustus De Morgan" } };
    ASSERT_EQ(ada.Related().Count(), 5);
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(ada.Related().at(r)->Property, QStringLiteral("RELATED"));
        EXPECT_EQ(ada.Related().at(r)->RelationType, QLatin1String(people[r].first));
        EXPECT_EQ(ada.Related().at(r)->Value, QLatin1String(people[r].second));
    }
    EXPECT_EQ(ada.Gender(), QStringLiteral("F"));
    ASSERT_EQ(ada.Events().Count(), 1);
    EXPECT_EQ(ada.Events().at(0)->Property, QStringLiteral("ANNIVERSARY"));
    EXPECT_EQ(ada.Events().at(0)->Date.Text(), QStringLiteral("1835-07-08"));
    // "0/0/00" is Outlook's way to write no date. It must give 0 without leaving a trace, unlike a
    // text that cannot be read, which would go to the note with a warning. Bob's empty note below
    // checks the same for the anniversary.
    EXPECT_EQ(ada.BirthDay(), 0);
    const TvContact &bob = en.at(1);
    EXPECT_TRUE(bob.Gender().isEmpty());
    EXPECT_TRUE(bob.Events().isEmpty());
    EXPECT_TRUE(bob.Note().isEmpty());
    EXPECT_TRUE(en.result.leftOut.isEmpty()) << en.result.leftOut.join(u',').toStdString();
    EXPECT_TRUE(en.result.warnings.empty());
    // As written in vCard 3.0, where these properties are extensions.
    const QString card = ContactToString(ada, vv30);
    // The searched lines end in CRLF, so they must match up to the end of the line: a further
    // parameter or a longer value would fail, not just a missing property.
    EXPECT_TRUE(card.contains(QLatin1String("X-RELATED;TYPE=spouse;VALUE=text:William King\r\n")))
        << card.toStdString();
    EXPECT_TRUE(card.contains(QLatin1String("X-GENDER:F\r\n"))) << card.toStdString();
    EXPECT_TRUE(card.contains(QLatin1String("X-ANNIVERSARY:1835-07-08\r\n"))) << card.toStdString();

    // The same columns under their German names, recognised from this short header without a
    // layout. "Männlich" becomes M, "Keine Angabe" and "0.0.00" say nothing, and neither may cause
    // a warning.
    Imported de;
    import(de,
        QString::fromUtf8("Vorname,Nachname,Partner,Geschlecht,Jahrestag\n"
                          "Jörg,Müller,Anna Müller,Männlich,23.04.2010\n"
                          "Eva,Roth,,Keine Angabe,0.0.00\n"));
    ASSERT_EQ(de.count(), 2);
    EXPECT_EQ(de.at(0).Gender(), QStringLiteral("M"));
    ASSERT_EQ(de.at(0).Related().Count(), 1);
    EXPECT_EQ(de.at(0).Related().at(0)->Value, QStringLiteral("Anna Müller"));
    ASSERT_EQ(de.at(0).Events().Count(), 1);
    EXPECT_EQ(de.at(0).Events().at(0)->Date.Text(), QStringLiteral("2010-04-23"));
    EXPECT_TRUE(de.at(1).Gender().isEmpty());
    EXPECT_TRUE(de.at(1).Events().isEmpty());
    EXPECT_TRUE(de.result.warnings.empty());
}

TEST(ContactImport, TableWithoutHeaderTakesTheLayoutsColumns)
{
    TImportOptions options;
    options.layout = TInputLayout::LinkedIn;
    // With the header absent the layout's own column order gives each cell its meaning, so the row
    // has to follow LinkedIn's order exactly. The table is read with the same table options that
    // the import gets.
    options.table.header = TTableHeader::Absent;
    TvCard card;
    const TImportResult result = importTable(
        tableOf(QStringLiteral("Linus,T,https://li.example/linus,linus@example.org,Kernel,Maintainer,01 Jan 2020\n"),
            options.table),
        options, card);
    ASSERT_EQ(card.vContacts().Count(), 1);
    const TvContact &v = *card.vContacts().at(0);
    EXPECT_EQ(v.FirstName(), QStringLiteral("Linus"));
    EXPECT_EQ(v.WebsiteURL(), QStringLiteral("https://li.example/linus"));
    EXPECT_EQ(v.JobTitle(), QStringLiteral("Maintainer"));
    // The name cannot come from the list, which has no header. It is the layout's name for the
    // seventh column.
    EXPECT_EQ(result.leftOut, QStringList { "Connected On" });
    EXPECT_EQ(result.lines, std::vector<qsizetype> { 1 });

    // The google, all and yahoo tables number their columns as their data needs: a list
    // of theirs without its header cannot be read by position, and the error says so
    // rather than asking for the --input-layout that was given.
    for (const TInputLayout layout : { TInputLayout::Google, TInputLayout::All, TInputLayout::Yahoo }) {
        TImportOptions numbered;
        numbered.layout = layout;
        // One card serves both tries: it must still be empty after the refused import, so that the
        // count of 1 after the second proves that the failed one left nothing behind.
        TvCard none;
        try {
            importTable(tableOf(QStringLiteral("Jane Roe,Jane,Roe\n")), numbered, none);
            ADD_FAILURE() << InputLayoutName(layout).toStdString();
        } catch (const EImportError &e) {
            // The whole message is compared, the layout's name filled in for %1, so a change of
            // wording has to be made here too. The advice in it is what the next step follows: the
            // same list, with the columns named by number.
            EXPECT_EQ(e.message(),
                QStringLiteral("list.csv: the list has no header row, and the %1 layout has no fixed column order "
                               "to read it by; add the header row or name the columns with "
                               "--map \"1=field,2=field,...\"")
                    .arg(InputLayoutName(layout)));
        }
        EXPECT_EQ(none.vContacts().Count(), 0);
        // --map names the columns, and the list is read.
        numbered.userMapping = QStringLiteral("1=full-name,2=first-name,3=last-name");
        importTable(tableOf(QStringLiteral("Jane Roe,Jane,Roe\n")), numbered, none);
        ASSERT_EQ(none.vContacts().Count(), 1);
        EXPECT_EQ(none.vContacts().at(0)->LastName(), QStringLiteral("Roe"));
    }

    // A list mapped by column numbers alone: a first row of names that holds no header
    // word is its first contact, not a header.
    TImportOptions byNumber;
    byNumber.userMapping = QStringLiteral("1=full-name,3=last-name");
    TvCard numbered;
    const TImportResult mapped
        = importTable(tableOf(QStringLiteral("Jane Roe,Jane,Roe\nMax Muster,Max,Muster\n")), byNumber, numbered);
    ASSERT_EQ(numbered.vContacts().Count(), 2);
    EXPECT_EQ(numbered.vContacts().at(0)->FullName(), QStringLiteral("Jane Roe"));
    EXPECT_EQ(mapped.lines, (std::vector<qsizetype> { 1, 2 }));

    // Without a header or a layout nothing is known: a clear error, naming the file.
    TImportOptions none;
    // With a layout or a mapping the same table could be read. Here nothing names a column, so the
    // import must throw before it adds any contact.
    none.table.header = TTableHeader::Absent;
    TvCard empty;
    try {
        importTable(tableOf(QStringLiteral("a,b\n"), none.table), none, empty);
        ADD_FAILURE();
    } catch (const EImportError &e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("list.csv: no column is recognised")));
    }
    EXPECT_EQ(empty.vContacts().Count(), 0);
}

// A header of words over rows of text alike: its shape alone says no header, its words say
// it is one (a hand-made list of two columns, Google's names alone).
TEST(ContactImport, FirstRowOfHeaderWordsOverTextIsTheHeader)
{
    struct Case
    {
        const char *csv;
        const char *given, *family;
    };
    const Case cases[] = {
        { "First Name,Last Name\nAnn,One\n", "Ann", "One" },
        { "Given Name,Family Name\r\nAnn,One\r\nBob,Two\r\n", "Ann", "One" },
        { "Vorname;Nachname\nAnn;One\n", "Ann", "One" },
    };
    for (const Case &c : cases) {
        // The header option is left at its default, since the detection is what is tested. The
        // rows differ in separator, line ending and language.
        TImportOptions options;
        TvCard card;
        const TImportResult result = importTable(tableOf(QString::fromUtf8(c.csv)), options, card);
        ASSERT_GE(card.vContacts().Count(), 1) << c.csv;
        EXPECT_EQ(card.vContacts().at(0)->FirstName(), QString::fromUtf8(c.given)) << c.csv;
        EXPECT_EQ(card.vContacts().at(0)->LastName(), QString::fromUtf8(c.family)) << c.csv;
        EXPECT_EQ(result.lines.front(), 2) << c.csv;
    }
    // A first row of names, not header words, stays a contact under the layout's columns.
    TImportOptions cardimex;
    // By the layout's order the first name is in the second column, so "Jane" shows that the row
    // was read by position and that no row was taken for a header.
    cardimex.layout = TInputLayout::Cardimex;
    TvCard card;
    importTable(tableOf(QStringLiteral("Jane Roe,Jane,Roe\nMax Muster,Max,Muster\n")), cardimex, card);
    ASSERT_EQ(card.vContacts().Count(), 2);
    EXPECT_EQ(card.vContacts().at(0)->FirstName(), QStringLiteral("Jane"));
}

// LinkedIn's Connections.csv opens with a note before its header (the shape it writes,
// with made-up people): the note is no contact, and the user is told it was left out.
TEST(ContactImport, TextAboveTheHeaderIsNoContact)
{
    const QString csv = QStringLiteral(
        "Notes:\n"
        "\"When exporting your connection data, you may notice that some of the email addresses are missing.\"\n"
        "\n"
        "First Name,Last Name,URL,Email Address,Company,Position,Connected On\n"
        "Ada,Demo,https://www.linkedin.com/in/ada-demo,,\"Stripe, Inc.\",Software Engineer,01 Jan 2026\n"
        "Bo,Chen,https://www.linkedin.com/in/bo-chen,bo@example.com,Initech,CTO,15 Feb 2025\n");
    TImportOptions options;
    TvCard card;
    const TImportResult result = importTable(tableOf(csv), options, card);
    ASSERT_EQ(card.vContacts().Count(), 2);
    EXPECT_EQ(result.lines, (std::vector<qsizetype> { 5, 6 }));
    const TvContact &ada = *card.vContacts().at(0);
    EXPECT_EQ(ada.FirstName(), QStringLiteral("Ada"));
    EXPECT_EQ(ada.LastName(), QStringLiteral("Demo"));
    // The comma belongs to the name because the cell is quoted. Were it taken as a separator, the
    // job title after it would be wrong as well.
    EXPECT_EQ(ada.Company(), QStringLiteral("Stripe, Inc."));
    EXPECT_EQ(ada.JobTitle(), QStringLiteral("Software Engineer"));
    EXPECT_EQ(ada.WebsiteURL(), QStringLiteral("https://www.linkedin.com/in/ada-demo"));
    // An empty cell makes no item: Ada has no address in the list and must not get an email entry
    // without a value.
    EXPECT_TRUE(ada.Emails().isEmpty());
    EXPECT_TRUE(ada.Note().isEmpty());
    EXPECT_EQ(card.vContacts().at(1)->Emails().at(0)->EmailAddress, QStringLiteral("bo@example.com"));
    EXPECT_EQ(result.leftOut, QStringList { "Connected On" });
    // One warning, for the note; the rows are as wide as the header.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0].message,
        QStringLiteral("list.csv, lines 1-3: the text above the header row is not read as contacts"));

    // A short list's header under a title line: two header words, and nothing else in
    // the row.
    TvCard titled;
    const TImportResult below = importTable(
        tableOf(QStringLiteral("My contacts 2024\n\nName,Phone\nJo,555 0100\nAl,555 0101\n")), options, titled);
    ASSERT_EQ(titled.vContacts().Count(), 2);
    EXPECT_EQ(titled.vContacts().at(0)->FullName(), QStringLiteral("Jo"));
    ASSERT_EQ(titled.vContacts().at(0)->PhoneNumbers().Count(), 1);
    EXPECT_EQ(titled.vContacts().at(0)->PhoneNumbers().at(0)->PhoneNumber, QStringLiteral("555 0100"));
    EXPECT_EQ(below.lines, (std::vector<qsizetype> { 4, 5 }));
    // Just the first warning is fixed in this case. Others may follow it, unlike in the list
    // above, where the count is exact.
    ASSERT_FALSE(below.warnings.empty());
    EXPECT_EQ(below.warnings[0].message,
        QStringLiteral("list.csv, lines 1-2: the text above the header row is not read as contacts"));

    // A first row that names columns stays the header, whatever rows below hold.
    TvCard plain;
    // The search for a header below the top must stop when the first row already is one. The third
    // row, full of header words, therefore is a contact, and its first cell, "First Name", becomes
    // a full name.
    const TImportResult kept = importTable(
        tableOf(QStringLiteral("Name,Phone\nJo,555 0100\nFirst Name,Last Name,Email Address\n")), options, plain);
    ASSERT_EQ(plain.vContacts().Count(), 2);
    EXPECT_EQ(plain.vContacts().at(0)->FullName(), QStringLiteral("Jo"));
    EXPECT_EQ(plain.vContacts().at(1)->FullName(), QStringLiteral("First Name"));
    EXPECT_EQ(kept.lines, (std::vector<qsizetype> { 2, 3 }));
}

// The contacts converted to each of our layouts and read back give the same cells: the
// same contacts for every field the layout holds. The all layout takes the contacts as
// read; the others withValues, the same without their empty items, which only the all
// layout's table brings back.
void roundTripThroughEveryLayout(
    const QString &path, const QList<const TvContact *> &asRead, const QList<const TvContact *> &withValues)
{
    // One set of settings for writing, reading and writing again, so that dates cannot change
    // their order of day and month on the way.
    const TFormatSettings settings; // MM/dd/yyyy
    for (TLayout layout : Layouts()) {
        const QList<const TvContact *> &contacts = layout == TLayout::All ? asRead : withValues;
        // The columns are made from these contacts, and the same object writes both sides of the
        // comparison, so a cell has the same index in both.
        const TTableColumns columns = TTableColumns::forContacts(layout, contacts);
        TTable table;
        table.sourceName = path;
        table.hasHeader = true;
        QStringList line;
        columns.headerLine(line);
        // Builds a row the way the reader would hand it over: finish() comes after the last cell.
        // The row's size is taken before the row is moved into the table, as a moved row can no
        // longer be asked for it.
        auto addRow = [&table](const QStringList &cells, qsizetype number) {
            TTableRow row;
            row.line = number;
            for (const QString &cell : cells)
                row.append(cell);
            row.finish();
            table.columnCount = std::max(table.columnCount, row.size());
            table.rows.push_back(std::move(row));
        };
        addRow(line, 1);
        // A copy, because line is the buffer for each contact's cells from here on, while the
        // names are still needed for the messages and for the telephone columns.
        const QStringList header = line;
        std::vector<QStringList> expected;
        for (const TvContact *v : contacts) {
            columns.contactLine(line, *v, settings);
            expected.push_back(line);
            addRow(line, qsizetype(table.rows.size()) + 1);
        }
        // The layout's own number of columns is the final word, over the widest row that addRow
        // has seen.
        table.columnCount = columns.columnCount();
        TImportOptions options;
        // The export layout and the import layout are matched by their name, so each entry of
        // Layouts() needs an input layout of the same name for this helper to work.
        options.layout = InputLayoutByName(LayoutName(layout));
        options.settings = settings;
        TvCard back;
        TImportResult result;
        try {
            result = importTable(table, options, back);
        } catch (const EImportError &e) {
            ADD_FAILURE() << path.toStdString() << " " << LayoutName(layout).toStdString() << ": "
                          << e.message().toStdString();
            // A layout that cannot be read is reported, and the loop goes on with the next, so one
            // run shows the failures of all layouts.
            continue;
        }
        // Rows that hold no value of a contact come back as no contact.
        size_t b = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            bool blank = true;
            for (const QString &cell : expected[i])
                blank = blank && cell.trimmed().isEmpty();
            if (blank)
                continue;
            // Guards the at() below when fewer contacts came back than were written. An ASSERT in
            // a helper leaves the helper and not the test that called it, so the remaining layouts
            // are skipped while the calling test goes on.
            ASSERT_LT(b, size_t(back.vContacts().Count())) << path.toStdString();
            columns.contactLine(line, *back.vContacts().at(int(b)), settings);
            // Telephones in Outlook's layout are compared through outlookPhones first. want is a
            // copy that is stored back, so the cell comparison below works on both lists as those
            // calls leave them.
            if (layout == TLayout::Outlook) {
                QStringList want = expected[i];
                EXPECT_EQ(RoundTrip::outlookPhones(header, line), RoundTrip::outlookPhones(header, want))
                    << path.toStdString();
                expected[i] = want;
            }
            for (qsizetype c = 0; c < line.size(); ++c) {
                // Blanks at the ends of a cell do not count, as not every layout keeps them. The
                // test of our own CSV cells further down checks that the all layout does.
                if (line[c].trimmed() != expected[i][c].trimmed())
                    ADD_FAILURE() << path.toStdString() << " " << LayoutName(layout).toStdString() << " contact " << i
                                  << " column " << header[c].toStdString() << ": \"" << expected[i][c].toStdString()
                                  << "\" came back as \"" << line[c].toStdString() << "\"";
            }
            ++b;
        }
        // The check in the loop catches contacts that are missing, this one those that are too
        // many: each contact that came back must have been matched with a row.
        EXPECT_EQ(b, size_t(back.vContacts().Count())) << path.toStdString();
        // Each column that we write must be one that we can read, so an entry here names a header
        // that the import does not know.
        EXPECT_TRUE(result.leftOut.isEmpty()) << path.toStdString() << " " << LayoutName(layout).toStdString() << ": "
                                              << result.leftOut.join(u',').toStdString();
    }
}

// One contact of each kind the model holds beyond the classic fields (IM, events,
// related people, repeated values, custom labels, kept properties) comes back whole.
TEST(ContactImport, EveryKindRoundTripsThroughEveryLayout)
{
    const QString path = QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/every-kind.vcf");
    TvCard card;
    card.LoadFromFile(path);
    // These are pointers into card, which has to live until the last use of the list.
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts << v;
    ASSERT_EQ(contacts.size(), 2);
    // The same list is given twice, so nothing is taken out for any layout and the fixture's
    // contacts are compared as they are.
    roundTripThroughEveryLayout(path, contacts, contacts);
    // What came back is the card's own, not only the same cells.
    const TTableColumns all = TTableColumns::forContacts(TLayout::All, contacts);
    TTable table;
    table.sourceName = path;
    table.hasHeader = true;
    QStringList line;
    // Row 0 is the header and row 1 the first contact. The columns were made for both contacts, so
    // some of them may be empty in this row.
    for (int r = 0; r <= 1; ++r) {
        if (r == 0)
            all.headerLine(line);
        else
            all.contactLine(line, *contacts[0], TFormatSettings());
        TTableRow row;
        row.line = r + 1;
        for (const QString &cell : line)
            row.append(cell);
        row.finish();
        table.rows.push_back(std::move(row));
    }
    table.columnCount = all.columnCount();
    TImportOptions options;
    options.layout = TInputLayout::All;
    TvCard back;
    importTable(table, options, back);
    ASSERT_EQ(back.vContacts().Count(), 1);
    const TvContact &v = *back.vContacts().at(0);
    EXPECT_EQ(v.NickNames(), (QStringList { u"Chi"_qs, u"Doc"_qs }));
    // Each organization is a list of its own, the name followed by its units. Both have to keep
    // their depth: four levels in the first, two in the second.
    EXPECT_EQ(v.Organizations(),
        (QList<QStringList> { { u"Unity Labs"_qs, u"Research"_qs, u"Materials"_qs, u"Polymers"_qs },
            { u"Lagos University"_qs, u"Physics"_qs } }));
    EXPECT_EQ(v.BirthDate().Text(), u"--05-01"_qs);
    ASSERT_EQ(v.Impps().Count(), 2);
    EXPECT_EQ(v.Impps().at(0)->Address, u"xmpp:chidi@unity.example"_qs);
    EXPECT_EQ(v.Impps().at(0)->ImppType, ftWork);
    ASSERT_EQ(v.Related().Count(), 2);
    // The label keeps the marks that Apple's address book puts around its built-in labels. Without
    // them it would be a custom label that just happens to read "Sister".
    EXPECT_EQ(v.Related().at(1)->Label(), u"_$!<Sister>!$_"_qs);
    ASSERT_EQ(v.Emails().Count(), 2);
    EXPECT_EQ(v.Emails().at(1)->Label(), u"Lab"_qs);
    QStringList kept;
    // Name and value are joined so that one comparison covers both, and the order too. The colour
    // occurs twice in the card and must come back as two properties, not as one with the last
    // value.
    for (const TvProperty *p : v.OtherProperties())
        kept << p->Name() + u'=' + p->Value;
    EXPECT_EQ(kept,
        (QStringList { u"KIND=individual"_qs, u"LANG=en"_qs, u"X-PHONETIC-FIRST-NAME=Chee-dee"_qs,
            u"X-FAVOURITE-COLOUR=green"_qs, u"X-FAVOURITE-COLOUR=blue"_qs }));
}

// Our CSV as it reads back: the apostrophe the writer puts before a text that a
// spreadsheet would run as a formula goes, and in the all layout each value is as the
// card had it, spaces and a note's last line break included.
TEST(ContactImport, OurCsvCellsReadBackAsTheCardHadThem)
{
    // In the all layout the apostrophe before +1-800-MYFAX and before @work is the writer's and
    // goes. The note's line break at the end makes a second, empty line, and the postal code keeps
    // its leading space.
    Imported all;
    TImportOptions options;
    options.layout = TInputLayout::All;
    import(all,
        QStringLiteral("Full Name,Phone 1 Number,Phone 1 Custom Label,Note 1,Address 1 Street,Address 1 Postal Code\n"
                       "Ann,'+1-800-MYFAX,'@work,\"two lines\r\n\",Main St,\" 94043\"\n"),
        options);
    ASSERT_EQ(all.count(), 1);
    const TvContact &ann = all.at(0);
    ASSERT_EQ(ann.PhoneNumbers().Count(), 1);
    EXPECT_EQ(ann.PhoneNumbers().at(0)->PhoneNumber, u"+1-800-MYFAX"_qs);
    EXPECT_EQ(ann.PhoneNumbers().at(0)->Label(), u"@work"_qs);
    EXPECT_EQ(ann.Note(), (QStringList { u"two lines"_qs, QString() })); // the last line break kept
    ASSERT_EQ(ann.Addresses().Count(), 1);
    EXPECT_EQ(ann.Addresses().at(0)->PostCode, u" 94043"_qs);

    // Any list: only an apostrophe the writer can have put goes; a list made by hand keeps
    // its values trimmed.
    Imported plain;
    import(plain, QStringLiteral("Name,Phone,Notes,Company\n  Bo  ,'+49 30 1,'=2+3,'Hello\n"));
    ASSERT_EQ(plain.count(), 1);
    EXPECT_EQ(plain.at(0).FullName(), u"Bo"_qs);
    EXPECT_EQ(plain.at(0).PhoneNumbers().at(0)->PhoneNumber, u"'+49 30 1"_qs);
    EXPECT_EQ(plain.at(0).Note(), QStringList { u"=2+3"_qs });
    EXPECT_EQ(plain.at(0).Company(), u"'Hello"_qs);
}

TEST(ContactImport, CorpusRoundTripThroughEveryLayout)
{
    // The corpus is outside the test's own fixtures and may not be there, in which case the test
    // is skipped and does not fail.
    const QString corpus = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QDir(corpus).exists())
        CARDIMEX_SKIP_MISSING("no " << corpus.toStdString() << " (../shared/corpus)");
    int files = 0;
    for (const CorpusCard &loaded : corpusCards(corpus)) {
        const QString &path = loaded.path;
        TvCard &card = *loaded.card;
        // Pointers into the loaded card, so the card must stay alive while they are in use. A file
        // without contacts is passed over and not counted.
        const QList<const TvContact *> asRead = RoundTrip::contactsOf(card);
        if (asRead.isEmpty())
            continue;
        // Takes up the contacts without their empty items. It is declared outside the call because
        // the list made from it is still in use throughout the round trip.
        TvCard withoutEmptyItems;
        ++files;
        roundTripThroughEveryLayout(path, asRead, RoundTrip::withoutEmptyItems(card, withoutEmptyItems));
    }
    // A folder that exists but holds no contacts would otherwise let the test pass without having
    // compared anything.
    EXPECT_GT(files, 0);
}

} // namespace

namespace {

// What a reader finds in each contact of an address list that another program's authors
// wrote (tests/fixtures/import/SOURCES.md).
struct ExpectedContact
{
    qsizetype line;
    const char *first, *middle, *last, *nickname, *company, *title;
    // A null date means that the contact has no birthday.
    QDate birthday;
    QStringList note;
    std::vector<std::pair<const char *, TvFieldType>> emails;
    // Number, field type and kinds are separate, as in the model: "home fax" is ftHome with ptFax,
    // and a mobile number has ftOther with ptCell.
    struct Phone
    {
        const char *number;
        TvFieldType type;
        TvPhoneTypes kinds;
    };
    std::vector<Phone> phones;
};

struct ExpectedFile
{
    const char *file;
    std::vector<ExpectedContact> contacts;
    QStringList leftOut;
    QStringList warnings; // a part of each message, in order
};

TEST(ContactImport, ExportsOfOtherProgramsFieldByField)
{
    // The line numbers show that each contact starts one line after the one before. Ravi's note
    // has two entries, one for each line of the cell, and his two addresses and two numbers must
    // keep their order. Both files must be read without a column left out and without a warning.
    const ExpectedFile files[] = {
        { "myfolks-google.csv",
            {
                { 2, "Noor", "", "Hassan", "Nono", "Blue Harbor", "Designer", QDate(1992, 11, 5), { "Vegetarian" },
                    { { "noor@example.test", ftHome } }, { { "+60 12 555 0105", ftOther, { ptCell } } } },
                { 3, "Ravi", "K", "Menon", "", "", "", QDate(), { "Multi line", "note" },
                    { { "ravi@example.test", ftWork }, { "ravi2@example.test", ftWork } },
                    { { "+91 98 5550 0106", ftWork, {} }, { "+91 98 5550 0107", ftHome, {} } } },
            },
            {}, {} },
        { "myfolks-outlook.csv",
            {
                { 2, "Ingrid", "", "Larsen", "Inge", "Fjord AS", "Pilot", QDate(1980, 3, 14),
                    { "Allergic to shellfish" }, { { "ingrid@example.test", ftOther } },
                    { { "+47 22 555 0108", ftHome, {} }, { "+47 41 555 0109", ftOther, { ptCell } },
                        { "+47 22 555 0199", ftHome, { ptFax } } } },
                { 3, "Kofi", "", "Mensah", "", "", "", QDate(1975, 3, 4), {}, { { "kofi@example.test", ftOther } },
                    {} },
            },
            {}, {} },
    };
    for (const ExpectedFile &f : files) {
        // Adds the file's name to each failure below. The contact's first name is added further
        // down, since the same checks run for each contact of each file.
        SCOPED_TRACE(f.file);
        TImportOptions options;
        options.settings = TFormatSettings {}; // MM/dd/yyyy
        TvCard card;
        // This goes through importFile, so opening and reading the file are tested too. No layout
        // and no header option are given, and both have to be found from the content.
        const TImportResult result
            = importFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/import/") + QLatin1String(f.file), options, card);
        // The loop indexes the contacts by the number expected, so a shorter list has to end the
        // test here.
        ASSERT_EQ(card.vContacts().Count(), int(f.contacts.size()));
        EXPECT_EQ(result.leftOut, f.leftOut);
        ASSERT_EQ(result.warnings.size(), size_t(f.warnings.size()));
        for (qsizetype w = 0; w < f.warnings.size(); ++w)
            EXPECT_TRUE(result.warnings[size_t(w)].message.contains(f.warnings[w]))
                << result.warnings[size_t(w)].message.toStdString();
        for (size_t i = 0; i < f.contacts.size(); ++i) {
            const ExpectedContact &e = f.contacts[i];
            const TvContact &v = *card.vContacts().at(int(i));
            SCOPED_TRACE(e.first);
            // lines runs parallel to the contacts: entry i is the line that contact i came from.
            EXPECT_EQ(result.lines[i], e.line);
            EXPECT_EQ(v.FirstName(), QString::fromUtf8(e.first));
            EXPECT_EQ(v.MiddleName(), QString::fromUtf8(e.middle));
            EXPECT_EQ(v.LastName(), QString::fromUtf8(e.last));
            EXPECT_EQ(v.NickName(), QString::fromUtf8(e.nickname));
            EXPECT_EQ(v.Company(), QString::fromUtf8(e.company));
            EXPECT_EQ(v.JobTitle(), QString::fromUtf8(e.title));
            // 0 is turned into a null date before the comparison and is not passed to toDate, so
            // that a missing birthday equals the QDate() of the table above.
            EXPECT_EQ(v.BirthDay() == 0 ? QDate() : DateTime::toDate(v.BirthDay()), e.birthday);
            EXPECT_EQ(v.Note(), e.note);
            // Neither file has anything for these fields, so they are checked for all contacts
            // alike and have no place in ExpectedContact. A file with addresses or groups would
            // need new fields there.
            EXPECT_TRUE(v.Categories().isEmpty());
            EXPECT_TRUE(v.Addresses().isEmpty());
            ASSERT_EQ(v.Emails().Count(), int(e.emails.size()));
            for (size_t m = 0; m < e.emails.size(); ++m) {
                EXPECT_EQ(v.Emails().at(int(m))->EmailAddress, QLatin1String(e.emails[m].first));
                EXPECT_EQ(v.Emails().at(int(m))->EmailType, e.emails[m].second);
            }
            ASSERT_EQ(v.PhoneNumbers().Count(), int(e.phones.size()));
            for (size_t p = 0; p < e.phones.size(); ++p) {
                const TvPhone *phone = v.PhoneNumbers().at(int(p));
                EXPECT_EQ(phone->PhoneNumber, QLatin1String(e.phones[p].number));
                EXPECT_EQ(phone->FieldType, e.phones[p].type) << e.phones[p].number;
                // The whole set is compared, so an empty set in the table means that the number
                // must have no kind.
                EXPECT_EQ(phone->PhoneType, e.phones[p].kinds) << e.phones[p].number;
            }
        }
    }
}

} // namespace
