// SPDX-License-Identifier: GPL-3.0-or-later
// Table layouts. See Layout.h.
//
// The Google header set is the one Google Contacts writes when it exports "Google CSV"
// (names, "Organization ...", numbered "E-mail N - Label/Value", "Phone N - ...",
// "Address N - ..." and "Website N - ..." groups); it was taken from Google's current
// export, no public page lists it in full. The Outlook header set and order are those of
// Outlook's CSV export, as listed field by field in "Outlook Contact Fields"
// (https://www.spstechnical.com/outlook_contacts_schema.htm).
#include "Layout.h"

#include "vCard.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <array>

enum class TTableColumns::Value : uint8_t {
    // The cardimex layout: column part of field choice group (FieldChoiceCell).
    FieldChoice,
    // One value per contact.
    Uid,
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
    BirthdayIso,
    BirthdayOutlook,
    Website,
    Notes,
    CategoriesGoogle,
    CategoriesOutlook,
    TimeZone,
    Latitude,
    Longitude,
    PhotoUrl,
    Source,
    Revision,
    Version,
    ProductId,
    // Numbered groups (group: the item).
    EmailLabel,
    EmailAddress,
    PhoneLabel,
    PhoneNumber,
    AddressLabel,
    AddressFormatted,
    AddressPOBox,
    AddressExtended,
    AddressStreet,
    AddressCity,
    AddressRegion,
    AddressPostCode,
    AddressCountry,
    // Outlook's fixed slots (group: the slot).
    OutlookEmail,
    OutlookEmailType,
    OutlookEmailDisplayName,
    OutlookPhone,
    OutlookStreet,
    OutlookStreet2,
    OutlookStreet3,
    OutlookCity,
    OutlookState,
    OutlookPostalCode,
    OutlookCountry,
    OutlookPOBox,
    ItemField, // a field of a repeated item (column.field, group: the item)
    Empty, // a column the contact model has nothing for
};

// One field of a repeated item: its column's name after the item's number, its text, and
// for a date its day count (the column is then a date column).
struct TItemField
{
    const char *name;
    QString (*text)(const TvContact &v, qsizetype index);
    TDateTime (*date)(const TvContact &v, qsizetype index) = nullptr;
};

namespace {

using Value = TTableColumns::Value;
using Column = TTableColumns::Column;

const char *const layoutNames[] = { "cardimex", "google", "outlook", "all" };

// --- Outlook's slots ------------------------------------------------------------------

enum OutlookPhoneSlot : uint8_t {
    psAssistant,
    psBusinessFax,
    psBusiness,
    psBusiness2,
    psCallback,
    psCar,
    psCompanyMain,
    psHomeFax,
    psHome,
    psHome2,
    psIsdn,
    psMobile,
    psOtherFax,
    psOther,
    psPager,
    psPrimary,
    psRadio,
    psTty,
    psTelex,
    psCount,
};

enum OutlookAddressSlot : uint8_t { asBusiness, asHome, asOther, asCount };

constexpr int OutlookEmailSlots = 3;

// Where each telephone and address of one contact goes. A telephone takes the first free
// slot of its kind, so that a second home number lands in "Home Phone 2" and a third in
// "Other Phone"; what finds no slot is counted for the caller's warning.
struct OutlookSlots
{
    std::array<const TvPhone *, psCount> phones {};
    std::array<const TvAddress *, asCount> addresses {};

    explicit OutlookSlots(const TvContact &v)
    {
        for (const TvPhone *phone : v.PhoneNumbers())
            place(phone);
        for (const TvAddress *address : v.Addresses()) {
            const OutlookAddressSlot own = address->AddressType == ftWork ? asBusiness
                : address->AddressType == ftHome                          ? asHome
                                                                          : asOther;
            if (!addresses[own])
                addresses[own] = address;
            else if (!addresses[asOther])
                addresses[asOther] = address;
            else
                ++unplaced;
        }
    }

private:
    void place(const TvPhone *phone)
    {
        const TvPhoneTypes &kinds = phone->PhoneType;
        const bool fax = kinds.contains(ptFax) && !kinds.contains(ptVoice);
        // Its own slots first, then the one slot Outlook keeps for any other number of its
        // kind ("Other Phone", "Other Fax"). Callback, Car, Radio, ISDN, Telex, Assistant
        // and Company Main say what a number is; nothing in a card says so of the numbers
        // here, so none of them is filled: a number without room is counted instead.
        std::array<OutlookPhoneSlot, 3> own { psCount, psCount, psCount };
        if (fax)
            own = { phone->FieldType == ftHome   ? psHomeFax
                    : phone->FieldType == ftWork ? psBusinessFax
                                                 : psOtherFax,
                psOtherFax, psCount };
        else if (kinds.contains(ptPager))
            own = { psPager, psOther, psCount };
        else if (kinds.contains(ptCell))
            own = { psMobile,
                phone->FieldType == ftWork       ? psBusiness2
                    : phone->FieldType == ftHome ? psHome2
                                                 : psOther,
                psOther };
        else if (kinds.contains(ptTextPhone))
            own = { psTty, psOther, psCount };
        else if (phone->FieldType == ftHome)
            own = { psHome, psHome2, psOther };
        else if (phone->FieldType == ftWork)
            own = { psBusiness, psBusiness2, psOther };
        else
            own = { psOther, psCount, psCount };
        for (OutlookPhoneSlot slot : own) {
            if (slot != psCount && !phones[slot]) {
                phones[slot] = phone;
                return;
            }
        }
        ++unplaced;
    }

public:
    qsizetype unplaced = 0; // telephones and addresses without a free slot
};

// --- Building the column sets --------------------------------------------------------

// --- Repeated items ---------------------------------------------------------------------
//
// A family of repeated items: how many a contact has, and the fields of one. The all
// layout gives each family numbered column groups ("Email 1 Address", "Email 1 Type",
// ...), as many as the contact with the most items needs; the Google layout does so for
// the families its import knows ("Website 1 - Label"). A collection that the contact
// model gains becomes columns by one more row in these tables.
struct ItemFamily
{
    const char *name;
    qsizetype (*count)(const TvContact &v);
    std::vector<TItemField> fields;
};

const QString &locationName(TvFieldType type)
{
    static const QString names[] = { QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Other") };
    return names[std::min<int>(type, ftOther)];
}

QString yesOrEmpty(bool value)
{
    return value ? QStringLiteral("yes") : QString();
}

template <typename Collection> auto item(const Collection &items, qsizetype index) -> decltype(items.at(0))
{
    return index < items.Count() ? items.at(int(index)) : nullptr;
}

QString phoneKinds(const TvPhoneTypes &kinds)
{
    static const char *const names[] = { "text", "voice", "fax", "cell", "video", "pager", "textphone" };
    QStringList out;
    for (int k = ptText; k <= ptTextPhone; ++k) {
        if (kinds.contains(static_cast<TvPhoneType>(k)))
            out << QLatin1String(names[k]);
    }
    return out.join(u',');
}

// The text of one field of the index-th e-mail, telephone, address or social profile.
template <auto Items, auto Field> QString itemText(const TvContact &v, qsizetype index)
{
    const auto *it = item((v.*Items)(), index);
    return it ? Field(*it) : QString();
}

template <auto Items> qsizetype itemCount(const TvContact &v)
{
    return (v.*Items)().Count();
}

qsizetype websiteCount(const TvContact &v)
{
    return v.WebsiteURL().isEmpty() ? 0 : 1;
}

QString websiteText(const TvContact &v, qsizetype index)
{
    return index == 0 ? v.WebsiteURL() : QString();
}

qsizetype noteCount(const TvContact &v)
{
    return v.Note().isEmpty() ? 0 : 1;
}

QString noteText(const TvContact &v, qsizetype index)
{
    return index == 0 ? v.Note().join(u'\n') : QString();
}

const std::vector<ItemFamily> &allFamilies()
{
    using E = TvEmail;
    using P = TvPhone;
    using A = TvAddress;
    using S = TvSocialItem;
    static const std::vector<ItemFamily> families = {
        { "Category", [](const TvContact &v) { return v.Categories().size(); },
            { { "", [](const TvContact &v, qsizetype i) { return v.Categories().value(i); } } } },
        { "Email", itemCount<&TvContact::Emails>,
            {
                { "Address", itemText<&TvContact::Emails, [](const E &e) { return e.EmailAddress; }> },
                { "Type", itemText<&TvContact::Emails, [](const E &e) { return locationName(e.EmailType); }> },
                { "Preferred", itemText<&TvContact::Emails, [](const E &e) { return yesOrEmpty(e.Preferred); }> },
            } },
        { "Phone", itemCount<&TvContact::PhoneNumbers>,
            {
                { "Number", itemText<&TvContact::PhoneNumbers, [](const P &p) { return p.PhoneNumber; }> },
                { "Type", itemText<&TvContact::PhoneNumbers, [](const P &p) { return locationName(p.FieldType); }> },
                { "Kinds", itemText<&TvContact::PhoneNumbers, [](const P &p) { return phoneKinds(p.PhoneType); }> },
                { "Preferred", itemText<&TvContact::PhoneNumbers, [](const P &p) { return yesOrEmpty(p.Preferred); }> },
            } },
        { "Address", itemCount<&TvContact::Addresses>,
            {
                { "Type", itemText<&TvContact::Addresses, [](const A &a) { return locationName(a.AddressType); }> },
                { "PO Box", itemText<&TvContact::Addresses, [](const A &a) { return a.POBox; }> },
                { "Extended", itemText<&TvContact::Addresses, [](const A &a) { return a.Number; }> },
                { "Street", itemText<&TvContact::Addresses, [](const A &a) { return a.Street; }> },
                { "City", itemText<&TvContact::Addresses, [](const A &a) { return a.City; }> },
                { "Region", itemText<&TvContact::Addresses, [](const A &a) { return a.Region; }> },
                { "Postal Code", itemText<&TvContact::Addresses, [](const A &a) { return a.PostCode; }> },
                { "Country", itemText<&TvContact::Addresses, [](const A &a) { return a.Country; }> },
                { "Label", itemText<&TvContact::Addresses, [](const A &a) { return a.MailingLabel.join(u'\n'); }> },
                { "Preferred", itemText<&TvContact::Addresses, [](const A &a) { return yesOrEmpty(a.Preferred); }> },
            } },
        { "Social", itemCount<&TvContact::SocialProfile>,
            {
                { "Service", itemText<&TvContact::SocialProfile, [](const S &x) { return x.Service; }> },
                { "User", itemText<&TvContact::SocialProfile, [](const S &x) { return x.User; }> },
                { "URL", itemText<&TvContact::SocialProfile, [](const S &x) { return x.URI; }> },
            } },
        { "Website", websiteCount, { { "", websiteText } } },
        { "Note", noteCount, { { "", noteText } } },
    };
    return families;
}

// Google's websites: the contact's web page, then its social profiles (Google keeps a
// profile as a website labelled with its service).
qsizetype googleWebsiteCount(const TvContact &v)
{
    return websiteCount(v) + v.SocialProfile().Count();
}

const TvSocialItem *googleProfile(const TvContact &v, qsizetype index)
{
    return item(v.SocialProfile(), index - websiteCount(v));
}

QString googleWebsiteLabel(const TvContact &v, qsizetype index)
{
    if (index < websiteCount(v))
        return QString(); // the card gives the web page no type: no label is made up
    const TvSocialItem *profile = googleProfile(v, index);
    return profile ? profile->Service : QString();
}

QString googleWebsiteValue(const TvContact &v, qsizetype index)
{
    if (index < websiteCount(v))
        return v.WebsiteURL();
    const TvSocialItem *profile = googleProfile(v, index);
    if (!profile)
        return QString();
    return profile->URI.isEmpty() ? profile->User : profile->URI;
}

// What Google has no column of its own for, as its custom fields (label and value).
QList<std::pair<QString, QString>> googleCustomFields(const TvContact &v)
{
    QList<std::pair<QString, QString>> fields;
    auto add = [&fields](const char *label, const QString &value) {
        if (!value.isEmpty())
            fields.append({ QLatin1String(label), value });
    };
    add("Role", v.Profession());
    add("Sort String", v.SortString());
    add("Time Zone", v.TimeZone());
    const TvGeoLocation &geo = v.GeoLocation();
    if (geo.Latitude != 0 || geo.Longitude != 0)
        add("Geo", QStringLiteral("geo:%1,%2").arg(geo.Latitude, 0, 'g', 10).arg(geo.Longitude, 0, 'g', 10));
    add("Source", v.Source());
    add("UID", v.ID());
    return fields;
}

const std::vector<ItemFamily> &googleFamilies()
{
    static const std::vector<ItemFamily> families = {
        { "Website", googleWebsiteCount, { { "Label", googleWebsiteLabel }, { "Value", googleWebsiteValue } } },
        { "Custom Field", [](const TvContact &v) { return googleCustomFields(v).size(); },
            {
                { "Label", [](const TvContact &v, qsizetype i) { return googleCustomFields(v).value(i).first; } },
                { "Value", [](const TvContact &v, qsizetype i) { return googleCustomFields(v).value(i).second; } },
            } },
    };
    return families;
}

struct Counts
{
    int emails = 0;
    int phones = 0;
    int addresses = 0;
};

Counts countItems(const QList<const TvContact *> &contacts)
{
    Counts c;
    for (const TvContact *v : contacts) {
        if (!v)
            continue;
        c.emails = std::max(c.emails, v->Emails().Count());
        c.phones = std::max(c.phones, v->PhoneNumbers().Count());
        c.addresses = std::max(c.addresses, v->Addresses().Count());
    }
    return c;
}

// The most items of the family that one of the contacts has.
qsizetype mostItems(const ItemFamily &family, const QList<const TvContact *> &contacts)
{
    qsizetype most = 0;
    for (const TvContact *v : contacts) {
        if (v)
            most = std::max(most, family.count(*v));
    }
    return most;
}

enum class GroupStyle : uint8_t { All, Google };

// The family's numbered column groups: "Email 1 Address" (all), "Website 1 - Label" (Google).
void addFamily(std::vector<Column> &columns, const ItemFamily &family, qsizetype groups, GroupStyle style)
{
    for (qsizetype i = 0; i < groups; ++i) {
        const QString prefix = QLatin1String(family.name) + u' ' + QString::number(i + 1);
        for (const TItemField &field : family.fields) {
            const QString name = QLatin1String(field.name);
            QString header = prefix;
            if (style == GroupStyle::Google)
                header += QStringLiteral(" - ") + name;
            else if (!name.isEmpty())
                header += u' ' + name;
            columns.push_back(Column { header, Value::ItemField, int(i), &field });
        }
    }
}

void add(std::vector<Column> &columns, const QString &header, Value value, int group = 0)
{
    columns.push_back(Column { header, value, group });
}

void add(std::vector<Column> &columns, const char *header, Value value, int group = 0)
{
    add(columns, QString::fromLatin1(header), value, group);
}

std::vector<Column> googleColumns(const QList<const TvContact *> &contacts)
{
    const Counts counts = countItems(contacts);
    std::vector<Column> c;
    add(c, "First Name", Value::FirstName);
    add(c, "Middle Name", Value::MiddleName);
    add(c, "Last Name", Value::LastName);
    add(c, "Phonetic First Name", Value::Empty);
    add(c, "Phonetic Middle Name", Value::Empty);
    add(c, "Phonetic Last Name", Value::Empty);
    add(c, "Name Prefix", Value::NamePrefix);
    add(c, "Name Suffix", Value::NameSuffix);
    add(c, "Nickname", Value::Nickname);
    add(c, "File As", Value::FullName);
    add(c, "Organization Name", Value::Company);
    add(c, "Organization Title", Value::JobTitle);
    add(c, "Organization Department", Value::Department);
    add(c, "Birthday", Value::BirthdayIso);
    add(c, "Notes", Value::Notes);
    add(c, "Photo", Value::PhotoUrl);
    add(c, "Labels", Value::CategoriesGoogle);
    // Google writes at least one group of each, empty or not.
    for (int i = 0; i < std::max(counts.emails, 1); ++i) {
        const QString n = QString::number(i + 1);
        add(c, QStringLiteral("E-mail ") + n + QStringLiteral(" - Label"), Value::EmailLabel, i);
        add(c, QStringLiteral("E-mail ") + n + QStringLiteral(" - Value"), Value::EmailAddress, i);
    }
    for (int i = 0; i < std::max(counts.phones, 1); ++i) {
        const QString n = QString::number(i + 1);
        add(c, QStringLiteral("Phone ") + n + QStringLiteral(" - Label"), Value::PhoneLabel, i);
        add(c, QStringLiteral("Phone ") + n + QStringLiteral(" - Value"), Value::PhoneNumber, i);
    }
    for (int i = 0; i < std::max(counts.addresses, 1); ++i) {
        const QString a = QStringLiteral("Address ") + QString::number(i + 1) + QStringLiteral(" - ");
        add(c, a + QStringLiteral("Label"), Value::AddressLabel, i);
        add(c, a + QStringLiteral("Formatted"), Value::AddressFormatted, i);
        add(c, a + QStringLiteral("Street"), Value::AddressStreet, i);
        add(c, a + QStringLiteral("City"), Value::AddressCity, i);
        add(c, a + QStringLiteral("PO Box"), Value::AddressPOBox, i);
        add(c, a + QStringLiteral("Region"), Value::AddressRegion, i);
        add(c, a + QStringLiteral("Postal Code"), Value::AddressPostCode, i);
        add(c, a + QStringLiteral("Country"), Value::AddressCountry, i);
        add(c, a + QStringLiteral("Extended Address"), Value::AddressExtended, i);
    }
    for (const ItemFamily &family : googleFamilies())
        addFamily(c, family, mostItems(family, contacts), GroupStyle::Google);
    return c;
}

std::vector<Column> outlookColumns()
{
    std::vector<Column> c;
    add(c, "Title", Value::NamePrefix);
    add(c, "First Name", Value::FirstName);
    add(c, "Middle Name", Value::MiddleName);
    add(c, "Last Name", Value::LastName);
    add(c, "Suffix", Value::NameSuffix);
    add(c, "Company", Value::Company);
    add(c, "Department", Value::Department);
    add(c, "Job Title", Value::JobTitle);
    static const char *const kinds[] = { "Business", "Home", "Other" };
    for (int slot = 0; slot < asCount; ++slot) {
        const QString k = QLatin1String(kinds[slot]);
        add(c, k + QStringLiteral(" Street"), Value::OutlookStreet, slot);
        add(c, k + QStringLiteral(" Street 2"), Value::OutlookStreet2, slot);
        add(c, k + QStringLiteral(" Street 3"), Value::OutlookStreet3, slot);
        add(c, k + QStringLiteral(" City"), Value::OutlookCity, slot);
        add(c, k + QStringLiteral(" State"), Value::OutlookState, slot);
        add(c, k + QStringLiteral(" Postal Code"), Value::OutlookPostalCode, slot);
        add(c, k + QStringLiteral(" Country/Region"), Value::OutlookCountry, slot);
    }
    add(c, "Assistant's Phone", Value::OutlookPhone, psAssistant);
    add(c, "Business Fax", Value::OutlookPhone, psBusinessFax);
    add(c, "Business Phone", Value::OutlookPhone, psBusiness);
    add(c, "Business Phone 2", Value::OutlookPhone, psBusiness2);
    add(c, "Callback", Value::OutlookPhone, psCallback);
    add(c, "Car Phone", Value::OutlookPhone, psCar);
    add(c, "Company Main Phone", Value::OutlookPhone, psCompanyMain);
    add(c, "Home Fax", Value::OutlookPhone, psHomeFax);
    add(c, "Home Phone", Value::OutlookPhone, psHome);
    add(c, "Home Phone 2", Value::OutlookPhone, psHome2);
    add(c, "ISDN", Value::OutlookPhone, psIsdn);
    add(c, "Mobile Phone", Value::OutlookPhone, psMobile);
    add(c, "Other Fax", Value::OutlookPhone, psOtherFax);
    add(c, "Other Phone", Value::OutlookPhone, psOther);
    add(c, "Pager", Value::OutlookPhone, psPager);
    add(c, "Primary Phone", Value::OutlookPhone, psPrimary);
    add(c, "Radio Phone", Value::OutlookPhone, psRadio);
    add(c, "TTY/TDD Phone", Value::OutlookPhone, psTty);
    add(c, "Telex", Value::OutlookPhone, psTelex);
    for (const char *header : { "Account", "Anniversary", "Assistant's Name", "Billing Information" })
        add(c, header, Value::Empty);
    add(c, "Birthday", Value::BirthdayOutlook);
    add(c, "Business Address PO Box", Value::OutlookPOBox, asBusiness);
    add(c, "Categories", Value::CategoriesOutlook);
    add(c, "Children", Value::Empty);
    add(c, "Directory Server", Value::Empty);
    for (int slot = 0; slot < OutlookEmailSlots; ++slot) {
        const QString e = slot == 0 ? QStringLiteral("E-mail") : QStringLiteral("E-mail ") + QString::number(slot + 1);
        add(c, e + QStringLiteral(" Address"), Value::OutlookEmail, slot);
        add(c, e + QStringLiteral(" Type"), Value::OutlookEmailType, slot);
        add(c, e + QStringLiteral(" Display Name"), Value::OutlookEmailDisplayName, slot);
    }
    for (const char *header : { "Gender", "Government ID Number", "Hobby" })
        add(c, header, Value::Empty);
    add(c, "Home Address PO Box", Value::OutlookPOBox, asHome);
    for (const char *header :
        { "Initials", "Internet Free Busy", "Keywords", "Language", "Location", "Manager's Name", "Mileage" })
        add(c, header, Value::Empty);
    add(c, "Notes", Value::Notes);
    add(c, "Office Location", Value::Empty);
    add(c, "Organizational ID Number", Value::Empty);
    add(c, "Other Address PO Box", Value::OutlookPOBox, asOther);
    add(c, "Priority", Value::Empty);
    add(c, "Private", Value::Empty);
    add(c, "Profession", Value::Profession);
    add(c, "Referred By", Value::Empty);
    add(c, "Sensitivity", Value::Empty);
    add(c, "Spouse", Value::Empty);
    for (const char *header : { "User 1", "User 2", "User 3", "User 4" })
        add(c, header, Value::Empty);
    add(c, "Web Page", Value::Website);
    return c;
}

std::vector<Column> allColumns(const QList<const TvContact *> &contacts)
{
    std::vector<Column> c;
    add(c, "Full Name", Value::FullName);
    add(c, "Name Prefix", Value::NamePrefix);
    add(c, "First Name", Value::FirstName);
    add(c, "Middle Name", Value::MiddleName);
    add(c, "Last Name", Value::LastName);
    add(c, "Name Suffix", Value::NameSuffix);
    add(c, "Nickname", Value::Nickname);
    add(c, "Sort String", Value::SortString);
    add(c, "Company", Value::Company);
    add(c, "Department", Value::Department);
    add(c, "Job Title", Value::JobTitle);
    add(c, "Profession", Value::Profession);
    add(c, "Birthday", Value::BirthdayIso);
    for (const ItemFamily &family : allFamilies())
        addFamily(c, family, mostItems(family, contacts), GroupStyle::All);
    add(c, "Time Zone", Value::TimeZone);
    add(c, "Latitude", Value::Latitude);
    add(c, "Longitude", Value::Longitude);
    add(c, "Photo URL", Value::PhotoUrl);
    add(c, "Source", Value::Source);
    add(c, "UID", Value::Uid);
    add(c, "Revision", Value::Revision);
    add(c, "vCard Version", Value::Version);
    add(c, "Product ID", Value::ProductId);
    return c;
}

// --- Cell values ---------------------------------------------------------------------

// Google marks the preferred item of a group with "* " before its label.
QString googleLabel(const QString &label, bool preferred)
{
    return preferred ? QStringLiteral("* ") + label : label;
}

QString googlePhoneLabel(const TvPhone &phone)
{
    const TvPhoneTypes &kinds = phone.PhoneType;
    if (kinds.contains(ptFax))
        return phone.FieldType == ftHome ? QStringLiteral("Home Fax")
            : phone.FieldType == ftWork  ? QStringLiteral("Work Fax")
                                         : QStringLiteral("Other Fax");
    if (kinds.contains(ptCell))
        return QStringLiteral("Mobile");
    if (kinds.contains(ptPager))
        return QStringLiteral("Pager");
    return locationName(phone.FieldType);
}

// The address as it is written on an envelope: its mailing label when it has one, else
// the street lines, the city line and the country, each on a line of its own.
QString formattedAddress(const TvAddress &a)
{
    if (!a.MailingLabel.isEmpty())
        return a.MailingLabel.join(u'\n');
    QStringList lines;
    for (const QString *part : { &a.POBox, &a.Number, &a.Street }) {
        if (!part->isEmpty())
            lines << *part;
    }
    QStringList cityLine;
    for (const QString *part : { &a.City, &a.Region, &a.PostCode }) {
        if (!part->isEmpty())
            cityLine << *part;
    }
    if (!cityLine.isEmpty())
        lines << cityLine.join(u' ');
    if (!a.Country.isEmpty())
        lines << a.Country;
    return lines.join(u'\n');
}

QString addressPart(const TvAddress *a, Value value)
{
    if (!a)
        return QString();
    switch (value) {
    case Value::AddressLabel:
        return locationName(a->AddressType);
    case Value::AddressFormatted:
        return formattedAddress(*a);
    case Value::AddressPOBox:
        return a->POBox;
    case Value::AddressExtended:
        return a->Number;
    case Value::AddressStreet:
        return a->Street;
    case Value::AddressCity:
        return a->City;
    case Value::AddressRegion:
        return a->Region;
    case Value::AddressPostCode:
        return a->PostCode;
    case Value::AddressCountry:
        return a->Country;
    default:
        return QString();
    }
}

QString outlookAddressPart(const TvAddress *a, Value value)
{
    if (!a)
        return QString();
    switch (value) {
    case Value::OutlookStreet:
        return a->Street;
    case Value::OutlookStreet2:
        return a->Number;
    case Value::OutlookCity:
        return a->City;
    case Value::OutlookState:
        return a->Region;
    case Value::OutlookPostalCode:
        return a->PostCode;
    case Value::OutlookCountry:
        return a->Country;
    case Value::OutlookPOBox:
        return a->POBox;
    default:
        return QString();
    }
}

QString versionText(TvCardVersion version)
{
    switch (version) {
    case vv21:
        return QStringLiteral("2.1");
    case vv30:
        return QStringLiteral("3.0");
    case vv40:
        return QStringLiteral("4.0");
    case vvNone:
        break;
    }
    return QString();
}

QString isoDate(TDateTime value)
{
    return value == 0 ? QString() : DateTime::toDate(value).toString(Qt::ISODate);
}

// The cardimex layout's columns: those of the chosen field choices, in table order.
std::vector<Column> cardimexColumns(const TFieldChoices &choices)
{
    std::vector<Column> columns;
    for (const TFieldChoiceInfo &info : FieldChoices()) {
        if (!choices.contains(info.choice))
            continue;
        for (int part = 0; part < info.columnCount; ++part)
            columns.push_back(
                { QLatin1String(info.headers[size_t(part)]), Value::FieldChoice, int(info.choice), nullptr, part });
    }
    return columns;
}

QString cell(const TvContact &v, const Column &column, const std::optional<OutlookSlots> &placed, TLayout layout,
    const TFormatSettings &settings)
{
    const int g = column.group;
    switch (column.value) {
    case Value::FieldChoice:
        return FieldChoiceCell(v, TFieldChoice(g), column.part, settings);
    case Value::Uid:
        return v.ID();
    case Value::FullName:
        return v.FullName();
    case Value::NamePrefix:
        return v.NamePrefix();
    case Value::FirstName:
        return v.FirstName();
    case Value::MiddleName:
        return v.MiddleName();
    case Value::LastName:
        return v.LastName();
    case Value::NameSuffix:
        return v.NameSuffix();
    case Value::Nickname:
        return v.NickName();
    case Value::SortString:
        return v.SortString();
    case Value::Company:
        return v.Company();
    case Value::Department:
        return v.Department();
    case Value::JobTitle:
        return v.JobTitle();
    case Value::Profession:
        return v.Profession();
    case Value::BirthdayIso:
        return isoDate(v.BirthDay());
    case Value::BirthdayOutlook: {
        // Outlook writes and reads month/day/year without leading zeros.
        if (v.BirthDay() == 0)
            return QString();
        const QDate d = DateTime::toDate(v.BirthDay());
        return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
    }
    case Value::Website:
        return v.WebsiteURL();
    case Value::Notes:
        return v.Note().join(u'\n');
    case Value::CategoriesGoogle:
        return v.Categories().join(QLatin1String(" ::: "));
    case Value::CategoriesOutlook:
        return v.Categories().join(u';');
    case Value::TimeZone:
        return v.TimeZone();
    case Value::Latitude:
    case Value::Longitude: {
        const TvGeoLocation &geo = v.GeoLocation();
        if (geo.Latitude == 0 && geo.Longitude == 0)
            return QString();
        return QString::number(column.value == Value::Latitude ? geo.Latitude : geo.Longitude, 'g', 10);
    }
    case Value::PhotoUrl:
        return v.PhotoURL();
    case Value::Source:
        return v.Source();
    case Value::Revision:
        return v.Updated() == 0 ? QString() : DateTime::toDateTime(v.Updated()).toString(Qt::ISODate);
    case Value::Version:
        return versionText(v.vCardVersion());
    case Value::ProductId:
        return v.ProdID();
    case Value::EmailLabel: {
        const TvEmail *e = item(v.Emails(), g);
        if (!e)
            return QString();
        return layout == TLayout::Google ? googleLabel(locationName(e->EmailType), e->Preferred)
                                         : locationName(e->EmailType);
    }
    case Value::EmailAddress: {
        const TvEmail *e = item(v.Emails(), g);
        return e ? e->EmailAddress : QString();
    }
    case Value::PhoneLabel: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? googleLabel(googlePhoneLabel(*p), p->Preferred) : QString();
    }
    case Value::PhoneNumber: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? p->PhoneNumber : QString();
    }
    case Value::AddressLabel: {
        const TvAddress *a = item(v.Addresses(), g);
        if (a && layout == TLayout::Google)
            return googleLabel(locationName(a->AddressType), a->Preferred);
        return addressPart(a, column.value);
    }
    case Value::AddressFormatted:
    case Value::AddressPOBox:
    case Value::AddressExtended:
    case Value::AddressStreet:
    case Value::AddressCity:
    case Value::AddressRegion:
    case Value::AddressPostCode:
    case Value::AddressCountry:
        return addressPart(item(v.Addresses(), g), column.value);
    case Value::OutlookEmail:
    case Value::OutlookEmailType:
    case Value::OutlookEmailDisplayName: {
        const TvEmail *e = item(v.Emails(), g);
        if (!e || e->EmailAddress.isEmpty())
            return QString();
        if (column.value == Value::OutlookEmail)
            return e->EmailAddress;
        if (column.value == Value::OutlookEmailType)
            return QStringLiteral("SMTP");
        // Outlook shows an address as "Name (address)" unless it has a display name.
        return v.FullName().isEmpty() ? e->EmailAddress : v.FullName() + QStringLiteral(" (") + e->EmailAddress + u')';
    }
    case Value::OutlookPhone: {
        const TvPhone *p = placed->phones[size_t(g)];
        return p ? p->PhoneNumber : QString();
    }
    case Value::OutlookStreet:
    case Value::OutlookStreet2:
    case Value::OutlookStreet3:
    case Value::OutlookCity:
    case Value::OutlookState:
    case Value::OutlookPostalCode:
    case Value::OutlookCountry:
    case Value::OutlookPOBox:
        return outlookAddressPart(placed->addresses[size_t(g)], column.value);
    case Value::ItemField:
        return column.field->text(v, g);
    case Value::Empty:
        break;
    }
    return QString();
}

// What Outlook's columns cannot hold of one contact: the telephones and addresses that
// found no slot, the e-mails after its third, and the fields it has no column for.
// (Identifiers of the card itself, UID, revision, version and product, are not counted.)
qsizetype outlookOverflow(const TvContact &v, const OutlookSlots &placed)
{
    qsizetype values = placed.unplaced + std::max(0, v.Emails().Count() - OutlookEmailSlots);
    values += v.SocialProfile().Count();
    for (const QString *text : { &v.NickName(), &v.SortString(), &v.TimeZone(), &v.PhotoURL(), &v.Source() })
        values += text->isEmpty() ? 0 : 1;
    const TvGeoLocation &geo = v.GeoLocation();
    values += geo.Latitude != 0 || geo.Longitude != 0 ? 1 : 0;
    for (const TvAddress *address : placed.addresses) {
        if (address && !address->MailingLabel.isEmpty())
            ++values; // Outlook has no column for the label as written on an envelope
    }
    return values;
}

} // namespace

const QList<TLayout> &Layouts()
{
    static const QList<TLayout> layouts { TLayout::Cardimex, TLayout::Google, TLayout::Outlook, TLayout::All };
    return layouts;
}

QString LayoutName(TLayout layout)
{
    return QLatin1String(layoutNames[static_cast<int>(layout)]);
}

std::optional<TLayout> LayoutByName(const QString &name)
{
    for (TLayout layout : Layouts()) {
        if (name.compare(LayoutName(layout), Qt::CaseInsensitive) == 0)
            return layout;
    }
    return std::nullopt;
}

TTableColumns::TTableColumns(const TFieldChoices &choices)
    : m_choices(choices)
    , m_columns(cardimexColumns(choices))
{ }

TTableColumns TTableColumns::forContacts(
    TLayout layout, const QList<const TvContact *> &contacts, const TFieldChoices &choices)
{
    TTableColumns columns(choices);
    columns.m_layout = layout;
    switch (layout) {
    case TLayout::Cardimex:
        break; // the constructor's
    case TLayout::Google:
        columns.m_columns = googleColumns(contacts);
        break;
    case TLayout::Outlook:
        columns.m_columns = outlookColumns();
        break;
    case TLayout::All:
        columns.m_columns = allColumns(contacts);
        break;
    }
    return columns;
}

int TTableColumns::columnCount() const
{
    return static_cast<int>(m_columns.size());
}

void TTableColumns::headerLine(QStringList &line) const
{
    line.clear();
    line.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &column : m_columns)
        line.append(column.header);
}

void TTableColumns::contactLine(QStringList &line, const TvContact &v, const TFormatSettings &settings) const
{
    line.clear();
    line.reserve(static_cast<qsizetype>(m_columns.size()));
    std::optional<OutlookSlots> placed;
    if (m_layout == TLayout::Outlook)
        placed.emplace(v);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        if (column.value == Value::FieldChoice && column.part == 0) {
            // The columns of a field choice come together: its item is looked up once.
            const TFieldChoice choice = TFieldChoice(column.group);
            AppendFieldChoiceCells(line, v, choice, settings);
            i += size_t(FieldChoiceInfo(choice).columnCount - 1);
            continue;
        }
        line.append(cell(v, column, placed, m_layout, settings));
    }
}

QList<bool> TTableColumns::dateColumns() const
{
    QList<bool> result;
    result.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &column : m_columns) {
        result.append(column.value == Value::BirthdayIso || column.value == Value::BirthdayOutlook
            || (column.value == Value::FieldChoice && column.group == fcBirthdate)
            || (column.value == Value::ItemField && column.field->date));
    }
    return result;
}

std::optional<TDateTime> TTableColumns::cellDate(const TvContact &v, int column) const
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return std::nullopt;
    const Column &c = m_columns[size_t(column)];
    TDateTime date = 0;
    if (c.value == Value::BirthdayIso || c.value == Value::BirthdayOutlook
        || (c.value == Value::FieldChoice && c.group == fcBirthdate))
        date = v.BirthDay();
    else if (c.value == Value::ItemField && c.field->date)
        date = c.field->date(v, c.group);
    else
        return std::nullopt;
    if (date == 0)
        return std::nullopt;
    return date;
}

TTableColumns::Overflow TTableColumns::overflow(const QList<const TvContact *> &contacts) const
{
    Overflow result;
    if (m_layout != TLayout::Outlook)
        return result;
    for (const TvContact *v : contacts) {
        if (!v)
            continue;
        const qsizetype values = outlookOverflow(*v, OutlookSlots(*v));
        result.values += values;
        result.contacts += values > 0 ? 1 : 0;
    }
    return result;
}

QString FormattedAddress(const TvAddress &address)
{
    return formattedAddress(address);
}
