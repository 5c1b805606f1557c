// SPDX-License-Identifier: GPL-3.0-or-later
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

const TvContactTexts TvContact::s_noTexts {};
const TvContactItems TvContact::s_noItems { nullptr };
const TvContactRare TvContact::s_noRare { nullptr };

TvContact::TvContact() = default;
TvContact::~TvContact() = default;

TvContactTexts &TvContact::makeTexts()
{
    m_texts = std::make_unique<TvContactTexts>();
    return *m_texts;
}

TvContactItems &TvContact::makeItems()
{
    m_items = std::make_unique<TvContactItems>(this);
    return *m_items;
}

TvContactRare &TvContact::makeRare()
{
    TvContactItems &block = itemsRef();
    block.rare = std::make_unique<TvContactRare>(this);
    return *block.rare;
}

void TvContact::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvContact *>(source);
    if (!other || other == this)
        return;
    m_fullName = other->m_fullName;
    m_version = other->m_version;
    m_photoEncoding = other->m_photoEncoding;
    m_photoType = other->m_photoType;
    if (!other->m_texts) {
        m_texts.reset();
    } else {
        const TvContactTexts &from = *other->m_texts;
        TvContactTexts &to = textsRef();
        to.ID = from.ID;
        to.FirstName = from.FirstName;
        to.LastName = from.LastName;
        to.MiddleName = from.MiddleName;
        to.NickName = from.NickName;
        to.Company = from.Company;
        to.Department = from.Department;
        to.JobTitle = from.JobTitle;
        to.BirthDay = from.BirthDay;
        to.Profession = from.Profession;
        to.WebsiteURL = from.WebsiteURL;
        to.Categories = from.Categories;
        to.Note = from.Note;
        to.Updated = from.Updated;
        to.ProdID = from.ProdID;
    }
    assignItems(other->m_items.get());
}

// The item collections and the rare fields of another contact (none: all empty). The
// base64 photo text, which Assign does not copy, stays.
void TvContact::assignItems(const TvContactItems *from)
{
    if (!from) {
        QString photoStr = PhotoStr();
        m_items.reset();
        SetPhotoStr(std::move(photoStr));
        return;
    }
    TvContactItems &to = itemsRef();
    to.Emails.Assign(from->Emails);
    to.PhoneNumbers.Assign(from->PhoneNumbers);
    to.Addresses.Assign(from->Addresses);
    if (!from->rare) {
        QString photoStr = PhotoStr();
        to.rare.reset();
        SetPhotoStr(std::move(photoStr));
        return;
    }
    const TvContactRare &fromRare = *from->rare;
    TvContactRare &toRare = rareRef();
    toRare.NamePrefix = fromRare.NamePrefix;
    toRare.NameSuffix = fromRare.NameSuffix;
    toRare.GeoLocation.Assign(&fromRare.GeoLocation);
    toRare.Source = fromRare.Source;
    toRare.Photo.Assign(&fromRare.Photo);
    toRare.PhotoURL = fromRare.PhotoURL;
    toRare.SortString = fromRare.SortString;
    toRare.TimeZone = fromRare.TimeZone;
    // Social profiles are copied too, like the other three item collections.
    toRare.SocialProfile.Assign(fromRare.SocialProfile);
}

void TvContact::SetPhoto(const TPicture *value)
{
    if (!value) {
        if (hasRareFields())
            m_items->rare->Photo.clear();
        return;
    }
    PhotoRef().Assign(value);
    switch (value->kind()) {
    case TGraphicKind::Jpeg:
        m_photoType = itJPEG;
        break;
    case TGraphicKind::Gif:
        m_photoType = itGIF;
        break;
    case TGraphicKind::Png:
        m_photoType = itPNG;
        break;
    default:
        break;
    }
}

TvCard::TvCard() = default;
TvCard::~TvCard() = default;
