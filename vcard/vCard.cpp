// SPDX-License-Identifier: GPL-3.0-or-later
// The contact model: construction, copying and the photo setter.
#include "vCard.h"

#include <QDate>

#include <algorithm>
#include <memory>
#include <new>

// ---------------------------------------------------------------------------------------
// Partial dates

TvPartialDate::TvPartialDate(QString text, bool isText, int omittedYear)
    : m_text(std::move(text))
    , m_isText(isText)
    , m_omittedYear(static_cast<int16_t>(omittedYear > 0 && omittedYear < 10000 ? omittedYear : 0))
{ }

static int digitsValue(QStringView text)
{
    if (text.isEmpty())
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// 19800517, 1980-05-17, --0517, --05-17, ---17, 1980-05, 1980 (each perhaps with a time
// after "T"); a part not given or not readable is 0.
void TvPartialDate::parts(int &year, int &month, int &day) const
{
    year = month = day = 0;
    if (m_isText)
        return;
    QStringView date = QStringView(m_text);
    const qsizetype t = date.indexOf(u'T');
    if (t >= 0)
        date = date.first(t);
    int y = -1, m = -1, d = -1;
    if (date.startsWith(QLatin1String("---"))) {
        d = digitsValue(date.sliced(3));
    } else if (date.startsWith(QLatin1String("--"))) {
        const QStringView rest = date.sliced(2);
        if (rest.size() == 4) {
            m = digitsValue(rest.first(2)), d = digitsValue(rest.sliced(2));
        } else if (rest.size() == 5 && rest[2] == u'-') {
            m = digitsValue(rest.first(2)), d = digitsValue(rest.sliced(3));
        } else if (rest.size() == 2) {
            m = digitsValue(rest);
        }
    } else if (date.size() == 8) {
        y = digitsValue(date.first(4)), m = digitsValue(date.sliced(4, 2)), d = digitsValue(date.sliced(6));
    } else if (date.size() == 10 && date[4] == u'-' && date[7] == u'-') {
        y = digitsValue(date.first(4)), m = digitsValue(date.sliced(5, 2)), d = digitsValue(date.sliced(8));
    } else if (date.size() == 7 && date[4] == u'-') {
        y = digitsValue(date.first(4)), m = digitsValue(date.sliced(5));
    } else if (date.size() == 4) {
        y = digitsValue(date);
    }
    if (m > 12 || d > 31 || m == 0 || d == 0 || (y < 0 && m < 0 && d < 0))
        return;
    year = y > 0 && y != m_omittedYear ? y : 0;
    month = std::max(m, 0);
    day = std::max(d, 0);
}

int TvPartialDate::Year() const
{
    int y, m, d;
    parts(y, m, d);
    return y;
}

int TvPartialDate::Month() const
{
    int y, m, d;
    parts(y, m, d);
    return m;
}

int TvPartialDate::Day() const
{
    int y, m, d;
    parts(y, m, d);
    return d;
}

bool TvPartialDate::HasTime() const
{
    return !m_isText && m_text.contains(u'T');
}

TDateTime TvPartialDate::ToDate() const
{
    int y, m, d;
    parts(y, m, d);
    const QDate date(y, m, d);
    return y > 0 && date.isValid() ? DateTime::fromDate(date) : 0;
}

// ---------------------------------------------------------------------------------------
// Items

const TvItemTags TvItem::s_noTags {};
const TvParameters TvItem::s_noParameters {};

TvItem::~TvItem() = default;

TvItemTags &TvItem::tagsRef()
{
    if (!m_tags)
        m_tags = std::make_unique<TvItemTags>();
    return *m_tags;
}

void TvItem::SetGroup(QString value)
{
    if (m_tags || !value.isEmpty())
        tagsRef().Group = std::move(value);
}

void TvItem::SetLabel(QString value)
{
    if (m_tags || !value.isEmpty())
        tagsRef().Label = std::move(value);
}

void TvItem::SetParameters(TvParameters value)
{
    if (value.isEmpty()) {
        if (m_tags)
            m_tags->Parameters.reset();
        return;
    }
    tagsRef().Parameters = std::make_unique<TvParameters>(std::move(value));
}

void TvItem::assignTags(const TvItem &other)
{
    if (!other.m_tags)
        m_tags.reset();
    else
        tagsRef() = *other.m_tags;
}

void TvEmail::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvEmail *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
    EmailAddress = other->EmailAddress;
    EmailType = other->EmailType;
    Preferred = other->Preferred;
}

void TvPhone::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvPhone *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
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
    assignTags(*other);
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

void TvWebsite::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvWebsite *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
    URL = other->URL;
    WebsiteType = other->WebsiteType;
    Preferred = other->Preferred;
}

void TvImpp::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvImpp *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
    Property = other->Property;
    Address = other->Address;
    ImppType = other->ImppType;
    Preferred = other->Preferred;
}

void TvEvent::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvEvent *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
    Property = other->Property;
    Date = other->Date;
}

void TvRelated::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvRelated *>(source);
    if (!other || other == this)
        return;
    assignTags(*other);
    Property = other->Property;
    Value = other->Value;
    RelationType = other->RelationType;
}

void TvProperty::Assign(const TPersistent *source)
{
    const auto *other = dynamic_cast<const TvProperty *>(source);
    if (!other || other == this)
        return;
    Header = other->Header;
    Value = other->Value;
    Base64 = other->Base64;
}

bool TvProperty::IsQuotedList(QStringView value)
{
    qsizetype i = 0;
    while (i <= value.size()) {
        if (i < value.size() && value[i] == u'"') {
            const qsizetype close = value.indexOf(u'"', i + 1);
            if (close < 0 || (close + 1 < value.size() && value[close + 1] != u','))
                return false;
            i = close + 2;
            continue;
        }
        const qsizetype comma = value.indexOf(u',', i);
        const QStringView item = value.sliced(i, (comma < 0 ? value.size() : comma) - i);
        for (QChar c : item)
            if (c == u'"' || c == u':' || c == u';' || c == u'\r' || c == u'\n')
                return false;
        if (comma < 0)
            break;
        i = comma + 1;
    }
    return true;
}

QString TvProperty::MakeHeader(const QString &group, const QString &name, const TvParameters &parameters)
{
    QString header = group.isEmpty() ? name : group + u'.' + name;
    for (const TvParameter &parameter : parameters) {
        QString value = parameter.Value;
        if (value.contains(u'"') && !IsQuotedList(value))
            value.replace(u'"', u'\'');
        if (!value.contains(u'"') && (value.contains(u':') || value.contains(u';')))
            value = u'"' + value + u'"';
        header += u';' + parameter.Name + u'=' + value;
    }
    return header;
}

// The end of the name: the first ";" (a group's "." comes before it).
static qsizetype nameEnd(const QString &header)
{
    const qsizetype semicolon = header.indexOf(u';');
    return semicolon < 0 ? header.size() : semicolon;
}

// The end of a header's part that starts at `from`: the next ";" outside double quotes.
static qsizetype partEnd(const QString &header, qsizetype from)
{
    bool quoted = false;
    for (qsizetype i = from; i < header.size(); ++i) {
        if (header[i] == u'"')
            quoted = !quoted;
        else if (header[i] == u';' && !quoted)
            return i;
    }
    return header.size();
}

QString TvProperty::Group() const
{
    const qsizetype dot = QStringView(Header).first(nameEnd(Header)).lastIndexOf(u'.');
    return dot < 0 ? QString() : Header.first(dot);
}

QString TvProperty::Name() const
{
    const qsizetype end = nameEnd(Header);
    const qsizetype dot = QStringView(Header).first(end).lastIndexOf(u'.');
    return Header.sliced(dot + 1, end - dot - 1);
}

TvParameters TvProperty::Parameters() const
{
    TvParameters parameters;
    for (qsizetype i = nameEnd(Header); i < Header.size();) {
        const qsizetype begin = i + 1; // after the ";"
        const qsizetype end = partEnd(Header, begin);
        const QStringView part = QStringView(Header).sliced(begin, end - begin);
        const qsizetype equals = part.indexOf(u'=');
        QStringView value = equals < 0 ? part : part.sliced(equals + 1);
        // One value in double quotes is that value; a list of quoted items stays as it is.
        if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"' && value.count(u'"') == 2)
            value = value.sliced(1, value.size() - 2);
        parameters.append({ equals < 0 ? QString() : part.first(equals).toString(), value.toString() });
        i = end;
    }
    return parameters;
}

// ---------------------------------------------------------------------------------------
// Contact

const QString TvContactTexts::s_none;

TvContactTexts &TvContactTexts::operator=(const TvContactTexts &other)
{
    if (&other == this)
        return *this;
    clearSlots();
    const int count = other.slotCount();
    if (count > 0) {
        m_slots = static_cast<QString *>(::operator new(sizeof(QString) * size_t(count)));
        std::uninitialized_copy_n(other.m_slots, count, m_slots);
        m_capacity = static_cast<uint8_t>(count);
        m_present = other.m_present;
    }
    Note = other.Note;
    BirthDay = other.BirthDay;
    Updated = other.Updated;
    return *this;
}

void TvContactTexts::clearSlots()
{
    std::destroy_n(m_slots, slotCount());
    ::operator delete(m_slots);
    m_slots = nullptr;
    m_present = 0;
    m_capacity = 0;
}

QString &TvContactTexts::textRef(Field field)
{
    const int slot = slotOf(field);
    if (has(field))
        return m_slots[slot];
    const int count = slotCount();
    if (count == m_capacity) {
        // Two slots more at a time (a card's texts come one by one), an odd number of them:
        // three, five, seven... fill their heap blocks exactly.
        const int capacity = std::min<int>(std::max(count + 2, 4), FieldCount);
        auto *fresh = static_cast<QString *>(::operator new(sizeof(QString) * size_t(capacity)));
        std::uninitialized_move_n(m_slots, slot, fresh);
        new (fresh + slot) QString();
        std::uninitialized_move_n(m_slots + slot, count - slot, fresh + slot + 1);
        std::destroy_n(m_slots, count);
        ::operator delete(m_slots);
        m_slots = fresh;
        m_capacity = static_cast<uint8_t>(capacity);
    } else {
        new (m_slots + count) QString();
        std::move_backward(m_slots + slot, m_slots + count, m_slots + count + 1);
        m_slots[slot] = QString();
    }
    m_present = static_cast<uint16_t>(m_present | (1u << field));
    return m_slots[slot];
}

void TvContactTexts::setText(Field field, QString value)
{
    if (!value.isEmpty()) {
        textRef(field) = std::move(value);
        return;
    }
    if (!has(field))
        return;
    const int slot = slotOf(field);
    const int count = slotCount();
    std::move(m_slots + slot + 1, m_slots + count, m_slots + slot);
    std::destroy_at(m_slots + count - 1);
    m_present = static_cast<uint16_t>(m_present & ~(1u << field));
}

const TvContactTexts TvContact::s_noTexts {};
const TvContactItems TvContact::s_noItems { nullptr };
const TvContactRare TvContact::s_noRare { nullptr };
const TvContactMore TvContact::s_noMore {};
const TvContactRepeats TvContact::s_noRepeats {};
const TvContactFurther TvContact::s_noFurther { nullptr };

TvContact::TvContact() = default;
TvContact::~TvContact() = default;

// The categories' text: each category after a ",", with its "\\" and "," escaped by a
// "\\"; an empty category is a lone ",". Calls f(view, escaped) for each, in order.
template <typename F> static void forEachCategory(QStringView text, F f)
{
    qsizetype start = 1;
    bool escaped = false;
    for (qsizetype i = 1; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == u'\\') {
            escaped = true;
            ++i;
        } else if (i == text.size() || text[i] == u',') {
            if (!f(text.sliced(start, i - start), escaped))
                return;
            start = i + 1;
            escaped = false;
        }
    }
}

static QString categoryText(QStringView item, bool escaped)
{
    if (!escaped)
        return item.toString();
    QString result;
    result.reserve(item.size());
    for (qsizetype i = 0; i < item.size(); ++i) {
        if (item[i] == u'\\' && i + 1 < item.size())
            ++i;
        result += item[i];
    }
    return result;
}

QStringList TvContact::Categories() const
{
    QStringList list;
    list.reserve(CategoryCount());
    forEachCategory(texts().text(TvContactTexts::Categories), [&](QStringView item, bool escaped) {
        list.append(categoryText(item, escaped));
        return true;
    });
    return list;
}

qsizetype TvContact::CategoryCount() const
{
    qsizetype count = 0;
    forEachCategory(texts().text(TvContactTexts::Categories), [&](QStringView, bool) {
        ++count;
        return true;
    });
    return count;
}

QString TvContact::Category(qsizetype index) const
{
    QString found;
    forEachCategory(texts().text(TvContactTexts::Categories), [&](QStringView item, bool escaped) {
        if (index-- > 0)
            return true;
        found = categoryText(item, escaped);
        return false;
    });
    return found;
}

void TvContact::SetCategories(const QStringList &value)
{
    if (!m_texts && value.isEmpty())
        return;
    textsRef().setText(TvContactTexts::Categories, QString());
    for (const QString &item : value)
        AddCategory(item);
}

void TvContact::AddCategory(QStringView value)
{
    QString &text = textsRef().textRef(TvContactTexts::Categories);
    text += u',';
    if (!value.contains(u'\\') && !value.contains(u',')) {
        text += value;
        return;
    }
    for (const QChar c : value) {
        if (c == u'\\' || c == u',')
            text += u'\\';
        text += c;
    }
}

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

TvContactFurther &TvContact::makeFurther()
{
    TvContactItems &block = itemsRef();
    block.further = std::make_unique<TvContactFurther>(this);
    return *block.further;
}

TvContactRare &TvContact::makeRare()
{
    TvContactFurther &block = furtherRef();
    block.rare = std::make_unique<TvContactRare>(this);
    return *block.rare;
}

TvContactMore &TvContact::makeMore()
{
    TvContactFurther &block = furtherRef();
    block.more = std::make_unique<TvContactMore>();
    return *block.more;
}

TvContactRepeats &TvContact::repeatsRef()
{
    TvContactMore &block = moreRef();
    if (!block.repeats)
        block.repeats = std::make_unique<TvContactRepeats>();
    return *block.repeats;
}

QStringList TvContact::allValues(const QString &first, const QStringList &more)
{
    if (first.isEmpty() && more.isEmpty())
        return {};
    QStringList values;
    values.reserve(more.size() + 1);
    values.append(first);
    values.append(more);
    return values;
}

QList<QStringList> TvContact::Notes() const
{
    if (Note().isEmpty() && repeats().Notes.isEmpty())
        return {};
    QList<QStringList> notes { Note() };
    notes.append(repeats().Notes);
    return notes;
}

QList<QStringList> TvContact::Organizations() const
{
    if (Company().isEmpty() && Department().isEmpty() && repeats().OrganizationUnits.isEmpty()
        && repeats().Organizations.isEmpty())
        return {};
    QStringList first { Company() };
    if (!Department().isEmpty() || !repeats().OrganizationUnits.isEmpty())
        first.append(Department());
    first.append(repeats().OrganizationUnits);
    QList<QStringList> organizations { first };
    organizations.append(repeats().Organizations);
    return organizations;
}

// Sets the first value with the given setter and keeps the others in the further block.
template <typename T, typename Setter, typename Rest>
static void setAll(TvContact &contact, QList<T> values, Setter setFirst, Rest rest, bool hasRest)
{
    setFirst(values.isEmpty() ? T() : values.takeFirst());
    if (hasRest || !values.isEmpty())
        rest(contact) = std::move(values);
}

void TvContact::SetNickNames(QStringList values)
{
    setAll(
        *this, std::move(values), [this](QString v) { SetNickName(std::move(v)); },
        [](TvContact &c) -> QStringList & { return c.repeatsRef().NickNames; }, hasRepeats());
}

void TvContact::SetJobTitles(QStringList values)
{
    setAll(
        *this, std::move(values), [this](QString v) { SetJobTitle(std::move(v)); },
        [](TvContact &c) -> QStringList & { return c.repeatsRef().JobTitles; }, hasRepeats());
}

void TvContact::SetProfessions(QStringList values)
{
    setAll(
        *this, std::move(values), [this](QString v) { SetProfession(std::move(v)); },
        [](TvContact &c) -> QStringList & { return c.repeatsRef().Professions; }, hasRepeats());
}

void TvContact::SetNotes(QList<QStringList> values)
{
    setAll(
        *this, std::move(values), [this](QStringList v) { SetNote(std::move(v)); },
        [](TvContact &c) -> QList<QStringList> & { return c.repeatsRef().Notes; }, hasRepeats());
}

void TvContact::SetOrganizations(QList<QStringList> values)
{
    QStringList first = values.isEmpty() ? QStringList() : values.takeFirst();
    SetCompany(first.isEmpty() ? QString() : first.takeFirst());
    SetDepartment(first.isEmpty() ? QString() : first.takeFirst());
    if (hasRepeats() || !first.isEmpty() || !values.isEmpty()) {
        repeatsRef().OrganizationUnits = std::move(first);
        repeatsRef().Organizations = std::move(values);
    }
}

void TvContact::AddNickName(QString value)
{
    if (value.isEmpty())
        return; // an empty value adds nothing
    if (NickNames().isEmpty())
        SetNickName(std::move(value));
    else
        repeatsRef().NickNames.append(std::move(value));
}

void TvContact::AddJobTitle(QString value)
{
    if (value.isEmpty())
        return; // an empty value adds nothing
    if (JobTitles().isEmpty())
        SetJobTitle(std::move(value));
    else
        repeatsRef().JobTitles.append(std::move(value));
}

void TvContact::AddProfession(QString value)
{
    if (value.isEmpty())
        return; // an empty value adds nothing
    if (Professions().isEmpty())
        SetProfession(std::move(value));
    else
        repeatsRef().Professions.append(std::move(value));
}

void TvContact::AddNote(QStringList value)
{
    if (value.isEmpty())
        return; // an empty value adds nothing (a note of empty lines holds its line breaks)
    if (Notes().isEmpty())
        SetNote(std::move(value));
    else
        repeatsRef().Notes.append(std::move(value));
}

void TvContact::AddOrganization(QStringList units)
{
    if (std::all_of(units.begin(), units.end(), [](const QString &unit) { return unit.isEmpty(); }))
        return; // an empty value adds nothing
    if (Organizations().isEmpty()) {
        SetOrganizations({ std::move(units) });
        return;
    }
    repeatsRef().Organizations.append(std::move(units));
}

TvPartialDate TvContact::BirthDate() const
{
    // Kept as written while BirthDay still says the same (a caller may have set it since).
    if (!more().BirthDate.isEmpty() && more().BirthDate.ToDate() == BirthDay())
        return more().BirthDate;
    if (BirthDay() == 0)
        return {};
    return TvPartialDate(DateTime::toDate(BirthDay()).toString(QStringLiteral("yyyy-MM-dd")));
}

// A whole date without a time is BirthDay alone; anything else is kept as written too.
void TvContact::SetBirthDate(TvPartialDate value)
{
    const TDateTime date = value.ToDate();
    SetBirthDay(date);
    const bool whole = date != 0 && !value.HasTime() && value.OmittedYear() == 0;
    if (hasMoreFields() || !whole)
        moreRef().BirthDate = whole ? TvPartialDate() : std::move(value);
}

void TvContact::SetGender(QString value)
{
    if (hasMoreFields() || !value.isEmpty())
        moreRef().Gender = std::move(value);
}

void TvContact::SetWebsiteURL(QString value)
{
    if (!Websites().isEmpty())
        Websites()[0]->URL = value;
    setText(TvContactTexts::WebsiteURL, std::move(value));
}

TvWebsite *TvContact::AddWebsite(QString url)
{
    const bool first = Websites().isEmpty();
    TvWebsite *website = WebsitesRef().Add();
    website->URL = url;
    if (first)
        setText(TvContactTexts::WebsiteURL, std::move(url));
    return website;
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
        textsRef() = *other->m_texts;
    }
    assignItems(other->m_items.get());
    assignMore(other->further().more.get());
}

// Copies a collection of the further blocks: none stays none.
template <typename C>
static void assignCollection(std::unique_ptr<C> &to, const std::unique_ptr<C> &from, TvContact *owner)
{
    if (!from) {
        to.reset();
        return;
    }
    if (!to)
        to = std::make_unique<C>(owner);
    to->Assign(*from);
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
    assignFurther(from->further.get());
}

void TvContact::assignFurther(const TvContactFurther *from)
{
    if (!from) {
        QString photoStr = PhotoStr();
        m_items->further.reset();
        SetPhotoStr(std::move(photoStr));
        return;
    }
    TvContactFurther &to = furtherRef();
    assignCollection(to.Websites, from->Websites, this);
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

void TvContact::assignMore(const TvContactMore *from)
{
    if (!from) {
        if (hasMoreFields())
            m_items->further->more.reset();
        return;
    }
    TvContactMore &to = moreRef();
    if (from->repeats)
        repeatsRef() = *from->repeats;
    else
        to.repeats.reset();
    to.BirthDate = from->BirthDate;
    to.Gender = from->Gender;
    assignCollection(to.Impps, from->Impps, this);
    assignCollection(to.Events, from->Events, this);
    assignCollection(to.Related, from->Related, this);
    assignCollection(to.OtherProperties, from->OtherProperties, this);
    to.asRead = from->asRead ? std::make_unique<TvContactAsRead>(*from->asRead) : nullptr;
}

static const TvContactAsRead s_noAsRead;

TvContactAsRead &TvContact::asReadRef()
{
    TvContactMore &block = moreRef();
    if (!block.asRead)
        block.asRead = std::make_unique<TvContactAsRead>();
    return *block.asRead;
}

const QString &TvContact::NameAsWritten() const
{
    return more().asRead ? more().asRead->NameAsWritten : s_noAsRead.NameAsWritten;
}

void TvContact::SetNameAsWritten(QString value)
{
    if ((!hasMoreFields() || !more().asRead) && value.isEmpty())
        return;
    asReadRef().NameAsWritten = std::move(value);
}

const TvParameters &TvContact::FieldParameters(QStringView property) const
{
    static const TvParameters s_none;
    if (!more().asRead)
        return s_none;
    for (const auto &[name, parameters] : more().asRead->FieldParameters)
        if (name.compare(property, Qt::CaseInsensitive) == 0)
            return parameters;
    return s_none;
}

void TvContact::SetFieldParameters(const QString &property, TvParameters parameters)
{
    if ((!hasMoreFields() || !more().asRead) && parameters.isEmpty())
        return;
    auto &all = asReadRef().FieldParameters;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].first.compare(property, Qt::CaseInsensitive) != 0)
            continue;
        if (parameters.isEmpty())
            all.remove(i);
        else
            all[i].second = std::move(parameters);
        return;
    }
    if (!parameters.isEmpty())
        all.append({ property, std::move(parameters) });
}

void TvContact::SetPhoto(const TPicture *value)
{
    if (!value) {
        if (hasRareFields())
            m_items->further->rare->Photo.clear();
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
