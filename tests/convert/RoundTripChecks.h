// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the round trips between contacts and our layouts' tables (vCard -> table ->
// contacts, and table -> contacts -> vCard -> table): what a table cannot bring back and
// what it says only as a set.
#pragma once

#include "vCard.h"

#include <QStringList>

namespace RoundTrip {

// The items a table of the cardimex, google or outlook layout cannot bring back: those
// whose every value is empty (only their type would have a cell). The all layout's table
// brings them back.
inline void dropEmptyItems(TvContact &v)
{
    for (int i = v.Emails().Count() - 1; i >= 0; --i) {
        if (v.Emails().at(i)->EmailAddress.trimmed().isEmpty())
            v.EmailsRef().Delete(i);
    }
    for (int i = v.PhoneNumbers().Count() - 1; i >= 0; --i) {
        if (v.PhoneNumbers().at(i)->PhoneNumber.trimmed().isEmpty())
            v.PhoneNumbersRef().Delete(i);
    }
    const auto drop = [](auto &items, auto isEmpty) {
        for (int i = items.Count() - 1; i >= 0; --i) {
            if (isEmpty(*items.at(i)))
                items.Delete(i);
        }
    };
    drop(v.WebsitesRef(), [](const TvWebsite &w) { return w.URL.trimmed().isEmpty(); });
    drop(v.ImppsRef(), [](const TvImpp &x) { return x.Address.trimmed().isEmpty(); });
    drop(v.EventsRef(), [](const TvEvent &x) { return x.Date.Text().trimmed().isEmpty(); });
    drop(v.RelatedRef(), [](const TvRelated &x) { return x.Value.trimmed().isEmpty(); });
    for (int i = v.Addresses().Count() - 1; i >= 0; --i) {
        const TvAddress *a = v.Addresses().at(i);
        if ((a->POBox + a->Number + a->Street + a->City + a->Region + a->PostCode + a->Country
                + a->MailingLabel.join(QString()))
                .trimmed()
                .isEmpty())
            v.AddressesRef().Delete(i);
    }
}

inline QList<const TvContact *> contactsOf(const TvCard &card)
{
    QList<const TvContact *> contacts;
    for (const TvContact *v : card.vContacts())
        contacts << v;
    return contacts;
}

// Copies of the card's contacts in copy, without their empty items.
inline QList<const TvContact *> withoutEmptyItems(const TvCard &card, TvCard &copy)
{
    for (const TvContact *v : card.vContacts()) {
        TvContact *c = copy.vContacts().Add();
        c->Assign(v);
        c->SetPhotoStr(v->PhotoStr()); // which Assign leaves as it is
        dropEmptyItems(*c);
    }
    return contactsOf(copy);
}

// Outlook's telephone slots say a number's kind only in part: a home cell phone that
// finds the mobile slot taken goes in "Home Phone 2", and comes back as a home number in
// "Home Phone". Its numbers are compared as a set.
inline QStringList outlookPhones(const QStringList &header, QStringList &line)
{
    QStringList numbers;
    for (qsizetype c = 0; c < header.size(); ++c) {
        if (header[c].contains(QLatin1String("Phone")) || header[c].contains(QLatin1String("Fax"))
            || header[c] == u"Pager" || header[c] == u"Callback" || header[c] == u"ISDN" || header[c] == u"Telex") {
            if (!line[c].isEmpty())
                numbers << line[c];
            line[c].clear();
        }
    }
    numbers.sort();
    return numbers;
}

} // namespace RoundTrip
