// The contact model: construction, copying and the photo setter.
#include "vCard.h"

void TvEmail::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvEmail *>(source);
    if (!other || other == this)
        return;
    EmailAddress = other->EmailAddress;
    EmailType = other->EmailType;
    Preferred = other->Preferred;
}

void TvPhone::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvPhone *>(source);
    if (!other || other == this)
        return;
    PhoneNumber = other->PhoneNumber;
    PhoneType = other->PhoneType;
    Preferred = other->Preferred;
    FieldType = other->FieldType;
}

void TvAddress::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvAddress *>(source);
    if (!other || other == this)
        return;
    POBox = other->POBox;
    Number = other->Number;
    Street = other->Street;
    City = other->City;
    Region = other->Region;
    PostCode = other->PostCode;
    Country = other->Country;
    AddressType = other->AddressType;
    MailingLabel = other->MailingLabel;
    Preferred = other->Preferred;
}

void TvGeoLocation::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvGeoLocation *>(source);
    if (!other || other == this)
        return;
    Latitude = other->Latitude;
    Longitude = other->Longitude;
}

void TvSocialItem::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvSocialItem *>(source);
    if (!other || other == this)
        return;
    URI = other->URI;
    User = other->User;
    Service = other->Service;
}

TvContact::TvContact() = default;
TvContact::~TvContact() = default;

void TvContact::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvContact *>(source);
    if (!other || other == this)
        return;
    ID = other->ID;
    FirstName = other->FirstName;
    LastName = other->LastName;
    MiddleName = other->MiddleName;
    NamePrefix = other->NamePrefix;
    NameSuffix = other->NameSuffix;
    FullName = other->FullName;
    NickName = other->NickName;
    Company = other->Company;
    Department = other->Department;
    JobTitle = other->JobTitle;
    BirthDay = other->BirthDay;
    Profession = other->Profession;
    WebsiteURL = other->WebsiteURL;
    m_emails.Assign(other->m_emails);
    m_phones.Assign(other->m_phones);
    m_addresses.Assign(other->m_addresses);
    vCardVersion = other->vCardVersion;
    Categories = other->Categories;
    m_geo.Assign(&other->m_geo);
    Note = other->Note;
    Updated = other->Updated;
    Source = other->Source;
    m_photo.Assign(&other->m_photo);
    PhotoURL = other->PhotoURL;
    PhotoEncoding = other->PhotoEncoding;
    PhotoType = other->PhotoType;
    SortString = other->SortString;
    TimeZone = other->TimeZone;
    ProdID = other->ProdID;
    // Social profiles are copied too, like the other three item collections.
    m_social.Assign(other->m_social);
}

void TvContact::SetPhoto(const TPicture *value)
{
    if (!value) {
        m_photo.clear();
        return;
    }
    m_photo.Assign(value);
    switch (value->kind()) {
    case TGraphicKind::Jpeg: PhotoType = itJPEG; break;
    case TGraphicKind::Gif: PhotoType = itGIF; break;
    case TGraphicKind::Png: PhotoType = itPNG; break;
    default: break;
    }
}

TvCard::TvCard() = default;
TvCard::~TvCard() = default;
