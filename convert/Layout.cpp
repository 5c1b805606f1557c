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
    WebsiteLabel,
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
    Category,
    EmailLabel,
    EmailAddress,
    EmailPreferred,
    PhoneLabel,
    PhoneNumber,
    PhoneLocation,
    PhoneKinds,
    PhonePreferred,
    AddressLabel,
    AddressFormatted,
    AddressPOBox,
    AddressExtended,
    AddressStreet,
    AddressCity,
    AddressRegion,
    AddressPostCode,
    AddressCountry,
    AddressMailingLabel,
    AddressPreferred,
    SocialService,
    SocialUser,
    SocialUri,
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
    Empty, // a column the contact model has nothing for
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

// Where each telephone, address and e-mail of one contact goes. A telephone takes the
// first free slot of its kind, then the first free general slot, so that a second home
// number lands in "Home Phone 2" and a third in "Other Phone" instead of being dropped.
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
        }
    }

private:
    void place(const TvPhone *phone)
    {
        const TvPhoneTypes &kinds = phone->PhoneType;
        std::array<OutlookPhoneSlot, 2> own { psCount, psCount };
        if (kinds.contains(ptFax))
            own = { phone->FieldType == ftHome   ? psHomeFax
                    : phone->FieldType == ftWork ? psBusinessFax
                                                 : psOtherFax,
                psOtherFax };
        else if (kinds.contains(ptPager))
            own = { psPager, psCount };
        else if (kinds.contains(ptCell))
            own = { psMobile, psCount };
        else if (kinds.contains(ptTextPhone))
            own = { psTty, psCount };
        else if (phone->FieldType == ftHome)
            own = { psHome, psHome2 };
        else if (phone->FieldType == ftWork)
            own = { psBusiness, psBusiness2 };
        else
            own = { psOther, psCount };
        static constexpr OutlookPhoneSlot general[] = { psOther, psCallback, psCar, psRadio };
        for (OutlookPhoneSlot slot : own) {
            if (slot != psCount && !phones[slot]) {
                phones[slot] = phone;
                return;
            }
        }
        for (OutlookPhoneSlot slot : general) {
            if (!phones[slot]) {
                phones[slot] = phone;
                return;
            }
        }
    }
};

// --- Building the column sets --------------------------------------------------------

struct Counts
{
    int emails = 0;
    int phones = 0;
    int addresses = 0;
    int social = 0;
    int categories = 0;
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
        c.social = std::max(c.social, v->SocialProfile().Count());
        c.categories = std::max(c.categories, static_cast<int>(v->Categories().size()));
    }
    return c;
}

void add(std::vector<Column> &columns, const QString &header, Value value, int group = 0)
{
    columns.push_back(Column { header, value, group });
}

void add(std::vector<Column> &columns, const char *header, Value value, int group = 0)
{
    add(columns, QString::fromLatin1(header), value, group);
}

std::vector<Column> googleColumns(const Counts &counts)
{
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
    add(c, "Website 1 - Label", Value::WebsiteLabel);
    add(c, "Website 1 - Value", Value::Website);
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

std::vector<Column> allColumns(const Counts &counts)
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
    add(c, "Website", Value::Website);
    add(c, "Notes", Value::Notes);
    for (int i = 0; i < counts.categories; ++i)
        add(c, QStringLiteral("Category ") + QString::number(i + 1), Value::Category, i);
    for (int i = 0; i < counts.emails; ++i) {
        const QString e = QStringLiteral("Email ") + QString::number(i + 1);
        add(c, e + QStringLiteral(" Address"), Value::EmailAddress, i);
        add(c, e + QStringLiteral(" Type"), Value::EmailLabel, i);
        add(c, e + QStringLiteral(" Preferred"), Value::EmailPreferred, i);
    }
    for (int i = 0; i < counts.phones; ++i) {
        const QString p = QStringLiteral("Phone ") + QString::number(i + 1);
        add(c, p + QStringLiteral(" Number"), Value::PhoneNumber, i);
        add(c, p + QStringLiteral(" Type"), Value::PhoneLocation, i);
        add(c, p + QStringLiteral(" Kinds"), Value::PhoneKinds, i);
        add(c, p + QStringLiteral(" Preferred"), Value::PhonePreferred, i);
    }
    for (int i = 0; i < counts.addresses; ++i) {
        const QString a = QStringLiteral("Address ") + QString::number(i + 1);
        add(c, a + QStringLiteral(" Type"), Value::AddressLabel, i);
        add(c, a + QStringLiteral(" PO Box"), Value::AddressPOBox, i);
        add(c, a + QStringLiteral(" Extended"), Value::AddressExtended, i);
        add(c, a + QStringLiteral(" Street"), Value::AddressStreet, i);
        add(c, a + QStringLiteral(" City"), Value::AddressCity, i);
        add(c, a + QStringLiteral(" Region"), Value::AddressRegion, i);
        add(c, a + QStringLiteral(" Postal Code"), Value::AddressPostCode, i);
        add(c, a + QStringLiteral(" Country"), Value::AddressCountry, i);
        add(c, a + QStringLiteral(" Label"), Value::AddressMailingLabel, i);
        add(c, a + QStringLiteral(" Preferred"), Value::AddressPreferred, i);
    }
    for (int i = 0; i < counts.social; ++i) {
        const QString s = QStringLiteral("Social ") + QString::number(i + 1);
        add(c, s + QStringLiteral(" Service"), Value::SocialService, i);
        add(c, s + QStringLiteral(" User"), Value::SocialUser, i);
        add(c, s + QStringLiteral(" URL"), Value::SocialUri, i);
    }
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

const QString &locationName(TvFieldType type)
{
    static const QString names[] = { QStringLiteral("Home"), QStringLiteral("Work"), QStringLiteral("Other") };
    return names[std::min<int>(type, ftOther)];
}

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

QString yesOrEmpty(bool value)
{
    return value ? QStringLiteral("yes") : QString();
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

template <typename Collection> auto item(const Collection &items, int index) -> decltype(items.at(0))
{
    return index < items.Count() ? items.at(index) : nullptr;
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
    case Value::AddressMailingLabel:
        return a->MailingLabel.join(u'\n');
    case Value::AddressPreferred:
        return yesOrEmpty(a->Preferred);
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

QString cell(const TvContact &v, const Column &column, const std::optional<OutlookSlots> &placed, TLayout layout)
{
    const int g = column.group;
    switch (column.value) {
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
    case Value::WebsiteLabel:
        return v.WebsiteURL().isEmpty() ? QString() : QStringLiteral("Work");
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
    case Value::Category:
        return g < v.Categories().size() ? v.Categories().at(g) : QString();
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
    case Value::EmailPreferred: {
        const TvEmail *e = item(v.Emails(), g);
        return e ? yesOrEmpty(e->Preferred) : QString();
    }
    case Value::PhoneLabel: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? googleLabel(googlePhoneLabel(*p), p->Preferred) : QString();
    }
    case Value::PhoneNumber: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? p->PhoneNumber : QString();
    }
    case Value::PhoneLocation: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? locationName(p->FieldType) : QString();
    }
    case Value::PhoneKinds: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? phoneKinds(p->PhoneType) : QString();
    }
    case Value::PhonePreferred: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? yesOrEmpty(p->Preferred) : QString();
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
    case Value::AddressMailingLabel:
    case Value::AddressPreferred:
        return addressPart(item(v.Addresses(), g), column.value);
    case Value::SocialService:
    case Value::SocialUser:
    case Value::SocialUri: {
        const TvSocialItem *s = item(v.SocialProfile(), g);
        if (!s)
            return QString();
        return column.value == Value::SocialService ? s->Service : column.value == Value::SocialUser ? s->User : s->URI;
    }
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
    case Value::Empty:
        break;
    }
    return QString();
}

bool isTextColumn(Value value)
{
    switch (value) {
    case Value::PhoneNumber:
    case Value::OutlookPhone:
    case Value::AddressPostCode:
    case Value::OutlookPostalCode:
    case Value::Uid:
        return true;
    default:
        return false;
    }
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
{ }

TTableColumns TTableColumns::forContacts(
    TLayout layout, const QList<const TvContact *> &contacts, const TFieldChoices &choices)
{
    TTableColumns columns(choices);
    columns.m_layout = layout;
    switch (layout) {
    case TLayout::Cardimex:
        break;
    case TLayout::Google:
        columns.m_columns = googleColumns(countItems(contacts));
        break;
    case TLayout::Outlook:
        columns.m_columns = outlookColumns();
        break;
    case TLayout::All:
        columns.m_columns = allColumns(countItems(contacts));
        break;
    }
    return columns;
}

int TTableColumns::columnCount() const
{
    return m_layout == TLayout::Cardimex ? m_choices.columnCount() : static_cast<int>(m_columns.size());
}

void TTableColumns::headerLine(QStringList &line) const
{
    if (m_layout == TLayout::Cardimex) {
        ContactToLine(line, nullptr, m_choices);
        return;
    }
    line.clear();
    line.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &column : m_columns)
        line.append(column.header);
}

void TTableColumns::contactLine(QStringList &line, const TvContact &v, const TFormatSettings &settings) const
{
    if (m_layout == TLayout::Cardimex) {
        ContactToLine(line, &v, m_choices, settings);
        return;
    }
    line.clear();
    line.reserve(static_cast<qsizetype>(m_columns.size()));
    std::optional<OutlookSlots> placed;
    if (m_layout == TLayout::Outlook)
        placed.emplace(v);
    for (const Column &column : m_columns)
        line.append(cell(v, column, placed, m_layout));
}

QList<bool> TTableColumns::textColumns() const
{
    QList<bool> result;
    if (m_layout == TLayout::Cardimex) {
        for (const TFieldChoiceInfo &info : FieldChoices()) {
            if (!m_choices.contains(info.choice))
                continue;
            switch (info.choice) {
            case fcPhoneHome:
            case fcPhoneCell:
            case fcPhoneWork:
                result.append(true);
                break;
            case fcHomeAddress:
            case fcWorkAddress:
                result << false << false << true << false;
                break; // street, city, postcode, country
            default:
                for (int i = 0; i < info.columnCount; ++i)
                    result.append(false);
            }
        }
        return result;
    }
    for (const Column &column : m_columns)
        result.append(isTextColumn(column.value));
    return result;
}
