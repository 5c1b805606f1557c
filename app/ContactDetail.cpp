// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactDetail.h"

#include "ColumnModel.h"
#include "DateTime.h"
#include "vCard.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isHomeBox(TDetailField field)
{
    return field == dfEmailHome || field == dfPhoneHome || (field >= dfStreetHome && field <= dfCountryHome);
}

TvFieldType boxType(TDetailField field)
{
    return isHomeBox(field) ? ftHome : ftWork;
}

// The table's column beside the box: the column's picker chooses what the box shows.
TFieldChoice boxColumn(TDetailField field)
{
    switch (field) {
    case dfEmailHome:
        return fcEmailHome;
    case dfEmailWork:
        return fcEmailWork;
    case dfPhoneHome:
        return fcPhoneHome;
    case dfPhoneCell:
        return fcPhoneCell;
    case dfPhoneWork:
        return fcPhoneWork;
    case dfStreetHome:
    case dfCityHome:
    case dfZipHome:
    case dfCountryHome:
        return fcHomeAddress;
    case dfStreetWork:
    case dfCityWork:
    case dfZipWork:
    case dfCountryWork:
        return fcWorkAddress;
    default:
        return fcFullName; // no item: the pickers give none for it
    }
}

template <typename Collection> int indexOf(const Collection &items, const void *item)
{
    for (int i = 0; i < items.Count(); ++i) {
        if (items.at(i) == item)
            return i;
    }
    return -1;
}

QString *addressPart(TvAddress &address, TDetailField field)
{
    switch (field) {
    case dfStreetHome:
    case dfStreetWork:
        return &address.Street;
    case dfCityHome:
    case dfCityWork:
        return &address.City;
    case dfZipHome:
    case dfZipWork:
        return &address.PostCode;
    default:
        return &address.Country;
    }
}

// A box that shows one text field of the contact as it is.
struct PlainField
{
    const QString &(TvContact::*get)() const = nullptr;
    void (TvContact::*set)(QString) = nullptr;
};

PlainField plainField(TDetailField field)
{
    switch (field) {
    case dfFullName:
        return { &TvContact::FullName, &TvContact::SetFullName };
    case dfFirstName:
        return { &TvContact::FirstName, &TvContact::SetFirstName };
    case dfLastName:
        return { &TvContact::LastName, &TvContact::SetLastName };
    case dfNickname:
        return { &TvContact::NickName, &TvContact::SetNickName };
    case dfCompany:
        return { &TvContact::Company, &TvContact::SetCompany };
    case dfJobTitle:
        return { &TvContact::JobTitle, &TvContact::SetJobTitle };
    case dfProfession:
        return { &TvContact::Profession, &TvContact::SetProfession };
    case dfWebsite:
        return { &TvContact::WebsiteURL, &TvContact::SetWebsiteURL };
    default:
        return {};
    }
}

bool isEmptyAddress(const TvAddress &a)
{
    return a.POBox.isEmpty() && a.Number.isEmpty() && a.Street.isEmpty() && a.City.isEmpty() && a.Region.isEmpty()
        && a.PostCode.isEmpty() && a.Country.isEmpty() && a.MailingLabel.isEmpty();
}

void setEmail(TvContact &contact, TDetailField field, const QString &text)
{
    auto *email = const_cast<TvEmail *>(ShownEmail(contact, field));
    TvEmailCollection &emails = contact.EmailsRef();
    if (text.isEmpty()) {
        if (email)
            emails.Delete(indexOf(emails, email));
        return;
    }
    if (!email)
        email = emails.Add();
    email->EmailAddress = text;
    // The box's kind: an unclassified e-mail typed into the home box is the home e-mail.
    email->EmailType = boxType(field);
}

void setPhone(TvContact &contact, TDetailField field, const QString &text)
{
    auto *phone = const_cast<TvPhone *>(ShownPhone(contact, field));
    TvPhoneCollection &phones = contact.PhoneNumbersRef();
    if (text.isEmpty()) {
        if (phone)
            phones.Delete(indexOf(phones, phone));
        return;
    }
    if (field == dfPhoneCell) {
        if (!phone) {
            phone = phones.Add();
            phone->PhoneType = { ptCell };
            // Neither home nor work: the home and work columns take a phone by that type.
            phone->FieldType = ftOther;
        }
        phone->PhoneNumber = text;
        return;
    }
    if (!phone) {
        phone = phones.Add();
        phone->PhoneType = { ptVoice };
    }
    phone->PhoneNumber = text;
    // The box's kind: an unclassified phone typed into the home box is the home phone.
    phone->FieldType = boxType(field);
}

void setAddress(TvContact &contact, TDetailField field, const QString &text)
{
    auto *address = const_cast<TvAddress *>(ShownAddress(contact, field));
    TvAddressCollection &addresses = contact.AddressesRef();
    if (!address) {
        if (text.isEmpty())
            return;
        address = addresses.Add();
    }
    *addressPart(*address, field) = text;
    address->AddressType = boxType(field);
    if (isEmptyAddress(*address))
        addresses.Delete(indexOf(addresses, address));
}

} // namespace

const TvEmail *ShownEmail(const TvContact &contact, TDetailField field)
{
    return ColumnEmail(contact, boxColumn(field));
}

const TvPhone *ShownPhone(const TvContact &contact, TDetailField field)
{
    return ColumnPhone(contact, boxColumn(field));
}

const TvAddress *ShownAddress(const TvContact &contact, TDetailField field)
{
    return ColumnAddress(contact, boxColumn(field));
}

TDetailField DetailFieldOf(int choice, int part)
{
    switch (choice) {
    case fcFullName:
        return dfFullName;
    case fcFirstName:
        return dfFirstName;
    case fcLastName:
        return dfLastName;
    case fcNickname:
        return dfNickname;
    case fcEmailHome:
        return dfEmailHome;
    case fcEmailWork:
        return dfEmailWork;
    case fcPhoneHome:
        return dfPhoneHome;
    case fcPhoneCell:
        return dfPhoneCell;
    case fcPhoneWork:
        return dfPhoneWork;
    case fcCompany:
        return dfCompany;
    case fcJobTitle:
        return dfJobTitle;
    case fcProfession:
        return dfProfession;
    case fcBirthdate:
        return dfBirthdate;
    case fcWebsite:
        return dfWebsite;
    case fcHomeAddress:
        return TDetailField(dfStreetHome + std::clamp(part, 0, 3));
    default:
        return TDetailField(dfStreetWork + std::clamp(part, 0, 3));
    }
}

QString DetailFieldText(const TvContact &contact, TDetailField field, const TFormatSettings &settings)
{
    if (const PlainField plain = plainField(field); plain.get)
        return (contact.*plain.get)();
    switch (field) {
    case dfEmailHome:
    case dfEmailWork: {
        const TvEmail *email = ShownEmail(contact, field);
        return email ? email->EmailAddress : QString();
    }
    case dfPhoneHome:
    case dfPhoneCell:
    case dfPhoneWork: {
        const TvPhone *phone = ShownPhone(contact, field);
        return phone ? phone->PhoneNumber : QString();
    }
    case dfBirthdate:
        return contact.BirthDay() > 0 ? FormatShortDate(contact.BirthDay(), settings) : QString();
    default: {
        const TvAddress *address = ShownAddress(contact, field);
        return address ? *addressPart(const_cast<TvAddress &>(*address), field) : QString();
    }
    }
}

bool SetDetailField(TvContact &contact, TDetailField field, const QString &text, const TFormatSettings &settings)
{
    if (const PlainField plain = plainField(field); plain.set) {
        (contact.*plain.set)(text);
        return true;
    }
    switch (field) {
    case dfEmailHome:
    case dfEmailWork:
        setEmail(contact, field, text);
        return true;
    case dfPhoneHome:
    case dfPhoneCell:
    case dfPhoneWork:
        setPhone(contact, field, text);
        return true;
    case dfBirthdate: {
        if (text.trimmed().isEmpty()) {
            // A date before 1900 shows as an empty box: emptying the box keeps it.
            if (contact.BirthDay() > 0)
                contact.SetBirthDay(0);
            return true;
        }
        const QDate date = ParseShortDate(text, settings);
        if (!date.isValid())
            return false;
        contact.SetBirthDay(DateTime::fromDate(date));
        return true;
    }
    default:
        setAddress(contact, field, text);
        return true;
    }
}

QDate ParseShortDate(const QString &text, const TFormatSettings &settings)
{
    const QString typed = text.trimmed();
    // Day and month with or without their leading zero, whichever the format writes (a
    // format with month or day names is taken as it is).
    const QString &given = settings.shortDateFormat;
    QStringList formats { given };
    if (!given.contains(QLatin1String("MMM")) && !given.contains(QLatin1String("ddd"))) {
        QString single = given;
        single.replace(QStringLiteral("MM"), QStringLiteral("M")).replace(QStringLiteral("dd"), QStringLiteral("d"));
        QString twoDigits = single;
        twoDigits.replace(u'M', QStringLiteral("MM")).replace(u'd', QStringLiteral("dd"));
        formats << single << twoDigits;
    }
    QDate date;
    for (const QString &format : std::as_const(formats)) {
        date = settings.locale.toDate(typed, format);
        if (date.isValid())
            break;
    }
    // A two-digit year is not taken as the first century; the box wants four digits.
    if (!date.isValid() || date < QDate(1899, 12, 31))
        return QDate();
    return date;
}
