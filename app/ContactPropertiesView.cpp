// SPDX-License-Identifier: GPL-3.0-or-later
#include "ContactPropertiesView.h"

#include "ColumnModel.h"
#include "DateTime.h"
#include "UiServices.h"
#include "translator.h"
#include "vCard.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QStackedLayout>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Keys into the text table. Each block starts at a fixed number and the rest count up from it, so
// NamePrefix is 13022 and Gender 13029. A key added in the middle of a block renumbers those after
// it. No key is 0, because RowBuilder uses 0 for "no heading waiting".
enum : quint16 {
    PropertyColumn = 13001,
    ValueColumn,
    NoContact,
    CopyCommand,
    // Groups.
    NameGroup = 13011,
    OrganizationGroup,
    ContactGroup,
    AddressGroup,
    DatesGroup,
    NotesGroup,
    CardGroup,
    KeptGroup,
    // Names.
    FullName = 13021,
    NamePrefix,
    GivenName,
    MiddleName,
    FamilyName,
    NameSuffix,
    Nickname,
    SortAs,
    Gender,
    // Organization.
    Company = 13031,
    Department,
    JobTitle,
    Role,
    // Contact information.
    Phone = 13041,
    Email,
    InstantMessaging,
    Website,
    SocialProfile,
    // Addresses.
    Address = 13051,
    AddressLabel,
    Location,
    // Dates and people.
    Birthday = 13061,
    Anniversary,
    Date,
    RelatedPerson,
    // Notes and categories.
    Note = 13071,
    Categories,
    // The card.
    Photo = 13081,
    EmbeddedPicture,
    PictureOnTheWeb,
    TimeZone,
    UniqueId,
    Source,
    LastChanged,
    CardVersion,
    MadeBy,
    // Kept as read.
    BinaryData = 13091,
    // Types.
    TypeHome = 13101,
    TypeWork,
    TypeVoice,
    TypeFax,
    TypeCell,
    TypeVideo,
    TypePager,
    TypeText,
    TypeTextPhone,
    TypePreferred,
    WithTypes = 13120,
};

// Apple's built-in labels ("_$!<Anniversary>!$_") by their word.
QString plainLabel(const QString &label)
{
    // Both marks are four characters long, so the 19 characters of "_$!<Anniversary>!$_" give the
    // 11 from position 4. The marks cannot overlap, so the shortest match has 8 characters and
    // gives an empty string.
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
        return label.mid(4, label.size() - 8);
    return label;
}

// A size with the international unit symbols: "300 B", "2.5 KiB", "1.2 MiB".
QString dataSize(qint64 bytes)
{
    // The value stays a whole number here: 1023 gives "1023 B". From 1024 on there is one decimal,
    // with a point in every language, as arg formats %1 without the locale.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    // The unit is chosen before rounding, so one byte less than 1 MiB reads "1024.0 KiB". 2560
    // bytes give "2.5 KiB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KiB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 MiB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

// Collects the rows of one contact in the order they are added. The add functions below call group
// once and then offer every property they know; blank values and headings with nothing under them
// drop out here, so the callers need no checks of their own.
class RowBuilder
{
public:
    RowBuilder(const TTextTable &texts, const TFormatSettings &settings)
        : m_texts(texts)
        , m_settings(settings)
    { }

    // Starts a group; its heading is written with its first property.
    void group(quint16 heading) { m_heading = heading; }
    // The one place where rows are made. A blank value leaves the waiting heading as it is, for
    // the next property that has something to show.
    void add(const QString &label, const QString &value)
    {
        // Trimming serves only the test; a value that is kept goes into the row with its own
        // spaces and line breaks.
        if (value.trimmed().isEmpty())
            return;
        // Set to 0 once written, so a group gets one heading. If nothing in the group had a value,
        // the next call of group overwrites the key and the heading never appears.
        if (m_heading) {
            m_rows.append({ m_texts.text(m_heading), QString(), true });
            m_heading = 0;
        }
        m_rows.append({ label, value, false });
    }
    void add(quint16 label, const QString &value) { add(m_texts.text(label), value); }
    // "Phone (work, cell)": the label with the types and the item's own label, if any.
    QString typed(quint16 label, QStringList types, const QString &ownLabel = QString()) const
    {
        // The item's own label comes after the types: a work number labelled "Reception" reads
        // "Phone (work, Reception)".
        if (!ownLabel.isEmpty())
            types.append(plainLabel(ownLabel));
        // fieldType, preferred and imService return an empty string when they have nothing to say.
        // Without this step the list would show stray commas, and a property without types would
        // get empty brackets.
        types.removeAll(QString());
        if (types.isEmpty())
            return m_texts.text(label);
        return FillPlaceholders(m_texts.text(WithTypes), { m_texts.text(label), types.join(QStringLiteral(", ")) });
    }
    QString text(quint16 key) const { return m_texts.text(key); }
    // ftOther, like a value outside the enumeration, gives no text, so typed shows the bare
    // property name. With no default label, a compiler that checks enum switches can point out a
    // new enumerator.
    QString fieldType(TvFieldType type) const
    {
        switch (type) {
        case ftHome:
            return text(TypeHome);
        case ftWork:
            return text(TypeWork);
        case ftOther:
            return QString();
        }
        return QString();
    }
    QString preferred(bool on) const { return on ? text(TypePreferred) : QString(); }
    // Tries three forms in turn: a whole date in the user's short format, a month and day without
    // the year, and last the date's own text.
    QString date(const TvPartialDate &date) const
    {
        const TDateTime whole = date.ToDate();
        if (whole != 0 && date.OmittedYear() == 0 && !date.IsText())
            return FormatShortDate(whole, m_settings);
        // Month 4 and day 12 without a year give "--04-12", each number padded to two digits. If
        // the month or the day is missing too, the text below is used.
        if (date.OmittedYear() != 0 && date.Month() && date.Day())
            return QStringLiteral("--%1-%2").arg(date.Month(), 2, 10, QChar(u'0')).arg(date.Day(), 2, 10, QChar(u'0'));
        return date.Text();
    }
    QString dateTime(TDateTime value) const
    {
        // 0 counts as "not set": the empty result makes add leave the row out, where formatting it
        // would show a date the card does not have.
        if (value == 0)
            return QString();
        return FormatShortDate(value, m_settings) + u' '
            + m_settings.locale.toString(DateTime::toTime(value), m_settings.shortTimeFormat);
    }
    // Moves the rows out, so it is the last call on a builder.
    QList<TContactPropertiesView::Row> take() { return std::move(m_rows); }

private:
    // The table and the settings are held by reference and must outlive the builder.
    const TTextTable &m_texts;
    const TFormatSettings &m_settings;
    // The key of the heading still to be written, 0 when there is none.
    quint16 m_heading = 0;
    QList<TContactPropertiesView::Row> m_rows;
};

// The types in display order: home or work, the kinds of telephone, then preferred. Empty entries
// may be among them, and typed removes them. A preferred work mobile gives "Phone (work, mobile,
// preferred)".
QStringList phoneTypes(const RowBuilder &b, const TvPhone &phone)
{
    QStringList types { b.fieldType(phone.FieldType) };
    // The order of this table is the order on screen, whatever order the card has. A new telephone
    // type needs a line here and a text key.
    static const std::pair<TvPhoneType, quint16> names[]
        = { { ptCell, TypeCell }, { ptVoice, TypeVoice }, { ptFax, TypeFax }, { ptPager, TypePager },
              { ptVideo, TypeVideo }, { ptText, TypeText }, { ptTextPhone, TypeTextPhone } };
    for (const auto &[type, key] : names) {
        if (phone.PhoneType.contains(type))
            types.append(b.text(key));
    }
    types.append(b.preferred(phone.Preferred));
    return types;
}

// The address's lines as an envelope shows them: PO box, extended address, street, the
// postcode and city, region, country.
QString addressText(const TvAddress &address)
{
    QStringList lines { address.POBox, address.Number, address.Street };
    // Postcode and city share a line. Trimming removes the joining space when one of them is
    // missing, and leaves an empty line for removeAll when both are.
    lines.append(QStringList { address.PostCode, address.City }.join(u' ').trimmed());
    lines.append(address.Region);
    lines.append(address.Country);
    lines.removeAll(QString());
    return lines.join(u'\n');
}

// The service an instant-messaging address is on: the scheme of an IMPP URI ("xmpp"),
// else the vendor line's name without its X- ("X-SKYPE" gives "Skype").
QString imService(const TvImpp &impp)
{
    // In an IMPP line the service is part of the value: "xmpp:anna" gives "xmpp". In vendor lines
    // it is part of the property name, handled below.
    if (impp.Property.compare(QLatin1String("IMPP"), Qt::CaseInsensitive) == 0) {
        const qsizetype colon = impp.Address.indexOf(u':');
        // No colon (-1) or one at the very start (0) means there is no scheme; the empty result
        // keeps the service out of the label.
        return colon > 0 ? impp.Address.left(colon) : QString();
    }
    QString name = impp.Property;
    if (name.startsWith(QLatin1String("X-"), Qt::CaseInsensitive))
        name = name.mid(2);
    // "X-MY-CHAT" has become "MY-CHAT" by now; it turns into "my chat" here and "My chat" below.
    name = name.toLower().replace(u'-', u' ');
    // A property of just "X-" leaves nothing, and name[0] needs at least one character.
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

// Gathers the values of every TYPE parameter as they stand in the item. They are not looked up in
// the text table, so they stay untranslated.
QStringList typeParameters(const TvItem &item)
{
    QStringList types;
    for (const TvParameter &parameter : item.Parameters()) {
        if (parameter.Name.compare(QLatin1String("TYPE"), Qt::CaseInsensitive) == 0)
            types.append(parameter.Value);
    }
    return types;
}

void addNames(RowBuilder &b, const TvContact &v)
{
    b.group(NameGroup);
    b.add(FullName, v.FullName());
    b.add(NamePrefix, v.NamePrefix());
    b.add(GivenName, v.FirstName());
    b.add(MiddleName, v.MiddleName());
    b.add(FamilyName, v.LastName());
    b.add(NameSuffix, v.NameSuffix());
    // Each nickname gets its own row; empty ones are dropped by add.
    for (const QString &nickname : v.NickNames())
        b.add(Nickname, nickname);
    b.add(SortAs, v.SortString());
    b.add(Gender, v.Gender());
}

void addOrganization(RowBuilder &b, const TvContact &v)
{
    b.group(OrganizationGroup);
    for (const QStringList &organization : v.Organizations()) {
        // The first part is the company and the others are units within it: "Acme", "Sales",
        // "North" give one Company row and two Department rows. With an empty first part only the
        // departments show.
        for (qsizetype i = 0; i < organization.size(); ++i)
            b.add(i == 0 ? Company : Department, organization.at(i));
    }
    for (const QString &title : v.JobTitles())
        b.add(JobTitle, title);
    for (const QString &role : v.Professions())
        b.add(Role, role);
}

void addContactInformation(RowBuilder &b, const TvContact &v)
{
    b.group(ContactGroup);
    for (const TvPhone *phone : v.PhoneNumbers())
        b.add(b.typed(Phone, phoneTypes(b, *phone), phone->Label()), phone->PhoneNumber);
    for (const TvEmail *email : v.Emails())
        b.add(b.typed(Email, { b.fieldType(email->EmailType), b.preferred(email->Preferred) }, email->Label()),
            email->EmailAddress);
    for (const TvImpp *impp : v.Impps())
        b.add(b.typed(InstantMessaging, { imService(*impp), b.fieldType(impp->ImppType), b.preferred(impp->Preferred) },
                  impp->Label()),
            impp->Address);
    const TvWebsiteCollection &websites = v.Websites();
    // The single URL is used only when there are no website items, so the same site is not listed
    // twice. If it is empty as well, add leaves the row out.
    if (websites.Count() == 0)
        b.add(Website, v.WebsiteURL());
    for (const TvWebsite *website : websites)
        b.add(b.typed(Website,
                  QStringList { b.fieldType(website->WebsiteType), b.preferred(website->Preferred) }
                      + typeParameters(*website),
                  website->Label()),
            website->URL);
    for (const TvSocialItem *social : v.SocialProfile()) {
        // The URI is preferred and the user name stands in for it. With neither, the profile gets
        // no row.
        const QString value = social->URI.isEmpty() ? social->User : social->URI;
        b.add(b.typed(SocialProfile, { social->Service }), value);
    }
}

void addAddresses(RowBuilder &b, const TvContact &v)
{
    b.group(AddressGroup);
    for (const TvAddress *address : v.Addresses()) {
        const QString label = b.typed(
            Address, { b.fieldType(address->AddressType), b.preferred(address->Preferred) }, address->Label());
        b.add(label, addressText(*address));
        // The mailing label is a row of its own beside the address built from its parts. An
        // address without one joins to an empty string and gets no row.
        b.add(b.typed(AddressLabel, { b.fieldType(address->AddressType) }, address->Label()),
            address->MailingLabel.join(u'\n'));
    }
    if (v.hasRareFields()) {
        const TvGeoLocation &geo = v.GeoLocation();
        // 0, 0 counts as no location. One coordinate other than 0 is enough, so a place on the
        // equator still shows. The numbers get up to nine significant digits and a decimal point,
        // which keeps the comma between them clear.
        if (geo.Latitude != 0 || geo.Longitude != 0)
            b.add(Location, QStringLiteral("%1, %2").arg(geo.Latitude, 0, 'g', 9).arg(geo.Longitude, 0, 'g', 9));
    }
}

void addDatesAndPeople(RowBuilder &b, const TvContact &v)
{
    b.group(DatesGroup);
    b.add(Birthday, b.date(v.BirthDate()));
    for (const TvEvent *event : v.Events()) {
        // Matching the end of the name takes in ANNIVERSARY as well as prefixed forms such as
        // X-ANNIVERSARY; every other event is labelled as a plain date.
        const bool anniversary = event->Property.endsWith(QLatin1String("ANNIVERSARY"), Qt::CaseInsensitive);
        // An event labelled "Graduation" reads "Date (Graduation)". Passing the label through
        // typed also strips the marks of a built-in label.
        const QString label = event->Label().isEmpty() ? b.text(anniversary ? Anniversary : Date)
                                                       : b.typed(anniversary ? Anniversary : Date, {}, event->Label());
        b.add(label, b.date(event->Date));
    }
    for (const TvRelated *related : v.Related())
        b.add(b.typed(RelatedPerson, { related->RelationType }, related->Label()), related->Value);
}

void addNotes(RowBuilder &b, const TvContact &v)
{
    b.group(NotesGroup);
    // A note is a list of lines and becomes one row, so several notes stay apart on screen and
    // when copied.
    for (const QStringList &note : v.Notes())
        b.add(Note, note.join(u'\n'));
    // One line each: a category may hold a comma ("Chemistry, research").
    b.add(Categories, v.Categories().join(u'\n'));
}

void addCard(RowBuilder &b, const TvContact &v)
{
    b.group(CardGroup);
    if (!v.PhotoStr().isEmpty() || !v.Photo().isEmpty()) {
        // Indexed by PhotoType(), so the names must stay in the order of that enumeration, and a
        // new picture format needs an entry here.
        static const char *const kinds[] = { "GIF", "JPEG", "PNG" };
        b.add(Photo, FillPlaceholders(b.text(EmbeddedPicture), { QLatin1String(kinds[v.PhotoType()]) }));
    }
    // Independent of the embedded picture: a contact with both gets two Photo rows.
    if (!v.PhotoURL().isEmpty())
        b.add(Photo, FillPlaceholders(b.text(PictureOnTheWeb), { v.PhotoURL() }));
    b.add(TimeZone, v.TimeZone());
    b.add(UniqueId, v.ID());
    b.add(Source, v.Source());
    b.add(LastChanged, b.dateTime(v.Updated()));
    // Indexed by vCardVersion(), so the order must follow that enumeration. The empty first entry
    // makes add leave out the row for a contact without a version.
    static const char *const versions[] = { "", "2.1", "3.0", "4.0" };
    b.add(CardVersion, QLatin1String(versions[v.vCardVersion()]));
    b.add(MadeBy, v.ProdID());
}

void addKept(RowBuilder &b, const TvContact &v)
{
    b.group(KeptGroup);
    for (const TvProperty *property : v.OtherProperties()) {
        // The value as read; base64 data by its size, which says more than its letters.
        const QString value = property->Base64 ? FillPlaceholders(b.text(BinaryData),
                                  { dataSize(QByteArray::fromBase64(property->Value.toLatin1()).size()) })
                                               : property->Value;
        // The label is the property's own header, not a text from the table. Base64 data is
        // decoded only to measure it: four letters without padding count as 3 B. Empty data still
        // gets a row, as its value reads "Binary data (0 B)".
        b.add(property->Header, value);
    }
}

} // namespace

// Built on the first call and shared from then on. Every key of the enumeration above has an
// entry: its English text and, where that needs explaining, a note on its use. The %1 and %2 in a
// text are filled by FillPlaceholders, so a changed text must keep them.
const TTextTable &TContactPropertiesView::BuiltInTexts()
{
    static const TTextTable table {
        { PropertyColumn, "Property", "column heading of the whole-contact view" },
        { ValueColumn, "Value", "column heading of the whole-contact view" },
        { NoContact, "No contact selected", "the whole-contact view without a contact" },
        { CopyCommand, "&Copy", "context menu of the whole-contact view; & marks the Alt key letter" },
        { NameGroup, "Name", "group heading" },
        { OrganizationGroup, "Organization", "group heading" },
        { ContactGroup, "Contact Information", "group heading: telephones, e-mail, IM, websites" },
        { AddressGroup, "Addresses", "group heading" },
        { DatesGroup, "Dates and People", "group heading: birthday, anniversaries, related people" },
        { NotesGroup, "Notes and Categories", "group heading" },
        { CardGroup, "Card", "group heading: photo, unique ID, version and other facts of the card" },
        { KeptGroup, "Other Properties", "group heading: properties the program keeps as read, by their vCard name" },
        { FullName, "Full name" },
        { NamePrefix, "Name prefix", "e.g. Dr." },
        { GivenName, "Given name" },
        { MiddleName, "Middle name" },
        { FamilyName, "Family name" },
        { NameSuffix, "Name suffix", "e.g. Jr." },
        { Nickname, "Nickname" },
        { SortAs, "Sort as", "the text the contact is sorted by" },
        { Gender, "Gender" },
        { Company, "Company" },
        { Department, "Department" },
        { JobTitle, "Job title" },
        { Role, "Role", "the contact's role or profession" },
        { Phone, "Phone" },
        { Email, "Email" },
        { InstantMessaging, "Instant messaging" },
        { Website, "Website" },
        { SocialProfile, "Social profile" },
        { Address, "Address" },
        { AddressLabel, "Address label", "the address as written for an envelope" },
        { Location, "Location", "latitude and longitude" },
        { Birthday, "Birthday" },
        { Anniversary, "Anniversary" },
        { Date, "Date", "a dated event other than birthday and anniversary" },
        { RelatedPerson, "Related person" },
        { Note, "Note" },
        { Categories, "Categories" },
        { Photo, "Photo" },
        { EmbeddedPicture, "Embedded picture (%1)", "%1: the picture format, e.g. JPEG" },
        { PictureOnTheWeb, "On the web: %1", "%1: the web address of the photo" },
        { TimeZone, "Time zone" },
        { UniqueId, "Unique ID" },
        { Source, "Source", "the address the card was fetched from" },
        { LastChanged, "Last changed" },
        { CardVersion, "vCard version" },
        { MadeBy, "Made by", "the program that wrote the card" },
        { BinaryData, "Binary data (%1)", "%1: its size with a unit symbol (300 B, 2.5 KiB)" },
        { TypeHome, "home", "type of a telephone, e-mail or address" },
        { TypeWork, "work", "type of a telephone, e-mail or address" },
        { TypeVoice, "voice", "telephone type" },
        { TypeFax, "fax", "telephone type" },
        { TypeCell, "mobile", "telephone type" },
        { TypeVideo, "video", "telephone type" },
        { TypePager, "pager", "telephone type" },
        { TypeText, "text", "telephone type: takes text messages" },
        { TypeTextPhone, "text phone", "telephone type: for the deaf or hard of hearing" },
        { TypePreferred, "preferred", "the preferred telephone, e-mail or address" },
        { WithTypes, "%1 (%2)", "%1: a property (Phone), %2: its types (work, mobile)" },
    };
    return table;
}

// The order of these calls is the order of the groups on screen. Works from its arguments alone
// and touches no widget.
QList<TContactPropertiesView::Row> TContactPropertiesView::rowsOf(
    const TvContact &contact, const TTextTable &texts, const TFormatSettings &settings)
{
    RowBuilder builder(texts, settings);
    addNames(builder, contact);
    addOrganization(builder, contact);
    addContactInformation(builder, contact);
    addAddresses(builder, contact);
    addDatesAndPeople(builder, contact);
    addNotes(builder, contact);
    addCard(builder, contact);
    addKept(builder, contact);
    return builder.take();
}

// Builds two pages, a placeholder label and the tree, of which fill shows one. The texts are left
// to PostTranslate.
TContactPropertiesView::TContactPropertiesView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vwContactProperties"));
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("laNoContact"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false); // drawn in the disabled colour, as a placeholder
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvProperties"));
    m_tree->setColumnCount(2);
    // The tree serves as a flat table of two columns: headings are rows beside the others, not
    // their parents, so there is nothing to expand.
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    // Addresses and notes take several lines; uniform heights would size every row like the first
    // one.
    m_tree->setUniformRowHeights(false);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setTextElideMode(Qt::ElideRight); // long values from their start
    m_tree->header()->setStretchLastSection(true);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_copy = new QAction(this);
    m_copy->setObjectName(QStringLiteral("acCopyProperties"));
    m_copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while the focus is in the tree, the widget the action is added to,
    // so Copy in other fields of the window is not taken over.
    m_copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_copy, &QAction::triggered, this, [this] { copySelection(); });
    // One action serves both the shortcut and the context menu, which the policy below builds from
    // the tree's actions.
    m_tree->addAction(m_copy);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_pages = new QStackedLayout(this);
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_tree);
    // Comes last because PostTranslate writes to the action, the tree and the label, and fill
    // switches the pages; all of them must exist by then.
    TranslateQuietly(this);
}

TContactPropertiesView::~TContactPropertiesView()
{
    Translator().RemoveForm(this);
}

// Keeps the pointer, not a copy, and fill reads it again after a change of language. Before a
// contact is freed, another one or nullptr must be shown. The rows are a snapshot, so an edited
// contact has to be shown again.
void TContactPropertiesView::showContact(const TvContact *contact)
{
    m_contact = contact;
    fill();
}

// Rebuilds everything from m_contact, which also drops the selection. Row i of m_rows and
// top-level item i of the tree always belong together; selectedText relies on this to get from an
// item back to its row.
void TContactPropertiesView::fill()
{
    m_rows = m_contact ? rowsOf(*m_contact) : QList<Row>();
    m_tree->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(m_rows.size());
    QFont bold = m_tree->font();
    bold.setBold(true);
    for (const Row &row : m_rows) {
        auto *item = new QTreeWidgetItem({ row.label, row.value });
        if (row.heading) {
            item->setFont(0, bold);
            // Enabled but not selectable, so a heading keeps its normal colour and stays out of
            // the selection.
            item->setFlags(Qt::ItemIsEnabled);
        } else {
            // The label beside the first line of a value of several lines.
            item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignTop);
            item->setTextAlignment(1, Qt::AlignLeft | Qt::AlignTop);
            item->setToolTip(1, row.value);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        items.append(item);
    }
    m_tree->addTopLevelItems(items);
    // A second pass, because an item can span the columns only once it is in the tree; set before
    // addTopLevelItems, it would have no effect.
    for (int i = 0; i < items.size(); ++i) {
        if (m_rows.at(i).heading)
            items.at(i)->setFirstColumnSpanned(true);
    }
    m_tree->setCurrentItem(nullptr); // no heading looks chosen
    // The contact decides, not the number of rows: one with nothing to show gets an empty tree,
    // not the placeholder. The cast gives both branches a common pointer type.
    m_pages->setCurrentWidget(m_contact ? static_cast<QWidget *>(m_tree) : m_empty);
}

// One chosen row gives its value alone, ready to paste into a field. Several give a line each with
// label, tab and value, such as "Given name", tab, "Anna". With no selection the result is empty.
QString TContactPropertiesView::selectedText() const
{
    QList<int> chosen;
    for (const QTreeWidgetItem *item : m_tree->selectedItems()) {
        // The cast is needed because indexOfTopLevelItem takes a pointer to a non-const item; it
        // only looks the item up. It returns -1 for an item not at the top level, which the check
        // below drops.
        const int row = m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item));
        if (row >= 0 && row < m_rows.size() && !m_rows.at(row).heading)
            chosen.append(row);
    }
    // The selection need not come in screen order, for instance when rows were clicked from the
    // bottom up; sorting the row numbers copies them as shown.
    std::sort(chosen.begin(), chosen.end());
    if (chosen.size() == 1)
        return m_rows.at(chosen.constFirst()).value;
    QStringList lines;
    for (int row : chosen)
        lines.append(m_rows.at(row).label + u'\t' + m_rows.at(row).value);
    return lines.join(u'\n');
}

void TContactPropertiesView::copySelection()
{
    const QString text = selectedText();
    // With nothing selected the clipboard keeps what it has.
    if (!text.isEmpty())
        UiServices::current().SetClipboardText(text);
}

void TContactPropertiesView::PostTranslate()
{
    m_copy->setText(m_texts.text(CopyCommand));
    m_tree->setHeaderLabels({ m_texts.text(PropertyColumn), m_texts.text(ValueColumn) });
    m_empty->setText(m_texts.text(NoContact));
    // The rows hold finished texts, not keys, so labels, headings and type names change language
    // only when they are built again.
    fill();
}
