// SPDX-License-Identifier: GPL-3.0-or-later
// The vCard writer: a contact becomes one card of text in the 2.1, 3.0 or 4.0 dialect.
//
//   BEGIN:VCARD                      every line ends with CR LF; a content line longer
//   VERSION:3.0                      than 75 octets is folded (CR LF and a space), never
//   N:Doe;John;Richter,James;;       inside a UTF-8 sequence
//   FN:John Doe
//   ...                              UID NICKNAME ORG TITLE ROLE URL SOURCE TZ BDAY REV
//   ...                              PRODID CATEGORIES NOTE GEO SORT-STRING, then one line
//   ...                              per address (+LABEL), telephone, e-mail, profile,
//   ...                              then what the card gives beyond those (repeated
//   ...                              values, URL, IMPP, GENDER, events, relations, the
//   ...                              properties kept as read); items with their group
//   ...                              and an X-ABLabel line after a labelled one
//   PHOTO;ENCODING=b;TYPE=JPEG:      header and base64 lines of 74 characters, each led
//    /9j/4AAQSkZJRgABAQ...           by a space
//   END:VCARD                        no line end; the caller adds CR LF
//
// Only what the contact holds is written: no revision or sort string is made up. Each
// dialect has its own parameters: 2.1 TEL;VOICE;CELL, ENCODING=BASE64 and VALUE=URL; 3.0
// TYPE= lists, ENCODING=b and VALUE=URI; 4.0 PREF=1, N;SORT-AS, data: URIs for inline data.
// A property a version lacks is written "X-" and its name there (2.1 X-NICKNAME, 4.0
// X-LABEL), which the reader takes back.
// Text values are escaped (\\ \, \; \n) so that "Acme; Sales, Inc." comes back as it was
// written. vCard 2.1 has no "\n": there a value holding a line break or a non-ASCII letter
// is quoted-printable (UTF-8 bytes, CHARSET=UTF-8), with soft line breaks in place of folds.
#include "vCardWriter.h"

#include "CardimexError.h"
#include "OrderedBatches.h"
#include "OutputFile.h"
#include "vCardBase64.h"
#include "vCardEncodings.h"

#include <QBuffer>
#include <QFileDevice>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// How a value's special characters are written.
enum class Escaping {
    Text, // backslash, comma, semicolon, line breaks
    TextList, // the same but commas stay: they separate the items (NICKNAME)
    Uri, // URIs: only a backslash, since the reader undoes the "http\://" exporters write
    AsIs, // identifiers: written as they are, only line breaks made harmless
};

constexpr int maxLineOctets = 75;
constexpr int maxQuotedPrintableLine = 76;
constexpr int photoLineLength = 74;

const char *const phoneTypeWords[] = { "TEXT", "VOICE", "FAX", "CELL", "VIDEO", "PAGER", "TEXTPHONE" };
const char *const imageWords[] = { "GIF", "JPEG", "PNG" };

} // namespace

// ---------------------------------------------------------------------------------------
// Value helpers

static bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Whether a 2.1 value has to be quoted-printable: line breaks and other control
// characters cannot stand in a content line, and 2.1 is 7-bit unless encoded.
static bool needsQuotedPrintable(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80 || (c.unicode() < 0x20 && c != u'\t'))
            return true;
    }
    return false;
}

// Appends a value with its backslash escapes. With lineBreaks false (2.1, where
// quoted-printable carries them) CR and LF stay as they are; otherwise each line break
// becomes "\n". A NUL is left out: readers end the text at one, and every card after it
// would be lost. Runs without special characters are copied whole.
static void appendEscaped(QString &out, QStringView text, Escaping escaping, bool lineBreaks)
{
    if (text.contains(QChar(u'\0'))) {
        appendEscaped(out, text.toString().remove(QChar(u'\0')), escaping, lineBreaks);
        return;
    }
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool special = (c == u'\\' && escaping != Escaping::AsIs) || (c == u',' && escaping == Escaping::Text)
            || (c == u';' && (escaping == Escaping::Text || escaping == Escaping::TextList))
            || ((c == u'\r' || c == u'\n') && lineBreaks);
        if (!special)
            continue;
        out += text.sliced(runStart, i - runStart);
        if (c == u'\r' || c == u'\n') {
            out += QLatin1String("\\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += u'\\';
            out += QChar(c);
        }
        runStart = i + 1;
    }
    out += text.sliced(runStart);
}

static QString escapeValue(QStringView text, Escaping escaping, bool lineBreaks)
{
    QString result;
    result.reserve(text.size() + 8);
    appendEscaped(result, text, escaping, lineBreaks);
    return result;
}

// A parameter value: in double quotes when it holds ":", ";" or ",". A double quote cannot
// stand inside one, so it becomes "'"; line breaks become "\n", a NUL is left out.
static QString paramValue(QStringView text)
{
    if (text.contains(QChar(u'\0')))
        return paramValue(text.toString().remove(QChar(u'\0')));
    QString value;
    value.reserve(text.size());
    bool quote = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            value += u'\'';
        } else if (c == u'\r' || c == u'\n') {
            value += QLatin1String("\\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            quote = quote || c == u':' || c == u';' || c == u',';
            value += c;
        }
    }
    return quote ? u'"' + value + u'"' : value;
}

// A 4.0 parameter value in double quotes, with the caret escapes of RFC 6868: "^^" for
// "^", "^'" for a double quote, "^n" for a line break; a NUL is left out.
static QString caretParamValue(QStringView text)
{
    QString value = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'^')
            value += QLatin1String("^^");
        else if (c == u'"')
            value += QLatin1String("^'");
        else if (c == u'\r' || c == u'\n') {
            value += QLatin1String("^n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (!c.isNull())
            value += c;
    }
    return value + u'"';
}

// The lines of a note or a mailing label as one text: joined by line breaks. The reader
// splits a value at every break, so an empty last line is a break at the value's end
// ("42 Plantation St." and "" are "42 Plantation St.\n").
static QString joinedLines(const QStringList &lines, QLatin1String lineBreak)
{
    return lines.join(lineBreak);
}

// The lines of a 4.0 LABEL parameter (written inside double quotes) as joinedLines gives
// them, each break written "\n", a backslash doubled, and "^" and a double quote written
// "^^" and "^'" as a parameter value has no other way to hold a double quote.
static QString labelParamValue(const QStringList &lines)
{
    QString value;
    for (QChar c : joinedLines(lines, QLatin1String("\n"))) {
        if (c == u'\\')
            value += QLatin1String("\\\\");
        else if (c == u'^')
            value += QLatin1String("^^");
        else if (c == u'"')
            value += QLatin1String("^'");
        else if (c == u'\r' || c == u'\n')
            value += QLatin1String("\\n");
        else if (!c.isNull())
            value += c;
    }
    return value;
}

// Base64 text without white space, which would break the photo's lines.
static QString withoutWhiteSpace(const QString &text)
{
    const auto isSpace = [](QChar c) { return c.unicode() <= 0x20; };
    if (std::none_of(text.begin(), text.end(), isSpace))
        return text;
    QString result = text;
    result.removeIf(isSpace);
    return result;
}

// The photo's base64 text: made from the picture, or the text kept from reading when the
// picture could not be decoded.
static QString photoBase64(const TvContact &contact)
{
    return contact.Photo().isEmpty() ? withoutWhiteSpace(contact.PhotoStr()) : Base64Encode(contact.Photo().data());
}

// The base64 text EncodePhoto left in the contact, without white space.
static QString keptPhotoBase64(const TvContact &contact)
{
    return withoutWhiteSpace(contact.PhotoStr());
}

// ---------------------------------------------------------------------------------------
// One card

namespace {

class CardBuilder
{
public:
    explicit CardBuilder(TvCardVersion version)
        : m_params(version == vvNone ? vv30 : version)
    {
        m_text.reserve(1024);
    }

    bool is21() const { return m_params == vv21; }
    bool is40() const { return m_params == vv40; }
    TvCardVersion params() const { return m_params; }

    // A line whose value is written as given (already escaped), folded at 75 octets.
    void line(QStringView nameAndParams, QStringView value)
    {
        m_line.clear();
        m_line += nameAndParams;
        m_line += u':';
        m_line += value;
        endLine(nameAndParams);
    }

    // A text value in this dialect: escaped; in 2.1 quoted-printable when it needs to be.
    void text(const QString &nameAndParams, QStringView value, Escaping escaping = Escaping::Text)
    {
        if (is21() && needsQuotedPrintable(value)) {
            quotedPrintable(nameAndParams, escapeValue(value, escaping, false));
            return;
        }
        m_line.clear();
        m_line += nameAndParams;
        m_line += u':';
        appendEscaped(m_line, value, escaping, !is21());
        endLine(nameAndParams);
    }

    // Components (N, ADR), each escaped, joined by ";".
    void structured(
        const QString &nameAndParams, std::initializer_list<const QString *> parts, Escaping escaping = Escaping::Text)
    {
        structured(nameAndParams, std::vector<const QString *>(parts), escaping);
    }
    void structured(
        const QString &nameAndParams, const std::vector<const QString *> &parts, Escaping escaping = Escaping::Text)
    {
        bool encode = false;
        for (const QString *part : parts)
            encode = encode || (is21() && needsQuotedPrintable(*part));
        m_line.clear();
        if (!encode) {
            m_line += nameAndParams;
            m_line += u':';
        }
        bool first = true;
        for (const QString *part : parts) {
            if (!first)
                m_line += u';';
            first = false;
            appendEscaped(m_line, *part, escaping, !is21());
        }
        if (encode)
            quotedPrintable(nameAndParams, m_line);
        else
            endLine(nameAndParams);
    }

    // A 2.1 quoted-printable line (the value already escaped): UTF-8 bytes, CHARSET when
    // not plain ASCII, soft line breaks keeping each line within 76 characters.
    void quotedPrintable(const QString &nameAndParams, const QString &value)
    {
        QString head = nameAndParams;
        if (!isAscii(value))
            head += QLatin1String(";CHARSET=UTF-8");
        head += QLatin1String(";ENCODING=QUOTED-PRINTABLE:");
        m_text += head;
        // Soft breaks end with LF like the card's other lines.
        m_text += QLatin1String(
            EncodeQuotedPrintableBytes(value.toUtf8(), maxQuotedPrintableLine, int(head.size()), "\r\n"));
        m_text += QLatin1String("\r\n");
    }

    // Text that already holds its own line ends (the inline photo).
    void raw(const QString &text) { m_text += text; }

    // The group an item's lines are written in: its own, or for an item with a label and
    // no group a new one ("item" and a number no group of the card uses).
    QString groupFor(const TvItem &item)
    {
        if (!item.Group().isEmpty() || item.Label().isEmpty())
            return item.Group();
        return QStringLiteral("item%1").arg(m_nextGroup++);
    }
    void setFirstFreeGroup(int number) { m_nextGroup = number; }

    QString result() const { return m_text; }

private:
    // Folds m_line (the header nameAndParams, ":" and the value) into the card.
    void endLine(QStringView nameAndParams)
    {
        // A ":" inside a quoted parameter (LABEL="Attn: Mr Lee\n...") would end the header
        // for a reader that looks for the first ":" before unfolding; such a header stays
        // on its first line whole.
        appendFolded(m_line, nameAndParams.contains(u':') ? nameAndParams.size() + 1 : 0);
    }

    // Appends the line folded at 75 octets (LF and a space), never inside a character;
    // the first unbreakable units are kept together on the first line.
    void appendFolded(QStringView line, qsizetype unbreakable = 0)
    {
        // 25 UTF-16 units are at most 75 UTF-8 octets: most lines need no counting.
        if (line.size() <= maxLineOctets / 3) {
            m_text += line;
            m_text += QLatin1String("\r\n");
            return;
        }
        qsizetype octets = unbreakable > 0 ? line.first(unbreakable).toUtf8().size() : 0;
        qsizetype chunkStart = 0;
        qsizetype i = unbreakable;
        while (i < line.size()) {
            const char16_t c = line[i].unicode();
            int length = 1;
            int units = 1;
            if (c >= 0x800) {
                length = 3;
                if (QChar::isHighSurrogate(c) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
                    length = 4;
                    units = 2;
                }
            } else if (c >= 0x80) {
                length = 2;
            }
            if (octets + length > maxLineOctets && i > chunkStart) {
                // A continuation never begins with a blank: 2.1 readers unfold by
                // dropping every blank there ("by engine" would read "byengine"), so
                // the break moves back before the last character that is no blank.
                qsizetype at = i;
                while (at > std::max(chunkStart + 1, unbreakable)
                    && (line[at] == u' ' || line[at] == u'\t' || line[at].isLowSurrogate()))
                    --at;
                if (at != i && line[at] != u' ' && line[at] != u'\t' && !line[at].isLowSurrogate()) {
                    m_text += line.mid(chunkStart, at - chunkStart);
                    m_text += QLatin1String("\r\n ");
                    chunkStart = at;
                    octets = 1 + line.mid(at, i - at).toUtf8().size();
                    continue; // line[i] is measured again
                }
                m_text += line.mid(chunkStart, i - chunkStart);
                m_text += QLatin1String("\r\n ");
                chunkStart = i;
                octets = 1;
            }
            octets += length;
            i += units;
        }
        m_text += line.mid(chunkStart);
        m_text += QLatin1String("\r\n");
    }

    TvCardVersion m_params; // the dialect of the parameters: vvNone is written as 3.0
    QString m_text;
    QString m_line;
    int m_nextGroup = 1;
};

} // namespace

// ---------------------------------------------------------------------------------------
// What a card gives beyond the classic fields: item groups, labels and kept parameters,
// further values of ORG, NICKNAME, TITLE, ROLE and NOTE, URLs with their types (written
// with the classic fields, where a single URL stands), IM,
// GENDER, birthdays and events as written, related people, and the properties kept as
// read. A 4.0 property is written "X-" and its name before 4.0 (X-ANNIVERSARY), which the
// reader takes back.

static const char *const s_newerNames[]
    = { "KIND", "GENDER", "ANNIVERSARY", "RELATED", "LANG", "MEMBER", "CLIENTPIDMAP", "XML", "CALADRURI" };

static QString versionName(const QString &name, const CardBuilder &card)
{
    if (!card.is40()) {
        for (const char *newer : s_newerNames)
            if (name.compare(QLatin1String(newer), Qt::CaseInsensitive) == 0)
                return QStringLiteral("X-") + name;
    }
    // Any other name the version lacks (2.1 NICKNAME, 4.0 LABEL), which its reader takes back.
    return vCardVersionLacks(card.params(), name) ? QStringLiteral("X-") + name : name;
}

// A kept parameter value: as read when it is such a list; otherwise a double quote made
// "'" (it cannot stand inside one), line breaks "\n", and the whole in double quotes when
// it holds ":" or ";". A comma list stays a list.
static QString keptParameterValue(const QString &value)
{
    if (value.contains(u'"') && TvProperty::IsQuotedList(value))
        return value;
    QString text = value;
    text.replace(u'"', u'\'').replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    text.replace(u'\r', QLatin1String("\\n")).replace(u'\n', QLatin1String("\\n")).remove(QChar(u'\0'));
    return text.contains(u':') || text.contains(u';') ? u'"' + text + u'"' : text;
}

// The parameters as ";NAME=VALUE"; a bare 2.1 word is TYPE=word from 3.0 on, and a 2.1
// card writes a TYPE list as bare words.
static QString keptParameters(const TvParameters &parameters, const CardBuilder &card)
{
    QString text;
    for (const TvParameter &parameter : parameters) {
        const bool type
            = parameter.Name.isEmpty() || parameter.Name.compare(QLatin1String("TYPE"), Qt::CaseInsensitive) == 0;
        // Plain ASCII words only: a quoted item, one holding ":" or ";", or one that is no
        // 2.1 word (TYPE=费, which a 2.1 reader refuses bare) stays TYPE=...
        const bool plainWords = std::none_of(parameter.Value.begin(), parameter.Value.end(), [](QChar c) {
            return c == u'"' || c == u':' || c == u';' || c == u'=' || c.unicode() <= 32 || c.unicode() >= 127;
        });
        if (card.is21() && type && plainWords) {
            for (const QString &word : parameter.Value.split(u',', Qt::SkipEmptyParts))
                text += u';' + word;
        } else {
            text += u';' + (parameter.Name.isEmpty() ? QStringLiteral("TYPE") : parameter.Name) + u'='
                + keptParameterValue(parameter.Value);
        }
    }
    return text;
}

// A one-value property's name with the parameters kept from its line (FN;LANGUAGE=de).
static QString fieldHead(const TvContact &contact, const QString &name, const CardBuilder &card)
{
    return versionName(name, card) + keptParameters(contact.FieldParameters(name), card);
}

// An item's header: its group before the name, its kept parameters after the others.
static QString itemHead(const QString &group, const TvItem &item, const QString &head, const CardBuilder &card)
{
    const QString params = keptParameters(item.Parameters(), card);
    return group.isEmpty() ? head + params : group + u'.' + head + params;
}

// item1.X-ABLabel:Private after the item's line.
static void writeItemLabel(CardBuilder &card, const QString &group, const TvItem &item)
{
    if (!item.Label().isEmpty())
        card.text(group + QStringLiteral(".X-ABLabel"), item.Label());
}

// The first number after every "itemN" group of the card: new groups take it and on.
static int firstFreeGroup(const TvContact &contact)
{
    int last = 0;
    const auto take = [&last](const QString &group) {
        if (group.startsWith(QLatin1String("item"), Qt::CaseInsensitive))
            last = std::max(last, group.sliced(4).toInt());
    };
    contact.ForEachGroupedItem([&take](const TvItem &item) { take(item.Group()); });
    for (const TvProperty *property : contact.OtherProperties())
        take(property->Group());
    return last + 1;
}

// ORG: the name and every unit.
static void writeOrganization(CardBuilder &card, const QStringList &units, const QString &head = QStringLiteral("ORG"))
{
    if (units.isEmpty() || (units.size() == 1 && units[0].isEmpty()))
        return;
    if (units.size() == 1) {
        card.text(head, units[0]);
        return;
    }
    std::vector<const QString *> parts;
    for (const QString &unit : units)
        parts.push_back(&unit);
    card.structured(head, parts);
}

static void writeFirstOrganization(CardBuilder &card, const TvContact &contact)
{
    writeOrganization(card, contact.Organizations().value(0), fieldHead(contact, QStringLiteral("ORG"), card));
}

// A date as written: VALUE=text for text, Apple's placeholder year named.
static void writeDate(CardBuilder &card, const QString &head, const TvPartialDate &date)
{
    if (date.IsText()) {
        card.text(head + QStringLiteral(";VALUE=text"), date.Text());
        return;
    }
    QString name = head;
    if (date.OmittedYear() != 0)
        name += QStringLiteral(";X-APPLE-OMIT-YEAR=%1").arg(date.OmittedYear());
    card.text(name, date.Text(), Escaping::AsIs);
}

static void writeBirthDay(CardBuilder &card, const TvContact &contact)
{
    const TvPartialDate date = contact.BirthDate();
    if (date.isEmpty())
        return;
    const QString head = fieldHead(contact, QStringLiteral("BDAY"), card);
    if (date.ToDate() != 0 && !date.HasTime() && date.OmittedYear() == 0)
        card.line(head, DateTovCardStr(contact.BirthDay()));
    else
        writeDate(card, head, date);
}

static void writeWebsite(CardBuilder &card, const TvWebsite &website)
{
    const QString group = card.groupFor(website);
    const QString head = QStringLiteral("URL") + GetTypeParam(website.WebsiteType, card.params())
        + GetPrefParam(website.Preferred, card.params());
    card.text(itemHead(group, website, head, card), website.URL, Escaping::Uri);
    writeItemLabel(card, group, website);
}

static void writeImpp(CardBuilder &card, const TvImpp &impp)
{
    const QString group = card.groupFor(impp);
    const QString head = versionName(impp.Property, card) + GetTypeParam(impp.ImppType, card.params())
        + GetPrefParam(impp.Preferred, card.params());
    const bool uri = impp.Property.compare(QLatin1String("IMPP"), Qt::CaseInsensitive) == 0;
    card.text(itemHead(group, impp, head, card), impp.Address, uri ? Escaping::Uri : Escaping::Text);
    writeItemLabel(card, group, impp);
}

static void writeEvent(CardBuilder &card, const TvEvent &event)
{
    const QString group = card.groupFor(event);
    writeDate(card, itemHead(group, event, versionName(event.Property, card), card), event.Date);
    writeItemLabel(card, group, event);
}

// RELATED and Apple's X-ABRELATEDNAMES say the relation in TYPE; the vendors' other
// lines by their name.
static void writeRelated(CardBuilder &card, const TvRelated &related)
{
    const QString group = card.groupFor(related);
    const bool standard = related.Property.compare(QLatin1String("RELATED"), Qt::CaseInsensitive) == 0;
    const bool typed
        = standard || related.Property.compare(QLatin1String("X-ABRELATEDNAMES"), Qt::CaseInsensitive) == 0;
    QString head = versionName(related.Property, card);
    if (typed && !related.RelationType.isEmpty())
        head += QStringLiteral(";TYPE=") + keptParameterValue(related.RelationType);
    const bool text = std::any_of(related.Parameters().begin(), related.Parameters().end(), [](const TvParameter &p) {
        return p.Name.compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0
            && p.Value.compare(QLatin1String("text"), Qt::CaseInsensitive) == 0;
    });
    card.text(itemHead(group, related, head, card), related.Value, standard && !text ? Escaping::Uri : Escaping::Text);
    writeItemLabel(card, group, related);
}

static bool isBinaryByDefault(const QString &name)
{
    for (const char *binary : { "KEY", "SOUND", "LOGO", "PHOTO" })
        if (name.compare(QLatin1String(binary), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

static bool hasValueParameter(const TvProperty &property)
{
    const TvParameters parameters = property.Parameters();
    return std::any_of(parameters.begin(), parameters.end(),
        [](const TvParameter &p) { return p.Name.compare(QLatin1String("VALUE"), Qt::CaseInsensitive) == 0; });
}

// A scheme and its ":" (https:, mailto:, data:): the value is a URI.
static const QRegularExpression s_uri(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:\\S"));

// The media type of base64 data by its parameters: MEDIATYPE or a TYPE that is one, taken
// out of them, or a type word such as PNG or X509, which stays (the reader takes it back
// with the data: URI); empty when they name none.
static QString takeMediaType(TvParameters &parameters)
{
    QString mediaType;
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        TvParameter &parameter = parameters[i];
        if (parameter.Name.compare(QLatin1String("MEDIATYPE"), Qt::CaseInsensitive) == 0) {
            mediaType = parameter.Value;
            parameters.remove(i--);
            continue;
        }
        const bool type
            = parameter.Name.isEmpty() || parameter.Name.compare(QLatin1String("TYPE"), Qt::CaseInsensitive) == 0;
        if (!type || !mediaType.isEmpty())
            continue;
        QStringList words = parameter.Value.split(u',');
        for (qsizetype w = 0; w < words.size() && mediaType.isEmpty(); ++w) {
            mediaType = words[w].contains(u'/') ? words[w] : MediaTypeOfWord(words[w]);
            if (words[w].contains(u'/'))
                words.remove(w);
        }
        if (words.isEmpty())
            parameters.remove(i--);
        else
            parameter.Value = words.join(u',');
    }
    return mediaType.toLower();
}

// A kept property as read; base64 data with the version's ENCODING word, in 4.0 (which has
// no ENCODING) as a data: URI of the media type its parameters name.
static void writeOtherProperty(CardBuilder &card, const TvProperty &property)
{
    const QString group = property.Group();
    QString head = group.isEmpty() ? QString() : group + u'.';
    if (property.Base64 && card.is40()) {
        TvParameters parameters = property.Parameters();
        const QString mediaType = takeMediaType(parameters);
        head += versionName(property.Name(), card) + keptParameters(parameters, card);
        card.line(head, QStringLiteral("data:") + mediaType + QStringLiteral(";base64,") + property.Value);
        return;
    }
    head += versionName(property.Name(), card) + keptParameters(property.Parameters(), card);
    if (property.Base64) {
        head += card.is21() ? QStringLiteral(";ENCODING=BASE64") : QStringLiteral(";ENCODING=b");
        card.line(head, property.Value);
        // 2.1 base64 data runs on until an empty line: without one the next property's
        // line would be read as more data.
        if (card.is21())
            card.raw(QStringLiteral("\r\n"));
        return;
    }
    // A KEY, SOUND or LOGO that is a URI (4.0's default) is binary data before 4.0 unless
    // its VALUE says otherwise: readers would take the URL for a key's text and lose it.
    if (!card.is40() && isBinaryByDefault(property.Name()) && !hasValueParameter(property)
        && s_uri.match(property.Value).hasMatch())
        head += card.is21() ? QStringLiteral(";VALUE=URL") : QStringLiteral(";VALUE=uri");
    // 2.1 has no "\n": its line breaks are quoted-printable.
    if (card.is21() && property.Value.contains(QLatin1String("\\n"))) {
        card.text(head, QString(property.Value).replace(QLatin1String("\\n"), QLatin1String("\r\n")), Escaping::AsIs);
        return;
    }
    card.text(head, property.Value, Escaping::AsIs);
}

static void writeNote(CardBuilder &card, const QStringList &note, const QString &head = QStringLiteral("NOTE"));

static bool isLabel(const TvProperty &property)
{
    return property.Name().compare(QLatin1String("LABEL"), Qt::CaseInsensitive) == 0;
}

static bool isPhoto(const TvProperty &property)
{
    return property.Name().compare(QLatin1String("PHOTO"), Qt::CaseInsensitive) == 0;
}

static void writeFurtherProperties(CardBuilder &card, const TvContact &contact)
{
    for (const QString &nickName : contact.NickNames().mid(1))
        card.text(versionName(QStringLiteral("NICKNAME"), card), nickName, Escaping::TextList);
    for (const QStringList &units : contact.Organizations().mid(1))
        writeOrganization(card, units);
    for (const QString &title : contact.JobTitles().mid(1))
        card.text(QStringLiteral("TITLE"), title);
    for (const QString &role : contact.Professions().mid(1))
        card.text(QStringLiteral("ROLE"), role);
    for (const QStringList &note : contact.Notes().mid(1))
        writeNote(card, note);
    if (!contact.Gender().isEmpty())
        card.text(versionName(QStringLiteral("GENDER"), card), contact.Gender(), Escaping::AsIs);
    for (const TvImpp *impp : contact.Impps())
        writeImpp(card, *impp);
    for (const TvEvent *event : contact.Events())
        writeEvent(card, *event);
    for (const TvRelated *related : contact.Related())
        writeRelated(card, *related);
    for (const TvProperty *property : contact.OtherProperties())
        if (!isLabel(*property) && !isPhoto(*property))
            writeOtherProperty(card, *property);
}

// A PHOTO after the card's own photo, which a reader takes from the first PHOTO line.
static void writeKeptPhotos(CardBuilder &card, const TvContact &contact)
{
    for (const TvProperty *property : contact.OtherProperties())
        if (isPhoto(*property))
            writeOtherProperty(card, *property);
}

// A LABEL that belonged to no address goes before the addresses, where no reader takes
// it for an address's label.
static void writeKeptLabels(CardBuilder &card, const TvContact &contact)
{
    for (const TvProperty *property : contact.OtherProperties())
        if (isLabel(*property))
            writeOtherProperty(card, *property);
}

// ---------------------------------------------------------------------------------------
// The classic fields

// N's value as the card had it, when it holds an escaped comma (a comma of the name, not a
// separator of a part's values) and its parts are still the contact's; otherwise empty.
static QString nameAsWritten(const TvContact &contact)
{
    const QString &value = contact.NameAsWritten();
    if (value.isEmpty() || value.contains(u'\r') || value.contains(u'\n') || value.contains(QChar(u'\0')))
        return QString();
    QStringList parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\')
            ++i;
        else if (value[i] == u';')
            parts.append(value.sliced(start, i - start)), start = i + 1;
    }
    parts.append(value.sliced(std::min(start, value.size())));
    const QString *const fields[] = { &contact.LastName(), &contact.FirstName(), &contact.MiddleName(),
        &contact.NamePrefix(), &contact.NameSuffix() };
    parts.resize(std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i)
        if (UnescapeText(parts[i]) != *fields[i])
            return QString();
    return parts.join(u';');
}

// N is required before 4.0 and FN from 3.0 on: a card without a full name gets one made
// of the given and family names there. What a version does not require is written only
// when the contact holds it.
static void writeName(CardBuilder &card, const TvContact &contact)
{
    const bool hasName = !(contact.LastName().isEmpty() && contact.FirstName().isEmpty()
        && contact.MiddleName().isEmpty() && contact.NamePrefix().isEmpty() && contact.NameSuffix().isEmpty());
    // 4.0 has no SORT-STRING property: the sort string is N's SORT-AS parameter.
    QString head = fieldHead(contact, QStringLiteral("N"), card);
    if (card.is40() && !contact.SortString().isEmpty())
        head += QLatin1String(";SORT-AS=") + caretParamValue(contact.SortString());
    // A comma in a name part separates its values ("Richter,James" are two additional
    // names), so it is not escaped.
    const QString asWritten = card.is21() ? QString() : nameAsWritten(contact);
    if (!asWritten.isEmpty())
        card.line(head, asWritten);
    else if (!card.is40() || hasName || !contact.SortString().isEmpty())
        card.structured(head,
            { &contact.LastName(), &contact.FirstName(), &contact.MiddleName(), &contact.NamePrefix(),
                &contact.NameSuffix() },
            Escaping::TextList);
    if (card.is21() && contact.FullName().trimmed().isEmpty())
        return;
    const QString fullName = contact.FullName().trimmed().isEmpty()
        ? QString(contact.FirstName() + u' ' + contact.LastName()).trimmed()
        : contact.FullName();
    card.text(fieldHead(contact, QStringLiteral("FN"), card), fullName);
}

// The one-value properties between FN and CATEGORIES; an empty field gives no line.
static void writeSimpleProperties(CardBuilder &card, const TvContact &contact, const QString &prodId)
{
    if (!contact.ID().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("UID"), card), contact.ID(), Escaping::AsIs);
    if (!contact.NickName().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("NICKNAME"), card), contact.NickName(), Escaping::TextList);
    writeFirstOrganization(card, contact);
    if (!contact.JobTitle().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("TITLE"), card), contact.JobTitle());
    if (!contact.Profession().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("ROLE"), card), contact.Profession());
    // The URLs where the one web page of a card stands: a card read back writes its
    // URLs in the same place.
    if (contact.Websites().isEmpty() && !contact.WebsiteURL().isEmpty())
        card.text(QStringLiteral("URL"), contact.WebsiteURL(), Escaping::Uri);
    for (const TvWebsite *website : contact.Websites())
        writeWebsite(card, *website);
    if (!contact.Source().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("SOURCE"), card), contact.Source());
    // 3.0 reads TZ as a UTC offset unless told: a zone name says VALUE=text.
    if (!contact.TimeZone().isEmpty()) {
        static const QRegularExpression offset(QStringLiteral("^[+-]\\d\\d(:?\\d\\d)?$"));
        const bool text30 = card.params() == vv30 && !offset.match(contact.TimeZone().trimmed()).hasMatch();
        const QString head = fieldHead(contact, QStringLiteral("TZ"), card);
        card.text(text30 ? head + QStringLiteral(";VALUE=text") : head, contact.TimeZone());
    }
    writeBirthDay(card, contact);
    // A revision only as the card had it: the time of writing would be a value the card
    // never held, and two runs would give different files. 4.0 takes the basic form.
    if (contact.Updated() != 0) {
        QString revision = DateTimeTovCardStr(contact.Updated());
        if (card.is40())
            revision.remove(u'-').remove(u':');
        card.line(fieldHead(contact, QStringLiteral("REV"), card), revision);
    }
    if (!prodId.isEmpty())
        card.text(QStringLiteral("PRODID"), prodId, Escaping::AsIs);
}

// Categories are one list value: items joined by "," with their own commas escaped.
// Empty items are left out (an empty value between two commas means nothing).
static void writeCategories(CardBuilder &card, const QStringList &categories, const QString &head)
{
    QString value;
    for (const QString &category : categories) {
        if (category.isEmpty())
            continue;
        if (!value.isEmpty())
            value += u',';
        value += escapeValue(category, Escaping::Text, !card.is21());
    }
    if (value.isEmpty())
        return;
    if (card.is21() && needsQuotedPrintable(value))
        card.quotedPrintable(head, value);
    else
        card.line(head, value);
}

// The note's lines as joinedLines gives them: in 2.1 quoted-printable with CR LF breaks,
// in the others escaped with "\n".
static void writeNote(CardBuilder &card, const QStringList &note, const QString &head)
{
    if (joinedLines(note, QLatin1String("\n")).isEmpty())
        return; // no text: nothing a reader would read back
    if (card.is21())
        card.quotedPrintable(head, escapeValue(joinedLines(note, QLatin1String("\r\n")), Escaping::Text, false));
    else
        card.line(head, escapeValue(joinedLines(note, QLatin1String("\n")), Escaping::Text, true));
}

// No GEO line when either coordinate is 0: the model's "no position".
static void writeGeo(CardBuilder &card, const TvGeoLocation &geo, const QString &head)
{
    if (geo.Latitude == 0 || geo.Longitude == 0)
        return;
    if (card.is40())
        card.line(head, QStringLiteral("geo:") + FloatTovCardStr(geo.Latitude) + u',' + FloatTovCardStr(geo.Longitude));
    else
        card.line(head, FloatTovCardStr(geo.Latitude) + u';' + FloatTovCardStr(geo.Longitude));
}

// The card's own sort string only (4.0 writes it as N's SORT-AS).
static void writeSortString(CardBuilder &card, const TvContact &contact)
{
    if (!card.is40() && !contact.SortString().isEmpty())
        card.text(fieldHead(contact, QStringLiteral("SORT-STRING"), card), contact.SortString());
}

// In 4.0 the label is the ADR's LABEL parameter; before 4.0 a LABEL line follows the ADR,
// with the same type and preference, by which readers tell which address it labels.
static void writeAddress(CardBuilder &card, const TvAddress &address)
{
    const QString group = card.groupFor(address);
    const QString params
        = GetPrefParam(address.Preferred, card.params()) + GetTypeParam(address.AddressType, card.params());
    QString head = itemHead(group, address, QStringLiteral("ADR") + params, card);
    const bool hasLabel = !joinedLines(address.MailingLabel, QLatin1String("\n")).isEmpty();
    if (card.is40() && hasLabel)
        head += QLatin1String(";LABEL=\"") + labelParamValue(address.MailingLabel) + u'"';
    card.structured(head,
        { &address.POBox, &address.Number, &address.Street, &address.City, &address.Region, &address.PostCode,
            &address.Country });
    writeItemLabel(card, group, address);
    if (card.is40() || !hasLabel)
        return;
    if (card.is21()) {
        card.quotedPrintable(QStringLiteral("LABEL") + params,
            escapeValue(joinedLines(address.MailingLabel, QLatin1String("\r\n")), Escaping::Text, false));
    } else {
        card.line(QString(QStringLiteral("LABEL") + params),
            escapeValue(joinedLines(address.MailingLabel, QLatin1String("\n")), Escaping::Text, true));
    }
}

// The kinds of line: 2.1 gives each its own parameter (TEL;VOICE;CELL), the others one
// TYPE list (TEL;TYPE=VOICE,CELL).
static void writePhone(CardBuilder &card, const TvPhone &phone)
{
    QString head = QStringLiteral("TEL");
    bool first = true;
    for (int kind = ptText; kind <= ptTextPhone; ++kind) {
        if (!phone.PhoneType.contains(static_cast<TvPhoneType>(kind)))
            continue;
        head += card.is21() ? QStringLiteral(";") : first ? QStringLiteral(";TYPE=") : QStringLiteral(",");
        head += QLatin1String(phoneTypeWords[kind]);
        first = false;
    }
    head += GetPrefParam(phone.Preferred, card.params()) + GetTypeParam(phone.FieldType, card.params());
    const QString group = card.groupFor(phone);
    card.text(itemHead(group, phone, head, card), phone.PhoneNumber);
    writeItemLabel(card, group, phone);
}

static void writeEmail(CardBuilder &card, const TvEmail &email)
{
    // 4.0 has no INTERNET type: every e-mail address is one.
    const QString head = (card.is21()          ? QStringLiteral("EMAIL;INTERNET")
                                 : card.is40() ? QStringLiteral("EMAIL")
                                               : QStringLiteral("EMAIL;TYPE=INTERNET"))
        + GetPrefParam(email.Preferred, card.params()) + GetTypeParam(email.EmailType, card.params());
    const QString group = card.groupFor(email);
    card.text(itemHead(group, email, head, card), email.EmailAddress);
    writeItemLabel(card, group, email);
}

static void writeSocialItem(CardBuilder &card, const TvSocialItem &item)
{
    card.text(QStringLiteral("X-SOCIALPROFILE;type=") + paramValue(item.Service) + QStringLiteral(";x-user=")
            + paramValue(item.User),
        item.URI, Escaping::Uri);
}

// A photo given by reference is written as its URI (2.1 VALUE=URL, 3.0 VALUE=URI, 4.0 a
// URI value of its media type). Inline data is base64 in lines of 74 characters, each led
// by a space (a folded line): 2.1 ENCODING=BASE64 ended by an empty line, 3.0 ENCODING=b,
// 4.0 a data: URI. Kept text that is itself a data URI is written as it is.
static void writePhoto(CardBuilder &card, const TvContact &contact, const QString &base64)
{
    QString word = QLatin1String(imageWords[contact.PhotoType() <= itPNG ? contact.PhotoType() : itJPEG]);
    if (contact.PhotoEncoding() == feExternalURL && !contact.PhotoURL().isEmpty()) {
        QString head;
        if (card.is21())
            head = QStringLiteral("PHOTO;VALUE=URL;TYPE=") + word;
        else if (card.is40())
            head = QStringLiteral("PHOTO;MEDIATYPE=image/") + word.toLower();
        else
            head = QStringLiteral("PHOTO;VALUE=URI;TYPE=") + word;
        card.text(head, contact.PhotoURL(), Escaping::Uri);
        return;
    }
    if (base64.isEmpty())
        return;
    // A decoded picture says what it is, whatever the parameters it was read with said
    // (PHOTO;TYPE=HOME;ENCODING=b holds a PNG).
    const TGraphicKind kind = contact.Photo().kind();
    if (!contact.Photo().isEmpty()
        && (kind == TGraphicKind::Png || kind == TGraphicKind::Gif || kind == TGraphicKind::Jpeg))
        word = QLatin1String(kind == TGraphicKind::Png ? "PNG" : kind == TGraphicKind::Gif ? "GIF" : "JPEG");
    QString text;
    if (card.is21())
        text = QStringLiteral("PHOTO;ENCODING=BASE64;TYPE=") + word + u':';
    else if (!card.is40())
        text = QStringLiteral("PHOTO;ENCODING=b;TYPE=") + word + u':';
    else if (base64.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        text = QStringLiteral("PHOTO:");
    else
        text = QStringLiteral("PHOTO:data:image/") + word.toLower() + QLatin1String(";base64,");
    text += QLatin1String("\r\n");
    const qsizetype lines = (base64.size() + photoLineLength - 1) / photoLineLength;
    text.reserve(text.size() + base64.size() + lines * 3 + 2);
    for (qsizetype start = 0; start < base64.size(); start += photoLineLength) {
        text += u' ';
        text += QStringView(base64).mid(start, photoLineLength);
        text += QLatin1String("\r\n");
    }
    if (card.is21())
        text += QLatin1String("\r\n");
    card.raw(text);
}

static QString contactText(const TvContact &contact, TvCardVersion version, const QString &prodId, const QString &photo)
{
    CardBuilder card(version);
    card.setFirstFreeGroup(firstFreeGroup(contact));
    card.raw(QStringLiteral("BEGIN:VCARD\r\n"));
    if (version == vv21)
        card.raw(QStringLiteral("VERSION:2.1\r\n"));
    else if (version == vv30)
        card.raw(QStringLiteral("VERSION:3.0\r\n"));
    else if (version == vv40)
        card.raw(QStringLiteral("VERSION:4.0\r\n"));
    writeName(card, contact);
    writeSimpleProperties(card, contact, prodId);
    writeCategories(card, contact.Categories(), fieldHead(contact, QStringLiteral("CATEGORIES"), card));
    writeNote(card, contact.Note(), fieldHead(contact, QStringLiteral("NOTE"), card));
    writeGeo(card, contact.GeoLocation(), fieldHead(contact, QStringLiteral("GEO"), card));
    writeSortString(card, contact);
    writeKeptLabels(card, contact);
    for (const TvAddress *address : contact.Addresses())
        writeAddress(card, *address);
    for (const TvPhone *phone : contact.PhoneNumbers())
        writePhone(card, *phone);
    for (const TvEmail *email : contact.Emails())
        writeEmail(card, *email);
    for (const TvSocialItem *item : contact.SocialProfile())
        writeSocialItem(card, *item);
    writeFurtherProperties(card, contact);
    writePhoto(card, contact, photo);
    writeKeptPhotos(card, contact);
    card.raw(QStringLiteral("END:VCARD"));
    return card.result();
}

// ---------------------------------------------------------------------------------------
// Public helpers

QString GetPrefParam(bool preferred, TvCardVersion version)
{
    if (!preferred)
        return QString();
    if (version == vv40)
        return QStringLiteral(";PREF=1");
    return version == vv21 ? QStringLiteral(";PREF") : QStringLiteral(";TYPE=PREF");
}

QString GetTypeParam(TvFieldType fieldType, TvCardVersion version)
{
    QString word;
    if (fieldType == ftHome)
        word = QStringLiteral("HOME");
    else if (fieldType == ftWork)
        word = QStringLiteral("WORK");
    if (version == vvNone)
        return word.isEmpty() ? QStringLiteral("OTHER") : word;
    if (word.isEmpty())
        return word;
    return (version == vv21 ? QStringLiteral(";") : QStringLiteral(";TYPE=")) + word;
}

QString ContactToString(const TvContact &contact, const QString &prodId)
{
    return contactText(contact, contact.vCardVersion(), prodId, photoBase64(contact));
}

QString ContactToString(const TvContact &contact, TvCardVersion version, const QString &prodId)
{
    return contactText(contact, version, prodId, photoBase64(contact));
}

// ---------------------------------------------------------------------------------------
// Files

// Thrown while writing cards: the device's reason, for the caller to name the target.
struct WriteFailure
{
    QString reason;
};

static void writeBytes(QIODevice &device, const QByteArray &bytes)
{
    if (device.write(bytes) != bytes.size())
        throw WriteFailure { device.errorString() };
}

// Writes the cards, each followed by CR LF, as UTF-8 without a byte-order mark, a batch
// of cards at a time: workers make the batches' bytes while this thread writes the ones
// before them in order, so the file's text is never whole. The workers only read the
// contacts; with encoded true their photo texts are already fresh (EncodePhoto ran on
// this thread before). Card by card on this thread, the generated files to vCard (whole
// conversions, interleaved, median of 5, load average 5-7 on 15 cores) took 1.01 s for
// 100,000 contacts on 15 cores and 1.21 s pinned to two, 10.8 s and 12.8 s for
// 1,000,000; in batches 0.29, 0.72, 3.4 and 7.5 s, at the same peak memory. Of that,
// the batches alone gave 1.12 -> 0.68 s (100,000, 15 cores); the rest came from
// revisions taken apart without a local time (DateTimeTovCardStr), whose lock the
// workers queued on.
static void writeCards(QIODevice &device, const QList<const TvContact *> &contacts,
    std::optional<TvCardVersion> version, const QString &prodId, bool encoded,
    const std::function<void(qsizetype, qsizetype)> &progress = {})
{
    // CardsPerBatch: enough cards to keep a worker busy a while, few enough that the ring
    // of batches waiting to be written stays small. Pinned to two cores the peak memory
    // is reached while writing: with 256 cards a batch it was 1 MiB above the card by card
    // writer's (190 MiB), with 64 within the noise.
    const qsizetype batchCount = (contacts.size() + CardsPerBatch - 1) / CardsPerBatch;
    OrderedBatches<QByteArray> batches(batchCount, [&](qsizetype batch, QByteArray &bytes, int) {
        bytes.resize(0); // the slot's room is kept for the next batch
        const qsizetype first = batch * CardsPerBatch;
        for (qsizetype i = first; i < std::min(first + CardsPerBatch, contacts.size()); ++i) {
            const TvContact &contact = *contacts.at(i);
            bytes += contactText(contact, version.value_or(contact.vCardVersion()), prodId,
                encoded ? keptPhotoBase64(contact) : photoBase64(contact))
                         .toUtf8();
            bytes += "\r\n";
        }
    });
    for (qsizetype batch = 0; batch < batchCount; ++batch) {
        writeBytes(device, batches.take(batch));
        if (progress && batch % 16 == 15)
            progress((batch + 1) * CardsPerBatch, contacts.size());
    }
    if (progress)
        progress(contacts.size(), contacts.size());
}

// Writes the file through the one atomic output: a failure leaves an existing file as it
// was and no partial file. Every message names the file.
static void writeAtomically(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    const auto fail = [&fileName](const char *what, const QString &reason) {
        return EvCardError(
            QStringLiteral("Cannot %1 the vCard file \"%2\": %3").arg(QLatin1String(what), fileName, reason));
    };
    try {
        OutputFile::writeAtomically(fileName, overwrite, write);
    } catch (const OutputFile::EOutputFileError &e) {
        using Cause = OutputFile::EOutputFileError::Cause;
        const bool created = e.cause() == Cause::Exists || e.cause() == Cause::Write;
        throw fail(created ? "write" : "create", e.reason());
    } catch (const WriteFailure &failure) {
        throw fail("write", failure.reason);
    }
}

void SaveContactsToFile(const QList<const TvContact *> &contacts, const QString &fileName,
    std::optional<TvCardVersion> version, const QString &prodId, bool overwrite)
{
    writeAtomically(fileName, overwrite, [&](QIODevice &file) { writeCards(file, contacts, version, prodId, false); });
}

void SaveContactsToStream(const QList<const TvContact *> &contacts, QIODevice &device,
    std::optional<TvCardVersion> version, const QString &prodId,
    const std::function<void(qsizetype done, qsizetype total)> &progress)
{
    try {
        writeCards(device, contacts, version, prodId, false, progress);
    } catch (const WriteFailure &failure) {
        throw EvCardError(failure.reason);
    }
}

// The contacts with their base64 photo text refreshed from the pictures, as the card
// writes them.
static QList<const TvContact *> contactsToWrite(TvContactsCollection &contacts)
{
    QList<const TvContact *> list;
    list.reserve(contacts.Count());
    for (TvContact *contact : contacts) {
        contact->EncodePhoto();
        list.append(contact);
    }
    return list;
}

QString TvCard::SaveToString()
{
    QString text;
    for (const TvContact *contact : contactsToWrite(m_contacts)) {
        text += contactText(*contact, contact->vCardVersion(), ProdID, keptPhotoBase64(*contact));
        text += QLatin1String("\r\n");
    }
    return text;
}

void TvCard::SaveToStream(QIODevice &stream)
{
    const QList<const TvContact *> contacts = contactsToWrite(m_contacts);
    // The stream is emptied first: what it held before is not part of the cards.
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(&stream))
        buffer->buffer().clear();
    if (!stream.isSequential())
        stream.seek(0);
    try {
        writeCards(stream, contacts, std::nullopt, ProdID, true);
    } catch (const WriteFailure &failure) {
        throw EvCardError(QStringLiteral("Cannot write the vCard text: %1").arg(failure.reason));
    }
}

void TvCard::SaveToFile(const QString &fileName)
{
    const QList<const TvContact *> contacts = contactsToWrite(m_contacts);
    writeAtomically(fileName, true, [&](QIODevice &file) { writeCards(file, contacts, std::nullopt, ProdID, true); });
}

// One card, ended by CR LF. Written as UTF-8 like the other outputs: the legacy code page
// would turn every letter outside it (a Greek or Chinese name) into "?".
void TvCard::SaveToFile(const QString &fileName, TvContact *vContact)
{
    if (!vContact)
        throw EvCardError(QStringLiteral("No contact to write to the vCard file \"%1\"").arg(fileName));
    vContact->EncodePhoto();
    writeAtomically(
        fileName, true, [&](QIODevice &file) { writeCards(file, { vContact }, std::nullopt, ProdID, true); });
}
