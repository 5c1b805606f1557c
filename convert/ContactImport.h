// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists in: a table of cell texts (workbook/TableReader.h) becomes contacts.
//
// Each column's header is looked up in one table of header words per field and language
// (convert/ContactImport.cpp): our own layouts' headers, the CSV files of the common
// address books and mail programs (in English and as their localized versions write them)
// and the words people use in lists they make by hand. Matching ignores case, accents,
// punctuation and spacing, and a number in a header names the item of a repeated field
// ("E-mail 2 - Value", "Phone 1 - Type"). What is not recognised is not imported, unless
// the user maps it ("--map 'Handynummer=phone-cell'").
//
//   TImportOptions options;
//   TvCard card;
//   const TImportResult result = importFile(QStringLiteral("list.csv"), options, card);
//   ... result.leftOut (columns not imported), result.warnings, result.lines ...
#pragma once

#include "CardimexError.h"
#include "RegionalSettings.h"
#include "TableReader.h"
#include "vCard.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// A bad mapping or input layout given by the user, or a table that holds no contact.
class EImportError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

// Where a table comes from: the layouts we write and the programs whose exports we know.
// Generic is a list made by hand.
enum class TInputLayout : uint8_t { Generic, Cardimex, Google, Outlook, All, Thunderbird, Yahoo, LinkedIn };

// The names --input-layout takes: "cardimex", "google", "outlook", "all", "thunderbird",
// "yahoo", "linkedin".
QStringList InputLayoutNames();
QString InputLayoutName(TInputLayout layout);
std::optional<TInputLayout> InputLayoutByName(const QString &name);

// What one column fills.
enum class TImportField : uint8_t {
    NotImported,
    // One value per contact.
    FullName,
    NamePrefix,
    FirstName,
    MiddleName,
    LastName,
    NameSuffix,
    Nickname,
    SortString,
    Company,
    Department,
    JobTitle,
    Profession,
    Birthday,
    BirthYear,
    BirthMonth,
    BirthDayOfMonth,
    Website,
    Notes,
    Categories,
    TimeZone,
    Latitude,
    Longitude,
    PhotoUrl,
    Source,
    Uid,
    Revision,
    Version,
    ProductId,
    // Items; columns with the same group make one item.
    Email,
    EmailLabel, // "Home", "* Work", "SMTP" (Outlook's address type, not kept)
    EmailPreferred,
    EmailDisplayName, // Outlook's "Name (address)"
    Phone,
    PhoneLabel, // "Mobile", "Work Fax", "Home"
    PhoneKinds, // "voice,cell"
    PhonePreferred,
    AddressLabel, // the address's type ("Home", "* Work")
    AddressFormatted, // the address as written on an envelope
    AddressPOBox,
    AddressExtended,
    AddressStreet,
    AddressStreet3, // a further street line
    AddressCity,
    AddressRegion,
    AddressPostCode,
    AddressCountry,
    AddressPreferred,
    SocialService,
    SocialUser,
    SocialUrl,
    WebsiteLabel, // a labelled website is a social profile of that service
    WebsiteValue,
    CustomLabel, // Google's custom fields
    CustomValue,
    RelationLabel, // Google's related people: "Spouse", "Child", ...
    RelationValue,
    // Outlook's: a name per column
    Spouse,
    Children,
    Manager,
    Assistant,
    ReferredBy,
    Gender, // "Male", "Female"; "Unspecified" is none (the all layout's: as written)
    Anniversary,
    // The further fields of the all layout (and Google's groups for them).
    PhoneticFirstName, // kept as X-PHONETIC-FIRST-NAME
    PhoneticMiddleName,
    PhoneticLastName,
    EmailCustomLabel, // an item's own label (X-ABLabel)
    PhoneCustomLabel,
    AddressCustomLabel,
    WebsiteType,
    WebsitePreferred,
    WebsiteCustomLabel,
    ImProperty, // "IMPP", "X-SKYPE"
    ImAddress, // the value as the card writes it
    ImType,
    ImPreferred,
    ImCustomLabel,
    ImLabel, // Google's: the label, the service and the handle
    ImService,
    ImValue,
    EventProperty, // "ANNIVERSARY", "X-ABDATE"
    EventDate,
    EventCustomLabel,
    EventLabel, // Google's
    EventValue,
    RelatedProperty, // "RELATED", "X-ABRELATEDNAMES"
    RelatedValue,
    RelatedType,
    RelatedCustomLabel,
    KeptProperty, // a property kept as read, named by the column's header ("X-ABUID 2")
    AddressHouseNumber, // a house number in a column of its own: joins the street ("Hauptstr. 12")
    // What the all layout holds of a card beyond its values.
    NameAsWritten, // N as the card wrote it ("Doe;John;Richter\,James;;")
    PhotoData, // an inline photo: a data: URI, or base64 text
    EmailParameters, // an item's parameters that its fields do not say ("TYPE=POSTAL")
    PhoneParameters,
    AddressParameters,
    WebsiteParameters,
    ImParameters,
    EventParameters,
    RelatedParameters,
    KeptHead, // a kept property's group, name and parameters ("X-ABUID 2 Property")
    EmailGroup, // an item's group ("item2" of item2.ADR)
    PhoneGroup,
    AddressGroup,
    WebsiteGroup,
    ImGroup,
    EventGroup,
    RelatedGroup,
    FieldParameters, // "N;LANGUAGE=de", a line per property: the parameters its field does not say
};

// One column's place in the contact: the field, the type the header gives (a "Work Phone"
// is a work telephone), and which item of a repeated field it belongs to.
struct TImportColumn
{
    TImportField field = TImportField::NotImported;
    bool typed = false; // the header gives the item's type
    TvFieldType type = ftOther;
    TvPhoneTypes phoneKinds;
    bool preferred = false; // the header marks the item as preferred ("Primary Phone")
    int group = 0; // columns of one item share it

    bool operator==(const TImportColumn &) const = default;
};

// For each column of a table, what it fills.
class TImportMapping
{
public:
    // The mapping the header row gives; layout decides the headers that mean one thing in
    // one program and another elsewhere ("Title"); without it the programs whose headers
    // match best decide. A table without a header row takes the layout's columns in order
    // (cardimex, outlook, thunderbird, linkedin), else imports nothing.
    static TImportMapping fromHeader(
        const QStringList &header, qsizetype columnCount, std::optional<TInputLayout> layout = std::nullopt);

    // Applies a user mapping "Header=field,Header=field": a header by its text (compared
    // as headers are recognised) or by its 1-based column number; field is a name of
    // FieldNames() or "none" (not imported). Throws EImportError naming the culprit.
    void applyUserMapping(const QString &map);

    qsizetype columnCount() const { return qsizetype(m_columns.size()); }
    const TImportColumn &column(qsizetype index) const { return m_columns[size_t(index)]; }
    void setColumn(qsizetype index, const TImportColumn &column);
    const QStringList &headers() const { return m_headers; }
    // The layout the headers were read as.
    TInputLayout layout() const { return m_layout; }

    // The names a user mapping takes, and the field of each ("email-home", ...). The first
    // sixteen are the export table's field choices (ColumnModel.h).
    static QStringList fieldNames();
    static std::optional<TImportColumn> columnForName(const QString &name);
    // The name under which a column is shown and mapped ("phone-cell"), or "none".
    static QString nameOf(const TImportColumn &column);

private:
    std::vector<TImportColumn> m_columns;
    QStringList m_headers;
    TInputLayout m_layout = TInputLayout::Generic;
};

// The header text in the form matching compares: lower case, no accents, letters and
// digits only ("E-Mail-Adresse" -> "emailadresse", "Straße" -> "strasse").
QString NormalizeHeader(const QString &header);

struct TImportOutcome
{
    // Per contact appended, the line (or sheet row) it came from.
    std::vector<qsizetype> lines;
    // The headers (or "Column N") of the columns left out that hold a value.
    QStringList leftOut;
    // Values of imported columns that could not be kept (a birthday that is no date is
    // kept in the note; a second company finds no field): each names the line.
    std::vector<TTableWarning> warnings;
};

// Appends a contact per data row that gives an imported column a value. settings gives
// the short date format that birthdays may be written in.
TImportOutcome importContacts(const TTable &table, const TImportMapping &mapping, TvCard &card,
    const TFormatSettings &settings = RegionalSettings::current());

struct TImportOptions
{
    TTableReadOptions table;
    std::optional<TInputLayout> layout; // --input-layout
    QString userMapping; // --map
    TFormatSettings settings = RegionalSettings::current();
    // Whether TImportResult::table keeps the rows' text; without it each row's text goes
    // once its contact is made (the converter, which needs only the contacts).
    bool keepRows = true;
};

struct TImportResult
{
    TTable table; // the rows as read (the source view shows a contact's row); see keepRows
    TImportMapping mapping; // the mapping used
    std::vector<qsizetype> lines; // per contact appended, its row's line
    QStringList leftOut;
    std::vector<TTableWarning> warnings; // the reader's, then the import's
};

// Reads the file, recognises its header, applies the user mapping and appends the
// contacts to card. Throws ETableError (no table) or EImportError (bad mapping, or no
// column is imported).
TImportResult importFile(const QString &path, const TImportOptions &options, TvCard &card);
// The same over a table already read.
TImportResult importTable(TTable table, const TImportOptions &options, TvCard &card);

// Takes the contacts of an address list one at a time, as their rows are read.
class TContactSink
{
public:
    virtual ~TContactSink() = default;
    // The contact of the row that begins on line (or of that sheet row), in the table's order.
    virtual void contact(std::unique_ptr<TvContact> contact, qsizetype line) = 0;
    // Every contact handed so far is void: they are handed again from the first.
    virtual void rewind() = 0;
};

// importFile without the table held whole: each row becomes its contact as it is read and
// goes to sink, which gets the contacts importFile appends to a card, in the same order;
// the result is importFile's (its table has no rows), every warning and error the same.
// Where the rows past the first could read otherwise than held (a wider row under a
// mapping by column numbers), the file is read again, held, and its contacts handed over.
TImportResult importFileStreamed(const QString &path, const TImportOptions &options, TContactSink &sink);
