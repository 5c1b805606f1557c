// SPDX-License-Identifier: GPL-3.0-or-later
// The meaning half of the vCard reader: takes a text's property lines from
// VCardLineReader and fills one TvContact per card, one small function per property; and
// the TvCard reading operations, which read a file in parts (vCardReaderParts.cpp) or in
// one pass, in UTF-8 or the legacy code page (vCardTextEncoding.cpp).
//
// Nothing of a card is dropped: single fields take the first line that sets them (a later
// one, and the parameters they have no place for, are kept as read); EMAIL,
// TEL, ADR, URL, IMPP, X-SOCIALPROFILE, the dated events and the related people append one
// item per line in file order, and so do repeated NICKNAME, ORG, TITLE, ROLE and NOTE
// lines; a group's X-ABLabel names its item; every other property is kept as read. Nothing
// in a value stops the load: a revision or position that does not convert is kept as
// written, a birthday that is no whole date is kept as written, a photo of unknown kind
// leaves the picture empty (its base64 text is kept for writing).
#include "vCardReader.h"
#include "CodePage.h"
#include "InputFile.h"
#include "MappedFileGuard.h"
#include "PageReleaser.h"
#include "SharedTexts.h"
#include "vCard.h"
#include "vCardBase64.h"
#include "vCardEncodings.h"
#include "vCardLineReader.h"
#include "vCardReaderParts.h"
#include "vCardTextEncoding.h"

#include <QFile>
#include <QFileDevice>
#include <QScopeGuard>

#include <algorithm>
#include <cctype>
#include <deque>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------------------
// Messages

static QString sourceLabel(const QString &sourceName)
{
    return sourceName.isEmpty() ? QStringLiteral("the vCard data") : QStringLiteral("\"%1\"").arg(sourceName);
}

static QString cannotOpenMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, reason);
}

// Names the line of the first byte that is not UTF-8, counted only now that reading failed.
static QString invalidUtf8Message(const QString &sourceName, QByteArrayView text)
{
    const qsizetype invalid = VCardFirstInvalidUtf8(text);
    if (invalid < 0) // not reached: the look-ahead and this scan agree on what UTF-8 is
        return QStringLiteral("Cannot read %1: it begins with a UTF-8 byte-order mark but is not valid UTF-8 text")
            .arg(sourceLabel(sourceName));
    return QStringLiteral("Cannot read %1: it begins with a UTF-8 byte-order mark but line %2 is not valid UTF-8 text")
        .arg(sourceLabel(sourceName))
        .arg(VCardLineNumberAt(text, invalid));
}

static QString cannotReadMessage(const QString &sourceName, const QString &reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(sourceLabel(sourceName), reason);
}

namespace {

// ---------------------------------------------------------------------------------------
// Property lines to contact fields

// Removes characters 0..32 at both ends (what a value's white space is). The text is only
// read (at(), not []): a shared company name stays shared, where a writable [] made each
// card a copy of its own (1,000,000 contacts: 41 MiB less at the peak of the load).
void trimControls(QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    if (begin > 0 || end < text.size())
        text = text.sliced(begin, end - begin);
}

void unescapeInPlace(QString &text)
{
    if (text.contains(u'\\'))
        text = UnescapeText(text);
}

QString withoutScheme(QString text, QLatin1String scheme)
{
    if (text.startsWith(scheme, Qt::CaseInsensitive))
        text.remove(0, scheme.size());
    return text;
}

class ContactReader
{
public:
    ContactReader(TvCard &card, bool utf8, SharedValues &shared)
        : m_card(card)
        , m_utf8(utf8)
        , m_fileDecoder(utf8 ? CodePage::Decoder() : CodePage::Decoder::forCodePage(0))
        , m_shared(shared.texts)
        , m_photos(shared.photos)
    { }
    bool utf8() const { return m_utf8; }

    VCardReadOutcome read(QByteArrayView text, VCardLookAhead &ahead, PageReleaser *releaser = nullptr);
    qsizetype lastProperty() const { return m_lastProperty; }
    bool cardOpen() const { return contact != nullptr; }

    // Value helpers for the property functions.
    QString shared(QByteArrayView utf8);
    QByteArray sharedPhoto(const QByteArray &bytes) { return m_photos.get(bytes); }
    QString sharedText(const VCardProperty &p);
    QString sharedShortText(const VCardProperty &p);
    QByteArrayView utf8Value(const VCardProperty &p);
    QString text(const VCardProperty &p);
    QStringList lines(const VCardProperty &p);
    QString plainText(const VCardProperty &p);
    void components(const VCardProperty &p, QString *const *fields, qsizetype count);
    QString parameterText(const VCardProperty &p, QByteArrayView name);
    // Bytes of the text as they stand, in the file's encoding (UTF-8 or the code page).
    QString fileText(QByteArrayView bytes) { return m_utf8 ? QString::fromUtf8(bytes) : m_fileDecoder.decode(bytes); }

    TvContact *contact = nullptr;
    TvAddress *rememberedAddress = nullptr;

private:
    CodePage::Decoder *valueDecoder(const VCardProperty &p);
    CodePage::Decoder *charsetDecoder(QByteArrayView charset);
    void handle(const VCardProperty &p);
    void dispatch(const VCardProperty &p);

    TvCard &m_card;
    bool m_utf8;
    // A decoder is made once per character set and reading pass, not once per value: a
    // CHARSET value costs a table look-up per byte instead of opening iconv, and a legacy
    // file loads about as fast as the same contacts in UTF-8 (bench_vcard_charset).
    CodePage::Decoder m_fileDecoder; // the legacy code page's, for a text that is not UTF-8
    std::vector<std::pair<QByteArray, CodePage::Decoder>> m_charsets; // by CHARSET, upper case
    CodePage::Decoder m_extraCharset; // one past the sets kept: a file's own CHARSET names
    SharedTexts &m_shared;
    SharedBytes &m_photos;
    QByteArray m_joined; // a value's UTF-8 when it is not one piece of the text (utf8Value)
    qsizetype m_lastProperty = -1; // offset of the last property read
    // The cards around the open one, innermost last; a deque, which moves no block as it
    // grows (cards that never end make it a million long).
    std::deque<TvContact *> m_outerCards;
};

// How a value's bytes are text: a quoted-printable value in its CHARSET (phones write
// CHARSET=UTF-8, Windows-1251, Shift_JIS, ...), otherwise in the file's own encoding;
// a legacy-code-page file's plain values also honour CHARSET. Null for UTF-8.
CodePage::Decoder *ContactReader::valueDecoder(const VCardProperty &p)
{
    const QByteArrayView charset = trimmedView(p.parameter("CHARSET"));
    if (!charset.isEmpty()) {
        if (CodePage::Decoder *decoder = charsetDecoder(charset))
            return decoder;
    }
    return m_utf8 ? nullptr : &m_fileDecoder;
}

// The decoder of a CHARSET value; null when iconv does not know the set. A file names a
// handful of sets: a few are kept, and any past those is made for the value alone.
CodePage::Decoder *ContactReader::charsetDecoder(QByteArrayView charset)
{
    static constexpr size_t s_kept = 8;
    CodePage::Decoder *decoder = nullptr;
    for (auto &[name, kept] : m_charsets) {
        if (equalsNoCase(charset, name)) {
            decoder = &kept;
            break;
        }
    }
    if (!decoder && m_charsets.size() < s_kept)
        decoder = &m_charsets.emplace_back(charset.toByteArray().toUpper(), CodePage::Decoder(charset)).second;
    if (!decoder) {
        m_extraCharset = CodePage::Decoder(charset);
        decoder = &m_extraCharset;
    }
    return decoder->isValid() ? decoder : nullptr;
}

// The value as UTF-8 bytes, quoted-printable undone and decoded from its character set:
// the one piece of a UTF-8 text itself, or else a buffer that every value reuses (valid
// until the next call). A value in a legacy code page is made UTF-8 too, so that every
// value takes the same ways: split as bytes, short texts shared.
QByteArrayView ContactReader::utf8Value(const VCardProperty &p)
{
    if (m_utf8 && !p.quotedPrintable && p.moreCount == 0)
        return p.firstPiece;
    m_joined.resize(0);
    CodePage::Decoder *decoder = m_utf8 && !p.quotedPrintable ? nullptr : valueDecoder(p);
    if (decoder)
        decoder->appendUtf8(p.valueBytes(), m_joined);
    else
        p.appendValueBytes(m_joined); // the pieces joined in place, decoded if need be
    return QByteArrayView(m_joined.constData(), m_joined.size());
}

// The value without the spaces and tabs at its ends, which a folded or padded line leaves
// there; a line break or another control character is the value's own and stays.
QByteArrayView withoutBlanks(QByteArrayView value)
{
    qsizetype begin = 0, end = value.size();
    while (begin < end && (value[begin] == ' ' || value[begin] == '\t'))
        ++begin;
    while (end > begin && (value[end - 1] == ' ' || value[end - 1] == '\t'))
        --end;
    return value.sliced(begin, end - begin);
}

// The value as text, without its end blanks, still escaped.
QString ContactReader::plainText(const VCardProperty &p)
{
    return QString::fromUtf8(withoutBlanks(utf8Value(p)));
}

// A text value: without its end blanks and unescaped, never cut at ";".
QString ContactReader::text(const VCardProperty &p)
{
    QString result = plainText(p);
    unescapeInPlace(result);
    return result;
}

// The lines of a text: split at every line break (CR LF, CR, LF), so that a break at the
// end gives an empty last line and the lines joined by breaks are the text as read
// ("a\n" is "a" and ""). A NUL ends the text; an empty text has no lines.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype nul = text.indexOf(QChar(0));
    const qsizetype end = nul < 0 ? text.size() : nul;
    if (end == 0)
        return lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < end && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(text.mid(start, end - start));
    return lines;
}

// A value of several lines (NOTE, LABEL), one item per line as splitLines gives them:
// the line breaks of a quoted-printable value and the "\n" escapes alike. Its blanks are
// its text: nothing is trimmed.
QStringList ContactReader::lines(const VCardProperty &p)
{
    QString value = QString::fromUtf8(utf8Value(p));
    unescapeInPlace(value);
    return splitLines(value);
}

QString ContactReader::shared(QByteArrayView utf8)
{
    return m_shared.get(utf8);
}

// A text value (as text()) that is likely to repeat across cards.
QString ContactReader::sharedText(const VCardProperty &p)
{
    const QByteArrayView plain = utf8Value(p);
    if (plain.contains('\\'))
        return text(p);
    return shared(withoutBlanks(plain));
}

// A text value (as text()) shared only when it is a few bytes long: values that are
// mostly unique (names, numbers) are not looked up, those of a list of cards that all say
// "Open" or "1" are held once.
QString ContactReader::sharedShortText(const VCardProperty &p)
{
    static constexpr qsizetype s_shortLength = 8;
    const QByteArrayView plain = withoutBlanks(utf8Value(p));
    if (plain.size() > s_shortLength || plain.contains('\\'))
        return text(p);
    return shared(plain);
}

// A structured value split at its unescaped ";", each part unescaped, into the first
// `count` fields; a field beyond the value's parts is set empty, parts beyond the fields
// are dropped.
void ContactReader::components(const VCardProperty &p, QString *const *fields, qsizetype count)
{
    const QByteArrayView plain = utf8Value(p);
    qsizetype taken = 0, start = 0;
    bool escaped = false;
    auto take = [&](qsizetype end) {
        const QByteArrayView part = plain.sliced(start, end - start);
        *fields[taken++] = escaped ? UnescapeText(QString::fromUtf8(part)) : shared(part);
        start = end + 1;
        escaped = false;
    };
    for (qsizetype i = 0; i < plain.size() && taken < count; ++i) {
        if (plain[i] == '\\')
            escaped = true, ++i;
        else if (plain[i] == ';')
            take(i);
    }
    if (taken < count)
        take(std::min(plain.size(), std::max(start, plain.size())));
    for (; taken < count; ++taken)
        fields[taken]->clear();
}

QString ContactReader::parameterText(const VCardProperty &p, QByteArrayView name)
{
    return fileText(p.parameter(name));
}

TvFieldType fieldType(const VCardProperty &p)
{
    if (p.parametersContain("HOME"))
        return ftHome;
    return p.parametersContain("WORK") ? ftWork : ftOther;
}

// The phone kinds by the words in the parameters ("TEXTPHONE" also says TEXT).
struct PhoneWord
{
    QByteArrayView word;
    TvPhoneType type;
};
constexpr PhoneWord s_phoneWords[] = {
    { "TEXT", ptText },
    { "VOICE", ptVoice },
    { "FAX", ptFax },
    { "CELL", ptCell },
    { "VIDEO", ptVideo },
    { "PAGER", ptPager },
    { "TEXTPHONE", ptTextPhone },
};

TvPhoneTypes phoneTypes(const VCardProperty &p)
{
    TvPhoneTypes types;
    for (const PhoneWord &w : s_phoneWords)
        if (p.parametersContain(w.word))
            types.include(w.type);
    return types;
}

// "\n" (and 4.0's "^n") in a parameter value is a line break; "^^" is "^", "^'" is '"'.
QStringList labelLines(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        if (value[i] == u'\\' && next == u'\\') {
            // An escaped backslash: "C:\\new" names a folder, it breaks no line.
            text += QLatin1String("\\\\");
            ++i;
        } else if ((value[i] == u'\\' || value[i] == u'^') && (next == u'n' || next == u'N')) {
            text += u'\n';
            ++i;
        } else if (value[i] == u'^' && (next == u'^' || next == u'\'')) {
            text += next == u'^' ? u'^' : u'"';
            ++i;
        } else {
            text += value[i];
        }
    }
    return splitLines(UnescapeText(text));
}

QByteArray base64Data(QByteArrayView data);
void readOther(ContactReader &r, const VCardProperty &p);

// --- what the card gives beyond the classic fields ----------------------------------------
//
// Items keep their group and the parameters the model has no field for, so that
//   item1.EMAIL;type=INTERNET;type=pref;X-EVOLUTION-UI-SLOT=1:jane@example.com
//   item1.X-ABLabel:Private
// comes back written with both; IM addresses, dated events and related people become
// items of their own; every other property is kept whole as a TvProperty.

// The TYPE words each kind of item has fields for; other words are kept as parameters.
const QByteArrayView s_itemWords[] = { "HOME", "WORK", "PREF" };
const QByteArrayView s_emailWords[] = { "HOME", "WORK", "PREF", "INTERNET" };
const QByteArrayView s_phoneTypeWords[]
    = { "HOME", "WORK", "PREF", "TEXT", "VOICE", "FAX", "CELL", "VIDEO", "PAGER", "TEXTPHONE" };
const QByteArrayView s_noWords[] = { "" };

bool isEncodingWord(QByteArrayView word)
{
    word = trimmedView(word);
    if (word.isEmpty())
        return false;
    // Every TYPE word passes here: most are told apart by their first letter.
    const char first = word.front();
    if (first != 'Q' && first != 'q' && first != 'B' && first != 'b' && first != '8' && first != '7')
        return false;
    for (QByteArrayView known : { "QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT" })
        if (equalsNoCase(word, known))
            return true;
    return false;
}

// Appends a parameter; a TYPE right after another TYPE joins its list ("TYPE=a;TYPE=b"
// and 2.1's ";a;b" are TYPE=a,b), the one form that every version writes back alike.
void appendParameter(TvParameters &parameters, const QString &name, QString value)
{
    const auto isType = [](const QString &n) { return n.compare(QLatin1String("TYPE"), Qt::CaseInsensitive) == 0; };
    // A double quote that opens no quoted item cannot be written as one: it is "'".
    if (value.contains(u'"') && !TvProperty::IsQuotedList(value))
        value.replace(u'"', u'\'');
    // An empty item of a plain list (",a,,b") says nothing, and 2.1 could not write it;
    // an item holding "=" is no type, and bare in 2.1 it would read as a parameter.
    // Nor is an encoding word (TYPE=base64,x): bare in 2.1 it would say how to decode.
    if (isType(name) && !value.contains(u'"')) {
        QStringList items;
        for (const QString &item : value.split(u',', Qt::SkipEmptyParts))
            if (!item.trimmed().isEmpty() && !item.contains(u'=') && !isEncodingWord(item.toUtf8()))
                items.append(item.trimmed()); // a reader trims a bare 2.1 word
        value = items.join(u',');
    }
    if (value.isEmpty() && isType(name))
        return;
    if (isType(name) && !parameters.isEmpty() && isType(parameters.back().Name))
        parameters.back().Value += u',' + value;
    else
        parameters.append({ name, std::move(value) });
}

// Whether a parameter can be kept and written back as it is: its name a token (or none,
// a bare 2.1 word), and its value no encoding word, which
// would make a reader decode the value (the reader already did, or the name was no
// ENCODING it knew).
// Printable ASCII without the characters that end or split a name: what KDE writes
// (X-MESSAGING/XMPP-All) passes, a name of stray 8-bit bytes does not.
bool isToken(QByteArrayView name)
{
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || c == ';' || c == ':' || c == '.' || c == '=' || c == ',' || c == '"')
            return false;
    }
    return true;
}

bool isKeepable(const VCardParameter &parameter)
{
    return isToken(parameter.name) && !isEncodingWord(parameter.value);
}

// The parameters of p other than CHARSET, ENCODING, PREF, the given names and the TYPE
// words in knownWords (a TYPE value list keeps its other words); in the file's case.
template <size_t N>
TvParameters otherParameters(ContactReader &r, const VCardProperty &p, const QByteArrayView (&knownWords)[N],
    std::initializer_list<QByteArrayView> knownNames = {})
{
    TvParameters kept;
    for (const VCardParameter &parameter : p.parameters) {
        const QByteArrayView name = parameter.name;
        if (equalsNoCase(name, "CHARSET") || equalsNoCase(name, "ENCODING") || equalsNoCase(name, "PREF")
            || !isKeepable(parameter))
            continue;
        if (std::any_of(knownNames.begin(), knownNames.end(), [&](QByteArrayView n) { return equalsNoCase(name, n); }))
            continue;
        if (!name.isEmpty() && !equalsNoCase(name, "TYPE")) {
            kept.append({ r.shared(name), r.fileText(parameter.value) });
            continue;
        }
        QByteArray words;
        // Walked in place: every EMAIL, TEL and ADR line passes here.
        QByteArrayView rest = parameter.value;
        while (!rest.isNull()) {
            const qsizetype comma = rest.indexOf(',');
            const QByteArrayView word = trimmedView(comma < 0 ? rest : rest.first(comma));
            rest = comma < 0 ? QByteArrayView() : rest.sliced(comma + 1);
            if (rest.isNull() && comma >= 0)
                rest = QByteArrayView("");
            // A word holding "=" (type==QUOTED-PRINTABLE) is no type: written bare in 2.1
            // it would read as a parameter of its own.
            const bool known = word.isEmpty() || isEncodingWord(word) || word.contains('=')
                || std::any_of(std::begin(knownWords), std::end(knownWords),
                    [&](QByteArrayView k) { return !k.isEmpty() && equalsNoCase(word, k); });
            if (known)
                continue;
            if (!words.isEmpty())
                words += ',';
            words += word;
        }
        // A list item in double quotes, alone in what is kept, is that item.
        if (words.size() >= 2 && words.startsWith('"') && words.endsWith('"') && words.count('"') == 2)
            words = words.sliced(1, words.size() - 2);
        // A bare 2.1 word is a TYPE value.
        if (!words.isEmpty())
            appendParameter(kept, QStringLiteral("TYPE"), r.fileText(words));
    }
    return kept;
}

// An X-ABLabel read before the item of its group (and so kept as a line of its own)
// becomes the item's label, as it would after the item.
void adoptEarlierLabel(TvContact &contact, TvItem &item)
{
    if (!contact.hasMoreFields() || contact.OtherProperties().isEmpty())
        return;
    TvPropertyCollection &kept = contact.OtherPropertiesRef();
    const QString header = item.Group() + QStringLiteral(".X-ABLabel");
    for (int i = 0; i < kept.Count(); ++i) {
        if (kept[i]->Header.compare(header, Qt::CaseInsensitive) == 0) {
            item.SetLabel(UnescapeText(kept[i]->Value));
            kept.Delete(i);
            return;
        }
    }
}

// Whether a TYPE item or a bare 2.1 word of p is the word, or a phrase holding it
// (TYPE="Both work and home" says WORK; TYPE=x-network does not).
bool hasTypeWord(const VCardProperty &p, QByteArrayView upperWord)
{
    for (const VCardParameter &parameter : p.parameters) {
        if (!parameter.name.isEmpty() && !equalsNoCase(parameter.name, "TYPE"))
            continue;
        // Words end at a list's ",", a blank or a double quote.
        QByteArrayView rest = parameter.value;
        while (!rest.isEmpty()) {
            qsizetype end = 0;
            while (
                end < rest.size() && rest[end] != ',' && rest[end] != '"' && static_cast<unsigned char>(rest[end]) > 32)
                ++end;
            if (end > 0 && equalsNoCase(rest.first(end), upperWord))
                return true;
            rest = rest.sliced(std::min(end + 1, rest.size()));
        }
    }
    return false;
}

// type: the item's field type, whose home one may come with a work one.
template <size_t N>
void tagItem(ContactReader &r, const VCardProperty &p, TvItem &item, const QByteArrayView (&knownWords)[N],
    std::initializer_list<QByteArrayView> knownNames = {}, TvFieldType type = ftOther)
{
    if (!p.group.isEmpty()) {
        item.SetGroup(r.shared(p.group));
        adoptEarlierLabel(*r.contact, item);
    }
    if (p.parameters.isEmpty())
        return;
    TvParameters kept = otherParameters(r, p, knownWords, knownNames);
    // An item of both types (TYPE=home,work) has the home one as its field type: the work
    // one is kept beside it, to be written back.
    if (type == ftHome && hasTypeWord(p, "WORK")) {
        if (!kept.isEmpty() && kept.front().Name == QLatin1String("TYPE"))
            kept.front().Value.prepend(QLatin1String("WORK,"));
        else
            kept.prepend({ QStringLiteral("TYPE"), QStringLiteral("WORK") });
    }
    item.SetParameters(std::move(kept));
}

// The names of the 4.0 properties that the other versions carry as "X-" lines.
constexpr QByteArrayView s_newerNames[]
    = { "KIND", "GENDER", "ANNIVERSARY", "RELATED", "LANG", "MEMBER", "CLIENTPIDMAP", "XML", "CALADRURI" };

// Whether the name is "X-" and a name the card's version lacks, which the writer gives so
// (X-NICKNAME in 2.1, X-LABEL in 4.0).
bool isLackedName(ContactReader &r, QByteArrayView name)
{
    return startsWithNoCase(name, "X-") && name.size() > 2
        && vCardVersionLacks(r.contact->vCardVersion(), QLatin1StringView(name.sliced(2)));
}

// A property's name without the "X-" that the writer put before a 4.0 name (X-KIND gives
// KIND, X-lang gives lang, as written) or a name the card's version lacks; any other name
// as read.
QString canonicalName(ContactReader &r, QByteArrayView name)
{
    if (startsWithNoCase(name, "X-")) {
        for (QByteArrayView newer : s_newerNames)
            if (equalsNoCase(name.sliced(2), newer))
                return r.shared(name.sliced(2));
        if (isLackedName(r, name))
            return r.shared(name.sliced(2));
    }
    return r.shared(name);
}

// A date value as written: VALUE=text keeps any text, X-APPLE-OMIT-YEAR names a
// placeholder year.
TvPartialDate partialDate(ContactReader &r, const VCardProperty &p)
{
    const bool isText = equalsNoCase(trimmedView(p.parameter("VALUE")), "TEXT");
    QString value = isText ? r.text(p) : r.plainText(p);
    const QByteArrayView omitYear = trimmedView(p.parameter("X-APPLE-OMIT-YEAR"));
    return TvPartialDate(std::move(value), isText, omitYear.isEmpty() ? 0 : omitYear.toByteArray().toInt());
}

void readUrl(ContactReader &r, const VCardProperty &p)
{
    TvWebsite *website = r.contact->AddWebsite(r.text(p));
    website->WebsiteType = fieldType(p);
    website->Preferred = p.parametersContain("PREF");
    tagItem(r, p, *website, s_itemWords, { "VALUE" }, website->WebsiteType);
}

// IMPP;TYPE=home:xmpp:jane@example.com, and the vendor lines of the same meaning.
void readImpp(ContactReader &r, const VCardProperty &p)
{
    TvImpp *impp = r.contact->ImppsRef().Add();
    impp->Property = r.shared(p.name);
    impp->Address = r.text(p);
    impp->ImppType = fieldType(p);
    impp->Preferred = p.parametersContain("PREF");
    tagItem(r, p, *impp, s_itemWords, {}, impp->ImppType);
}

void readGender(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->Gender().isEmpty()) {
        readOther(r, p); // a second one stays as it was read
        return;
    }
    r.contact->SetGender(r.shared(withoutBlanks(r.utf8Value(p))));
}

// ANNIVERSARY, X-ABDATE (named by its label), X-EVOLUTION-ANNIVERSARY, ...
void readEvent(ContactReader &r, const VCardProperty &p)
{
    TvEvent *event = r.contact->EventsRef().Add();
    event->Property = canonicalName(r, p.name);
    event->Date = partialDate(r, p);
    tagItem(r, p, *event, s_noWords, { "VALUE", "X-APPLE-OMIT-YEAR" });
}

// RELATED;TYPE=spouse:Jane Doe, X-ABRELATEDNAMES, X-EVOLUTION-SPOUSE, ... The vendor lines
// say the relation by their name; RELATED by its TYPE.
struct RelatedName
{
    QByteArrayView name;
    QLatin1String relation;
};
const RelatedName s_relatedNames[] = {
    { "RELATED", QLatin1String() },
    { "X-RELATED", QLatin1String() },
    { "X-ABRELATEDNAMES", QLatin1String() },
    { "X-EVOLUTION-SPOUSE", QLatin1String("spouse") },
    { "X-EVOLUTION-MANAGER", QLatin1String("manager") },
    { "X-EVOLUTION-ASSISTANT", QLatin1String("assistant") },
    { "X-KADDRESSBOOK-X-SPOUSESNAME", QLatin1String("spouse") },
    { "X-KADDRESSBOOK-X-MANAGERSNAME", QLatin1String("manager") },
    { "X-KADDRESSBOOK-X-ASSISTANTSNAME", QLatin1String("assistant") },
    { "X-SPOUSE", QLatin1String("spouse") },
    { "X-MANAGER", QLatin1String("manager") },
    { "X-ASSISTANT", QLatin1String("assistant") },
    { "X-MS-SPOUSE", QLatin1String("spouse") },
    { "X-MS-MANAGER", QLatin1String("manager") },
    { "X-MS-ASSISTANT", QLatin1String("assistant") },
};

const RelatedName *relatedName(const VCardProperty &p)
{
    for (const RelatedName &related : s_relatedNames)
        if (p.nameIs(related.name))
            return &related;
    return nullptr;
}

void readRelated(ContactReader &r, const VCardProperty &p, const RelatedName &kind)
{
    TvRelated *related = r.contact->RelatedRef().Add();
    related->Property = canonicalName(r, p.name);
    related->Value = r.text(p);
    related->RelationType = kind.relation.isEmpty() ? r.parameterText(p, "TYPE") : QString(kind.relation);
    if (kind.relation.isEmpty())
        tagItem(r, p, *related, s_noWords, { "TYPE" });
    else
        tagItem(r, p, *related, s_noWords);
}

// The dated events and the vendors' instant-messaging lines.
constexpr QByteArrayView s_eventNames[] = { "ANNIVERSARY", "X-ANNIVERSARY", "X-ABDATE", "X-EVOLUTION-ANNIVERSARY",
    "X-KADDRESSBOOK-X-ANNIVERSARY", "X-MS-ANNIVERSARY" };
constexpr QByteArrayView s_imNames[] = { "X-AIM", "X-ICQ", "X-JABBER", "X-MSN", "X-YAHOO", "X-SKYPE",
    "X-SKYPE-USERNAME", "X-GADUGADU", "X-GOOGLE-TALK", "X-QQ", "X-GROUPWISE" };

// The item of the card in the given group that has no label yet; null if none.
TvItem *itemInGroup(TvContact &contact, const QString &group)
{
    TvItem *found = nullptr;
    contact.ForEachGroupedItem([&](TvItem &item) {
        if (!found && item.Group() == group && item.Label().isEmpty())
            found = &item;
    });
    return found;
}

// item1.X-ABLabel:Private names the item of group item1; a label of no item read so far
// is kept as a property of its own.
void readItemLabel(ContactReader &r, const VCardProperty &p)
{
    QString label = r.sharedText(p);
    if (label.isEmpty())
        return; // names nothing
    // Its CHARSET and ENCODING are undone; any other parameter is kept with the line.
    const bool plain = std::all_of(p.parameters.begin(), p.parameters.end(), [](const VCardParameter &parameter) {
        return equalsNoCase(parameter.name, "CHARSET") || equalsNoCase(parameter.name, "ENCODING")
            || (parameter.name.isEmpty() && isEncodingWord(parameter.value));
    });
    TvItem *item = p.group.isEmpty() || !plain ? nullptr : itemInGroup(*r.contact, r.shared(p.group));
    if (!item) {
        readOther(r, p);
        return;
    }
    item->SetLabel(std::move(label));
}

// A scheme and its ":" before a character that is no blank (https://..., data:...).
bool isUriValue(QByteArrayView value)
{
    qsizetype i = 0;
    while (i < value.size()
        && (std::isalnum(static_cast<unsigned char>(value[i])) || value[i] == '+' || value[i] == '-'
            || value[i] == '.'))
        ++i;
    return i > 0 && std::isalpha(static_cast<unsigned char>(value[0])) && i + 1 < value.size() && value[i] == ':'
        && value[i + 1] != ' ' && value[i + 1] != '\t';
}

// Any other property, kept as read: group, name, parameters; the value decoded from
// quoted-printable and its character set, escapes kept; base64 data without white space.
void readOther(ContactReader &r, const VCardProperty &p)
{
    // A BEGIN or END line that is no card's start or end ("END:VCARD" and a control
    // character) is the card's frame gone wrong, not a value: written back it would
    // start or end a card. Nor is a line whose name or group is no token a property:
    // written back it would not read as the same.
    if (p.nameIs("BEGIN") || p.nameIs("END") || p.name.isEmpty() || !isToken(p.name) || !isToken(p.group))
        return;
    TvProperty *property = r.contact->OtherPropertiesRef().Add();
    const QByteArrayView encoding = trimmedView(p.parameter("ENCODING"));
    property->Base64 = p.base64 || equalsNoCase(encoding, "B") || equalsNoCase(encoding, "BASE64");
    // VALUE=uri on a KEY, SOUND, LOGO or PHOTO that is a URI is the version's to say (the
    // writer says it before 4.0, where such a value is binary by default): not kept.
    const bool uriValue = !property->Base64
        && (p.nameIs("KEY") || p.nameIs("SOUND") || p.nameIs("LOGO") || p.nameIs("PHOTO"))
        && isUriValue(QByteArray(p.valueBytes()).trimmed());
    TvParameters parameters;
    for (const VCardParameter &parameter : p.parameters) {
        const bool type = parameter.name.isEmpty() || equalsNoCase(parameter.name, "TYPE");
        if (equalsNoCase(parameter.name, "CHARSET") || equalsNoCase(parameter.name, "ENCODING")
            || !isKeepable(parameter) || (type && trimmedView(parameter.value).isEmpty()))
            continue; // an empty TYPE says nothing
        if (uriValue && equalsNoCase(parameter.name, "VALUE")
            && (equalsNoCase(trimmedView(parameter.value), "URI") || equalsNoCase(trimmedView(parameter.value), "URL")))
            continue;
        // A bare 2.1 word is a TYPE, and "type" is written TYPE where a list is bare.
        const QString name = type ? QStringLiteral("TYPE") : r.shared(parameter.name);
        appendParameter(parameters, name, r.fileText(parameter.value));
    }
    // 4.0 carries inline data as a data: URI: kept as base64 data, its media type as a
    // TYPE unless a type word already names it (KEY;TYPE=X509:data:application/x509...),
    // so that each version writes it in its own form.
    QByteArray dataUri;
    bool fromDataUri = false;
    // The first piece tells whether it can be one: no copy of every kept value.
    const QByteArrayView firstPiece = trimmedView(p.firstPiece);
    if (!property->Base64 && r.contact->vCardVersion() == vv40 && startsWithNoCase(firstPiece, "DATA")) {
        dataUri = base64Data(p.valueBytes());
        const qsizetype comma = dataUri.indexOf(',');
        const QByteArrayView meta = comma < 0 ? QByteArrayView() : QByteArrayView(dataUri).first(comma);
        if (startsWithNoCase(meta, "DATA:") && meta.size() >= 12 && equalsNoCase(meta.last(7), ";BASE64")) {
            const QString mediaType = r.fileText(meta.sliced(5, meta.size() - 12));
            const bool named = std::any_of(parameters.begin(), parameters.end(), [&](const TvParameter &t) {
                const QStringList words = t.Value.split(u',');
                return t.Name == QLatin1String("TYPE")
                    && std::any_of(words.begin(), words.end(), [&](const QString &w) {
                           return MediaTypeOfWord(w).compare(mediaType, Qt::CaseInsensitive) == 0;
                       });
            });
            if (!mediaType.isEmpty() && !named)
                appendParameter(parameters, QStringLiteral("TYPE"), mediaType);
            property->Base64 = fromDataUri = true;
            dataUri.remove(0, comma + 1);
        }
    }
    const QString header = TvProperty::MakeHeader(r.shared(p.group), canonicalName(r, p.name), parameters);
    property->Header = header.size() <= SharedTexts::s_maxLength ? r.shared(header.toUtf8()) : header;
    if (fromDataUri) {
        property->Value = r.fileText(dataUri);
        return;
    }
    if (property->Base64) {
        property->Value = r.fileText(base64Data(p.valueBytes()));
        return;
    }
    // "KIND:individual" in every card. A quoted-printable value is as decoded (its blanks
    // and line breaks are written on purpose: "=20", "=0A"); a plain one loses the spaces
    // and tabs at its ends, which a padded line leaves.
    const QByteArrayView value = r.utf8Value(p);
    property->Value = r.shared(p.quotedPrintable ? value : withoutBlanks(value));
    // Line breaks that quoted-printable gave are kept in the escaped form of the other
    // values ("\n"), the form the writer writes.
    if (property->Value.contains(u'\n') || property->Value.contains(u'\r')) {
        property->Value.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
        property->Value.replace(u'\r', QLatin1String("\\n")).replace(u'\n', QLatin1String("\\n"));
    }
}

// The properties without a row of their own: events, relations, IM lines, and the rest.
void readFurther(ContactReader &r, const VCardProperty &p)
{
    for (QByteArrayView name : s_eventNames) {
        if (p.nameIs(name)) {
            readEvent(r, p);
            return;
        }
    }
    if (const RelatedName *related = relatedName(p)) {
        readRelated(r, p, *related);
        return;
    }
    for (QByteArrayView name : s_imNames) {
        if (p.nameIs(name)) {
            readImpp(r, p);
            return;
        }
    }
    readOther(r, p);
}

// --- one function per property ---------------------------------------------------------
//
// A one-value property (FN, N, UID, BDAY, GEO, PHOTO, ...) fills its field from its first
// line; a later line is kept as read (readOther), and so written back, as are the first
// line's parameters that the field has no place for (FN;LANGUAGE=de).

// Keeps the parameters of a one-value property's line that the model has no field for;
// knownNames are those the reader itself reads.
void keepParameters(ContactReader &r, const VCardProperty &p, const QString &property,
    std::initializer_list<QByteArrayView> knownNames = {})
{
    if (p.parameters.isEmpty())
        return;
    r.contact->SetFieldParameters(property, otherParameters(r, p, s_noWords, knownNames));
}

void readVersion(ContactReader &r, const VCardProperty &p)
{
    const QByteArrayView plain = p.plainValue();
    const QByteArray joined = plain.isNull() ? p.valueBytes() : QByteArray();
    const QByteArrayView value = plain.isNull() ? QByteArrayView(joined) : plain;
    r.contact->SetvCardVersion(value.contains("3.0") ? vv30 : value.contains("4.0") ? vv40 : vv21);
}

// UID as written, a URI's scheme included (urn:uuid:abc).
void readUid(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->ID().isEmpty()) {
        readOther(r, p);
        return;
    }
    r.contact->SetID(r.plainText(p));
    keepParameters(r, p, QStringLiteral("UID"), { "VALUE" });
}

void readProdId(ContactReader &r, const VCardProperty &p)
{
    r.contact->SetProdID(r.shared(r.utf8Value(p)));
}

// N: family; given; additional; prefixes; suffixes.
void readName(ContactReader &r, const VCardProperty &p)
{
    TvContact &c = *r.contact;
    if (!(c.LastName().isEmpty() && c.FirstName().isEmpty() && c.MiddleName().isEmpty() && c.NamePrefix().isEmpty()
            && c.NameSuffix().isEmpty())) {
        readOther(r, p);
        return;
    }
    QString last, first, middle, prefix, suffix;
    QString *const fields[] = { &last, &first, &middle, &prefix, &suffix };
    r.components(p, fields, 5);
    c.SetLastName(std::move(last));
    c.SetFirstName(std::move(first));
    c.SetMiddleName(std::move(middle));
    c.SetNamePrefix(std::move(prefix));
    c.SetNameSuffix(std::move(suffix));
    // An escaped comma is a comma of the part, not a separator of its values: the writer
    // needs the value as written to keep it one. 2.1 has no lists of values in N: each
    // comma there is the name's own ("Richter,James" is one text to a 2.1 reader).
    const QByteArrayView written = r.utf8Value(p);
    if (c.vCardVersion() == vv21 && written.contains(',')) {
        QByteArray escaped;
        for (qsizetype i = 0; i < written.size(); ++i) {
            if (written[i] == ',' && (i == 0 || written[i - 1] != '\\'))
                escaped += '\\';
            escaped += written[i];
        }
        c.SetNameAsWritten(QString::fromUtf8(escaped));
    } else if (written.contains("\\,")) {
        c.SetNameAsWritten(QString::fromUtf8(written));
    }
    keepParameters(r, p, QStringLiteral("N"), { "SORT-AS", "SORT-STRING" });
    // 4.0 has the sort string as N's SORT-AS (RFC 6868 carets: ^^ ^' ^n); some write the
    // parameter as SORT-STRING.
    for (const char *name : { "SORT-AS", "SORT-STRING" }) {
        if (p.parameter(name).isEmpty() || !c.SortString().isEmpty())
            continue;
        const QString value = r.parameterText(p, name);
        QString sortAs;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
            if (value[i] == u'^' && (next == u'^' || next == u'\'' || next == u'n' || next == u'N')) {
                sortAs += next == u'^' ? u'^' : next == u'\'' ? u'"' : u'\n';
                ++i;
            } else {
                sortAs += value[i];
            }
        }
        c.SetSortString(sortAs);
    }
}

void readFullName(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->FullName().isEmpty()) {
        readOther(r, p);
        return;
    }
    r.contact->SetFullName(r.sharedShortText(p));
    keepParameters(r, p, QStringLiteral("FN"));
}
// NICKNAME, TITLE and ROLE lines after the first are kept beside it.
void readNickName(ContactReader &r, const VCardProperty &p)
{
    if (r.contact->NickName().isEmpty())
        keepParameters(r, p, QStringLiteral("NICKNAME"));
    r.contact->AddNickName(r.sharedText(p));
}
void readTitle(ContactReader &r, const VCardProperty &p)
{
    if (r.contact->JobTitle().isEmpty())
        keepParameters(r, p, QStringLiteral("TITLE"));
    r.contact->AddJobTitle(r.sharedText(p));
}
void readRole(ContactReader &r, const VCardProperty &p)
{
    if (r.contact->Profession().isEmpty())
        keepParameters(r, p, QStringLiteral("ROLE"));
    r.contact->AddProfession(r.sharedText(p));
}
void readSource(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->Source().isEmpty()) {
        readOther(r, p);
        return;
    }
    r.contact->SetSource(r.text(p));
    keepParameters(r, p, QStringLiteral("SOURCE"));
}
void readSortString(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->SortString().isEmpty()) {
        readOther(r, p);
        return;
    }
    r.contact->SetSortString(r.text(p));
    keepParameters(r, p, QStringLiteral("SORT-STRING"));
}
void readTimeZone(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->TimeZone().isEmpty()) {
        readOther(r, p);
        return;
    }
    r.contact->SetTimeZone(r.sharedText(p));
    keepParameters(r, p, QStringLiteral("TZ"), { "VALUE" });
}
// ORG: the organisation name and its units, every ORG line kept.
void readOrganization(ContactReader &r, const VCardProperty &p)
{
    const qsizetype separators = r.utf8Value(p).count(';');
    TvContact &contact = *r.contact;
    if (!p.parameters.isEmpty() && contact.Organizations().isEmpty())
        keepParameters(r, p, QStringLiteral("ORG"));
    if (separators < 2 && contact.Organizations().isEmpty()) {
        // Name and department of the first ORG, the common case: the short texts shared
        // between cards, straight into their fields.
        QString company, department;
        QString *const fields[] = { &company, &department };
        r.components(p, fields, 2);
        trimControls(company);
        trimControls(department);
        contact.SetCompany(std::move(company));
        contact.SetDepartment(std::move(department));
        return;
    }
    QStringList units = SplitStructured(r.plainText(p), u';');
    for (QString &unit : units)
        trimControls(unit);
    contact.AddOrganization(std::move(units));
}

// BDAY:19800517, 1980-05-17, 1980-05-17T00:00:00Z give BirthDay; "--0517", a year the
// exporter marks as omitted (X-APPLE-OMIT-YEAR=1604 on 1604-05-17), a time and VALUE=text
// ("circa 1800") are kept as written in BirthDate, with BirthDay 0 when there is no year.
void readBirthDay(ContactReader &r, const VCardProperty &p)
{
    if (!r.contact->BirthDate().isEmpty()) {
        readOther(r, p);
        return;
    }
    const TvPartialDate date = partialDate(r, p);
    if (date.isEmpty())
        return;
    r.contact->SetBirthDate(date);
    keepParameters(r, p, QStringLiteral("BDAY"), { "VALUE", "X-APPLE-OMIT-YEAR" });
}

void readRevision(ContactReader &r, const VCardProperty &p)
{
    if (r.contact->Updated() != 0) {
        readOther(r, p);
        return;
    }
    try {
        r.contact->SetUpdated(vCardStrToDateTime(r.plainText(p)));
        keepParameters(r, p, QStringLiteral("REV"), { "VALUE" });
    } catch (const EConvertError &) {
        // A stamp that reads as no time ("REV:1") is kept as it was written.
        readOther(r, p);
    }
}

// Every CATEGORIES line adds its items: split at the unescaped ",", each unescaped and
// trimmed, the empty ones dropped. An item is added from the value's text itself, with no
// string of its own unless it holds an escape.
void readCategories(ContactReader &r, const VCardProperty &p)
{
    // The parameters of the first line (looked at first: most lines have none).
    if (!p.parameters.isEmpty() && !r.contact->HasCategories()) // not counted: a card of a million CATEGORIES lines
        keepParameters(r, p, QStringLiteral("CATEGORIES"));
    const QString value = r.plainText(p);
    const auto add = [&](QStringView item, bool escaped) {
        QString unescaped;
        if (escaped) {
            unescaped = UnescapeText(item);
            item = unescaped;
        }
        while (!item.isEmpty() && item.front().unicode() <= 32)
            item = item.sliced(1);
        while (!item.isEmpty() && item.back().unicode() <= 32)
            item.chop(1);
        if (!item.isEmpty())
            r.contact->AddCategory(item);
    };
    qsizetype start = 0;
    bool escaped = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\') {
            escaped = true;
            ++i; // the escaped character never separates
        } else if (value[i] == u',') {
            add(QStringView(value).sliced(start, i - start), escaped);
            start = i + 1;
            escaped = false;
        }
    }
    add(QStringView(value).sliced(std::min(start, value.size())), escaped);
}

// GEO:37.386013;-122.082932 (2.1, 3.0) or GEO:geo:37.386013,-122.082932;u=10 (4.0).
void readGeo(ContactReader &r, const VCardProperty &p)
{
    const TvGeoLocation &geo = r.contact->GeoLocation();
    if (geo.Latitude != 0 || geo.Longitude != 0) {
        readOther(r, p);
        return;
    }
    QString value = r.plainText(p);
    QChar separator = u';';
    if (value.startsWith(QLatin1String("geo:"), Qt::CaseInsensitive)) {
        value = value.sliced(4).section(u';', 0, 0);
        separator = u',';
    } else if (!value.contains(u';')) {
        separator = u',';
    }
    const QStringList parts = value.split(separator);
    try {
        if (parts.size() < 2)
            throw EConvertError(QStringLiteral("no position"));
        const double latitude = vCardStrToFloat(parts[0]);
        const double longitude = vCardStrToFloat(parts[1]);
        // The model's "no position" is a 0: such a GEO is kept as it was written.
        if (latitude == 0 || longitude == 0)
            throw EConvertError(QStringLiteral("no position"));
        r.contact->GeoLocationRef().Latitude = latitude;
        r.contact->GeoLocationRef().Longitude = longitude;
        keepParameters(r, p, QStringLiteral("GEO"), { "VALUE" });
    } catch (const EConvertError &) {
        // Not a position the field holds: kept as it was written.
        readOther(r, p);
    }
}

void readNote(ContactReader &r, const VCardProperty &p)
{
    if (r.contact->Note().isEmpty())
        keepParameters(r, p, QStringLiteral("NOTE"));
    r.contact->AddNote(r.lines(p));
}

void readEmail(ContactReader &r, const VCardProperty &p)
{
    TvEmail *email = r.contact->EmailsRef().Add();
    email->Preferred = p.parametersContain("PREF");
    email->EmailType = fieldType(p);
    email->EmailAddress = withoutScheme(r.text(p), QLatin1String("mailto:"));
    tagItem(r, p, *email, s_emailWords, {}, email->EmailType);
}

void readPhone(ContactReader &r, const VCardProperty &p)
{
    TvPhone *phone = r.contact->PhoneNumbersRef().Add();
    phone->PhoneNumber = withoutScheme(r.sharedShortText(p), QLatin1String("tel:"));
    phone->Preferred = p.parametersContain("PREF");
    phone->PhoneType = phoneTypes(p);
    phone->FieldType = fieldType(p);
    tagItem(r, p, *phone, s_phoneTypeWords, { "VALUE" }, phone->FieldType);
}

// ADR: post office box; extended address; street; city; region; postal code; country.
void readAddress(ContactReader &r, const VCardProperty &p)
{
    TvAddress *address = r.contact->AddressesRef().Add();
    address->Preferred = p.parametersContain("PREF");
    address->AddressType = fieldType(p);
    if (r.contact->vCardVersion() == vv40 && !p.parameter("LABEL").isNull())
        address->MailingLabel = labelLines(r.parameterText(p, "LABEL"));
    QString *const fields[] = { &address->POBox, &address->Number, &address->Street, &address->City, &address->Region,
        &address->PostCode, &address->Country };
    r.components(p, fields, 7);
    tagItem(r, p, *address, s_itemWords, { "LABEL" }, address->AddressType);
    r.rememberedAddress = address;
}

// X-SOCIALPROFILE;TYPE=twitter;X-USER=jdoe:https://twitter.com/jdoe
void readSocialProfile(ContactReader &r, const VCardProperty &p)
{
    TvSocialItem *item = r.contact->SocialProfileRef().Add();
    item->Service = r.parameterText(p, "TYPE");
    item->User = r.parameterText(p, "X-USER");
    item->URI = r.text(p);
}

// A 2.1/3.0 LABEL belongs to the ADR just before it; any other is kept as read.
void readLabel(ContactReader &r, const VCardProperty &p)
{
    if (!r.rememberedAddress || r.contact->vCardVersion() == vv40) {
        readOther(r, p);
        return;
    }
    r.rememberedAddress->MailingLabel = r.lines(p);
    r.rememberedAddress = nullptr;
}

void photoTypeFrom(QByteArrayView text, TvContact &contact)
{
    if (containsNoCase(text, "JPEG") || containsNoCase(text, "JPG"))
        contact.SetPhotoType(itJPEG);
    else if (containsNoCase(text, "GIF"))
        contact.SetPhotoType(itGIF);
    else if (containsNoCase(text, "PNG"))
        contact.SetPhotoType(itPNG);
}

// Base64 data with all white space dropped (folded and 2.1 data lines leave some).
QByteArray base64Data(QByteArrayView data)
{
    QByteArray result(data.size(), Qt::Uninitialized);
    char *out = result.data();
    for (char c : data)
        if (static_cast<unsigned char>(c) > 32)
            *out++ = c;
    result.truncate(out - result.constData());
    return result;
}

// Moves the bytes of text[begin, begin + size) that are no blanks (0..32) to its start;
// returns how many there are.
qsizetype withoutBlanksInPlace(QByteArray &text, qsizetype begin, qsizetype size)
{
    char *const start = text.data() + begin;
    char *out = start;
    for (const char *in = start; in != start + size; ++in)
        if (static_cast<unsigned char>(*in) > 32)
            *out++ = *in;
    return out - start;
}

// PHOTO;ENCODING=b;TYPE=JPEG:<base64>, PHOTO;VALUE=URI:https://..., and 4.0's
// PHOTO:data:image/png;base64,<base64> or PHOTO:https://... (a value holding ":" is a
// URI: base64 has no ":"). Inline data is decoded here, so a large file never holds the
// base64 text of every photo; data of unknown kind keeps its text for the writer.
void readPhoto(ContactReader &r, const VCardProperty &p)
{
    TvContact &contact = *r.contact;
    if (!contact.Photo().isEmpty() || !contact.PhotoStr().isEmpty() || !contact.PhotoURL().isEmpty()) {
        readOther(r, p);
        return;
    }
    for (const VCardParameter &parameter : p.parameters)
        if (!equalsNoCase(parameter.name, "ENCODING"))
            photoTypeFrom(parameter.value, contact);
    QByteArray joined = p.valueBytes();
    const QByteArrayView value = trimmedView(joined);
    const bool dataUri = startsWithNoCase(value, "DATA:");
    // A 4.0 photo with a media type and no encoding is a URI even without a ":" (a
    // relative one): so it is written, and base64 would lose it.
    // Base64 is inline data, whatever it holds (a quoted-printable URI is still a URI).
    const QByteArrayView encoding = p.parameter("ENCODING");
    const bool encoded = equalsNoCase(encoding, "B") || equalsNoCase(encoding, "BASE64");
    const bool uri40 = contact.vCardVersion() == vv40 && !encoded && !p.parameter("MEDIATYPE").isEmpty();
    const QByteArrayView valueType = p.parameter("VALUE");
    const bool reference = equalsNoCase(valueType, "URI") || equalsNoCase(valueType, "URL"); // 2.1 says URL
    if (!dataUri && !encoded && (reference || value.contains(':') || uri40)) {
        contact.SetPhotoEncoding(feExternalURL);
        contact.SetPhotoURL(r.text(p));
        return;
    }
    contact.SetPhotoEncoding(feInternalBase64);
    QByteArrayView data = value;
    if (dataUri) {
        const qsizetype comma = data.indexOf(',');
        photoTypeFrom(data.first(std::max<qsizetype>(comma, 0)), contact);
        data = data.sliced(comma + 1);
    }
    // The base64 text is the data without its blanks, gathered in place: a photo of 200 MB
    // is held once as the value's bytes and once decoded, not also as its text.
    const qsizetype dataBegin = data.data() - joined.constData();
    const qsizetype base64Size = withoutBlanksInPlace(joined, dataBegin, data.size());
    QByteArray bytes = Base64Decode(QByteArrayView(joined).sliced(dataBegin, base64Size));
    const TGraphicKind kind = DetectGraphicClass(bytes);
    if (kind != TGraphicKind::None) {
        joined = QByteArray();
        contact.PhotoRef().setData(r.sharedPhoto(bytes), kind); // one block for a photo that repeats
        return;
    }
    // Kept as the file has it, a data URI's "data:...," included: data that is not base64
    // may hold any letter, and must be written back as it was read (without the "data:"
    // its text could itself begin with one, and be cut again when read back).
    contact.SetPhotoStr(r.fileText(
        dataUri ? base64Data(trimmedView(p.valueBytes())) : QByteArrayView(joined).sliced(dataBegin, base64Size)));
}

using PropertyFunction = void (*)(ContactReader &, const VCardProperty &);
struct PropertyRow
{
    QByteArrayView name;
    PropertyFunction read;
};

constexpr PropertyRow s_properties[] = {
    { "VERSION", readVersion },
    { "UID", readUid },
    { "PRODID", readProdId },
    { "N", readName },
    { "FN", readFullName },
    { "NICKNAME", readNickName },
    { "ORG", readOrganization },
    { "TITLE", readTitle },
    { "ROLE", readRole },
    { "SOURCE", readSource },
    { "SORT-STRING", readSortString },
    { "TIMEZONE", readTimeZone },
    { "TZ", readTimeZone },
    { "BDAY", readBirthDay },
    { "CATEGORIES", readCategories },
    { "GEO", readGeo },
    { "NOTE", readNote },
    { "REV", readRevision },
    { "EMAIL", readEmail },
    { "TEL", readPhone },
    { "ADR", readAddress },
    { "X-SOCIALPROFILE", readSocialProfile },
    { "LABEL", readLabel },
    { "URL", readUrl },
    { "PHOTO", readPhoto },
    { "IMPP", readImpp },
    { "GENDER", readGender },
    { "X-GENDER", readGender },
    { "X-ABLABEL", readItemLabel },
};

// BEGIN:VCARD, also written "begin : vcard".
bool isCardMarker(const VCardProperty &p, QByteArrayView upperName)
{
    if (!p.nameIs(upperName))
        return false;
    if (!p.quotedPrintable) {
        // The pieces with their spaces skipped, compared as they go: no copy.
        QByteArrayView rest = "VCARD";
        VCardValuePieces pieces(p);
        for (QByteArrayView piece; pieces.next(piece);) {
            for (char c : piece) {
                if (c == ' ')
                    continue;
                if (rest.isEmpty() || (c >= 'a' && c <= 'z' ? c - 32 : c) != rest.front())
                    return false;
                rest = rest.sliced(1);
            }
        }
        return rest.isEmpty();
    }
    QByteArray value = p.valueBytes();
    value.replace(' ', "");
    return equalsNoCase(value, "VCARD");
}

// A byte-order mark inside the text (two files joined by cat) is no part of the name it
// stands before: "\xEF\xBB\xBFEMAIL:..." is an e-mail, as a reader that skips it sees it.
void ContactReader::handle(const VCardProperty &p)
{
    if (!p.name.startsWith("\xEF\xBB\xBF")) {
        dispatch(p);
        return;
    }
    VCardProperty named = p;
    while (named.name.startsWith("\xEF\xBB\xBF"))
        named.name = named.name.sliced(3);
    dispatch(named);
}

void ContactReader::dispatch(const VCardProperty &p)
{
    // A card may hold cards (2.1 nests them): each is a contact of its own, and the card
    // around it goes on after its END. A card whose END is missing holds the cards after
    // it, which gives the same contacts.
    if (isCardMarker(p, "BEGIN")) {
        if (contact)
            m_outerCards.push_back(contact);
        contact = m_card.vContacts().Add();
        rememberedAddress = nullptr;
        return;
    }
    if (!contact)
        return; // outside a card
    if (isCardMarker(p, "END")) {
        contact = nullptr;
        if (!m_outerCards.empty()) {
            contact = m_outerCards.back();
            m_outerCards.pop_back();
        }
        rememberedAddress = nullptr;
        return;
    }
    for (const PropertyRow &row : s_properties) {
        if (p.nameIs(row.name)) {
            row.read(*this, p);
            return;
        }
    }
    // X-NICKNAME in 2.1 and the like: the version's form of a property it lacks.
    if (isLackedName(*this, p.name)) {
        VCardProperty named = p;
        named.name = p.name.sliced(2);
        for (const PropertyRow &row : s_properties) {
            if (named.nameIs(row.name)) {
                row.read(*this, named);
                return;
            }
        }
    }
    readFurther(*this, p);
}

VCardReadOutcome ContactReader::read(QByteArrayView text, VCardLookAhead &ahead, PageReleaser *releaser)
{
    VCardLineReader lines(text);
    VCardProperty property;
    for (;;) {
        const qsizetype position = lines.position();
        if (!ahead.reach(position))
            return VCardReadOutcome::NotUtf8;
        if (ahead.nul() >= 0 && ahead.nul() < lines.end()) {
            // Found only now when the last property was longer than the look-ahead.
            if (ahead.nul() <= position)
                return VCardReadOutcome::NulPassed;
            lines.setEnd(ahead.nul());
        }
        if (releaser)
            releaser->releaseBefore(text.data() + position);
        if (!lines.next(property))
            break;
        m_lastProperty = property.offset;
        handle(property);
    }
    return ahead.finish() ? VCardReadOutcome::Done : VCardReadOutcome::NotUtf8;
}

} // namespace

VCardReadOutcome ReadVCardContacts(TvCard &card, QByteArrayView text, bool utf8, VCardLookAhead &ahead,
    PageReleaser *releaser, VCardReadEnd *end, SharedValues *shared)
{
    SharedValues own;
    ContactReader reader(card, utf8, shared ? *shared : own);
    const VCardReadOutcome outcome = reader.read(text, ahead, releaser);
    if (end) {
        end->lastProperty = reader.lastProperty();
        end->cardOpen = reader.cardOpen();
    }
    return outcome;
}

namespace {

// The source text with every NUL byte left out (a copy; the source may be a mapping).
VCardSourceText withoutNul(const VCardSourceText &source)
{
    VCardSourceText copy;
    copy.check = source.check;
    copy.storage.reserve(source.text.size());
    for (qsizetype from = 0; from < source.text.size();) {
        const qsizetype nul = source.text.indexOf('\0', from);
        const qsizetype end = nul < 0 ? source.text.size() : nul;
        copy.storage.append(source.text.sliced(from, end - from));
        from = end + 1;
    }
    copy.text = copy.storage;
    return copy;
}

// Reads the source into the card. A pass that learns that the text is not UTF-8, or
// that it holds a NUL, takes back the contacts it added and reads again.
void readCards(TvCard &card, const VCardSourceText &source, const QString &sourceName, bool releasePages)
{
    bool utf8 = true;
    const VCardPartsOutcome asUtf8 = ReadVCardInParts(card, source, releasePages, true);
    if (asUtf8 == VCardPartsOutcome::Read)
        return;
    if (asUtf8 == VCardPartsOutcome::NotUtf8) {
        if (source.check == VCardUtf8Check::Strict)
            throw EvCardError(invalidUtf8Message(sourceName, source.text));
        utf8 = false;
        if (ReadVCardInParts(card, source, releasePages, false) == VCardPartsOutcome::Read)
            return;
    }
    const int before = card.vContacts().Count();
    QByteArrayView text = source.text;
    for (;;) {
        VCardLookAhead ahead(source.text, utf8 && source.check != VCardUtf8Check::None);
        PageReleaser passed(text.data(), text.size());
        const VCardReadOutcome outcome = ReadVCardContacts(card, text, utf8, ahead, releasePages ? &passed : nullptr);
        if (releasePages)
            passed.releaseAll(); // the look-ahead touched the pages after the last card
        if (outcome == VCardReadOutcome::Done && ahead.nul() < 0)
            return;
        while (card.vContacts().Count() > before)
            card.vContacts().Delete(card.vContacts().Count() - 1);
        if (outcome == VCardReadOutcome::NotUtf8) {
            if (source.check == VCardUtf8Check::Strict)
                throw EvCardError(invalidUtf8Message(sourceName, source.text));
            utf8 = false;
        } else {
            // A NUL (a stray byte, a hole of zeros in a damaged file) ends nothing: the
            // text is read again without its NUL bytes, so that what follows is kept.
            readCards(card, withoutNul(source), sourceName, false);
            return;
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// TvCard reading operations

void TvCard::InsertFromBytes(const QByteArray &bytes, const QString &sourceName)
{
    readCards(*this, PrepareVCardSource(bytes), sourceName, false);
}

void TvCard::InsertFromStream(QIODevice &stream)
{
    const auto *file = qobject_cast<QFileDevice *>(&stream);
    const QString name = file ? file->fileName() : QString();
    if (!stream.isOpen() || !stream.isReadable())
        throw EvCardError(cannotReadMessage(name, QStringLiteral("the stream is not open for reading")));
    InsertFromBytes(stream.readAll(), name);
}

void TvCard::LoadFromStream(QIODevice &stream)
{
    m_contacts.Clear();
    InsertFromStream(stream);
}

// The file is mapped rather than copied; what cannot be mapped is read.
void TvCard::InsertFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (const QString reason = InputFile::openRegular(file); !reason.isEmpty())
        throw EvCardError(cannotOpenMessage(fileName, reason));
    const qint64 size = file.size();
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        const auto unmap = qScopeGuard([&] { file.unmap(mapped); });
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
        const int before = m_contacts.Count();
        const MappedFileGuard guard(mapped, size);
        // Cut short by another program while read: what was read is not the file's.
        const auto cutShort = [&] {
            while (m_contacts.Count() > before)
                m_contacts.Delete(m_contacts.Count() - 1);
            return EvCardError(cannotReadMessage(fileName, QStringLiteral("the file was cut short while it was read")));
        };
        try {
            const VCardSourceText source = PrepareVCardSource(bytes);
            // Text converted from UTF-16 is not the mapping: no pages to give back.
            const bool mappedText
                = source.text.data() >= bytes.constData() && source.text.data() < bytes.constData() + size;
            readCards(*this, source, fileName, mappedText);
        } catch (const EvCardError &) {
            if (guard.truncated())
                throw cutShort();
            throw;
        }
        if (guard.truncated() || file.size() < size)
            throw cutShort();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EvCardError(cannotReadMessage(fileName, file.errorString()));
    file.close();
    InsertFromBytes(bytes, fileName);
}

void TvCard::LoadFromFile(const QString &fileName)
{
    m_contacts.Clear();
    InsertFromFile(fileName);
}
