// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <bit>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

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

// One parameter of a property line: NAME=VALUE, or a bare 2.1 word (Name empty, the word
// as Value). A value list (TYPE=a,b) is one Value.
struct TvParameter
{
    QString Name;
    QString Value;
    bool operator==(const TvParameter &) const = default;
};
using TvParameters = QList<TvParameter>;

// A date that may lack its year or day, carry a time of day, or be free text, kept as
// written: BDAY:--0501, BDAY:1980-05-17T10:30:00Z, BDAY;VALUE=text:circa 1800, and
// Apple's BDAY;X-APPLE-OMIT-YEAR=1604:1604-05-01 (a placeholder year).
class TvPartialDate
{
public:
    TvPartialDate() = default;
    // From a property value; isText for VALUE=text, omittedYear from X-APPLE-OMIT-YEAR.
    TvPartialDate(QString text, bool isText = false, int omittedYear = 0);

    const QString &Text() const { return m_text; } // the value as written, trimmed
    bool IsText() const { return m_isText; }
    int OmittedYear() const { return m_omittedYear; } // 0 = none
    bool isEmpty() const { return m_text.isEmpty(); }

    // The parts of a date value (0 = not given; all 0 for text or a value that is no date).
    int Year() const;
    int Month() const;
    int Day() const;
    bool HasTime() const; // a "T" part follows the date
    // The whole date (0 when a part is missing or it is no date); the time of day is dropped.
    TDateTime ToDate() const;
    bool operator==(const TvPartialDate &) const = default;

private:
    void parts(int &year, int &month, int &day) const;

    QString m_text;
    bool m_isText = false;
    int16_t m_omittedYear = 0;
};

// What ties an item to the rest of its card: the group of its line ("item1" of
// item1.EMAIL), the custom label that the group's X-ABLabel line gives it, and the
// parameters the item has no field for (kept for the writer, as read).
struct TvItemTags
{
    TvItemTags() = default;
    TvItemTags(const TvItemTags &other) { *this = other; }
    TvItemTags &operator=(const TvItemTags &other)
    {
        Group = other.Group;
        Label = other.Label;
        Parameters = other.Parameters ? std::make_unique<TvParameters>(*other.Parameters) : nullptr;
        return *this;
    }

    QString Group;
    QString Label;
    // Made when the item keeps any: most grouped items have a label and no parameters.
    std::unique_ptr<TvParameters> Parameters;
};

// Base of the items of a contact: the tags live in a block made on their first write, so
// that an item read from a plain line costs one pointer more.
class TvItem : public TPersistent
{
public:
    ~TvItem() override;

    const QString &Group() const { return m_tags ? m_tags->Group : s_noTags.Group; }
    const QString &Label() const { return m_tags ? m_tags->Label : s_noTags.Label; }
    const TvParameters &Parameters() const
    {
        return m_tags && m_tags->Parameters ? *m_tags->Parameters : s_noParameters;
    }
    void SetGroup(QString value);
    void SetLabel(QString value);
    void SetParameters(TvParameters value);

protected:
    TvItem() = default;
    TvItem(const TvItem &) = delete;
    TvItem &operator=(const TvItem &) = delete;
    void assignTags(const TvItem &other);

private:
    TvItemTags &tagsRef();
    static const TvItemTags s_noTags;
    static const TvParameters s_noParameters;
    std::unique_ptr<TvItemTags> m_tags;
};

// ---------------------------------------------------------------------------------------
// Items

class TvEmail : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString EmailAddress;
    TvFieldType EmailType = ftHome;
    bool Preferred = false;
};

class TvPhone : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString PhoneNumber;
    TvPhoneTypes PhoneType;
    bool Preferred = false;
    TvFieldType FieldType = ftHome;
};

class TvAddress : public TvItem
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
    QStringList MailingLabel;
    TvFieldType AddressType = ftHome; // beside Preferred: the two share one word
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

// URL, with its home/work type; other types (TYPE=blog) are among the tags' parameters.
class TvWebsite : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString URL;
    TvFieldType WebsiteType = ftOther;
    bool Preferred = false;
};

// An instant-messaging address: IMPP:xmpp:jane@example.com, or a vendor line such as
// X-SKYPE:jane or X-JABBER;TYPE=HOME:jane@example.com (Property names the line).
class TvImpp : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString Property; // "IMPP", "X-SKYPE", "X-JABBER", ...
    QString Address; // the value as read: a URI for IMPP, the handle for the vendor lines
    TvFieldType ImppType = ftOther;
    bool Preferred = false;
};

// A dated event other than the birthday: ANNIVERSARY, Apple's X-ABDATE (its label says
// which), Evolution's X-EVOLUTION-ANNIVERSARY, ...
class TvEvent : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString Property; // "ANNIVERSARY", "X-ABDATE", ...
    TvPartialDate Date;
};

// A related person: RELATED;TYPE=spouse:..., Apple's X-ABRELATEDNAMES (its label says how
// related), Evolution's X-EVOLUTION-SPOUSE, -MANAGER, -ASSISTANT, ...
class TvRelated : public TvItem
{
public:
    void Assign(const TPersistent *source) override;

    QString Property; // "RELATED", "X-ABRELATEDNAMES", "X-EVOLUTION-SPOUSE", ...
    QString Value; // a name or a URI, unescaped
    QString RelationType; // RELATED's TYPE ("spouse", "friend", ...) or the vendor line's ("spouse")
};

// A property the model has no field for, kept to be written back: the text before its
// value's ":" (group, name and parameters as read, the encoding and character set that
// reading undid left out) and its value, decoded from quoted-printable and its character
// set but otherwise as written (escapes kept). The header is one text, shared between the
// cards that repeat it ("item1.X-ABADR", "KIND"), so a kept line costs little more than
// its value.
class TvProperty : public TPersistent
{
public:
    void Assign(const TPersistent *source) override;

    // "group.NAME;PARAM=VALUE;..." from its parts; a value holding ":", ";" or a double
    // quote that is no quoted list is put in double quotes (a double quote in it becomes "'").
    static QString MakeHeader(const QString &group, const QString &name, const TvParameters &parameters);
    // Whether a parameter value is a list whose items are each whole in double quotes or
    // free of double quotes, ":", ";" and line breaks (TYPE="a,b:c",PREF): it is kept and
    // written as read.
    static bool IsQuotedList(QStringView value);
    QString Group() const;
    QString Name() const;
    TvParameters Parameters() const;

    QString Header;
    QString Value;
    bool Base64 = false; // the value is base64 data (ENCODING=b, BASE64)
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

using TvWebsiteCollection = TOwningCollection<TvWebsite, TvContact>;
using TvImppCollection = TOwningCollection<TvImpp, TvContact>;
using TvEventCollection = TOwningCollection<TvEvent, TvContact>;
using TvRelatedCollection = TOwningCollection<TvRelated, TvContact>;
using TvPropertyCollection = TOwningCollection<TvProperty, TvContact>;

// ---------------------------------------------------------------------------------------
// Contact
//
// A contact read from a file often holds a name and little else, and hostile files hold
// a million empty ones: the object keeps only the full name and the small enumerations,
// the other fields live in blocks made on their first write: the texts, lists and dates
// in one (a slot for each text given), the e-mails and telephones in another, and behind
// that one the addresses and URLs, the rarely given fields (photo, position, social
// profiles, name prefix and suffix, time zone...) and what a card gives beyond those
// (repeated values, IM, events, relations, the properties kept as read). Getters of a
// contact without a block return shared empty values; setters given an empty value make
// no block (bench_contact_memory shows what a contact costs).

// The rarely given fields.
struct TvContactRare
{
    explicit TvContactRare(TvContact *owner)
        : SocialProfile(owner)
    { }

    QString NamePrefix;
    QString NameSuffix;
    QString Source;
    QString SortString;
    QString TimeZone;
    QString PhotoURL;
    QString PhotoStr;
    TvSocialProfile SocialProfile;
    TvGeoLocation GeoLocation;
    TPicture Photo;
};

// The texts, lists and dates that most contacts hold. Each text a contact gives has a
// slot, in the order of the fields; a field not given costs none (a file's contacts give
// about half of them).
class TvContactTexts
{
public:
    enum Field : uint8_t {
        ID,
        FirstName,
        LastName,
        MiddleName,
        NickName,
        Company,
        Department, // ORG, second component (the organisational unit)
        JobTitle,
        Profession,
        WebsiteURL,
        ProdID,
        Categories, // each category after a ",", its "\\" and "," escaped with "\\"
        FieldCount
    };

    TvContactTexts() = default;
    TvContactTexts(const TvContactTexts &other) { *this = other; }
    TvContactTexts &operator=(const TvContactTexts &other);
    ~TvContactTexts() { clearSlots(); }

    // The field's text; empty when not given.
    const QString &text(Field field) const { return has(field) ? m_slots[slotOf(field)] : s_none; }
    // The field's text to change in place, its slot made if need be (which may move the
    // other fields' texts: a reference to one is good until the next call).
    QString &textRef(Field field);
    // Sets the field; an empty text frees its slot.
    void setText(Field field, QString value);

    QStringList Note;
    TDateTime BirthDay = 0;
    TDateTime Updated = 0;

private:
    bool has(Field field) const { return m_present & (1u << field); }
    int slotOf(Field field) const { return std::popcount(unsigned(m_present & ((1u << field) - 1))); }
    int slotCount() const { return std::popcount(unsigned(m_present)); }
    void clearSlots();

    static const QString s_none;
    QString *m_slots = nullptr; // slotCount() texts, room for m_capacity
    uint16_t m_present = 0; // bit n: field n has a slot
    uint8_t m_capacity = 0;
};

// The second and later values of the fields the contact shows one of.
struct TvContactRepeats
{
    QStringList NickNames; // NICKNAME lines after the first
    QStringList JobTitles; // TITLE lines after the first
    QStringList Professions; // ROLE lines after the first
    QList<QStringList> Notes; // NOTE lines after the first, one line of a note per item
    QStringList OrganizationUnits; // the first ORG's units after its first (Department)
    QList<QStringList> Organizations; // ORG lines after the first: the name, then the units
};

// How a card wrote what the fields above hold, where the writer needs it to write it so
// again; made on its first write (most cards need none).
struct TvContactAsRead
{
    // The parameters of a one-value property that the model has no field for
    // (FN;LANGUAGE=de, BDAY;X-FOO=1), by property name, kept for the writer as read.
    QList<std::pair<QString, TvParameters>> FieldParameters;
    QString NameAsWritten; // N as written when a part holds an escaped comma ("Doe\,Jr;John;;;")
};

// What a card gives beyond the fields above: the repeated values, the items and dates of
// the newer versions and the vendors, and every property the model has no field for.
// Each part is made on its first write: a card with one URL or one kept property pays
// for that collection alone.
struct TvContactMore
{
    std::unique_ptr<TvContactRepeats> repeats;
    TvPartialDate BirthDate; // a BDAY that BirthDay cannot hold: no year, a time, text
    QString Gender; // GENDER: sex and identity as written ("M", "F;boy")
    std::unique_ptr<TvContactAsRead> asRead;
    std::unique_ptr<TvImppCollection> Impps;
    std::unique_ptr<TvEventCollection> Events;
    std::unique_ptr<TvRelatedCollection> Related;
    std::unique_ptr<TvPropertyCollection> OtherProperties;
};

// What a card gives beyond e-mails and telephones: its addresses, every URL (the first
// one's is WebsiteURL), and the rare fields and the further ones behind them.
struct TvContactFurther
{
    explicit TvContactFurther(TvContact *owner)
        : Addresses(owner)
    { }

    TvAddressCollection Addresses;
    std::unique_ptr<TvContactRare> rare;
    std::unique_ptr<TvContactMore> more;
    std::unique_ptr<TvWebsiteCollection> Websites;
};

// The e-mails and telephones, and the rest behind them: a card that gives a name, a
// number and an address costs two small blocks, one that gives a number one.
struct TvContactItems
{
    explicit TvContactItems(TvContact *owner)
        : Emails(owner)
        , PhoneNumbers(owner)
    { }

    TvEmailCollection Emails;
    TvPhoneCollection PhoneNumbers;
    std::unique_ptr<TvContactFurther> further;
};

class TvContact : public TPersistent
{
public:
    TvContact();
    ~TvContact() override;
    TvContact(const TvContact &) = delete;
    TvContact &operator=(const TvContact &) = delete;

    void Assign(const TPersistent *source) override;

    // Text fields (empty = not given).
    const QString &ID() const { return texts().text(TvContactTexts::ID); } // UID
    const QString &FirstName() const { return texts().text(TvContactTexts::FirstName); } // N, given name
    const QString &LastName() const { return texts().text(TvContactTexts::LastName); } // N, family name
    const QString &MiddleName() const { return texts().text(TvContactTexts::MiddleName); } // N, additional names
    const QString &NamePrefix() const { return rare().NamePrefix; } // N, honorific prefixes
    const QString &NameSuffix() const { return rare().NameSuffix; } // N, honorific suffixes
    const QString &FullName() const { return m_fullName; } // FN
    const QString &NickName() const { return texts().text(TvContactTexts::NickName); } // NICKNAME
    const QString &Company() const { return texts().text(TvContactTexts::Company); } // ORG, first component
    const QString &Department() const { return texts().text(TvContactTexts::Department); } // ORG, second component
    const QString &JobTitle() const { return texts().text(TvContactTexts::JobTitle); } // TITLE
    const QString &Profession() const { return texts().text(TvContactTexts::Profession); } // ROLE
    const QString &WebsiteURL() const { return texts().text(TvContactTexts::WebsiteURL); } // URL
    const QString &Source() const { return rare().Source; } // SOURCE
    const QString &PhotoURL() const { return rare().PhotoURL; } // PHOTO given as a URI
    const QString &ProdID() const { return texts().text(TvContactTexts::ProdID); } // PRODID of the card read
    const QString &SortString() const { return rare().SortString; } // SORT-STRING
    const QString &TimeZone() const { return rare().TimeZone; } // TZ / TIMEZONE

    void SetID(QString value) { setText(TvContactTexts::ID, std::move(value)); }
    void SetFirstName(QString value) { setText(TvContactTexts::FirstName, std::move(value)); }
    void SetLastName(QString value) { setText(TvContactTexts::LastName, std::move(value)); }
    void SetMiddleName(QString value) { setText(TvContactTexts::MiddleName, std::move(value)); }
    void SetNamePrefix(QString value) { setRare(&TvContactRare::NamePrefix, std::move(value)); }
    void SetNameSuffix(QString value) { setRare(&TvContactRare::NameSuffix, std::move(value)); }
    void SetFullName(QString value) { m_fullName = std::move(value); }
    void SetNickName(QString value) { setText(TvContactTexts::NickName, std::move(value)); }
    void SetCompany(QString value) { setText(TvContactTexts::Company, std::move(value)); }
    void SetDepartment(QString value) { setText(TvContactTexts::Department, std::move(value)); }
    void SetJobTitle(QString value) { setText(TvContactTexts::JobTitle, std::move(value)); }
    void SetProfession(QString value) { setText(TvContactTexts::Profession, std::move(value)); }
    void SetWebsiteURL(QString value); // the first of Websites too, when there are any
    void SetSource(QString value) { setRare(&TvContactRare::Source, std::move(value)); }
    void SetPhotoURL(QString value) { setRare(&TvContactRare::PhotoURL, std::move(value)); }
    void SetProdID(QString value) { setText(TvContactTexts::ProdID, std::move(value)); }
    void SetSortString(QString value) { setRare(&TvContactRare::SortString, std::move(value)); }
    void SetTimeZone(QString value) { setRare(&TvContactRare::TimeZone, std::move(value)); }

    // The categories of every CATEGORIES line, in file order. They are kept in one text,
    // not one string each (a file of 20 MB of one-letter categories would take 2 GB as a
    // list): the list is made on each call, CategoryCount and Category read the text.
    QStringList Categories() const;
    qsizetype CategoryCount() const;
    bool HasCategories() const { return !texts().text(TvContactTexts::Categories).isEmpty(); } // no walk of them
    QString Category(qsizetype index) const; // empty past the end
    void SetCategories(const QStringList &value);
    void AddCategory(QStringView value);
    // The lines of the note (NOTE, one line of the note per item).
    const QStringList &Note() const { return texts().Note; }
    void SetNote(QStringList value) { setText(&TvContactTexts::Note, std::move(value)); }

    // Dates: BDAY (date only) and REV; 0 = not given.
    TDateTime BirthDay() const { return texts().BirthDay; }
    TDateTime Updated() const { return texts().Updated; }
    void SetBirthDay(TDateTime value) { setText(&TvContactTexts::BirthDay, value); }
    void SetUpdated(TDateTime value) { setText(&TvContactTexts::Updated, value); }

    TvCardVersion vCardVersion() const { return m_version; }
    void SetvCardVersion(TvCardVersion value) { m_version = value; }
    TvFileEncoding PhotoEncoding() const { return m_photoEncoding; }
    void SetPhotoEncoding(TvFileEncoding value) { m_photoEncoding = value; }
    TvImageType PhotoType() const { return m_photoType; }
    void SetPhotoType(TvImageType value) { m_photoType = value; }

    // Object-valued properties. The getters never make a block (a contact without one
    // gives shared empty objects, owned by no contact); the ...Ref() accessors do, and
    // return the contact's own object.
    const TvEmailCollection &Emails() const { return items().Emails; }
    const TvPhoneCollection &PhoneNumbers() const { return items().PhoneNumbers; }
    const TvAddressCollection &Addresses() const { return further().Addresses; }
    const TvSocialProfile &SocialProfile() const { return rare().SocialProfile; }
    const TvGeoLocation &GeoLocation() const { return rare().GeoLocation; }
    const TPicture &Photo() const { return rare().Photo; }
    TvEmailCollection &EmailsRef() { return itemsRef().Emails; }
    TvPhoneCollection &PhoneNumbersRef() { return itemsRef().PhoneNumbers; }
    TvAddressCollection &AddressesRef() { return furtherRef().Addresses; }
    TvSocialProfile &SocialProfileRef() { return rareRef().SocialProfile; }
    TvGeoLocation &GeoLocationRef() { return rareRef().GeoLocation; }
    TPicture &PhotoRef() { return rareRef().Photo; }

    // Setters of the object-valued properties copy the given content.
    void SetEmails(const TvEmailCollection &value) { EmailsRef().Assign(value); }
    void SetPhoneNumbers(const TvPhoneCollection &value) { PhoneNumbersRef().Assign(value); }
    void SetAddresses(const TvAddressCollection &value) { AddressesRef().Assign(value); }
    void SetSocialProfile(const TvSocialProfile &value) { SocialProfileRef().Assign(value); }
    void SetGeoLocation(const TvGeoLocation &value) { GeoLocationRef().Assign(&value); }
    // Copies the picture (nullptr clears it); a JPEG, GIF or PNG sets PhotoType.
    void SetPhoto(const TPicture *value);

    // The photo's base64 text: as read from an inline PHOTO, or made from Photo before writing.
    const QString &PhotoStr() const { return rare().PhotoStr; }
    void SetPhotoStr(QString value) { setRare(&TvContactRare::PhotoStr, std::move(value)); }

    // Base64 text to picture (PhotoType is left as it is).
    void DecodePhoto();
    // Picture to base64 text; an empty picture keeps the text as it is.
    void EncodePhoto();

    // Every value of the fields a card may give more than once, in file order; the single
    // accessors above (NickName, JobTitle, Profession, Note, Company and Department) give
    // the first. The Add... functions append one (the first fills the single field); an
    // empty one adds nothing.
    QStringList NickNames() const { return allValues(NickName(), repeats().NickNames); }
    QStringList JobTitles() const { return allValues(JobTitle(), repeats().JobTitles); }
    QStringList Professions() const { return allValues(Profession(), repeats().Professions); }
    QList<QStringList> Notes() const;
    // Each ORG: the organisation name, then its units.
    QList<QStringList> Organizations() const;
    void SetNickNames(QStringList values);
    void SetJobTitles(QStringList values);
    void SetProfessions(QStringList values);
    void SetNotes(QList<QStringList> values);
    void SetOrganizations(QList<QStringList> values);
    void AddNickName(QString value);
    void AddJobTitle(QString value);
    void AddProfession(QString value);
    void AddNote(QStringList value);
    void AddOrganization(QStringList units);

    // The birthday as written, also without a year, with a time or as text; BirthDay holds
    // its date when it has a whole one. Setting it sets BirthDay too.
    TvPartialDate BirthDate() const;
    void SetBirthDate(TvPartialDate value);
    // The parameters of a one-value property (FN, N, UID, BDAY, ...) that the model has no
    // field for, as read; empty when there are none. Setting empty ones removes them.
    const TvParameters &FieldParameters(QStringView property) const;
    void SetFieldParameters(const QString &property, TvParameters parameters);
    // N's value as written (escapes kept), kept when a name part holds an escaped comma: a
    // comma in a part separates its values ("Richter,James" are two additional names), so
    // the writer needs it to tell "Doe\,Jr" (one family name) from two. Only where the
    // parts are still what it says.
    const QString &NameAsWritten() const;
    void SetNameAsWritten(QString value);
    // GENDER (X-GENDER before 4.0), as written.
    const QString &Gender() const { return more().Gender; }
    void SetGender(QString value);

    // URLs (every one, the first giving WebsiteURL), instant messaging, dated events,
    // related people, and the properties kept as read.
    const TvWebsiteCollection &Websites() const { return orEmpty(further().Websites); }
    const TvImppCollection &Impps() const { return orEmpty(more().Impps); }
    const TvEventCollection &Events() const { return orEmpty(more().Events); }
    const TvRelatedCollection &Related() const { return orEmpty(more().Related); }
    const TvPropertyCollection &OtherProperties() const { return orEmpty(more().OtherProperties); }
    // Calls visit(TvItem &) for every item that can stand in a group (item1.EMAIL): the
    // e-mails, telephones, addresses, URLs, IM, events and related people, in that order.
    // The one list of them, for the reader and the writer of groups and labels.
    template <class Visit> void ForEachGroupedItem(Visit visit) const
    {
        const auto each = [&visit](const auto &collection) {
            for (TvItem *item : collection)
                visit(*item);
        };
        each(Emails());
        each(PhoneNumbers());
        each(Addresses());
        each(Websites());
        each(Impps());
        each(Events());
        each(Related());
    }
    TvWebsiteCollection &WebsitesRef() { return made(furtherRef().Websites); }
    TvImppCollection &ImppsRef() { return made(moreRef().Impps); }
    TvEventCollection &EventsRef() { return made(moreRef().Events); }
    TvRelatedCollection &RelatedRef() { return made(moreRef().Related); }
    TvPropertyCollection &OtherPropertiesRef() { return made(moreRef().OtherProperties); }
    // Adds a URL: to Websites, and as WebsiteURL when it is the first.
    TvWebsite *AddWebsite(QString url);

    // Whether the contact holds any field block, and the rare and the further fields' ones
    // (for the memory figures and their tests).
    bool hasFields() const { return m_texts || m_items; }
    bool hasRareFields() const { return further().rare != nullptr; }
    bool hasMoreFields() const { return further().more != nullptr; }

private:
    static const TvContactTexts s_noTexts;
    static const TvContactItems s_noItems;
    static const TvContactFurther s_noFurther;
    static const TvContactRare s_noRare;
    static const TvContactMore s_noMore;
    static const TvContactRepeats s_noRepeats;

    const TvContactTexts &texts() const { return m_texts ? *m_texts : s_noTexts; }
    const TvContactItems &items() const { return m_items ? *m_items : s_noItems; }
    const TvContactFurther &further() const { return m_items && m_items->further ? *m_items->further : s_noFurther; }
    TvContactFurther &furtherRef() { return m_items && m_items->further ? *m_items->further : makeFurther(); }
    const TvContactRare &rare() const { return further().rare ? *further().rare : s_noRare; }
    // A block is made in vCard.cpp, on the first write: the inline setters stay small.
    TvContactTexts &textsRef() { return m_texts ? *m_texts : makeTexts(); }
    TvContactItems &itemsRef() { return m_items ? *m_items : makeItems(); }
    TvContactRare &rareRef() { return hasRareFields() ? *m_items->further->rare : makeRare(); }
    const TvContactMore &more() const { return further().more ? *further().more : s_noMore; }
    TvContactMore &moreRef() { return hasMoreFields() ? *m_items->further->more : makeMore(); }
    TvContactTexts &makeTexts();
    TvContactItems &makeItems();
    TvContactFurther &makeFurther();
    TvContactRare &makeRare();
    TvContactMore &makeMore();
    const TvContactRepeats &repeats() const { return more().repeats ? *more().repeats : s_noRepeats; }
    TvContactRepeats &repeatsRef();
    TvContactAsRead &asReadRef();
    bool hasRepeats() const { return more().repeats != nullptr; }
    // A collection of the further block, or a shared empty one; made on the first write.
    template <typename C> static const C &orEmpty(const std::unique_ptr<C> &collection)
    {
        static const C s_empty { nullptr };
        return collection ? *collection : s_empty;
    }
    template <typename C> C &made(std::unique_ptr<C> &collection)
    {
        if (!collection)
            collection = std::make_unique<C>(this);
        return *collection;
    }
    static QStringList allValues(const QString &first, const QStringList &more);
    // An empty value written to a contact without the block needs no block.
    template <typename T> static bool isEmptyValue(const T &value)
    {
        if constexpr (std::is_arithmetic_v<T>)
            return value == 0;
        else
            return value.isEmpty();
    }
    void setText(TvContactTexts::Field field, QString value)
    {
        if (!m_texts && value.isEmpty())
            return;
        textsRef().setText(field, std::move(value));
    }
    template <typename T> void setText(T TvContactTexts::*field, T value)
    {
        if (!m_texts && isEmptyValue(value))
            return;
        textsRef().*field = std::move(value);
    }
    void setRare(QString TvContactRare::*field, QString value)
    {
        if (!hasRareFields() && value.isEmpty())
            return;
        rareRef().*field = std::move(value);
    }
    void assignItems(const TvContactItems *from);
    void assignFurther(const TvContactFurther *from);
    void assignMore(const TvContactMore *from);

    QString m_fullName; // kept in the object: a card holding only a name makes no block
    std::unique_ptr<TvContactTexts> m_texts;
    std::unique_ptr<TvContactItems> m_items;
    TvCardVersion m_version = vv30;
    TvFileEncoding m_photoEncoding = feInternalBase64;
    TvImageType m_photoType = itJPEG;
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
    TvContactsCollection m_contacts { this };
};
