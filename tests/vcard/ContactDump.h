// SPDX-License-Identifier: GPL-3.0-or-later
// Everything a contact holds, one "field: value" line each, in the model's order: two
// contacts that hold the same give the same lines, and a test that compares them names
// the first field that differs.
#pragma once

#include "DateTime.h"
#include "vCard.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace ContactDump {

inline QString parameters(const TvParameters &list)
{
    QString text;
    for (const TvParameter &p : list)
        text += u';' + p.Name + u'=' + p.Value;
    return text;
}

inline QString tags(const TvItem &item)
{
    return QStringLiteral(" [group %1, label %2, params %3]")
        .arg(item.Group(), item.Label(), parameters(item.Parameters()));
}

inline QString date(const TvPartialDate &d)
{
    return QStringLiteral("%1%2%3").arg(d.Text(), d.IsText() ? QStringLiteral(" (text)") : QString(),
        d.OmittedYear() ? QStringLiteral(" (omitted year %1)").arg(d.OmittedYear()) : QString());
}

inline QStringList lines(const TvContact &c)
{
    QStringList out;
    const auto add = [&out](const char *field, const QString &value) {
        if (!value.isEmpty())
            out << QString::fromLatin1(field) + QStringLiteral(": ") + value;
    };
    add("UID", c.ID());
    add("N", QStringList { c.LastName(), c.FirstName(), c.MiddleName(), c.NamePrefix(), c.NameSuffix() }.join(u'|'));
    add("FN", c.FullName());
    for (const QString &v : c.NickNames())
        add("NICKNAME", v);
    for (const QStringList &org : c.Organizations())
        add("ORG", org.join(u'|'));
    for (const QString &v : c.JobTitles())
        add("TITLE", v);
    for (const QString &v : c.Professions())
        add("ROLE", v);
    add("SOURCE", c.Source());
    add("TZ", c.TimeZone());
    add("BDAY", date(c.BirthDate()));
    add("BDAY day", c.BirthDay() != 0 ? DateTime::toDate(c.BirthDay()).toString(Qt::ISODate) : QString());
    add("REV", c.Updated() != 0 ? DateTime::toDateTime(c.Updated()).toString(Qt::ISODateWithMs) : QString());
    add("CATEGORIES", c.Categories().join(u'|'));
    for (const QStringList &note : c.Notes())
        add("NOTE", note.join(u'\n'));
    if (c.GeoLocation().Latitude != 0 || c.GeoLocation().Longitude != 0)
        add("GEO", QStringLiteral("%1,%2").arg(c.GeoLocation().Latitude).arg(c.GeoLocation().Longitude));
    add("SORT-STRING", c.SortString());
    add("GENDER", c.Gender());
    for (const char *field : { "N", "FN", "UID", "NICKNAME", "ORG", "TITLE", "ROLE", "SOURCE", "TZ", "BDAY", "REV",
             "CATEGORIES", "NOTE", "GEO", "SORT-STRING" })
        add((std::string(field) + " parameters").c_str(), parameters(c.FieldParameters(QString::fromLatin1(field))));
    for (const TvAddress *a : c.Addresses())
        add("ADR",
            QStringList { a->POBox, a->Number, a->Street, a->City, a->Region, a->PostCode, a->Country }.join(u'|')
                + QStringLiteral(" type %1 pref %2 label %3")
                      .arg(a->AddressType)
                      .arg(a->Preferred)
                      .arg(a->MailingLabel.join(u'/'))
                + tags(*a));
    for (const TvPhone *p : c.PhoneNumbers())
        add("TEL",
            p->PhoneNumber
                + QStringLiteral(" kinds %1 type %2 pref %3")
                      .arg(p->PhoneType.bits())
                      .arg(p->FieldType)
                      .arg(p->Preferred)
                + tags(*p));
    for (const TvEmail *e : c.Emails())
        add("EMAIL",
            e->EmailAddress + QStringLiteral(" type %1 pref %2").arg(e->EmailType).arg(e->Preferred) + tags(*e));
    for (const TvSocialItem *s : c.SocialProfile())
        add("X-SOCIALPROFILE", s->Service + u'|' + s->User + u'|' + s->URI);
    for (const TvWebsite *w : c.Websites())
        add("URL", w->URL + QStringLiteral(" type %1 pref %2").arg(w->WebsiteType).arg(w->Preferred) + tags(*w));
    if (c.Websites().isEmpty())
        add("URL", c.WebsiteURL());
    for (const TvImpp *i : c.Impps())
        add("IMPP",
            i->Property + u' ' + i->Address + QStringLiteral(" type %1 pref %2").arg(i->ImppType).arg(i->Preferred)
                + tags(*i));
    for (const TvEvent *e : c.Events())
        add("EVENT", e->Property + u' ' + date(e->Date) + tags(*e));
    for (const TvRelated *r : c.Related())
        add("RELATED", r->Property + u' ' + r->Value + u' ' + r->RelationType + tags(*r));
    // The kept properties in name order: the writer puts a LABEL of no address before
    // the addresses, where it stays one.
    QStringList others;
    for (const TvProperty *p : c.OtherProperties())
        others << QStringLiteral("OTHER: ") + p->Group() + u'.' + p->Name() + parameters(p->Parameters()) + u':'
                + p->Value + (p->Base64 ? QStringLiteral(" (base64)") : QString());
    others.sort();
    out << others;
    add("PHOTO", c.PhotoEncoding() == feExternalURL ? c.PhotoURL() : QString::number(c.Photo().data().size()));
    return out;
}

// A dump of a contact written and read again without the lines the writer adds to a card
// that lacks them: the REV and SORT-STRING it stamps and the FN that 3.0 and 4.0 require.
inline QStringList withoutStamps(const QStringList &original, QStringList again)
{
    for (const char *stamped : { "REV: ", "SORT-STRING: ", "FN: " }) {
        const QLatin1String field(stamped);
        const auto has = [&](const QString &l) { return l.startsWith(field); };
        if (std::none_of(original.begin(), original.end(), has))
            again.removeIf(has);
    }
    return again;
}

// The first line in which two dumps differ, both ways; empty when they are the same.
inline std::string firstDifference(const QStringList &expected, const QStringList &actual)
{
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (expected.value(i) != actual.value(i))
            return (QStringLiteral("held ") + expected.value(i) + QStringLiteral("\ncomes back ") + actual.value(i))
                .toStdString();
    }
    return {};
}

} // namespace ContactDump
