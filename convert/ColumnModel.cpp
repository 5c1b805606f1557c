// SPDX-License-Identifier: GPL-3.0-or-later
// The export table's columns and the row builder. See ColumnModel.h.
#include "ColumnModel.h"

#include <QDate>

namespace {

using Headers = std::array<const char *, 4>;
using Boxes = std::array<const char *, 4>;

// The header labels differ from the check-box captions in six places (the e-mails,
// telephones and the birth date): users of the exported files know the columns by these.
const std::array<TFieldChoiceInfo, FieldChoiceCount> choiceTable = { {
    { fcFullName, "ckFullName", "Full Name", "full-name", Headers { "Full Name" }, 1, Boxes { "edFullName" } },
    { fcFirstName, "ckFirstName", "First Name", "first-name", Headers { "First Name" }, 1, Boxes { "edFirstName" } },
    { fcLastName, "ckLastName", "Last Name", "last-name", Headers { "Last Name" }, 1, Boxes { "edLastName" } },
    { fcNickname, "ckNickname", "Nickname", "nickname", Headers { "Nickname" }, 1, Boxes { "edNickname" } },
    { fcEmailHome, "ckEmailHome", "Personal email", "email-home", Headers { "Personal Email" }, 1,
        Boxes { "edEmailHome" } },
    { fcEmailWork, "ckEmailWork", "Work email", "email-work", Headers { "Work Email" }, 1, Boxes { "edEmailWork" } },
    { fcPhoneHome, "ckPhoneHome", "Personal phone", "phone-home", Headers { "Home Phone" }, 1,
        Boxes { "edPhoneHome" } },
    { fcPhoneCell, "ckPhoneCell", "Cell phone", "phone-cell", Headers { "Cell Phone" }, 1, Boxes { "edPhoneCell" } },
    { fcPhoneWork, "ckPhoneWork", "Work phone", "phone-work", Headers { "Work Phone" }, 1, Boxes { "edPhoneWork" } },
    { fcCompany, "ckCompany", "Company", "company", Headers { "Company" }, 1, Boxes { "edCompany" } },
    { fcJobTitle, "ckJobTitle", "Job Title", "job-title", Headers { "Job Title" }, 1, Boxes { "edJobTitle" } },
    { fcProfession, "ckProfession", "Profession", "profession", Headers { "Profession" }, 1, Boxes { "edProfession" } },
    { fcBirthdate, "ckBirthdate", "Birth date", "birth-date", Headers { "Birth Date" }, 1, Boxes { "edBirthdate" } },
    { fcWebsite, "ckWebsite", "Website", "website", Headers { "Website" }, 1, Boxes { "edWebsite" } },
    { fcHomeAddress, "ckHomeAddress", "Home Address", "home-address",
        Headers { "Home Street", "Home City", "Home PostCode", "Home Country" }, 4,
        Boxes { "edStreetHome", "edCityHome", "edZipHome", "edCountryHome" } },
    { fcWorkAddress, "ckWorkAddress", "Work Address", "work-address",
        Headers { "Work Street", "Work City", "Work PostCode", "Work Country" }, 4,
        Boxes { "edStreetWork", "edCityWork", "edZipWork", "edCountryWork" } },
} };

QString addressPart(const TvAddress *address, int part)
{
    if (!address)
        return QString();
    switch (part) {
    case 0:
        return address->Street;
    case 1:
        return address->City;
    case 2:
        return address->PostCode;
    default:
        return address->Country;
    }
}

QString birthDateCell(const TvContact &v, const TFormatSettings &settings)
{
    // 0 is "no birthday"; dates before 30 December 1899 are negative and still written.
    return v.BirthDay() == 0 ? QString() : FormatShortDate(v.BirthDay(), settings);
}

// The first item of the wanted type; for home, else the first without a type.
template <typename Collection, typename TypeOf>
auto homeOrWorkItem(const Collection &items, TFieldChoice column, TFieldChoice homeColumn, TypeOf typeOf)
    -> decltype(items.at(0))
{
    const bool home = column == homeColumn;
    decltype(items.at(0)) untyped = nullptr;
    for (auto *item : items) {
        const TvFieldType type = typeOf(*item);
        if (type == (home ? ftHome : ftWork))
            return item;
        if (home && type == ftOther && !untyped)
            untyped = item;
    }
    return untyped;
}

const TvPhone *cellPhone(const TvContact &v)
{
    for (const TvPhone *phone : v.PhoneNumbers()) {
        if (phone->PhoneType.contains(ptCell) && IsVoiceLine(*phone))
            return phone;
    }
    return nullptr;
}

void appendHeaders(QStringList &line, const TFieldChoiceInfo &info)
{
    for (int i = 0; i < info.columnCount; ++i)
        line.append(QString::fromLatin1(info.headers[static_cast<size_t>(i)]));
}

} // namespace

const std::array<TFieldChoiceInfo, FieldChoiceCount> &FieldChoices()
{
    return choiceTable;
}

const TFieldChoiceInfo &FieldChoiceInfo(TFieldChoice choice)
{
    return choiceTable.at(choice);
}

std::optional<TFieldChoice> FieldChoiceByShortName(const QString &name)
{
    for (const TFieldChoiceInfo &info : choiceTable) {
        if (name.compare(QLatin1String(info.shortName), Qt::CaseInsensitive) == 0)
            return info.choice;
    }
    return std::nullopt;
}

std::optional<TFieldChoices> TFieldChoices::fromShortNames(const QString &list, QString *unknown)
{
    TFieldChoices result;
    for (const QString &part : list.split(u',')) {
        const QString name = part.trimmed();
        const std::optional<TFieldChoice> choice = FieldChoiceByShortName(name);
        if (!choice) {
            if (unknown)
                *unknown = name;
            return std::nullopt;
        }
        result.set(*choice);
    }
    return result;
}

int TFieldChoices::columnCount() const
{
    int count = 0;
    for (const TFieldChoiceInfo &info : choiceTable) {
        if (contains(info.choice))
            count += info.columnCount;
    }
    return count;
}

void ContactToLine(QStringList &line, const TvContact *v, const TFieldChoices &choices, const TFormatSettings &settings)
{
    line.clear();
    line.reserve(choices.columnCount());
    for (const TFieldChoiceInfo &info : choiceTable) {
        if (!choices.contains(info.choice))
            continue;
        if (!v) {
            appendHeaders(line, info);
            continue;
        }
        AppendFieldChoiceCells(line, *v, info.choice, settings);
    }
}

QString FieldChoiceCell(const TvContact &v, TFieldChoice choice, int part, const TFormatSettings &settings)
{
    switch (choice) {
    case fcFullName:
        return v.FullName();
    case fcFirstName:
        return v.FirstName();
    case fcLastName:
        return v.LastName();
    case fcNickname:
        return v.NickName();
    case fcEmailHome:
    case fcEmailWork: {
        const TvEmail *email = ColumnEmail(v, choice);
        return email ? email->EmailAddress : QString();
    }
    case fcPhoneHome:
    case fcPhoneCell:
    case fcPhoneWork: {
        const TvPhone *phone = ColumnPhone(v, choice);
        return phone ? phone->PhoneNumber : QString();
    }
    case fcCompany:
        return v.Company();
    case fcJobTitle:
        return v.JobTitle();
    case fcProfession:
        return v.Profession();
    case fcBirthdate:
        return birthDateCell(v, settings);
    case fcWebsite:
        return v.WebsiteURL();
    case fcHomeAddress:
    case fcWorkAddress:
        return addressPart(ColumnAddress(v, choice), part);
    }
    return QString();
}

void AppendFieldChoiceCells(QStringList &line, const TvContact &v, TFieldChoice choice, const TFormatSettings &settings)
{
    if (choice == fcHomeAddress || choice == fcWorkAddress) {
        const TvAddress *address = ColumnAddress(v, choice);
        for (int part = 0; part < 4; ++part)
            line.append(addressPart(address, part));
        return;
    }
    line.append(FieldChoiceCell(v, choice, 0, settings));
}

QStringList ContactToLine(const TvContact *v, const TFieldChoices &choices, const TFormatSettings &settings)
{
    QStringList line;
    ContactToLine(line, v, choices, settings);
    return line;
}

bool IsVoiceLine(const TvPhone &phone)
{
    const TvPhoneTypes &kinds = phone.PhoneType;
    return kinds.contains(ptVoice) || !(kinds.contains(ptFax) || kinds.contains(ptPager));
}

const TvEmail *ColumnEmail(const TvContact &v, TFieldChoice column)
{
    if (column != fcEmailHome && column != fcEmailWork)
        return nullptr;
    return homeOrWorkItem(v.Emails(), column, fcEmailHome, [](const TvEmail &e) { return e.EmailType; });
}

const TvPhone *ColumnPhone(const TvContact &v, TFieldChoice column)
{
    const TvPhone *cell = cellPhone(v);
    if (column == fcPhoneCell)
        return cell;
    if (column != fcPhoneHome && column != fcPhoneWork)
        return nullptr;
    const TvFieldType wanted = column == fcPhoneHome ? ftHome : ftWork;
    const TvPhone *untyped = nullptr;
    for (const TvPhone *phone : v.PhoneNumbers()) {
        if (phone == cell || !IsVoiceLine(*phone))
            continue;
        if (phone->FieldType == wanted)
            return phone;
        if (wanted == ftHome && phone->FieldType == ftOther && !phone->PhoneType.contains(ptCell) && !untyped)
            untyped = phone;
    }
    return untyped;
}

const TvAddress *ColumnAddress(const TvContact &v, TFieldChoice column)
{
    if (column != fcHomeAddress && column != fcWorkAddress)
        return nullptr;
    return homeOrWorkItem(v.Addresses(), column, fcHomeAddress, [](const TvAddress &a) { return a.AddressType; });
}

QString GetEmail(const TvContact &v, TvFieldType t)
{
    for (const TvEmail *email : v.Emails()) {
        if (email->EmailType == t)
            return email->EmailAddress;
    }
    return QString();
}

QString GetPhoneByType(const TvContact &v, TvFieldType t)
{
    for (const TvPhone *phone : v.PhoneNumbers()) {
        if (phone->FieldType == t)
            return phone->PhoneNumber;
    }
    return QString();
}

QString GetPhoneByPhoneType(const TvContact &v, TvPhoneType t)
{
    for (const TvPhone *phone : v.PhoneNumbers()) {
        if (phone->PhoneType.contains(t))
            return phone->PhoneNumber;
    }
    return QString();
}

const TvAddress *GetAddress(const TvContact &v, TvFieldType t)
{
    for (const TvAddress *address : v.Addresses()) {
        if (address->AddressType == t)
            return address;
    }
    return nullptr;
}

QString GetvCardName(const TvContact &v)
{
    if (!v.FullName().isEmpty())
        return v.FullName();
    // A card with N and no FN (FN is required from 3.0 on, yet often left out) is listed
    // by its name as the writer would make its FN: given name, a space, family name.
    const QString name = (v.FirstName() + u' ' + v.LastName()).trimmed();
    if (!name.isEmpty())
        return name;
    if (!v.Company().isEmpty())
        return v.Company();
    for (const TvEmail *email : v.Emails()) {
        if (!email->EmailAddress.isEmpty())
            return email->EmailAddress;
    }
    for (const TvPhone *phone : v.PhoneNumbers()) {
        if (!phone->PhoneNumber.isEmpty())
            return phone->PhoneNumber;
    }
    return QString();
}

QString FormatShortDate(TDateTime value, const TFormatSettings &settings)
{
    return settings.locale.toString(DateTime::toDate(value), settings.shortDateFormat);
}
