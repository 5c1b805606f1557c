// SPDX-License-Identifier: GPL-3.0-or-later
// The vCard reader on raw bytes taken as text in a legacy code page, whatever they look
// like: the first byte picks the code page (single-byte ones by their table, the East
// Asian multi-byte ones through iconv), the rest is the text. The same text read in
// small parts, cut at its BEGIN lines, gives the one pass's contacts or is refused.
#include "FuzzTarget.h"

#include "CodePage.h"
#include "vCard.h"
#include "vCardReader.h"
#include "vCardReaderParts.h"
#include "vCardTextEncoding.h"

#include <QStringList>

#include <iterator>

namespace {

// What the reader put in the contacts, as text.
QStringList contents(const TvCard &card)
{
    QStringList all;
    for (const TvContact *c : card.vContacts()) {
        QStringList d { c->FullName(), c->FirstName(), c->LastName(), c->MiddleName(), c->Company(), c->Department(),
            c->JobTitle(), c->WebsiteURL(), c->Note().join(u'|'), c->Categories().join(u'|'), c->PhotoStr(),
            QString::fromLatin1(c->Photo().data().toBase64()), QString::number(c->vCardVersion()) };
        for (const TvEmail *e : c->Emails())
            d << e->EmailAddress << QString::number(e->EmailType);
        for (const TvPhone *p : c->PhoneNumbers())
            d << p->PhoneNumber << QString::number(p->PhoneType.bits());
        for (const TvAddress *a : c->Addresses())
            d << a->Street << a->City << a->MailingLabel.join(u'|');
        all << d.join(u'\n');
    }
    return all;
}

} // namespace

CARDIMEX_FUZZ_TARGET(vcard_reader_legacy)
{
    static const char *const codePages[]
        = { "1252", "1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258", "874", "932", "936", "949", "950" };
    if (size == 0)
        return;
    qputenv("CARDIMEX_CODEPAGE", codePages[data[0] % std::size(codePages)]);
    CodePage::reset();
    const QByteArrayView text(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    TvCard card;
    VCardLookAhead ahead(text, false);
    const VCardReadOutcome outcome = ReadVCardContacts(card, text, false, ahead);
    // Not checked for UTF-8, so only a NUL found late can stop the pass early.
    FUZZ_CHECK(outcome != VCardReadOutcome::NotUtf8, "a legacy pass asked for UTF-8");
    if (outcome == VCardReadOutcome::NulPassed) {
        TvCard cut;
        VCardLookAhead again(text.first(ahead.nul()), false);
        FUZZ_CHECK(ReadVCardContacts(cut, text.first(ahead.nul()), false, again) == VCardReadOutcome::Done,
            "the text cut at its NUL did not read to its end");
    }
    if (outcome == VCardReadOutcome::Done && ahead.nul() < 0) {
        VCardSourceText source;
        source.storage = QByteArray(text.data(), text.size());
        source.text = source.storage;
        TvCard parts;
        if (ReadVCardInParts(parts, source, false, false, VCardPartSizes { 1, 64 }) == VCardPartsOutcome::Read)
            FUZZ_CHECK(contents(parts) == contents(card), "the text read in parts gave other contacts");
        else
            FUZZ_CHECK(parts.vContacts().Count() == 0, "parts refused, yet contacts added");
    }
    (void)CodePage::toUnicode(QByteArray(text.data(), text.size()));
}
