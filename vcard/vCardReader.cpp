// The meaning half of the vCard reader: decodes a file's bytes, takes its property lines
// from VCardLineReader and fills one TvContact per card, one small function per property.
//
// Single fields take the last line that sets them; EMAIL, TEL, ADR and X-SOCIALPROFILE
// append one item per line in file order. Nothing in a value stops the load: a birthday,
// revision or position that does not convert is ignored, a photo of unknown kind leaves
// the picture empty (its base64 text is kept for writing).
#include "vCard.h"
#include "CodePage.h"
#include "SharedTexts.h"
#include "StringListText.h"
#include "vCardBase64.h"
#include "vCardEncodings.h"
#include "vCardLineReader.h"
#include "vCardReader.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QFileDevice>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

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

static QString invalidUtf8Message(const QString &sourceName)
{
    return QStringLiteral("Cannot read %1: it begins with a UTF-8 byte-order mark but is not valid UTF-8 text")
        .arg(sourceLabel(sourceName));
}

static QString cannotReadMessage(const QString &sourceName, const QString &reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(sourceLabel(sourceName), reason);
}

// ---------------------------------------------------------------------------------------
// Bytes to text

static bool hasMark(const QByteArray &bytes, QByteArrayView mark)
{
    return QByteArrayView(bytes).startsWith(mark);
}

// UTF-16 written without a byte-order mark: the vCard syntax is ASCII, so one byte of
// nearly every pair is zero ("B\0E\0G\0I\0N\0" little-endian).
static VCardTextEncoding detectUtf16WithoutMark(const QByteArray &bytes)
{
    const qsizetype pairs = std::min<qsizetype>(bytes.size() / 2, 1024);
    if (pairs < 2)
        return VCardTextEncoding::Utf8;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype k = 0; k < pairs; ++k) {
        zeroEven += bytes[2 * k] == 0;
        zeroOdd += bytes[2 * k + 1] == 0;
    }
    if (zeroOdd * 4 >= pairs && zeroEven * 8 < zeroOdd)
        return VCardTextEncoding::Utf16LE;
    if (zeroEven * 4 >= pairs && zeroOdd * 8 < zeroEven)
        return VCardTextEncoding::Utf16BE;
    return VCardTextEncoding::Utf8;
}

VCardTextEncoding DetectVCardTextEncoding(const QByteArray &bytes)
{
    if (hasMark(bytes, "\xEF\xBB\xBF"))
        return VCardTextEncoding::Utf8;
    if (hasMark(bytes, "\xFF\xFE"))
        return VCardTextEncoding::Utf16LE;
    if (hasMark(bytes, "\xFE\xFF"))
        return VCardTextEncoding::Utf16BE;
    const VCardTextEncoding utf16 = detectUtf16WithoutMark(bytes);
    if (utf16 != VCardTextEncoding::Utf8)
        return utf16;
    return QByteArrayView(bytes).isValidUtf8() ? VCardTextEncoding::Utf8 : VCardTextEncoding::CodePage;
}

static QString decodeUtf16(const QByteArray &bytes, VCardTextEncoding encoding)
{
    const bool marked = hasMark(bytes, "\xFF\xFE") || hasMark(bytes, "\xFE\xFF");
    QStringDecoder decoder(encoding == VCardTextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes).sliced(marked ? 2 : 0));
}

// A NUL ends the text, as it ends a string list's text.
template <typename Text>
static void cutAtNul(Text &text)
{
    const qsizetype nul = text.indexOf(decltype(text.at(0))(0));
    if (nul >= 0)
        text.truncate(nul);
}

QString DecodeVCardFileText(const QByteArray &bytes)
{
    QString text;
    switch (DetectVCardTextEncoding(bytes)) {
    case VCardTextEncoding::Utf8:
        text = QString::fromUtf8(QByteArrayView(bytes).sliced(hasMark(bytes, "\xEF\xBB\xBF") ? 3 : 0));
        break;
    case VCardTextEncoding::Utf16LE:
    case VCardTextEncoding::Utf16BE:
        text = decodeUtf16(bytes, DetectVCardTextEncoding(bytes));
        break;
    case VCardTextEncoding::CodePage:
        text = CodePage::toUnicode(bytes);
        break;
    }
    cutAtNul(text);
    return text;
}

namespace {

// How far the text must be checked before it is read.
enum class Utf8Check {
    None,     // converted from UTF-16: UTF-8 by construction
    OrLegacy, // no mark: UTF-8 when every byte says so, else the legacy code page
    Strict,   // after a UTF-8 byte-order mark: invalid bytes are an error
};

// The text the line reader walks: UTF-8 bytes, or bytes in the legacy code page.
struct SourceText
{
    QByteArray storage;
    QByteArrayView text;
    Utf8Check check = Utf8Check::OrLegacy;
};

// Only the marks and the UTF-16 test here: whether the text is valid UTF-8 is learned
// while reading (LookAhead), not by a pass over the whole file before it.
SourceText prepareSource(const QByteArray &bytes)
{
    SourceText source;
    source.storage = bytes;
    source.text = source.storage;
    VCardTextEncoding encoding = VCardTextEncoding::Utf8;
    if (hasMark(bytes, "\xFF\xFE"))
        encoding = VCardTextEncoding::Utf16LE;
    else if (hasMark(bytes, "\xFE\xFF"))
        encoding = VCardTextEncoding::Utf16BE;
    else if (!hasMark(bytes, "\xEF\xBB\xBF"))
        encoding = detectUtf16WithoutMark(bytes);
    if (encoding == VCardTextEncoding::Utf16LE || encoding == VCardTextEncoding::Utf16BE) {
        source.storage = decodeUtf16(bytes, encoding).toUtf8();
        source.text = source.storage;
        source.check = Utf8Check::None;
    } else if (hasMark(bytes, "\xEF\xBB\xBF")) {
        source.text = QByteArrayView(source.storage).sliced(3);
        source.check = Utf8Check::Strict;
    }
    return source;
}

// Looks at the text a little ahead of the line reader, in chunks that end after a line
// feed (never inside a UTF-8 sequence): finds the first NUL, where the text ends as a
// string list's text ends, and checks that the bytes are UTF-8. One pass that runs just
// ahead of the reading, on bytes about to be read anyway, rather than a pass over the
// whole file before the reading. Every byte is checked, also those after a NUL.
class LookAhead
{
public:
    LookAhead(QByteArrayView text, bool checkUtf8) : m_text(text), m_checkUtf8(checkUtf8) {}

    // Looks at least s_ahead bytes beyond position (or to the end); false once a chunk is
    // not valid UTF-8.
    bool reach(qsizetype position)
    {
        while (m_valid && m_checked < m_text.size() && m_checked < position + s_ahead)
            checkChunk();
        return m_valid;
    }
    // Looks at the rest of the text.
    bool finish() { return reach(m_text.size()); }
    // Offset of the first NUL seen so far; -1 if none.
    qsizetype nul() const { return m_nul; }

private:
    static constexpr qsizetype s_ahead = 256 << 10;
    static constexpr qsizetype s_chunk = 512 << 10;

    void checkChunk()
    {
        const qsizetype size = m_text.size();
        const char *data = m_text.data();
        qsizetype end = std::min(size, m_checked + s_chunk);
        if (end < size) {
            const void *lf = std::memchr(data + end, '\n', static_cast<size_t>(size - end));
            end = lf ? static_cast<const char *>(lf) - data + 1 : size;
        }
        const QByteArrayView chunk = m_text.sliced(m_checked, end - m_checked);
        if (m_nul < 0) {
            if (const void *nul = std::memchr(chunk.data(), 0, static_cast<size_t>(chunk.size())))
                m_nul = static_cast<const char *>(nul) - data;
        }
        if (m_checkUtf8 && !chunk.isValidUtf8())
            m_valid = false;
        m_checked = end;
    }

    QByteArrayView m_text;
    bool m_checkUtf8;
    bool m_valid = true;
    qsizetype m_checked = 0;
    qsizetype m_nul = -1;
};

// How a reading pass ended.
enum class ReadOutcome {
    Done,
    NotUtf8,  // the bytes are not UTF-8: read again in the legacy code page (or fail)
    NulPassed // a property ran over a NUL found late: read again, the text cut there
};

// ---------------------------------------------------------------------------------------
// Property lines to contact fields

// Removes characters 0..32 at both ends (what a value's white space is).
void trimControls(QString &text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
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

// Gives back the pages of a mapped file that reading has passed, so a large file does
// not add its whole size to the memory its contacts take. The mapping stays valid: a
// page given back is read again from the file if it is touched.
class PageReleaser
{
public:
    PageReleaser(const char *begin, qsizetype size) : m_released(begin), m_end(begin + size) {}

    void releaseBefore(const char *position)
    {
        if (position - m_released < s_step)
            return;
        releaseRange(position);
    }
    void releaseAll() { releaseRange(m_end); }

private:
    static constexpr qsizetype s_step = 8 << 20;

    void releaseRange(const char *position)
    {
#if defined(Q_OS_LINUX)
        const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
        const quintptr from = (reinterpret_cast<quintptr>(m_released) + page - 1) / page * page;
        const quintptr to = reinterpret_cast<quintptr>(position) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#endif
        m_released = position;
    }

    const char *m_released;
    const char *m_end;
};

class ContactReader
{
public:
    ContactReader(TvCard &card, bool utf8) : m_card(card), m_utf8(utf8) {}
    bool utf8() const { return m_utf8; }

    ReadOutcome read(QByteArrayView text, LookAhead &ahead, PageReleaser *releaser = nullptr);

    // Value helpers for the property functions.
    QString shared(QByteArrayView utf8);
    QString sharedText(const VCardProperty &p);
    QByteArrayView utf8Value(const VCardProperty &p) const;
    QString rawText(const VCardProperty &p) const;
    QString text(const VCardProperty &p) const;
    QString plainText(const VCardProperty &p) const;
    void components(const VCardProperty &p, QString *const *fields, qsizetype count);
    QString parameterText(const VCardProperty &p, QByteArrayView name) const;

    TvContact *contact = nullptr;
    TvAddress *rememberedAddress = nullptr;

private:
    QString decode(QByteArrayView bytes, const VCardProperty &p) const;
    void handle(const VCardProperty &p);

    TvCard &m_card;
    bool m_utf8;
    SharedTexts m_shared;
    mutable QByteArray m_joined; // a folded value's pieces, joined (utf8Value)
};

// Bytes of a value to text: a quoted-printable value in its CHARSET (phones write
// CHARSET=UTF-8, Windows-1251, Shift_JIS, ...), otherwise in the file's own encoding;
// a legacy-code-page file's plain values also honour CHARSET.
QString ContactReader::decode(QByteArrayView bytes, const VCardProperty &p) const
{
    if (m_utf8 && !p.quotedPrintable)
        return QString::fromUtf8(bytes);
    const QByteArrayView charset = p.parameter("CHARSET");
    QString result;
    if (!charset.isEmpty() && CodePage::decodeCharset(bytes.toByteArray(), charset.toByteArray(), result))
        return result;
    return m_utf8 ? QString::fromUtf8(bytes) : CodePage::toUnicode(bytes.toByteArray());
}

// The value's UTF-8 bytes when they need no decoding (a UTF-8 text, not quoted-printable):
// the one piece itself, or a folded value's pieces joined in a buffer that every value
// reuses (valid until the next call). Null otherwise.
QByteArrayView ContactReader::utf8Value(const VCardProperty &p) const
{
    if (!m_utf8 || p.quotedPrintable)
        return {};
    if (p.valuePieces.size() == 1)
        return p.valuePieces.front();
    m_joined.resize(0);
    for (QByteArrayView piece : p.valuePieces)
        m_joined += piece;
    return QByteArrayView(m_joined.constData(), m_joined.size());
}

// The value as text, untrimmed and still escaped.
QString ContactReader::rawText(const VCardProperty &p) const
{
    const QByteArrayView plain = utf8Value(p);
    if (!plain.isNull())
        return QString::fromUtf8(plain);
    return decode(p.valueBytes(), p);
}

// The value as text, trimmed, still escaped.
QString ContactReader::plainText(const VCardProperty &p) const
{
    const QByteArrayView plain = utf8Value(p);
    if (!plain.isNull())
        return QString::fromUtf8(trimmedView(plain));
    QString result = decode(p.valueBytes(), p);
    trimControls(result);
    return result;
}

// A text value: trimmed and unescaped, never cut at ";".
QString ContactReader::text(const VCardProperty &p) const
{
    QString result = plainText(p);
    unescapeInPlace(result);
    return result;
}

QString ContactReader::shared(QByteArrayView utf8)
{
    return m_shared.get(utf8);
}

// A text value (as text()) that is likely to repeat across cards.
QString ContactReader::sharedText(const VCardProperty &p)
{
    const QByteArrayView plain = utf8Value(p);
    if (plain.isNull() || plain.contains('\\'))
        return text(p);
    return shared(trimmedView(plain));
}

// A structured value split at its unescaped ";", each part unescaped, into the first
// `count` fields; a field beyond the value's parts is set empty, parts beyond the fields
// are dropped.
void ContactReader::components(const VCardProperty &p, QString *const *fields, qsizetype count)
{
    const QByteArrayView plain = utf8Value(p);
    if (plain.isNull()) {
        const QStringList parts = SplitStructured(rawText(p));
        for (qsizetype i = 0; i < count; ++i)
            *fields[i] = parts.value(i);
        return;
    }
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

QString ContactReader::parameterText(const VCardProperty &p, QByteArrayView name) const
{
    const QByteArrayView value = p.parameter(name);
    return m_utf8 ? QString::fromUtf8(value) : CodePage::toUnicode(value.toByteArray());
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
    {"TEXT", ptText},   {"VOICE", ptVoice}, {"FAX", ptFax},           {"CELL", ptCell},
    {"VIDEO", ptVideo}, {"PAGER", ptPager}, {"TEXTPHONE", ptTextPhone},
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
    return StringListText::fromText(UnescapeText(text));
}

// --- one function per property ---------------------------------------------------------

void readVersion(ContactReader &r, const VCardProperty &p)
{
    const QByteArrayView plain = p.plainValue();
    const QByteArray joined = plain.isNull() ? p.valueBytes() : QByteArray();
    const QByteArrayView value = plain.isNull() ? QByteArrayView(joined) : plain;
    r.contact->vCardVersion = value.contains("3.0") ? vv30 : value.contains("4.0") ? vv40 : vv21;
}

// UID:urn:uuid:abc gives "abc".
void readUid(ContactReader &r, const VCardProperty &p)
{
    const QByteArrayView plain = r.utf8Value(p);
    if (!plain.isNull()) {
        // ":" is one byte in UTF-8: cut before decoding, one string instead of two.
        r.contact->ID = QString::fromUtf8(plain.sliced(plain.lastIndexOf(':') + 1));
        return;
    }
    QString value = r.rawText(p);
    const qsizetype colon = value.lastIndexOf(u':');
    r.contact->ID = colon >= 0 ? value.sliced(colon + 1) : value;
}

void readProdId(ContactReader &r, const VCardProperty &p)
{
    const QByteArrayView plain = r.utf8Value(p);
    r.contact->ProdID = !plain.isNull() ? r.shared(plain) : r.rawText(p);
}

// N: family; given; additional; prefixes; suffixes (the last two are not read).
void readName(ContactReader &r, const VCardProperty &p)
{
    TvContact &c = *r.contact;
    QString *const fields[] = {&c.LastName, &c.FirstName, &c.MiddleName};
    r.components(p, fields, 3);
}

void readFullName(ContactReader &r, const VCardProperty &p) { r.contact->FullName = r.text(p); }
void readNickName(ContactReader &r, const VCardProperty &p) { r.contact->NickName = r.sharedText(p); }
void readTitle(ContactReader &r, const VCardProperty &p) { r.contact->JobTitle = r.sharedText(p); }
void readRole(ContactReader &r, const VCardProperty &p) { r.contact->Profession = r.sharedText(p); }
void readSource(ContactReader &r, const VCardProperty &p) { r.contact->Source = r.text(p); }
void readSortString(ContactReader &r, const VCardProperty &p) { r.contact->SortString = r.text(p); }
void readTimeZone(ContactReader &r, const VCardProperty &p) { r.contact->TimeZone = r.sharedText(p); }
void readUrl(ContactReader &r, const VCardProperty &p) { r.contact->WebsiteURL = r.text(p); }

// ORG: the organisation name, without its units.
void readOrganization(ContactReader &r, const VCardProperty &p)
{
    QString company;
    QString *const fields[] = {&company};
    r.components(p, fields, 1);
    trimControls(company);
    r.contact->Company = company;
}

// BDAY:19800517, 1980-05-17, 1980-05-17T00:00:00Z; "--0517" and a year the exporter
// marks as omitted (X-APPLE-OMIT-YEAR=1604 on 1604-05-17) carry no birth date.
void readBirthDay(ContactReader &r, const VCardProperty &p)
{
    const QString value = r.plainText(p);
    const QByteArrayView omitYear = p.parameter("X-APPLE-OMIT-YEAR");
    if (!omitYear.isEmpty() && value.startsWith(QString::fromLatin1(omitYear)))
        return;
    try {
        const TDateTime day = vCardStrToBirthDay(value);
        if (day != 0)
            r.contact->BirthDay = day;
    } catch (const EConvertError &) {
        // Not a date ("circa 1800"): the field keeps its value.
    }
}

void readRevision(ContactReader &r, const VCardProperty &p)
{
    try {
        r.contact->Updated = vCardStrToDateTime(r.plainText(p));
    } catch (const EConvertError &) {
        // An unreadable revision stamp is no reason to lose the contact.
    }
}

void readCategories(ContactReader &r, const VCardProperty &p)
{
    QStringList categories;
    for (QString &item : SplitStructured(r.plainText(p), u',')) {
        trimControls(item);
        if (!item.isEmpty())
            categories.append(item);
    }
    r.contact->Categories = categories;
}

// GEO:37.386013;-122.082932 (2.1, 3.0) or GEO:geo:37.386013,-122.082932;u=10 (4.0).
void readGeo(ContactReader &r, const VCardProperty &p)
{
    QString value = r.plainText(p);
    QChar separator = u';';
    if (value.startsWith(QLatin1String("geo:"), Qt::CaseInsensitive)) {
        value = value.sliced(4).section(u';', 0, 0);
        separator = u',';
    } else if (!value.contains(u';')) {
        separator = u',';
    }
    const QStringList parts = value.split(separator);
    if (parts.size() < 2)
        return;
    try {
        const double latitude = vCardStrToFloat(parts[0]);
        const double longitude = vCardStrToFloat(parts[1]);
        r.contact->GeoLocation().Latitude = latitude;
        r.contact->GeoLocation().Longitude = longitude;
    } catch (const EConvertError &) {
        // Not a position: the field keeps its value.
    }
}

void readNote(ContactReader &r, const VCardProperty &p)
{
    r.contact->Note = StringListText::fromText(r.text(p));
}

void readEmail(ContactReader &r, const VCardProperty &p)
{
    TvEmail *email = r.contact->Emails().Add();
    email->Preferred = p.parametersContain("PREF");
    email->EmailType = fieldType(p);
    email->EmailAddress = withoutScheme(r.text(p), QLatin1String("mailto:"));
}

void readPhone(ContactReader &r, const VCardProperty &p)
{
    TvPhone *phone = r.contact->PhoneNumbers().Add();
    phone->PhoneNumber = withoutScheme(r.text(p), QLatin1String("tel:"));
    phone->Preferred = p.parametersContain("PREF");
    phone->PhoneType = phoneTypes(p);
    phone->FieldType = fieldType(p);
}

// ADR: post office box; extended address; street; city; region; postal code; country.
void readAddress(ContactReader &r, const VCardProperty &p)
{
    TvAddress *address = r.contact->Addresses().Add();
    address->Preferred = p.parametersContain("PREF");
    address->AddressType = fieldType(p);
    if (r.contact->vCardVersion == vv40 && !p.parameter("LABEL").isNull())
        address->MailingLabel = labelLines(r.parameterText(p, "LABEL"));
    QString *const fields[] = {&address->POBox, &address->Number,   &address->Street, &address->City,
                               &address->Region, &address->PostCode, &address->Country};
    r.components(p, fields, 7);
    r.rememberedAddress = address;
}

// X-SOCIALPROFILE;TYPE=twitter;X-USER=jdoe:https://twitter.com/jdoe
void readSocialProfile(ContactReader &r, const VCardProperty &p)
{
    TvSocialItem *item = r.contact->SocialProfile().Add();
    item->Service = r.parameterText(p, "TYPE");
    item->User = r.parameterText(p, "X-USER");
    item->URI = r.text(p);
}

// A 2.1/3.0 LABEL belongs to the ADR just before it.
void readLabel(ContactReader &r, const VCardProperty &p)
{
    if (!r.rememberedAddress || r.contact->vCardVersion == vv40)
        return;
    r.rememberedAddress->MailingLabel = StringListText::fromText(r.text(p));
    r.rememberedAddress = nullptr;
}

void photoTypeFrom(QByteArrayView text, TvContact &contact)
{
    if (containsNoCase(text, "JPEG") || containsNoCase(text, "JPG"))
        contact.PhotoType = itJPEG;
    else if (containsNoCase(text, "GIF"))
        contact.PhotoType = itGIF;
    else if (containsNoCase(text, "PNG"))
        contact.PhotoType = itPNG;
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

// PHOTO;ENCODING=b;TYPE=JPEG:<base64>, PHOTO;VALUE=URI:https://..., and 4.0's
// PHOTO:data:image/png;base64,<base64> or PHOTO:https://... (a value holding ":" is a
// URI: base64 has no ":"). Inline data is decoded here, so a large file never holds the
// base64 text of every photo; data of unknown kind keeps its text for the writer.
void readPhoto(ContactReader &r, const VCardProperty &p)
{
    TvContact &contact = *r.contact;
    for (const VCardParameter &parameter : p.parameters)
        if (!equalsNoCase(parameter.name, "ENCODING"))
            photoTypeFrom(parameter.value, contact);
    const QByteArray joined = p.valueBytes();
    const QByteArrayView value = trimmedView(joined);
    const bool dataUri = startsWithNoCase(value, "DATA:");
    if (!dataUri && (equalsNoCase(p.parameter("VALUE"), "URI") || value.contains(':'))) {
        contact.PhotoEncoding = feExternalURL;
        contact.PhotoURL = r.text(p);
        return;
    }
    contact.PhotoEncoding = feInternalBase64;
    QByteArrayView data = value;
    if (dataUri) {
        const qsizetype comma = data.indexOf(',');
        photoTypeFrom(data.first(std::max<qsizetype>(comma, 0)), contact);
        data = data.sliced(comma + 1);
    }
    const QByteArray base64 = base64Data(data);
    const QByteArray bytes = Base64Decode(QByteArrayView(base64));
    const TGraphicKind kind = DetectGraphicClass(bytes);
    contact.PhotoRef().clear();
    contact.SetPhotoStr(kind == TGraphicKind::None ? QString::fromLatin1(base64) : QString());
    if (kind != TGraphicKind::None)
        contact.PhotoRef().setData(bytes, kind);
}

using PropertyFunction = void (*)(ContactReader &, const VCardProperty &);
struct PropertyRow
{
    QByteArrayView name;
    PropertyFunction read;
};

constexpr PropertyRow s_properties[] = {
    {"VERSION", readVersion},
    {"UID", readUid},
    {"PRODID", readProdId},
    {"N", readName},
    {"FN", readFullName},
    {"NICKNAME", readNickName},
    {"ORG", readOrganization},
    {"TITLE", readTitle},
    {"ROLE", readRole},
    {"SOURCE", readSource},
    {"SORT-STRING", readSortString},
    {"TIMEZONE", readTimeZone},
    {"TZ", readTimeZone},
    {"BDAY", readBirthDay},
    {"CATEGORIES", readCategories},
    {"GEO", readGeo},
    {"NOTE", readNote},
    {"REV", readRevision},
    {"EMAIL", readEmail},
    {"TEL", readPhone},
    {"ADR", readAddress},
    {"X-SOCIALPROFILE", readSocialProfile},
    {"LABEL", readLabel},
    {"URL", readUrl},
    {"PHOTO", readPhoto},
};

// BEGIN:VCARD, also written "begin : vcard".
bool isCardMarker(const VCardProperty &p, QByteArrayView upperName)
{
    if (!p.nameIs(upperName))
        return false;
    if (!p.quotedPrintable) {
        // The pieces with their spaces skipped, compared as they go: no copy.
        QByteArrayView rest = "VCARD";
        for (QByteArrayView piece : p.valuePieces) {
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

void ContactReader::handle(const VCardProperty &p)
{
    if (isCardMarker(p, "BEGIN")) {
        contact = m_card.vContacts().Add();
        rememberedAddress = nullptr;
        return;
    }
    if (!contact)
        return; // outside a card
    if (isCardMarker(p, "END")) {
        contact = nullptr;
        rememberedAddress = nullptr;
        return;
    }
    for (const PropertyRow &row : s_properties) {
        if (p.nameIs(row.name)) {
            row.read(*this, p);
            return;
        }
    }
}

ReadOutcome ContactReader::read(QByteArrayView text, LookAhead &ahead, PageReleaser *releaser)
{
    VCardLineReader lines(text);
    VCardProperty property;
    for (;;) {
        const qsizetype position = lines.position();
        if (!ahead.reach(position))
            return ReadOutcome::NotUtf8;
        if (ahead.nul() >= 0 && ahead.nul() < lines.end()) {
            // Found only now when the last property was longer than the look-ahead.
            if (ahead.nul() <= position)
                return ReadOutcome::NulPassed;
            lines.setEnd(ahead.nul());
        }
        if (releaser)
            releaser->releaseBefore(text.data() + position);
        if (!lines.next(property))
            break;
        handle(property);
    }
    return ahead.finish() ? ReadOutcome::Done : ReadOutcome::NotUtf8;
}

// A large text is read in parts at once, one thread each, cut where a line
// "BEGIN:VCARD" starts a card: the reader forgets everything of the card before at
// BEGIN, so the parts give the contacts a single pass gives, in the same order.
constexpr qsizetype ParallelPartMinimum = 1 << 20;
constexpr int ParallelPartsMaximum = 4;

// The start of the first "BEGIN:VCARD" line at or after from that surely begins a
// property: the line before it does not end in "=", which would make it a quoted-printable
// continuation. -1 if there is none.
qsizetype cardStartFrom(QByteArrayView text, qsizetype from)
{
    static constexpr QByteArrayView marker = "\nBEGIN:VCARD";
    while (from < text.size()) {
        const qsizetype found = text.indexOf(marker, std::max<qsizetype>(from - 1, 0));
        if (found < 0)
            return -1;
        const qsizetype start = found + 1;
        const qsizetype after = start + marker.size() - 1;
        qsizetype lineEnd = found;
        while (lineEnd > 0 && (text[lineEnd - 1] == '\r' || text[lineEnd - 1] == ' ' || text[lineEnd - 1] == '\t'))
            --lineEnd;
        const bool ownLine = after == text.size() || text[after] == '\r' || text[after] == '\n';
        if (ownLine && (lineEnd == 0 || text[lineEnd - 1] != '='))
            return start;
        from = start + 1;
    }
    return -1;
}

// Offsets where the parts begin (the first is 0); a single part for a small text.
std::vector<qsizetype> partStarts(QByteArrayView text)
{
    // At least two parts even on one processor, so that every machine reads alike.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    const int wanted = std::clamp(
        static_cast<int>(text.size() / ParallelPartMinimum), 1, std::clamp(cores, 2, ParallelPartsMaximum));
    std::vector<qsizetype> starts { 0 };
    for (int i = 1; i < wanted; ++i) {
        const qsizetype start = cardStartFrom(text, text.size() / wanted * i);
        if (start > starts.back())
            starts.push_back(start);
    }
    return starts;
}

enum class PartsOutcome {
    Read, // the contacts are in the card
    NotUtf8, // read as UTF-8, a part found that the text is not
    Single // too small for parts, or a NUL: the single pass handles it
};

// Reads the text in parts at once, as UTF-8 or in the legacy code page. Unless the
// outcome is Read the card is as it was.
PartsOutcome readCardsInParts(TvCard &card, const SourceText &source, bool releasePages, bool utf8)
{
    const QByteArrayView text = source.text;
    const std::vector<qsizetype> starts = partStarts(text);
    if (starts.size() < 2)
        return PartsOutcome::Single;
    // Settled here, once: the threads then only read it.
    CodePage::ansiCodePage();
    const size_t parts = starts.size();
    struct Part
    {
        TvCard card;
        ReadOutcome outcome = ReadOutcome::Done;
        bool nul = false;
        std::exception_ptr error;
    };
    std::vector<Part> results(parts);
    auto readPart = [&](size_t i) {
        Part &part = results[i];
        try {
            const qsizetype begin = starts[i];
            const qsizetype end = i + 1 < parts ? starts[i + 1] : text.size();
            const QByteArrayView piece = text.sliced(begin, end - begin);
            ContactReader reader(part.card, utf8);
            LookAhead ahead(piece, utf8 && source.check != Utf8Check::None);
            PageReleaser passed(piece.data(), piece.size());
            part.outcome = reader.read(piece, ahead, releasePages ? &passed : nullptr);
            if (releasePages)
                passed.releaseAll();
            part.nul = ahead.nul() >= 0;
        } catch (...) {
            part.error = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < parts; ++i)
        threads.emplace_back(readPart, i);
    readPart(0);
    for (std::thread &thread : threads)
        thread.join();
    for (size_t i = 0; i < parts; ++i) {
        if (results[i].error)
            std::rethrow_exception(results[i].error);
    }
    for (size_t i = 0; i < parts; ++i) {
        if (results[i].outcome == ReadOutcome::NotUtf8)
            return PartsOutcome::NotUtf8;
    }
    for (size_t i = 0; i < parts; ++i) {
        // A NUL ends the text: what follows it is not read. The last part stopped there
        // itself; in an earlier one the single pass cuts the text.
        if (results[i].outcome != ReadOutcome::Done || (results[i].nul && i + 1 < parts))
            return PartsOutcome::Single;
    }
    for (Part &part : results)
        card.vContacts().TakeAll(part.card.vContacts());
    return PartsOutcome::Read;
}

// Reads the source into the card. A pass that learns that the text is not UTF-8, or
// that must stop earlier at a NUL, takes back the contacts it added and reads again.
void readCards(TvCard &card, const SourceText &source, const QString &sourceName, bool releasePages)
{
    bool utf8 = true;
    const PartsOutcome asUtf8 = readCardsInParts(card, source, releasePages, true);
    if (asUtf8 == PartsOutcome::Read)
        return;
    if (asUtf8 == PartsOutcome::NotUtf8) {
        if (source.check == Utf8Check::Strict)
            throw EvCardError(invalidUtf8Message(sourceName));
        utf8 = false;
        if (readCardsInParts(card, source, releasePages, false) == PartsOutcome::Read)
            return;
    }
    const int before = card.vContacts().Count();
    QByteArrayView text = source.text;
    for (;;) {
        ContactReader reader(card, utf8);
        LookAhead ahead(source.text, utf8 && source.check != Utf8Check::None);
        PageReleaser passed(text.data(), text.size());
        const ReadOutcome outcome = reader.read(text, ahead, releasePages ? &passed : nullptr);
        if (releasePages)
            passed.releaseAll(); // the look-ahead touched the pages after the last card
        if (outcome == ReadOutcome::Done)
            return;
        while (card.vContacts().Count() > before)
            card.vContacts().Delete(card.vContacts().Count() - 1);
        if (outcome == ReadOutcome::NotUtf8) {
            if (source.check == Utf8Check::Strict)
                throw EvCardError(invalidUtf8Message(sourceName));
            utf8 = false;
        } else {
            text = text.first(ahead.nul());
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// TvCard reading operations

void TvCard::InsertFromBytes(const QByteArray &bytes, const QString &sourceName)
{
    readCards(*this, prepareSource(bytes), sourceName, false);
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
    if (!file.open(QIODevice::ReadOnly))
        throw EvCardError(cannotOpenMessage(fileName, file.errorString()));
    const qint64 size = file.size();
    if (uchar *mapped = size > 0 ? file.map(0, size) : nullptr) {
        const auto unmap = qScopeGuard([&] { file.unmap(mapped); });
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size);
        const SourceText source = prepareSource(bytes);
        // Text converted from UTF-16 is not the mapping: no pages to give back.
        const bool mappedText = source.text.data() >= bytes.constData() && source.text.data() < bytes.constData() + size;
        readCards(*this, source, fileName, mappedText);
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

// ---------------------------------------------------------------------------------------
// TFileStringList

void TFileStringList::Reset()
{
    fp = 0;
    cache.clear();
}

void TFileStringList::ReadLn(QString &s)
{
    s = fp < size() ? at(fp) : QString();
    ++fp;
}

void TFileStringList::Write(const QString &s)
{
    cache += s;
}

void TFileStringList::WriteLn(const QString &s)
{
    append(cache + s);
    cache.clear();
}
