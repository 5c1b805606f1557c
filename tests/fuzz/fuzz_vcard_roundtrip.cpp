// SPDX-License-Identifier: GPL-3.0-or-later
// The writer round trip: the contacts read from the input are written in 2.1, 3.0 and
// 4.0 and read back, and every field the writer keeps must come back as it was.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "vCard.h"
#include "vCardEncodings.h"
#include "vCardWriter.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

std::string show(const QString &text)
{
    QString quoted;
    QDebug(&quoted) << text;
    return quoted.toStdString();
}
std::string show(const QStringList &list)
{
    QString quoted;
    QDebug(&quoted) << list;
    return quoted.toStdString();
}
template <typename T> std::string show(const T &value)
{
    return std::to_string(value);
}

// A line break is kept, not its form: CR LF, CR and LF all come back as one break. Nor
// are blanks and control characters at a value's ends: the reader trims every value. Nor
// is a NUL: the writer leaves it out, since the reader ends the text at one.
QString sameBreaks(QString text)
{
    text.remove(QChar(u'\0'));
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
}
QStringList sameBreaks(QStringList list)
{
    for (QString &line : list)
        line = sameBreaks(line);
    return list;
}
template <typename T> const T &sameBreaks(const T &value)
{
    return value;
}

template <typename T>
void same(const char *field, const T &written, const T &readBack, TvCardVersion version, const QString &text)
{
    FUZZ_CHECK(sameBreaks(written) == sameBreaks(readBack),
        std::string(field) + " in " + std::to_string(version) + ": " + show(written) + " came back as " + show(readBack)
            + "\n--- card ---\n" + text.toStdString());
}

void compare(const TvContact &a, const TvContact &b, TvCardVersion v, const QString &text)
{
#define SAME(field) same(#field, a.field, b.field, v, text)
    same("vCardVersion", static_cast<int>(v), static_cast<int>(b.vCardVersion()), v, text);
    SAME(ID());
    SAME(FirstName());
    SAME(LastName());
    SAME(MiddleName());
    SAME(NamePrefix());
    SAME(NameSuffix());
    // 3.0 and 4.0 require a full name: without one the writer makes it of the name's
    // parts. 2.1 does not, and gets none.
    if (a.FullName().trimmed().isEmpty() && v == vv21)
        same("FullName", QString(), b.FullName().trimmed(), v, text);
    else if (a.FullName().trimmed().isEmpty())
        same("FullName", QString(a.FirstName() + u' ' + a.LastName()).trimmed(), b.FullName().trimmed(), v, text);
    else
        SAME(FullName());
    SAME(NickName());
    SAME(Company());
    SAME(Department());
    SAME(JobTitle());
    SAME(BirthDay());
    SAME(Profession());
    SAME(WebsiteURL());
    SAME(Categories());
    SAME(Note());
    SAME(Updated()); // none is made up when the card had none
    SAME(Source());
    SAME(TimeZone());
    SAME(ProdID());
    SAME(SortString()); // 4.0 writes it as N's SORT-AS
    if (a.GeoLocation().Latitude != 0 && a.GeoLocation().Longitude != 0) { // 0 is "no position"
        SAME(GeoLocation().Latitude);
        SAME(GeoLocation().Longitude);
    }
    SAME(Emails().Count());
    for (int i = 0; i < a.Emails().Count(); ++i) {
        SAME(Emails()[i]->EmailAddress);
        SAME(Emails()[i]->EmailType);
        SAME(Emails()[i]->Preferred);
    }
    SAME(PhoneNumbers().Count());
    for (int i = 0; i < a.PhoneNumbers().Count(); ++i) {
        SAME(PhoneNumbers()[i]->PhoneNumber);
        same("PhoneType", a.PhoneNumbers()[i]->PhoneType.bits(), b.PhoneNumbers()[i]->PhoneType.bits(), v, text);
        SAME(PhoneNumbers()[i]->FieldType);
        SAME(PhoneNumbers()[i]->Preferred);
    }
    SAME(Addresses().Count());
    for (int i = 0; i < a.Addresses().Count(); ++i) {
        SAME(Addresses()[i]->POBox);
        SAME(Addresses()[i]->Number);
        SAME(Addresses()[i]->Street);
        SAME(Addresses()[i]->City);
        SAME(Addresses()[i]->Region);
        SAME(Addresses()[i]->PostCode);
        SAME(Addresses()[i]->Country);
        SAME(Addresses()[i]->AddressType);
        SAME(Addresses()[i]->Preferred);
        SAME(Addresses()[i]->MailingLabel);
    }
    SAME(SocialProfile().Count());
    for (int i = 0; i < a.SocialProfile().Count(); ++i) {
        SAME(SocialProfile()[i]->URI);
        // Parameter values: a double quote cannot stand in one, and is written "'".
        same("Service", QString(a.SocialProfile()[i]->Service).replace(u'"', u'\''), b.SocialProfile()[i]->Service, v,
            text);
        same("User", QString(a.SocialProfile()[i]->User).replace(u'"', u'\''), b.SocialProfile()[i]->User, v, text);
    }
    // What a card gives beyond those: every further value, item, group, label and kept
    // property comes back.
    SAME(NickNames());
    SAME(JobTitles());
    SAME(Professions());
    SAME(Notes().size());
    for (qsizetype i = 0; i < a.Notes().size(); ++i)
        SAME(Notes()[i]);
    SAME(Organizations().size());
    for (qsizetype i = 0; i < a.Organizations().size(); ++i)
        SAME(Organizations()[i]);
    SAME(Gender());
    SAME(BirthDate().Text());
    SAME(Websites().Count());
    for (int i = 0; i < a.Websites().Count(); ++i) {
        SAME(Websites()[i]->URL);
        SAME(Websites()[i]->Label());
    }
    SAME(Impps().Count());
    for (int i = 0; i < a.Impps().Count(); ++i)
        SAME(Impps()[i]->Address);
    SAME(Events().Count());
    for (int i = 0; i < a.Events().Count(); ++i)
        SAME(Events()[i]->Date.Text());
    SAME(Related().Count());
    for (int i = 0; i < a.Related().Count(); ++i)
        SAME(Related()[i]->Value);
    // In any order: a LABEL of no address is written before the addresses. A name the
    // version lacks is written "X-NAME" and read back as NAME, so the two are one name.
    const auto kept = [v](const TvContact &c) {
        QStringList lines;
        for (const TvProperty *p : c.OtherProperties()) {
            QString header = p->Header;
            const qsizetype semicolon = header.indexOf(u';');
            const qsizetype nameEnd = semicolon < 0 ? header.size() : semicolon;
            const qsizetype nameBegin = header.lastIndexOf(u'.', nameEnd - 1) + 1;
            const QString name = header.mid(nameBegin, nameEnd - nameBegin).toUpper();
            if (header.mid(nameBegin, 2).compare(QLatin1String("X-"), Qt::CaseInsensitive) == 0
                && vCardVersionLacks(v, QStringView(header).mid(nameBegin + 2, nameEnd - nameBegin - 2)))
                header.remove(nameBegin, 2);
            // Inline data of 4.0 is one value as a data: URI or as base64 with its media
            // type: a kept value of either form may be read back in the other.
            QString value = sameBreaks(p->Value);
            bool inlineData = p->Base64;
            if (value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
                const qsizetype comma = value.indexOf(u',');
                const QString meta = value.left(comma);
                if (comma > 12 && meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
                    // As the reader gives it: a media type holding ";", ":" or "," quoted.
                    QString mediaType = meta.mid(5, meta.size() - 12);
                    if (mediaType.contains(u';') || mediaType.contains(u':') || mediaType.contains(u','))
                        mediaType = u'"' + mediaType + u'"';
                    header += QStringLiteral(";TYPE=") + mediaType;
                    value.remove(0, comma + 1);
                    inlineData = true;
                }
            }
            // Blanks inside base64 data or a URI are no part of it (a folded line may leave
            // one there), and a picture, sound or key is one or the other.
            if (inlineData || name == u"PHOTO" || name == u"LOGO" || name == u"SOUND" || name == u"KEY")
                value.remove(QRegularExpression(QStringLiteral("[\\s\\x00-\\x1f]"))); // nor are control characters
            lines << header + u':' + value;
        }
        lines.sort();
        return lines;
    };
    same("OtherProperties", kept(a), kept(b), v, text);
    if (a.PhotoEncoding() == feExternalURL && !a.PhotoURL().isEmpty()) {
        SAME(PhotoEncoding());
        SAME(PhotoURL());
        SAME(PhotoType());
    } else if (!a.PhotoStr().isEmpty()) {
        // A photo given by reference without an address is written as its kept data.
        same("PhotoEncoding", static_cast<int>(feInternalBase64), static_cast<int>(b.PhotoEncoding()), v, text);
        const bool dataUri = a.PhotoStr().startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
        // Kept text that is a data URI is written as it is in 4.0: its media type is its own.
        if (v != vv40 || !dataUri)
            SAME(PhotoType());
        // 4.0 writes inline data as a data URI, which the reader keeps whole when it is no
        // picture.
        const QString word = a.PhotoType() == itGIF ? QStringLiteral("gif")
            : a.PhotoType() == itPNG                ? QStringLiteral("png")
                                                    : QStringLiteral("jpeg");
        if (v == vv40 && !dataUri && b.Photo().isEmpty())
            same("PhotoStr", QString(QStringLiteral("data:image/") + word + QStringLiteral(";base64,") + a.PhotoStr()),
                b.PhotoStr(), v, text);
        else
            SAME(PhotoStr());
    }
#undef SAME
}

} // namespace

CARDIMEX_FUZZ_TARGET(vcard_roundtrip)
{
    TvCard card;
    try {
        card.InsertFromBytes(fuzz::bytes(data, size));
    } catch (const EvCardError &) {
        return;
    }
    for (const TvContact *contact : card.vContacts()) {
        for (TvCardVersion version : { vv21, vv30, vv40 }) {
            const QString text = ContactToString(*contact, version, contact->ProdID());
            TvCard back;
            try {
                back.InsertFromBytes(text.toUtf8());
            } catch (const EvCardError &e) {
                FUZZ_CHECK(
                    false, "the written card is refused: " + e.message().toStdString() + "\n" + text.toStdString());
            }
            FUZZ_CHECK(back.vContacts().Count() == 1,
                std::to_string(back.vContacts().Count()) + " cards read back from one\n" + text.toStdString());
            compare(*contact, *back.vContacts()[0], version, text);
        }
    }
}
