// SPDX-License-Identifier: GPL-3.0-or-later
// Table layouts. See Layout.h.
//
// The Google header set is the one Google Contacts writes when it exports "Google CSV"
// (names, "Organization ...", numbered "E-mail N - Label/Value", "Phone N - ...",
// "Address N - ...", then "Relation N - ...", "Website N - ...", "Event N - ...",
// "IM N - Label/Service/Value" and "Custom Field N - ..." groups, each only as the data
// needs); it was taken from Google's current export, no public page lists it in full.
// The Outlook header set and order are those of Outlook's CSV export, as listed field by
// field in "Outlook Contact Fields" (https://www.spstechnical.com/outlook_contacts_schema.htm).
#include "Layout.h"

#include "vCard.h"
#include "vCardBase64.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>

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
    NameAsWritten, // N as the card wrote it, where a part holds an escaped comma
    Nickname,
    SortString,
    Company,
    Department,
    JobTitle,
    Profession,
    BirthdayIso,
    BirthdayOutlook,
    BirthdayAll, // as written: also without a year, with a time, as text
    BirthdayGoogle, // yyyy-MM-dd, or --MM-DD without a year
    Gender,
    Phonetic, // Google's phonetic names (group: first, middle, last)
    Units, // the first organisation's units, one per line
    Website,
    Notes,
    CategoriesGoogle,
    CategoriesOutlook,
    TimeZone,
    Latitude,
    Longitude,
    PhotoUrl,
    PhotoData, // an inline photo as a data: URI
    Source,
    Revision,
    Version,
    ProductId,
    FieldParameters, // the parameters of N, FN, ORG, BDAY... that their fields do not say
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
    OutlookAnniversary, // m/d/yyyy, as its birthday
    OutlookPerson, // group: the person's slot (spouse, manager, assistant)
    OutlookGender,
    ItemField, // a field of a repeated item (column.field, group: the item)
    KeptProperty, // a property kept as read (column.name, group: which of that name)
    KeptHead, // its group, name and parameters as read, ";ENCODING=b" for base64 data
    Empty, // a column the contact model has nothing for
};

// The contact a row is made of, and the values that several cells of the row read, each
// made on its first read (the list of notes, or Google's custom fields, would otherwise
// be made again for every cell).
class TLayoutRow
{
public:
    explicit TLayoutRow(const TvContact &contact)
        : v(contact)
        , repeats(contact.hasMoreFields())
    { }

    const TvContact &v;
    // Whether the contact may repeat a field or hold the newer kinds (IM, events...): the
    // block they live in exists. Most contacts have none, and their rows need no lists.
    const bool repeats;
    const QList<QStringList> &notes() const
    {
        return made(m_notes, [this] { return v.Notes(); });
    }
    const QList<QStringList> &organizations() const
    {
        return made(m_organizations, [this] { return v.Organizations(); });
    }
    const QStringList &nickNames() const
    {
        return made(m_nickNames, [this] { return v.NickNames(); });
    }
    const QStringList &jobTitles() const
    {
        return made(m_jobTitles, [this] { return v.JobTitles(); });
    }
    const QStringList &professions() const
    {
        return made(m_professions, [this] { return v.Professions(); });
    }
    // What Google has no column of its own for, as label and value.
    const QList<std::pair<QString, QString>> &googleCustomFields() const;
    // The properties kept as read, by upper-case name, each name's values in file order.
    const QHash<QString, QStringList> &kept() const;
    // The index-th kept property of the upper-case name; nullptr past the last.
    const TvProperty *keptProperty(const QString &name, qsizetype index) const;

private:
    template <typename T, typename Make> static const T &made(std::optional<T> &value, Make make)
    {
        if (!value)
            value = make();
        return *value;
    }

    mutable std::optional<QList<QStringList>> m_notes, m_organizations;
    mutable std::optional<QStringList> m_nickNames, m_jobTitles, m_professions;
    mutable std::optional<QList<std::pair<QString, QString>>> m_googleCustomFields;
    mutable std::optional<QHash<QString, QStringList>> m_kept;
    mutable std::optional<QHash<QString, QList<const TvProperty *>>> m_keptProperties;
};

// One field of a repeated item: its column's name after the item's number, its text, and
// for a date its day count (the column is then a date column).
struct TItemField
{
    const char *name;
    QString (*text)(const TLayoutRow &row, qsizetype index);
    TDateTime (*date)(const TLayoutRow &row, qsizetype index) = nullptr;
    bool optional = false; // a column only when one of the contacts has a value for it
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
TDateTime wholeDate(const TvPartialDate &date);

// How a related person is related: RELATED's type, else the label ("_$!<Manager>!$_"
// is Apple's), in lower case.
QString relationKind(const TvRelated &r)
{
    QString kind = r.RelationType.isEmpty() ? r.Label() : r.RelationType;
    if (kind.startsWith(QLatin1String("_$!<")) && kind.endsWith(QLatin1String(">!$_")))
        kind = kind.mid(4, kind.size() - 8);
    return kind.toLower();
}

// The people Outlook has a column for: spouse, manager, assistant, a child (the column
// holds one name here: two children in one cell would read back as one person), and who
// referred the contact.
enum OutlookPersonSlot : uint8_t { osSpouse, osManager, osAssistant, osChild, osReferredBy, osCount };

struct OutlookSlots
{
    std::array<const TvPhone *, psCount> phones {};
    std::array<const TvAddress *, asCount> addresses {};
    std::array<const TvRelated *, osCount> people {};
    const TvEvent *anniversary = nullptr; // the first anniversary with a whole date
    QString gender; // "Male", "Female", or empty when GENDER says more or else

    explicit OutlookSlots(const TvContact &v)
    {
        if (v.hasMoreFields()) {
            static const char *const kinds[] = { "spouse", "manager", "assistant", "child", "referred by" };
            for (const TvRelated *r : v.Related()) {
                const QString kind = relationKind(*r);
                for (int slot = 0; slot < osCount; ++slot) {
                    if (!people[size_t(slot)] && !r->Value.isEmpty() && kind == QLatin1String(kinds[slot])) {
                        people[size_t(slot)] = r;
                        break;
                    }
                }
            }
            for (const TvEvent *e : v.Events()) {
                if (e->Property.contains(QLatin1String("ANNIVERSARY"), Qt::CaseInsensitive) && e->Label().isEmpty()
                    && wholeDate(e->Date) != 0) {
                    anniversary = e;
                    break;
                }
            }
            const QString sex = v.Gender().section(u';', 0, 0).trimmed().toUpper();
            const QString identity = v.Gender().section(u';', 1).trimmed();
            if (identity.isEmpty() && (sex == u"M" || sex == u"F"))
                gender = sex == u"M" ? QStringLiteral("Male") : QStringLiteral("Female");
        }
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
    qsizetype (*count)(const TLayoutRow &row);
    std::vector<TItemField> fields;
    int firstNumber = 1; // the number of the first group's columns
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

// Google marks the preferred item of a group with "* " before its label.
QString googleLabel(const QString &label, bool preferred)
{
    return preferred && !label.isEmpty() ? QStringLiteral("* ") + label : label;
}

// The properties kept as read that Google's custom fields show: each but binary data (a
// key, a sound or a logo given inline, which Google would not read back).
template <typename Visit> void forEachKeptText(const TvContact &v, Visit visit)
{
    for (const TvProperty *p : v.OtherProperties()) {
        if (!p->Base64)
            visit(*p);
    }
}

// The properties kept as read that the all layout shows: every one, with its value as
// read, binary data as its base64 text.
template <typename Visit> void forEachKept(const TvContact &v, Visit visit)
{
    for (const TvProperty *p : v.OtherProperties())
        visit(*p);
}

// A kept property's group, name and parameters as the all layout's "... Property" cell
// holds them: as read, and base64 data marked as the card marks it.
QString keptHead(const TvProperty &p)
{
    return p.Base64 ? p.Header + QLatin1String(";ENCODING=b") : p.Header;
}

// Whether a kept property needs its head beside its value to come back the same: a group,
// parameters, base64 data, or an empty value (which alone would be no cell).
bool needsHead(const TvProperty &p)
{
    return p.Base64 || p.Value.isEmpty() || p.Header.contains(u';') || p.Header.contains(u'.');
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
template <auto Items, auto Field> QString itemText(const TLayoutRow &row, qsizetype index)
{
    const auto *it = item((row.v.*Items)(), index);
    return it ? Field(*it) : QString();
}

template <auto Items> qsizetype itemCount(const TLayoutRow &row)
{
    return (row.v.*Items)().Count();
}

// The contact's URLs: its Websites, or the one WebsiteURL a contact made in code holds.
qsizetype websiteCount(const TvContact &v)
{
    return std::max<qsizetype>(v.Websites().Count(), v.WebsiteURL().isEmpty() ? 0 : 1);
}

const TvWebsite *website(const TvContact &v, qsizetype index)
{
    return item(v.Websites(), index);
}

QString websiteText(const TLayoutRow &row, qsizetype index)
{
    const TvContact &v = row.v;
    if (const TvWebsite *w = website(v, index))
        return w->URL;
    return index == 0 ? v.WebsiteURL() : QString();
}

// The type a card gives an item, or nothing when it gives none (ftOther).
QString givenType(TvFieldType type)
{
    return type == ftOther ? QString() : locationName(type);
}

QString noteText(const TLayoutRow &row, qsizetype index)
{
    if (!row.repeats)
        return index == 0 ? row.v.Note().join(u'\n') : QString();
    return row.notes().value(index).join(u'\n');
}

// A date as the table shows it: a whole date as yyyy-MM-dd, one without a year as
// --MM-DD, anything else (a time, text, a month alone) as written.
QString tableDate(const TvPartialDate &date)
{
    if (date.IsText() || date.HasTime())
        return date.Text();
    const int year = date.Year(), month = date.Month(), day = date.Day();
    if (month > 0 && day > 0 && QDate(year > 0 ? year : 2000, month, day).isValid()) {
        if (year > 0)
            return QDate(year, month, day).toString(Qt::ISODate);
        return QStringLiteral("--%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
    }
    return date.Text();
}

// The day count of a whole date without a time (a date cell of a workbook); 0 otherwise.
TDateTime wholeDate(const TvPartialDate &date)
{
    return date.HasTime() || date.IsText() || date.Year() == 0 ? 0 : date.ToDate();
}

// The values of a field a card may repeat, after the first (the first has a column of
// its own: "Nickname", then "Nickname 2", ...).
template <const QStringList &(TLayoutRow::*Values)() const> qsizetype laterCount(const TLayoutRow &row)
{
    return row.repeats ? std::max<qsizetype>((row.*Values)().size() - 1, 0) : 0;
}

template <const QStringList &(TLayoutRow::*Values)() const> QString laterText(const TLayoutRow &row, qsizetype index)
{
    return (row.*Values)().value(index + 1);
}

qsizetype laterOrganizationCount(const TLayoutRow &row)
{
    return row.repeats ? std::max<qsizetype>(row.organizations().size() - 1, 0) : 0;
}

// An organisation's units, one per line (the Department column).
QString organizationUnits(const QStringList &organization)
{
    return organization.mid(1).join(u'\n');
}

const std::vector<ItemFamily> &allFamilies()
{
    using E = TvEmail;
    using P = TvPhone;
    using A = TvAddress;
    using S = TvSocialItem;
    using W = TvWebsite;
    using I = TvImpp;
    using D = TvEvent;
    using R = TvRelated;
    // The custom label of an item (item1.X-ABLabel), when one of the contacts has one.
    const auto label = [](auto items) { return TItemField { "Custom Label", items, nullptr, true }; };
    // The parameters its fields do not say (TYPE=POSTAL,PARCEL), when one of the contacts
    // has any.
    const auto parameters = [](auto items) { return TItemField { "Parameters", items, nullptr, true }; };
    const auto ps = [](const TvItem &x) { return ParametersText(x.Parameters()); };
    // The group of its line (item2 of item2.ADR), which ties it to the kept lines of that
    // group (item2.X-ABADR), when one of the contacts has one.
    const auto group = [](auto items) { return TItemField { "Group", items, nullptr, true }; };
    const auto gs = [](const TvItem &x) { return x.Group(); };
    static const std::vector<ItemFamily> families = {
        { "Category", [](const TLayoutRow &row) { return row.v.CategoryCount(); },
            { { "", [](const TLayoutRow &row, qsizetype i) { return row.v.Category(i); } } } },
        { "Email", itemCount<&TvContact::Emails>,
            {
                { "Address", itemText<&TvContact::Emails, [](const E &e) { return e.EmailAddress; }> },
                { "Type", itemText<&TvContact::Emails, [](const E &e) { return locationName(e.EmailType); }> },
                { "Preferred", itemText<&TvContact::Emails, [](const E &e) { return yesOrEmpty(e.Preferred); }> },
                label(itemText<&TvContact::Emails, [](const E &e) { return e.Label(); }>),
                parameters(itemText<&TvContact::Emails, ps>),
                group(itemText<&TvContact::Emails, gs>),
            } },
        { "Phone", itemCount<&TvContact::PhoneNumbers>,
            {
                { "Number", itemText<&TvContact::PhoneNumbers, [](const P &p) { return p.PhoneNumber; }> },
                { "Type", itemText<&TvContact::PhoneNumbers, [](const P &p) { return locationName(p.FieldType); }> },
                { "Kinds", itemText<&TvContact::PhoneNumbers, [](const P &p) { return phoneKinds(p.PhoneType); }> },
                { "Preferred", itemText<&TvContact::PhoneNumbers, [](const P &p) { return yesOrEmpty(p.Preferred); }> },
                label(itemText<&TvContact::PhoneNumbers, [](const P &p) { return p.Label(); }>),
                parameters(itemText<&TvContact::PhoneNumbers, ps>),
                group(itemText<&TvContact::PhoneNumbers, gs>),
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
                label(itemText<&TvContact::Addresses, [](const A &a) { return a.Label(); }>),
                parameters(itemText<&TvContact::Addresses, ps>),
                group(itemText<&TvContact::Addresses, gs>),
            } },
        { "Social", itemCount<&TvContact::SocialProfile>,
            {
                { "Service", itemText<&TvContact::SocialProfile, [](const S &x) { return x.Service; }> },
                { "User", itemText<&TvContact::SocialProfile, [](const S &x) { return x.User; }> },
                { "URL", itemText<&TvContact::SocialProfile, [](const S &x) { return x.URI; }> },
            } },
        { "Website", [](const TLayoutRow &row) { return websiteCount(row.v); },
            {
                { "", websiteText },
                // An empty URL says "Other": an item that is there, whose every other cell
                // may be empty.
                { "Type",
                    itemText<&TvContact::Websites,
                        [](const W &w) {
                            return w.URL.isEmpty() ? locationName(w.WebsiteType) : givenType(w.WebsiteType);
                        }>,
                    nullptr, true },
                { "Preferred", itemText<&TvContact::Websites, [](const W &w) { return yesOrEmpty(w.Preferred); }>,
                    nullptr, true },
                label(itemText<&TvContact::Websites, [](const W &w) { return w.Label(); }>),
                parameters(itemText<&TvContact::Websites, ps>),
                group(itemText<&TvContact::Websites, gs>),
            } },
        { "Note",
            [](const TLayoutRow &row) { return row.repeats ? row.notes().size() : (row.v.Note().isEmpty() ? 0 : 1); },
            { { "", noteText } } },
        { "IM", itemCount<&TvContact::Impps>,
            {
                { "Property", itemText<&TvContact::Impps, [](const I &x) { return x.Property; }> },
                { "Address", itemText<&TvContact::Impps, [](const I &x) { return x.Address; }> },
                { "Type", itemText<&TvContact::Impps, [](const I &x) { return givenType(x.ImppType); }>, nullptr,
                    true },
                { "Preferred", itemText<&TvContact::Impps, [](const I &x) { return yesOrEmpty(x.Preferred); }>, nullptr,
                    true },
                label(itemText<&TvContact::Impps, [](const I &x) { return x.Label(); }>),
                parameters(itemText<&TvContact::Impps, ps>),
                group(itemText<&TvContact::Impps, gs>),
            } },
        { "Event", itemCount<&TvContact::Events>,
            {
                { "Property", itemText<&TvContact::Events, [](const D &x) { return x.Property; }> },
                { "Date", itemText<&TvContact::Events, [](const D &x) { return tableDate(x.Date); }>,
                    [](const TLayoutRow &row, qsizetype i) {
                        const TvEvent *e = item(row.v.Events(), i);
                        return e ? wholeDate(e->Date) : TDateTime(0);
                    } },
                label(itemText<&TvContact::Events, [](const D &x) { return x.Label(); }>),
                parameters(itemText<&TvContact::Events, ps>),
                group(itemText<&TvContact::Events, gs>),
            } },
        { "Related", itemCount<&TvContact::Related>,
            {
                { "Property", itemText<&TvContact::Related, [](const R &x) { return x.Property; }> },
                { "Value", itemText<&TvContact::Related, [](const R &x) { return x.Value; }> },
                { "Type", itemText<&TvContact::Related, [](const R &x) { return x.RelationType; }>, nullptr, true },
                label(itemText<&TvContact::Related, [](const R &x) { return x.Label(); }>),
                parameters(itemText<&TvContact::Related, ps>),
                group(itemText<&TvContact::Related, gs>),
            } },
    };
    return families;
}

// The values a card gives more than once, after the first (which has the column of the
// field itself): "Nickname 2", "Job Title 2", "Profession 2", and "Company 2" with
// "Department 2" for each ORG after the first.
const std::vector<ItemFamily> &laterValueFamilies()
{
    static const std::vector<ItemFamily> families = {
        { "Nickname", laterCount<&TLayoutRow::nickNames>, { { "", laterText<&TLayoutRow::nickNames> } }, 2 },
        { "Company", laterOrganizationCount,
            { { "", [](const TLayoutRow &row, qsizetype i) { return row.organizations().value(i + 1).value(0); } } },
            2 },
        { "Department", laterOrganizationCount,
            { { "",
                [](const TLayoutRow &row, qsizetype i) {
                    return organizationUnits(row.organizations().value(i + 1));
                } } },
            2 },
        { "Job Title", laterCount<&TLayoutRow::jobTitles>, { { "", laterText<&TLayoutRow::jobTitles> } }, 2 },
        { "Profession", laterCount<&TLayoutRow::professions>, { { "", laterText<&TLayoutRow::professions> } }, 2 },
    };
    return families;
}

// --- Google's groups ------------------------------------------------------------------

// A label as Google shows it: Apple's "_$!<HomePage>!$_" as the word inside.
QString plainLabel(const QString &label)
{
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")) && label.size() > 8)
        return label.mid(4, label.size() - 8);
    return label;
}

// An item's label in Google's table: the card's own (item1.X-ABLabel), else the one its
// type gives.
QString ownLabel(const TvItem &item, const QString &byType)
{
    return item.Label().isEmpty() ? byType : plainLabel(item.Label());
}

QString capitalized(const QString &word)
{
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

// Google's websites: the contact's web pages, then its social profiles (Google keeps a
// profile as a website labelled with its service).
qsizetype googleWebsiteCount(const TLayoutRow &row)
{
    return websiteCount(row.v) + row.v.SocialProfile().Count();
}

const TvSocialItem *googleProfile(const TvContact &v, qsizetype index)
{
    return item(v.SocialProfile(), index - websiteCount(v));
}

QString googleWebsiteLabel(const TLayoutRow &row, qsizetype index)
{
    const TvContact &v = row.v;
    if (index < websiteCount(v)) {
        // The card's own label, else its home or work type; none is made up.
        const TvWebsite *w = website(v, index);
        if (!w)
            return QString();
        return googleLabel(w->Label().isEmpty() ? givenType(w->WebsiteType) : plainLabel(w->Label()), w->Preferred);
    }
    const TvSocialItem *profile = googleProfile(v, index);
    return profile ? profile->Service : QString();
}

QString googleWebsiteValue(const TLayoutRow &row, qsizetype index)
{
    const TvContact &v = row.v;
    if (index < websiteCount(v))
        return websiteText(row, index);
    const TvSocialItem *profile = googleProfile(v, index);
    if (!profile)
        return QString();
    return profile->URI.isEmpty() ? profile->User : profile->URI;
}

// A date as Google writes it: yyyy-MM-dd, or --MM-DD without a year; a date with a time
// loses the time; text stays as written.
QString googleDate(const TvPartialDate &date)
{
    if (date.IsText())
        return date.Text();
    if (date.HasTime()) {
        const TDateTime day = date.ToDate();
        return day != 0 ? DateTime::toDate(day).toString(Qt::ISODate) : date.Text();
    }
    return tableDate(date);
}

// A birthday that Google's column can hold (a date, or one without a year); text goes to
// a custom field.
bool googleHoldsBirthday(const TvPartialDate &date)
{
    return !date.IsText() && date.Month() > 0 && date.Day() > 0;
}

QString googleBirthday(const TvContact &v)
{
    const TvPartialDate date = v.BirthDate();
    return googleHoldsBirthday(date) ? googleDate(date) : QString();
}

QString googleRelationLabel(const TvRelated &r)
{
    return r.Label().isEmpty() ? capitalized(r.RelationType) : plainLabel(r.Label());
}

QString googleEventLabel(const TvEvent &e)
{
    if (!e.Label().isEmpty())
        return plainLabel(e.Label());
    return e.Property.contains(QLatin1String("ANNIVERSARY"), Qt::CaseInsensitive) ? QStringLiteral("Anniversary")
                                                                                  : QStringLiteral("Other");
}

// The instant-messaging services Google names, by URI scheme and vendor line.
struct ImService
{
    const char *scheme; // IMPP's URI scheme
    const char *property; // the vendor line
    const char *name; // Google's service name
};

constexpr ImService imServices[] = {
    { "aim", "X-AIM", "AIM" },
    { "msnim", "X-MSN", "MSN" },
    { "ymsgr", "X-YAHOO", "Yahoo" },
    { "skype", "X-SKYPE", "Skype" },
    { "qq", "X-QQ", "QQ" },
    { "gtalk", "X-GOOGLE-TALK", "Google Talk" },
    { "icq", "X-ICQ", "ICQ" },
    { "xmpp", "X-JABBER", "Jabber" },
};

// An IM address as Google's service and value: "IMPP:xmpp:jane@example.com" and
// "X-JABBER:jane@example.com" are both Jabber's "jane@example.com"; a scheme or vendor
// line Google does not name is its service as written.
std::pair<QString, QString> googleIm(const TvImpp &im)
{
    if (im.Property.compare(QLatin1String("IMPP"), Qt::CaseInsensitive) == 0) {
        const qsizetype colon = im.Address.indexOf(u':');
        if (colon <= 0)
            return { QString(), im.Address };
        const QString scheme = im.Address.left(colon);
        for (const ImService &s : imServices) {
            if (scheme.compare(QLatin1String(s.scheme), Qt::CaseInsensitive) == 0)
                return { QLatin1String(s.name), im.Address.mid(colon + 1) };
        }
        return { scheme, im.Address.mid(colon + 1) };
    }
    for (const ImService &s : imServices) {
        if (im.Property.compare(QLatin1String(s.property), Qt::CaseInsensitive) == 0)
            return { QLatin1String(s.name), im.Address };
    }
    QString service = im.Property;
    if (service.startsWith(QLatin1String("X-"), Qt::CaseInsensitive))
        service = service.mid(2);
    return { service.toLower(), im.Address };
}

QString googleImLabel(const TvImpp &im)
{
    return googleLabel(im.Label().isEmpty() ? givenType(im.ImppType) : plainLabel(im.Label()), im.Preferred);
}

// The kept properties that have a column of Google's own ("Phonetic First Name").
const char *const googlePhoneticNames[] = { "X-PHONETIC-FIRST-NAME", "X-PHONETIC-MIDDLE-NAME", "X-PHONETIC-LAST-NAME" };

bool isGooglePhonetic(const QString &name)
{
    return std::any_of(std::begin(googlePhoneticNames), std::end(googlePhoneticNames),
        [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
}

// What Google has no column of its own for, as its custom fields (label and value): the
// fields of the model it lacks, the values a card repeats where Google holds one, and the
// properties kept as read, under their names.
QList<std::pair<QString, QString>> googleCustomFields(const TLayoutRow &row)
{
    const TvContact &v = row.v;
    QList<std::pair<QString, QString>> fields;
    auto add = [&fields](const QString &label, const QString &value) {
        if (!value.isEmpty())
            fields.append({ label, value });
    };
    for (const QString &role : row.professions())
        add(QStringLiteral("Role"), role);
    add(QStringLiteral("Sort String"), v.SortString());
    add(QStringLiteral("Time Zone"), v.TimeZone());
    const TvGeoLocation &geo = v.GeoLocation();
    if (geo.Latitude != 0 || geo.Longitude != 0)
        add(QStringLiteral("Geo"),
            QStringLiteral("geo:%1,%2").arg(geo.Latitude, 0, 'g', 10).arg(geo.Longitude, 0, 'g', 10));
    add(QStringLiteral("Source"), v.Source());
    add(QStringLiteral("UID"), v.ID());
    add(QStringLiteral("Gender"), v.Gender());
    const TvPartialDate birthday = v.BirthDate();
    if (!googleHoldsBirthday(birthday))
        add(QStringLiteral("Birthday"), birthday.Text());
    const QStringList &nicknames = row.nickNames();
    for (qsizetype i = 1; i < nicknames.size(); ++i)
        add(QStringLiteral("Nickname"), nicknames[i]);
    const QStringList &titles = row.jobTitles();
    for (qsizetype i = 1; i < titles.size(); ++i)
        add(QStringLiteral("Job Title"), titles[i]);
    // Google's department is one line: an organisation's further units, and the further
    // organisations (name and units one per line), are custom fields.
    const QList<QStringList> &organizations = row.organizations();
    for (qsizetype i = 0; i < organizations.size(); ++i) {
        if (i == 0) {
            for (qsizetype u = 2; u < organizations[0].size(); ++u)
                add(QStringLiteral("Department"), organizations[0][u]);
        } else {
            add(QStringLiteral("Organization"), organizations[i].join(u'\n'));
        }
    }
    forEachKeptText(v, [&](const TvProperty &p) {
        if (!isGooglePhonetic(p.Name()))
            add(p.Name(), p.Value);
    });
    return fields;
}

QString googlePhonetic(const TvContact &v, int which)
{
    for (const TvProperty *p : v.OtherProperties()) {
        if (!p->Base64 && p->Name().compare(QLatin1String(googlePhoneticNames[which]), Qt::CaseInsensitive) == 0)
            return p->Value;
    }
    return QString();
}

const std::vector<ItemFamily> &googleFamilies()
{
    using R = TvRelated;
    using D = TvEvent;
    using I = TvImpp;
    // In the order of Google's export: relations, websites, events, IM, custom fields.
    static const std::vector<ItemFamily> families = {
        { "Relation", itemCount<&TvContact::Related>,
            {
                { "Label", itemText<&TvContact::Related, googleRelationLabel> },
                { "Value", itemText<&TvContact::Related, [](const R &r) { return r.Value; }> },
            } },
        { "Website", googleWebsiteCount, { { "Label", googleWebsiteLabel }, { "Value", googleWebsiteValue } } },
        { "Event", itemCount<&TvContact::Events>,
            {
                { "Label", itemText<&TvContact::Events, googleEventLabel> },
                { "Value", itemText<&TvContact::Events, [](const D &e) { return googleDate(e.Date); }>,
                    [](const TLayoutRow &row, qsizetype i) {
                        const TvEvent *e = item(row.v.Events(), i);
                        return e ? wholeDate(e->Date) : TDateTime(0);
                    } },
            } },
        { "IM", itemCount<&TvContact::Impps>,
            {
                { "Label", itemText<&TvContact::Impps, googleImLabel> },
                { "Service", itemText<&TvContact::Impps, [](const I &im) { return googleIm(im).first; }> },
                { "Value", itemText<&TvContact::Impps, [](const I &im) { return googleIm(im).second; }> },
            } },
        { "Custom Field", [](const TLayoutRow &row) { return row.googleCustomFields().size(); },
            {
                { "Label", [](const TLayoutRow &row, qsizetype i) { return row.googleCustomFields().value(i).first; } },
                { "Value",
                    [](const TLayoutRow &row, qsizetype i) { return row.googleCustomFields().value(i).second; } },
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
            most = std::max(most, family.count(TLayoutRow(*v)));
    }
    return most;
}

enum class GroupStyle : uint8_t { All, Google };

// Whether one of the contacts gives the field a value (in any of its items).
bool anyValue(const ItemFamily &family, const TItemField &field, const QList<const TvContact *> &contacts)
{
    for (const TvContact *v : contacts) {
        if (!v)
            continue;
        const TLayoutRow row(*v);
        const qsizetype count = family.count(row);
        for (qsizetype i = 0; i < count; ++i) {
            if (!field.text(row, i).isEmpty())
                return true;
        }
    }
    return false;
}

// The family's numbered column groups, as many as the contacts need: "Email 1 Address"
// (all), "Website 1 - Label" (Google). A field marked optional has columns only when one
// of the contacts gives it a value.
void addFamily(
    std::vector<Column> &columns, const ItemFamily &family, const QList<const TvContact *> &contacts, GroupStyle style)
{
    const qsizetype groups = mostItems(family, contacts);
    if (groups == 0)
        return;
    std::vector<const TItemField *> fields;
    for (const TItemField &field : family.fields) {
        if (!field.optional || anyValue(family, field, contacts))
            fields.push_back(&field);
    }
    for (qsizetype i = 0; i < groups; ++i) {
        const QString prefix = QLatin1String(family.name) + u' ' + QString::number(i + family.firstNumber);
        for (const TItemField *field : fields) {
            const QString name = QLatin1String(field->name);
            QString header = prefix;
            if (style == GroupStyle::Google)
                header += QStringLiteral(" - ") + name;
            else if (!name.isEmpty())
                header += u' ' + name;
            columns.push_back(Column { header, Value::ItemField, int(i), field });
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
    add(c, "Phonetic First Name", Value::Phonetic, 0);
    add(c, "Phonetic Middle Name", Value::Phonetic, 1);
    add(c, "Phonetic Last Name", Value::Phonetic, 2);
    add(c, "Name Prefix", Value::NamePrefix);
    add(c, "Name Suffix", Value::NameSuffix);
    add(c, "Nickname", Value::Nickname);
    add(c, "File As", Value::FullName);
    add(c, "Organization Name", Value::Company);
    add(c, "Organization Title", Value::JobTitle);
    add(c, "Organization Department", Value::Department);
    add(c, "Birthday", Value::BirthdayGoogle);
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
        addFamily(c, family, contacts, GroupStyle::Google);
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
    add(c, "Account", Value::Empty);
    add(c, "Anniversary", Value::OutlookAnniversary);
    add(c, "Assistant's Name", Value::OutlookPerson, osAssistant);
    add(c, "Billing Information", Value::Empty);
    add(c, "Birthday", Value::BirthdayOutlook);
    add(c, "Business Address PO Box", Value::OutlookPOBox, asBusiness);
    add(c, "Categories", Value::CategoriesOutlook);
    add(c, "Children", Value::OutlookPerson, osChild);
    add(c, "Directory Server", Value::Empty);
    for (int slot = 0; slot < OutlookEmailSlots; ++slot) {
        const QString e = slot == 0 ? QStringLiteral("E-mail") : QStringLiteral("E-mail ") + QString::number(slot + 1);
        add(c, e + QStringLiteral(" Address"), Value::OutlookEmail, slot);
        add(c, e + QStringLiteral(" Type"), Value::OutlookEmailType, slot);
        add(c, e + QStringLiteral(" Display Name"), Value::OutlookEmailDisplayName, slot);
    }
    add(c, "Gender", Value::OutlookGender);
    for (const char *header : { "Government ID Number", "Hobby" })
        add(c, header, Value::Empty);
    add(c, "Home Address PO Box", Value::OutlookPOBox, asHome);
    for (const char *header : { "Initials", "Internet Free Busy", "Keywords", "Language", "Location" })
        add(c, header, Value::Empty);
    add(c, "Manager's Name", Value::OutlookPerson, osManager);
    add(c, "Mileage", Value::Empty);
    add(c, "Notes", Value::Notes);
    add(c, "Office Location", Value::Empty);
    add(c, "Organizational ID Number", Value::Empty);
    add(c, "Other Address PO Box", Value::OutlookPOBox, asOther);
    add(c, "Priority", Value::Empty);
    add(c, "Private", Value::Empty);
    add(c, "Profession", Value::Profession);
    add(c, "Referred By", Value::OutlookPerson, osReferredBy);
    add(c, "Sensitivity", Value::Empty);
    add(c, "Spouse", Value::OutlookPerson, osSpouse);
    for (const char *header : { "User 1", "User 2", "User 3", "User 4" })
        add(c, header, Value::Empty);
    add(c, "Web Page", Value::Website);
    return c;
}

// One column per name of a kept property, in the order the contacts first give them, and
// as many more ("X-ABUID 2") as the contact that repeats it most needs. Names that differ
// only in case are one property. A name that one of the contacts gives with a group,
// parameters, base64 data or an empty value has a "... Property" column beside each of
// its value columns ("X-ABUID 2 Property"), which holds the head of every such line.
void addKeptProperties(std::vector<Column> &columns, const QList<const TvContact *> &contacts)
{
    QList<QString> names; // as first written
    QHash<QString, qsizetype> most; // by upper-case name
    QSet<QString> headed; // the upper-case names that need their heads
    for (const TvContact *v : contacts) {
        if (!v || v->OtherProperties().isEmpty())
            continue;
        QHash<QString, qsizetype> counts;
        forEachKept(*v, [&](const TvProperty &p) {
            const QString name = p.Name();
            const QString key = name.toUpper();
            if (!most.contains(key)) {
                most.insert(key, 0);
                names.append(name);
            }
            most[key] = std::max(most[key], ++counts[key]);
            if (needsHead(p))
                headed.insert(key);
        });
    }
    for (const QString &name : names) {
        const QString key = name.toUpper();
        const qsizetype count = most.value(key);
        for (qsizetype i = 0; i < count; ++i) {
            const QString header = i == 0 ? name : name + u' ' + QString::number(i + 1);
            Column column { header, Value::KeptProperty, int(i) };
            column.name = key;
            columns.push_back(column);
            if (headed.contains(key)) {
                column.header = header + QLatin1String(" Property");
                column.value = Value::KeptHead;
                columns.push_back(std::move(column));
            }
        }
    }
}

bool anyContact(const QList<const TvContact *> &contacts, bool (*has)(const TvContact &))
{
    return std::any_of(contacts.begin(), contacts.end(), [has](const TvContact *v) { return v && has(*v); });
}

std::vector<Column> allColumns(const QList<const TvContact *> &contacts)
{
    const std::vector<ItemFamily> &later = laterValueFamilies();
    std::vector<Column> c;
    add(c, "Full Name", Value::FullName);
    add(c, "Name Prefix", Value::NamePrefix);
    add(c, "First Name", Value::FirstName);
    add(c, "Middle Name", Value::MiddleName);
    add(c, "Last Name", Value::LastName);
    add(c, "Name Suffix", Value::NameSuffix);
    if (anyContact(contacts, [](const TvContact &v) { return v.hasMoreFields() && !v.NameAsWritten().isEmpty(); }))
        add(c, "Name As Written", Value::NameAsWritten);
    add(c, "Nickname", Value::Nickname);
    addFamily(c, later[0], contacts, GroupStyle::All);
    add(c, "Sort String", Value::SortString);
    add(c, "Company", Value::Company);
    add(c, "Department", Value::Units);
    addFamily(c, later[1], contacts, GroupStyle::All);
    addFamily(c, later[2], contacts, GroupStyle::All);
    add(c, "Job Title", Value::JobTitle);
    addFamily(c, later[3], contacts, GroupStyle::All);
    add(c, "Profession", Value::Profession);
    addFamily(c, later[4], contacts, GroupStyle::All);
    add(c, "Birthday", Value::BirthdayAll);
    if (anyContact(contacts, [](const TvContact &v) { return !v.Gender().isEmpty(); }))
        add(c, "Gender", Value::Gender);
    for (const ItemFamily &family : allFamilies())
        addFamily(c, family, contacts, GroupStyle::All);
    add(c, "Time Zone", Value::TimeZone);
    add(c, "Latitude", Value::Latitude);
    add(c, "Longitude", Value::Longitude);
    add(c, "Photo URL", Value::PhotoUrl);
    if (anyContact(contacts,
            [](const TvContact &v) { return v.hasRareFields() && (!v.Photo().isEmpty() || !v.PhotoStr().isEmpty()); }))
        add(c, "Photo Data", Value::PhotoData);
    add(c, "Source", Value::Source);
    add(c, "UID", Value::Uid);
    add(c, "Revision", Value::Revision);
    add(c, "vCard Version", Value::Version);
    add(c, "Product ID", Value::ProductId);
    if (anyContact(contacts, [](const TvContact &v) { return !FieldParametersText(v).isEmpty(); }))
        add(c, "Field Parameters", Value::FieldParameters);
    addKeptProperties(c, contacts);
    return c;
}

// --- Cell values ---------------------------------------------------------------------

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

// A date as Outlook writes and reads it: month/day/year without leading zeros.
QString outlookDate(TDateTime date)
{
    if (date == 0)
        return QString();
    const QDate d = DateTime::toDate(date);
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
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

QString cell(const TLayoutRow &row, const Column &column, const std::optional<OutlookSlots> &placed, TLayout layout,
    const TFormatSettings &settings)
{
    const TvContact &v = row.v;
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
    case Value::NameAsWritten:
        return row.repeats ? v.NameAsWritten() : QString();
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
    case Value::BirthdayAll:
        return tableDate(v.BirthDate());
    case Value::BirthdayGoogle:
        return googleBirthday(v);
    case Value::Gender:
        return v.Gender();
    case Value::Phonetic:
        return googlePhonetic(v, g);
    case Value::Units:
        return row.repeats ? organizationUnits(row.organizations().value(0)) : v.Department();
    case Value::KeptProperty:
        return row.kept().value(column.name).value(g);
    case Value::KeptHead: {
        const TvProperty *p = row.keptProperty(column.name, g);
        return p ? keptHead(*p) : QString();
    }
    case Value::BirthdayOutlook:
        return outlookDate(v.BirthDay());
    case Value::OutlookAnniversary:
        return placed->anniversary ? outlookDate(wholeDate(placed->anniversary->Date)) : QString();
    case Value::OutlookPerson: {
        const TvRelated *r = placed->people[size_t(g)];
        return r ? r->Value : QString();
    }
    case Value::OutlookGender:
        return placed->gender;
    case Value::Website:
        return v.WebsiteURL();
    case Value::Notes: {
        // Every note, a blank line between two.
        if (!row.repeats)
            return v.Note().join(u'\n');
        QStringList notes;
        for (const QStringList &note : row.notes())
            notes << note.join(u'\n');
        return notes.join(QLatin1String("\n\n"));
    }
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
    case Value::PhotoData:
        return PhotoDataText(v);
    case Value::Source:
        return v.Source();
    case Value::Revision: {
        if (v.Updated() == 0)
            return QString();
        // To the second, or to the millisecond where the card gave one (20161119T174422.057Z).
        // The date and time as given, without the offset a UTC date-time would print: a
        // UTC one needs no lock of the process's local time on the worker threads.
        const QDateTime when = DateTime::toUtcDateTime(v.Updated());
        return when.date().toString(Qt::ISODate) + u'T'
            + when.time().toString(when.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
    }
    case Value::Version:
        return versionText(v.vCardVersion());
    case Value::ProductId:
        return v.ProdID();
    case Value::FieldParameters:
        return FieldParametersText(v);
    case Value::EmailLabel: {
        const TvEmail *e = item(v.Emails(), g);
        if (!e)
            return QString();
        return layout == TLayout::Google ? googleLabel(ownLabel(*e, locationName(e->EmailType)), e->Preferred)
                                         : locationName(e->EmailType);
    }
    case Value::EmailAddress: {
        const TvEmail *e = item(v.Emails(), g);
        return e ? e->EmailAddress : QString();
    }
    case Value::PhoneLabel: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? googleLabel(ownLabel(*p, googlePhoneLabel(*p)), p->Preferred) : QString();
    }
    case Value::PhoneNumber: {
        const TvPhone *p = item(v.PhoneNumbers(), g);
        return p ? p->PhoneNumber : QString();
    }
    case Value::AddressLabel: {
        const TvAddress *a = item(v.Addresses(), g);
        if (a && layout == TLayout::Google)
            return googleLabel(ownLabel(*a, locationName(a->AddressType)), a->Preferred);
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
        return column.field->text(row, g);
    case Value::Empty:
        break;
    }
    return QString();
}

// What Outlook's columns cannot hold of one contact: the telephones and addresses that
// found no slot, the e-mails after its third, the values a card repeats where Outlook has
// one column (a second job title, URL, organisation or unit), and the fields it has no
// column for: nicknames, IM, dated events, related people, gender, a birthday without a
// year or as text, the custom labels of items and the properties kept as read.
// (Identifiers of the card itself, UID, revision, version and product, are not counted.)
qsizetype outlookOverflow(const TvContact &v, const OutlookSlots &placed)
{
    qsizetype values = placed.unplaced + std::max(0, v.Emails().Count() - OutlookEmailSlots);
    values += v.SocialProfile().Count();
    for (const QString *text : { &v.SortString(), &v.TimeZone(), &v.PhotoURL(), &v.Source() })
        values += text->isEmpty() ? 0 : 1;
    values += v.Gender().isEmpty() || !placed.gender.isEmpty() ? 0 : 1;
    const TvGeoLocation &geo = v.GeoLocation();
    values += geo.Latitude != 0 || geo.Longitude != 0 ? 1 : 0;
    for (const TvAddress *address : placed.addresses) {
        if (address && !address->MailingLabel.isEmpty())
            ++values; // Outlook has no column for the label as written on an envelope
    }
    values += v.Websites().isEmpty() ? 0 : v.Websites().Count() - 1;
    if (!v.hasMoreFields()) {
        // A contact without the further block repeats nothing and has none of the newer
        // kinds: its nickname is all there is to count.
        values += v.NickName().isEmpty() ? 0 : 1;
    } else {
        values += v.NickNames().size();
        values += std::max<qsizetype>(v.JobTitles().size() - 1, 0);
        values += std::max<qsizetype>(v.Professions().size() - 1, 0);
        const QList<QStringList> organizations = v.Organizations();
        values += std::max<qsizetype>(organizations.size() - 1, 0);
        if (!organizations.isEmpty())
            values += std::max<qsizetype>(organizations[0].size() - 2, 0); // units after Department
        const auto given = [](const auto &items, auto text) {
            qsizetype count = 0;
            for (const auto *x : items)
                count += text(*x).isEmpty() ? 0 : 1;
            return count;
        };
        values += given(v.Impps(), [](const TvImpp &x) { return x.Address; });
        values += given(v.Events(), [](const TvEvent &x) { return x.Date.Text(); }) - (placed.anniversary ? 1 : 0);
        values += given(v.Related(), [](const TvRelated &x) {
            return x.Value;
        }) - std::count_if(placed.people.begin(), placed.people.end(), [](const TvRelated *r) { return r != nullptr; });
        values += given(v.OtherProperties(), [](const TvProperty &x) { return x.Value; });
        if (v.BirthDay() == 0 && !v.BirthDate().isEmpty())
            ++values; // no year, or text
    }
    // The custom labels, but those of the people in Outlook's columns: the column says it.
    v.ForEachGroupedItem([&values, &placed](const TvItem &item) {
        const bool inColumn = std::find(placed.people.begin(), placed.people.end(), &item) != placed.people.end();
        values += item.Label().isEmpty() || inColumn ? 0 : 1;
    });
    return values;
}

} // namespace

const QList<std::pair<QString, QString>> &TLayoutRow::googleCustomFields() const
{
    return made(m_googleCustomFields, [this] { return ::googleCustomFields(*this); });
}

const QHash<QString, QStringList> &TLayoutRow::kept() const
{
    return made(m_kept, [this] {
        QHash<QString, QStringList> byName;
        forEachKept(v, [&byName](const TvProperty &p) { byName[p.Name().toUpper()].append(p.Value); });
        return byName;
    });
}

const TvProperty *TLayoutRow::keptProperty(const QString &name, qsizetype index) const
{
    const QHash<QString, QList<const TvProperty *>> &byName = made(m_keptProperties, [this] {
        QHash<QString, QList<const TvProperty *>> properties;
        forEachKept(v, [&properties](const TvProperty &p) { properties[p.Name().toUpper()].append(&p); });
        return properties;
    });
    return byName.value(name).value(index, nullptr);
}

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
    const TLayoutRow row(v);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        if (column.value == Value::FieldChoice && column.part == 0) {
            // The columns of a field choice come together: its item is looked up once.
            const TFieldChoice choice = TFieldChoice(column.group);
            AppendFieldChoiceCells(line, v, choice, settings);
            i += size_t(FieldChoiceInfo(choice).columnCount - 1);
            continue;
        }
        line.append(cell(row, column, placed, m_layout, settings));
    }
}

QList<bool> TTableColumns::dateColumns() const
{
    QList<bool> result;
    result.reserve(static_cast<qsizetype>(m_columns.size()));
    for (const Column &column : m_columns) {
        result.append(column.value == Value::BirthdayIso || column.value == Value::BirthdayOutlook
            || column.value == Value::BirthdayAll || column.value == Value::BirthdayGoogle
            || column.value == Value::OutlookAnniversary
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
    else if (c.value == Value::BirthdayAll || c.value == Value::BirthdayGoogle)
        date = wholeDate(v.BirthDate());
    else if (c.value == Value::OutlookAnniversary) {
        const OutlookSlots placed(v);
        date = placed.anniversary ? wholeDate(placed.anniversary->Date) : 0;
    } else if (c.value == Value::ItemField && c.field->date)
        date = c.field->date(TLayoutRow(v), c.group);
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

QString ImppAddress(const QString &service, const QString &handle)
{
    const QString name = service.trimmed();
    if (name.isEmpty())
        return handle;
    for (const ImService &s : imServices) {
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(s.scheme) + u':' + handle;
    }
    // A service Google does not name: its name as the scheme, letters, digits, "+", "-"
    // and "." alone.
    QString scheme;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.')
            scheme += c;
    }
    return scheme.isEmpty() ? handle : scheme + u':' + handle;
}

QString FormattedAddress(const TvAddress &address)
{
    return formattedAddress(address);
}

QString ParametersText(const QList<TvParameter> &parameters)
{
    if (parameters.isEmpty())
        return QString();
    // A property's head without its name: the parameters quoted as the writer quotes them.
    return TvProperty::MakeHeader(QString(), QStringLiteral("X"), parameters).mid(2);
}

QList<TvParameter> ParametersFromText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    TvProperty head;
    head.Header = QStringLiteral("X;") + text;
    return head.Parameters();
}

const QStringList &OneValueProperties()
{
    static const QStringList names { QStringLiteral("FN"), QStringLiteral("N"), QStringLiteral("NICKNAME"),
        QStringLiteral("ORG"), QStringLiteral("TITLE"), QStringLiteral("ROLE"), QStringLiteral("BDAY"),
        QStringLiteral("NOTE"), QStringLiteral("CATEGORIES"), QStringLiteral("UID"), QStringLiteral("GEO"),
        QStringLiteral("TZ"), QStringLiteral("SOURCE"), QStringLiteral("SORT-STRING"), QStringLiteral("REV") };
    return names;
}

QString FieldParametersText(const TvContact &v)
{
    if (!v.hasMoreFields())
        return QString();
    QStringList lines;
    for (const QString &name : OneValueProperties()) {
        const TvParameters &parameters = v.FieldParameters(name);
        if (!parameters.isEmpty())
            lines << TvProperty::MakeHeader(QString(), name, parameters);
    }
    return lines.join(u'\n');
}

QString PhotoDataText(const TvContact &v)
{
    if (!v.hasRareFields() || (v.Photo().isEmpty() && v.PhotoStr().isEmpty()))
        return QString();
    // The picture's own kind, else the type the card gave it.
    static const char *const types[] = { "gif", "jpeg", "png" };
    QString type = QLatin1String(types[v.PhotoType() <= itPNG ? v.PhotoType() : itJPEG]);
    if (!v.Photo().isEmpty()) {
        const TGraphicKind kind = v.Photo().kind();
        if (kind == TGraphicKind::Png || kind == TGraphicKind::Gif || kind == TGraphicKind::Jpeg)
            type = QLatin1String(kind == TGraphicKind::Png ? "png" : kind == TGraphicKind::Gif ? "gif" : "jpeg");
        return QStringLiteral("data:image/") + type + QLatin1String(";base64,") + Base64Encode(v.Photo().data());
    }
    // Text kept as read: a data: URI as it is, base64 text with the type the card gave.
    if (v.PhotoStr().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return v.PhotoStr();
    return QStringLiteral("data:image/") + type + QLatin1String(";base64,") + v.PhotoStr();
}
