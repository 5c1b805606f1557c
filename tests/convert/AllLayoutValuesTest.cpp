// SPDX-License-Identifier: GPL-3.0-or-later
// The all layout holds every value of every card: each contact is written to the all
// layout's CSV, the file is read back as a table, and every value the contact model holds
// (names, repeated fields, items with their custom labels, IM, events, related people,
// the properties kept as read) is looked for in that contact's row. A small fixture with
// one of each kind shows a fault without the corpus; the corpus (../shared/corpus) shows
// it on the files people have.
#include "CardimexError.h"
#include "Conversion.h"
#include "ConvertTestSupport.h"
#include "CorpusCards.h"
#include "DateTime.h"
#include "Layout.h"
#include "MissingPiece.h"
#include "TableReader.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One value of a contact and the forms a cell may show it in (a date as written, or as
// yyyy-MM-dd or --MM-DD).
struct ModelValue
{
    QString what;
    QStringList forms;
};

QStringList dateForms(const TvPartialDate &date)
{
    QStringList forms { date.Text() };
    if (date.IsText())
        return forms;
    if (date.Year() > 0 && date.Month() > 0 && date.Day() > 0)
        forms << QDate(date.Year(), date.Month(), date.Day()).toString(Qt::ISODate);
    if (date.Year() == 0 && date.Month() > 0 && date.Day() > 0)
        forms << QStringLiteral("--%1-%2")
                     .arg(date.Month(), 2, 10, QLatin1Char('0'))
                     .arg(date.Day(), 2, 10, QLatin1Char('0'));
    return forms;
}

// Every value the contact model holds of a contact, binary data (an inline photo, key,
// sound or logo) as its base64 text, but the groups and parameters that tie an item to its
// card rather than say something of the contact (the round trip of the table checks those).
std::vector<ModelValue> modelValues(const TvContact &v)
{
    std::vector<ModelValue> out;
    const auto add = [&out](const QString &what, const QString &value) {
        if (!value.trimmed().isEmpty())
            out.push_back({ what, { value } });
    };
    const auto addLabel = [&add](const QString &what, const TvItem &item) { add(what + " label", item.Label()); };
    add("FN", v.FullName());
    add("N family", v.LastName());
    add("N given", v.FirstName());
    add("N additional", v.MiddleName());
    add("N prefix", v.NamePrefix());
    add("N suffix", v.NameSuffix());
    for (const QString &x : v.NickNames())
        add("NICKNAME", x);
    for (const QStringList &org : v.Organizations()) {
        for (const QString &unit : org)
            add("ORG unit", unit);
    }
    for (const QString &x : v.JobTitles())
        add("TITLE", x);
    for (const QString &x : v.Professions())
        add("ROLE", x);
    if (!v.BirthDate().isEmpty())
        out.push_back({ "BDAY", dateForms(v.BirthDate()) });
    add("GENDER", v.Gender());
    add("SORT-STRING", v.SortString());
    add("SOURCE", v.Source());
    add("TZ", v.TimeZone());
    add("UID", v.ID());
    add("PRODID", v.ProdID());
    add("PHOTO URI", v.PhotoURL());
    add("PHOTO data", PhotoDataText(v));
    if (v.Updated() != 0) {
        const QDateTime when = DateTime::toDateTime(v.Updated()); // its milliseconds too, where given
        add("REV", when.toString(when.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs));
    }
    const TvGeoLocation &geo = v.GeoLocation();
    if (geo.Latitude != 0 || geo.Longitude != 0) {
        add("GEO latitude", QString::number(geo.Latitude, 'g', 10));
        add("GEO longitude", QString::number(geo.Longitude, 'g', 10));
    }
    for (const QString &x : v.Categories())
        add("CATEGORIES", x);
    for (const QStringList &note : v.Notes())
        add("NOTE", note.join(u'\n'));
    for (const TvEmail *e : v.Emails()) {
        add("EMAIL", e->EmailAddress);
        addLabel("EMAIL", *e);
    }
    for (const TvPhone *p : v.PhoneNumbers()) {
        add("TEL", p->PhoneNumber);
        addLabel("TEL", *p);
    }
    for (const TvAddress *a : v.Addresses()) {
        for (const QString *part :
            { &a->POBox, &a->Number, &a->Street, &a->City, &a->Region, &a->PostCode, &a->Country })
            add("ADR part", *part);
        add("ADR label", a->MailingLabel.join(u'\n'));
        addLabel("ADR", *a);
    }
    for (const TvSocialItem *s : v.SocialProfile()) {
        add("X-SOCIALPROFILE service", s->Service);
        add("X-SOCIALPROFILE user", s->User);
        add("X-SOCIALPROFILE URI", s->URI);
    }
    for (const TvWebsite *w : v.Websites()) {
        add("URL", w->URL);
        addLabel("URL", *w);
    }
    for (const TvImpp *x : v.Impps()) {
        add("IM " + x->Property, x->Address);
        addLabel("IM", *x);
    }
    for (const TvEvent *x : v.Events()) {
        if (!x->Date.isEmpty())
            out.push_back({ x->Property, dateForms(x->Date) });
        addLabel(x->Property, *x);
    }
    for (const TvRelated *x : v.Related()) {
        add(x->Property, x->Value);
        add(x->Property + " type", x->RelationType);
        addLabel(x->Property, *x);
    }
    for (const TvProperty *p : v.OtherProperties())
        add(p->Name(), p->Value);
    return out;
}

QString lineEnds(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).trimmed();
}

// Whether the row shows the value in one of its forms: a cell that is it, or a line of a
// cell (an organisation's units share the Department cell, one per line).
bool rowShows(const QStringList &row, const ModelValue &value)
{
    for (const QString &form : value.forms) {
        const QString wanted = lineEnds(form);
        for (const QString &cell : row) {
            const QString text = lineEnds(cell);
            if (text == wanted)
                return true;
            for (const QString &line : text.split(u'\n')) {
                if (line.trimmed() == wanted)
                    return true;
            }
        }
    }
    return false;
}

// The contacts of the card written as the all layout's CSV file and read back: the rows
// after the header, one per contact in the card's order.
std::vector<QStringList> allLayoutRows(const QList<const TvContact *> &contacts, QStringList *header = nullptr)
{
    const TTableColumns columns = TTableColumns::forContacts(TLayout::All, contacts);
    TCsvOptions options;
    options.separator = u',';
    options.encoding = TCsvEncoding::Utf8;
    options.guardFormulas = false; // the values as they are, to compare
    TFormatSettings settings;
    const TCsvFile file = Conversion::csvFile(contacts, columns, options, settings);
    TTableReadOptions read;
    read.header = TTableHeader::Present;
    read.separator = u',';
    const TTable table = readTable(file.bytes, QStringLiteral("all.csv"), read);
    std::vector<QStringList> rows;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        QStringList cells;
        for (qsizetype c = 0; c < table.rows[r].size(); ++c)
            cells << table.rows[r].cell(c).toString();
        if (r == size_t(table.firstDataRow()) - 1 && header)
            *header = cells;
        if (qsizetype(r) >= table.firstDataRow())
            rows.push_back(cells);
    }
    return rows;
}

// The values of each contact that its row does not show, as "file: contact: value" lines.
QStringList missingValues(const QString &name, const TvCard &card, qsizetype *checked = nullptr)
{
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts << v;
    const std::vector<QStringList> rows = allLayoutRows(contacts);
    QStringList missing;
    if (rows.size() != size_t(contacts.size()))
        return { QStringLiteral("%1: %2 rows for %3 contacts").arg(name).arg(rows.size()).arg(contacts.size()) };
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        for (const ModelValue &value : modelValues(*contacts[i])) {
            if (checked)
                ++*checked;
            if (!rowShows(rows[size_t(i)], value))
                missing << QStringLiteral("%1: contact %2 (%3): %4 \"%5\"")
                               .arg(name)
                               .arg(i + 1)
                               .arg(contacts[i]->FullName(), value.what, value.forms.first());
        }
    }
    return missing;
}

TEST(AllLayoutValues, everyKindOfValueOfTheFixtureIsInItsRow)
{
    TvCard card;
    card.LoadFromFile(QStringLiteral(CARDIMEX_FIXTURES_DIR "/convert/every-kind.vcf"));
    ASSERT_EQ(card.vContacts().Count(), 2);
    qsizetype checked = 0;
    EXPECT_EQ(missingValues(QStringLiteral("every-kind.vcf"), card, &checked).join(u'\n'), QString());
    // The walk saw the values the model gives each kind (a fault of the reader would let
    // a value fall out of the walk unseen).
    EXPECT_GE(checked, 60);

    QList<const TvContact *> contacts { card.vContacts().at(0), card.vContacts().at(1) };
    QStringList header;
    const std::vector<QStringList> rows = allLayoutRows(contacts, &header);
    ASSERT_EQ(rows.size(), 2u);
    const auto cell = [&](size_t row, const char *column) {
        const qsizetype at = header.indexOf(QLatin1String(column));
        return at < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(column)) : rows[row].value(at);
    };
    // Each value under the column that names it: the repeated fields numbered from their
    // second, items with their custom labels, dates without a year as --MM-DD, the kept
    // properties under their names, repeated ones numbered.
    const struct
    {
        size_t row;
        const char *column;
        const char16_t *value;
    } cells[] = {
        { 0, "Name Prefix", u"Dr." },
        { 0, "Name Suffix", u"PhD" },
        { 0, "Middle Name", u"Emeka,Obi" },
        { 0, "Nickname", u"Chi" },
        { 0, "Nickname 2", u"Doc" },
        { 0, "Company", u"Unity Labs" },
        { 0, "Department", u"Research\nMaterials\nPolymers" },
        { 0, "Company 2", u"Lagos University" },
        { 0, "Department 2", u"Physics" },
        { 0, "Job Title 2", u"Lecturer" },
        { 0, "Profession 2", u"Mentor" },
        { 0, "Birthday", u"--05-01" },
        { 0, "Gender", u"M;he" },
        { 0, "Email 2 Address", u"chidi@lab.example" },
        { 0, "Email 2 Custom Label", u"Lab" },
        { 0, "Website 2", u"https://chidi.example/blog" },
        { 0, "Website 2 Custom Label", u"Blog" },
        { 0, "Note 2", u"Second note\nover two lines" },
        { 0, "IM 1 Property", u"IMPP" },
        { 0, "IM 1 Address", u"xmpp:chidi@unity.example" },
        { 0, "IM 1 Type", u"Work" },
        { 0, "Event 1 Property", u"ANNIVERSARY" },
        { 0, "Event 1 Date", u"2010-06-12" },
        { 0, "Event 2 Custom Label", u"Graduation" },
        { 0, "Related 1 Value", u"Ada Okafor" },
        { 0, "Related 1 Type", u"spouse" },
        { 0, "Related 2 Custom Label", u"_$!<Sister>!$_" },
        { 0, "KIND", u"individual" },
        { 0, "X-FAVOURITE-COLOUR", u"green" },
        { 0, "X-FAVOURITE-COLOUR 2", u"blue" },
        { 1, "Birthday", u"--11-30" },
        { 1, "X-ABUID", u"ABC-123" },
        { 1, "Related 1 Property", u"X-EVOLUTION-SPOUSE" },
    };
    for (const auto &c : cells)
        EXPECT_EQ(cell(c.row, c.column), QString::fromUtf16(c.value)) << c.column;
    // A field no contact gives has no column.
    EXPECT_FALSE(header.contains(u"Photo Data"_qs));
    EXPECT_FALSE(header.contains(u"Phone 1 Custom Label"_qs));
}

// A value the model holds and the table does not show is found: the walk is no check
// that cannot fail.
TEST(AllLayoutValues, aValueWithoutACellIsReported)
{
    TvContact v;
    v.SetFullName(u"Only a name"_qs);
    const ModelValue kept { u"X-SECRET"_qs, { u"not in any cell"_qs } };
    const std::vector<QStringList> rows = allLayoutRows({ &v });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rowShows(rows[0], ModelValue { u"FN"_qs, { u"Only a name"_qs } }));
    EXPECT_FALSE(rowShows(rows[0], kept));
}

TEST(AllLayoutValues, everyValueOfEveryCorpusCardIsInItsRow)
{
    const QString corpus = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QDir(corpus).exists())
        CARDIMEX_SKIP_MISSING("no " << corpus.toStdString() << " (../shared/corpus)");
    int files = 0;
    qsizetype checked = 0;
    QStringList missing;
    for (const CorpusCard &loaded : corpusCards(corpus)) {
        const QString &path = loaded.path;
        TvCard &card = *loaded.card;
        if (card.vContacts().Count() == 0)
            continue;
        ++files;
        missing << missingValues(QDir(corpus).relativeFilePath(path), card, &checked);
    }
    EXPECT_GT(files, 100);
    EXPECT_GT(checked, 5000);
    EXPECT_EQ(missing.size(), 0) << missing.mid(0, 40).join(u'\n').toStdString();
}

} // namespace
