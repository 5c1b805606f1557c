// The contact model: a TvCard owns its contacts (TvContactsCollection of TvContact);
// a contact owns its e-mails, telephones, addresses, social profiles, position, string
// lists and photo. Nothing is shared between two owners: setters copy.
//
// The reader (vCardReader.cpp), the writer (vCardWriter.cpp) and the XML form of the
// item collections (vCardXml.cpp) implement the operations declared here.
#pragma once

#include "DateTime.h"
#include "OwningCollection.h"
#include "Persistent.h"
#include "Picture.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

enum TvCardVersion : uint8_t { vvNone, vv21, vv30, vv40 };
enum TvPhoneType : uint8_t { ptText, ptVoice, ptFax, ptCell, ptVideo, ptPager, ptTextPhone };
enum TvFieldType : uint8_t { ftHome, ftWork, ftOther };
enum TvFileEncoding : uint8_t { feExternalURL, feInternalBase64 };
enum TvImageType : uint8_t { itGIF, itJPEG, itPNG };

// Set of TvPhoneType: member n is bit (1 << n).
class TvPhoneTypes
{
public:
    constexpr TvPhoneTypes() = default;
    constexpr TvPhoneTypes(std::initializer_list<TvPhoneType> types)
    {
        for (TvPhoneType t : types)
            m_bits = static_cast<uint8_t>(m_bits | (1u << t));
    }
    static constexpr TvPhoneTypes fromBits(uint8_t bits)
    {
        TvPhoneTypes s;
        s.m_bits = bits;
        return s;
    }
    constexpr bool contains(TvPhoneType t) const { return m_bits & (1u << t); }
    constexpr void include(TvPhoneType t) { m_bits = static_cast<uint8_t>(m_bits | (1u << t)); }
    constexpr void exclude(TvPhoneType t) { m_bits = static_cast<uint8_t>(m_bits & ~(1u << t)); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr uint8_t bits() const { return m_bits; }
    constexpr bool operator==(const TvPhoneTypes &) const = default;

private:
    uint8_t m_bits = 0;
};

class TvCard;
class TvContact;

// ---------------------------------------------------------------------------------------
// Items

class TvEmail : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    QString EmailAddress;
    TvFieldType EmailType = ftHome;
    bool Preferred = false;
};

class TvPhone : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    QString PhoneNumber;
    TvPhoneTypes PhoneType;
    bool Preferred = false;
    TvFieldType FieldType = ftHome;
};

class TvAddress : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    QString POBox;
    QString Number; // extended address line (flat, suite)
    QString Street;
    QString City;
    QString Region;
    QString PostCode;
    QString Country;
    TvFieldType AddressType = ftHome;
    QStringList MailingLabel;
    bool Preferred = false;
};

class TvGeoLocation : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    double Latitude = 0;
    double Longitude = 0;
};

class TvSocialItem : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    QString URI;
    QString Service;
    QString User;
};

// ---------------------------------------------------------------------------------------
// Item collections

class TvEmailCollection : public TOwningCollection<TvEmail, TvContact>
{
public:
    using TOwningCollection::TOwningCollection;
    TvEmail *GetEmail(int index) const { return at(index); }
    void SetEmail(int index, const TvEmail *value) { at(index)->Assign(value); }

    QString ToXml() const;
    void LoadFromXml(const QString &xmlData);
};

class TvPhoneCollection : public TOwningCollection<TvPhone, TvContact>
{
public:
    using TOwningCollection::TOwningCollection;
    TvPhone *GetItem(int index) const { return at(index); }
    void SetItem(int index, const TvPhone *value) { at(index)->Assign(value); }

    QString ToXml() const;
    void LoadFromXml(const QString &xmlData);
};

class TvAddressCollection : public TOwningCollection<TvAddress, TvContact>
{
public:
    using TOwningCollection::TOwningCollection;
    TvAddress *GetItem(int index) const { return at(index); }
    void SetItem(int index, const TvAddress *value) { at(index)->Assign(value); }

    QString ToXml() const;
    void LoadFromXml(const QString &xmlData);
};

class TvSocialProfile : public TOwningCollection<TvSocialItem, TvContact>
{
public:
    using TOwningCollection::TOwningCollection;
    TvSocialItem *GetItem(int index) const { return at(index); }
    void SetItem(int index, const TvSocialItem *value) { at(index)->Assign(value); }
};

// ---------------------------------------------------------------------------------------
// Contact

class TvContact : public TPersistent
{
public:
    TvContact();
    ~TvContact() override;
    TvContact(const TvContact &) = delete;
    TvContact &operator=(const TvContact &) = delete;

    void Assign(const TPersistent *source) override;

    QString ID;          // UID
    QString FirstName;   // N, given name
    QString LastName;    // N, family name
    QString MiddleName;  // N, additional names
    QString NamePrefix;  // N, honorific prefixes
    QString NameSuffix;  // N, honorific suffixes
    QString FullName;    // FN
    QString NickName;    // NICKNAME
    QString Company;     // ORG, first component
    QString Department;  // ORG, second component (the organisational unit)
    QString JobTitle;    // TITLE
    TDateTime BirthDay = 0; // BDAY, date only; 0 = not given
    QString Profession;  // ROLE
    QString WebsiteURL;  // URL
    TvCardVersion vCardVersion = vv30;
    QStringList Categories; // CATEGORIES, one per line
    QStringList Note;       // NOTE, one line of the note per line
    TDateTime Updated = 0;  // REV; 0 = not given
    QString Source;      // SOURCE
    QString PhotoURL;    // PHOTO given as a URI
    TvFileEncoding PhotoEncoding = feInternalBase64;
    TvImageType PhotoType = itJPEG;
    QString ProdID;      // PRODID of the card it was read from
    QString SortString;  // SORT-STRING
    QString TimeZone;    // TZ / TIMEZONE

    TvEmailCollection &Emails() { return m_emails; }
    const TvEmailCollection &Emails() const { return m_emails; }
    TvPhoneCollection &PhoneNumbers() { return m_phones; }
    const TvPhoneCollection &PhoneNumbers() const { return m_phones; }
    TvAddressCollection &Addresses() { return m_addresses; }
    const TvAddressCollection &Addresses() const { return m_addresses; }
    TvSocialProfile &SocialProfile() { return m_social; }
    const TvSocialProfile &SocialProfile() const { return m_social; }
    TvGeoLocation &GeoLocation() { return m_geo; }
    const TvGeoLocation &GeoLocation() const { return m_geo; }
    const TPicture &Photo() const { return m_photo; }
    TPicture &PhotoRef() { return m_photo; }

    // Setters of the object-valued properties copy the given content.
    void SetEmails(const TvEmailCollection &value) { m_emails.Assign(value); }
    void SetPhoneNumbers(const TvPhoneCollection &value) { m_phones.Assign(value); }
    void SetAddresses(const TvAddressCollection &value) { m_addresses.Assign(value); }
    void SetSocialProfile(const TvSocialProfile &value) { m_social.Assign(value); }
    void SetGeoLocation(const TvGeoLocation &value) { m_geo.Assign(&value); }
    // Copies the picture (nullptr clears it); a JPEG, GIF or PNG sets PhotoType.
    void SetPhoto(const TPicture *value);

    // The photo's base64 text: as read from an inline PHOTO, or made from Photo before writing.
    const QString &PhotoStr() const { return FPhotoStr; }
    void SetPhotoStr(const QString &value) { FPhotoStr = value; }

    // Base64 text to picture (PhotoType is left as it is).
    void DecodePhoto();
    // Picture to base64 text; an empty picture keeps the text as it is.
    void EncodePhoto();

private:
    TvEmailCollection m_emails{this};
    TvPhoneCollection m_phones{this};
    TvAddressCollection m_addresses{this};
    TvSocialProfile m_social{this};
    TvGeoLocation m_geo;
    TPicture m_photo;
    QString FPhotoStr;
};

class TvContactsCollection : public TOwningCollection<TvContact, TvCard>
{
public:
    using TOwningCollection::TOwningCollection;
    TvContact *GetvContact(int index) const { return at(index); }
    void SetvContact(int index, const TvContact *value) { at(index)->Assign(value); }
};

// ---------------------------------------------------------------------------------------
// The card component: the contacts of one or more vCard files.

class TvCard
{
public:
    TvCard();
    ~TvCard();
    TvCard(const TvCard &) = delete;
    TvCard &operator=(const TvCard &) = delete;

    TvContactsCollection &vContacts() { return m_contacts; }
    const TvContactsCollection &vContacts() const { return m_contacts; }
    void SetvContacts(const TvContactsCollection &value) { m_contacts.Assign(value); }

    QString ProdID; // written as PRODID by the writer

    // Reading: Load* clear the contacts first, Insert* append. Errors throw EvCardError.
    void LoadFromStream(QIODevice &stream);
    void InsertFromStream(QIODevice &stream);
    void LoadFromFile(const QString &fileName);
    void InsertFromFile(const QString &fileName);
    // Reading from bytes already in memory (the same as a stream holding them).
    void InsertFromBytes(const QByteArray &bytes, const QString &sourceName = QString());

    // Writing.
    QString SaveToString();
    void SaveToStream(QIODevice &stream);
    void SaveToFile(const QString &fileName, TvContact *vContact);
    void SaveToFile(const QString &fileName);

private:
    TvContactsCollection m_contacts{this};
};
