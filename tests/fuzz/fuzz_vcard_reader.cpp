// SPDX-License-Identifier: GPL-3.0-or-later
// The vCard reader on raw bytes, the text encoding decided as for a file: byte-order
// marks, UTF-16 without a mark, UTF-8, else the legacy code page. What the reader refuses
// it refuses with its error; the window's decoding of the same bytes never fails.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "vCard.h"
#include "vCardTextEncoding.h"

CARDIMEX_FUZZ_TARGET(vcard_reader)
{
    const QByteArray bytes = fuzz::bytes(data, size);
    TvCard card;
    try {
        card.InsertFromBytes(bytes);
    } catch (const EvCardError &) {
        return; // a refused file (a UTF-8 mark before bytes that are not UTF-8)
    }
    (void)DecodeVCardFileText(bytes);
    for (TvContact *contact : card.vContacts())
        contact->DecodePhoto();
}
