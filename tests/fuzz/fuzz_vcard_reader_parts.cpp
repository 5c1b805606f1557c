// SPDX-License-Identifier: GPL-3.0-or-later
// The reader in parts (used on large files) against the single pass over the same text.
// Parts of 64 bytes at least, so that a small input is cut into parts as a large file
// is. When the parts read the text, they must give the contacts the single pass gives,
// in the same order.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "vCard.h"
#include "vCardReaderParts.h"
#include "vCardTextEncoding.h"

using namespace Qt::StringLiterals;

namespace {

// What the comparison looks at: the fields of a contact that the reader fills from
// lines of its own, in a line each.
QString summary(const TvContact &v)
{
    QString text = v.FullName() + u'|' + v.FirstName() + u'|' + v.LastName() + u'|' + v.Company() + u'|'
        + v.Note().join(u'\n') + u'|' + v.Categories().join(u',');
    for (const TvEmail *email : v.Emails())
        text += u"|E:"_s + email->EmailAddress;
    for (const TvPhone *phone : v.PhoneNumbers())
        text += u"|T:"_s + phone->PhoneNumber;
    for (const TvAddress *address : v.Addresses())
        text += u"|A:"_s + address->Street + u',' + address->City;
    text += QStringLiteral("|P:%1").arg(v.PhotoStr().size());
    return text;
}

} // namespace

CARDIMEX_FUZZ_TARGET(vcard_reader_parts)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    const VCardSourceText source = PrepareVCardSource(bytes);
    TvCard parts;
    // Parts of 64 bytes and more, as many as the text holds up to 64: many cuts in a small input.
    constexpr VCardPartSizes partSizes { 64, 64 };
    VCardPartsOutcome outcome;
    try {
        outcome = ReadVCardInParts(parts, source, false, true, partSizes);
        if (outcome == VCardPartsOutcome::NotUtf8) {
            FUZZ_CHECK(parts.vContacts().Count() == 0, "contacts left after a part found the text is not UTF-8");
            if (source.check == VCardUtf8Check::Strict)
                return; // the single pass refuses it
            outcome = ReadVCardInParts(parts, source, false, false, partSizes);
        }
    } catch (const EvCardError &) {
        return;
    }
    if (outcome != VCardPartsOutcome::Read) {
        FUZZ_CHECK(parts.vContacts().Count() == 0, "contacts left by parts that gave the text to the single pass");
        return;
    }
    TvCard single;
    try {
        single.InsertFromBytes(bytes); // far below a megabyte: one pass
    } catch (const EvCardError &e) {
        FUZZ_CHECK(false, "the parts read what the single pass refuses: " + e.message().toStdString());
    }
    FUZZ_CHECK(parts.vContacts().Count() == single.vContacts().Count(),
        std::to_string(parts.vContacts().Count()) + " contacts in parts, " + std::to_string(single.vContacts().Count())
            + " in one pass");
    for (int i = 0; i < single.vContacts().Count(); ++i) {
        const QString a = summary(*parts.vContacts()[i]);
        const QString b = summary(*single.vContacts()[i]);
        FUZZ_CHECK(a == b, "contact " + std::to_string(i) + " differs: " + a.toStdString() + " / " + b.toStdString());
    }
}
