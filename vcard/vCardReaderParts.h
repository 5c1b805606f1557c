// SPDX-License-Identifier: GPL-3.0-or-later
// A large vCard text read in parts at once, on the workers, cut where a line
// "BEGIN:VCARD" starts a card: the reader forgets everything of the card before at
// BEGIN, so the parts give the contacts a single pass gives, in the same order. Each cut
// is checked after the parts are read: a single pass must have begun a property there,
// that property must be the BEGIN (not a line of a value, such as a quoted-printable
// continuation or a 2.1 agent's card), and no card may be open there (a card inside a
// card, or one without END); else the text is read in one pass.
#pragma once

#include "vCardTextEncoding.h"

class TvCard;

enum class VCardPartsOutcome {
    Read, // the contacts are in the card
    NotUtf8, // read as UTF-8, a part found that the text is not
    Single // too small for parts, or a NUL: the single pass handles it
};

// How large the parts are: at least minimum bytes each (below that, starting a worker
// costs more than it saves), and at most maximumCount of them (0: four for each reading
// thread, of which there is one per worker and at least two even on one processor, so
// that every machine reads alike). The threads take the parts in turn.
struct VCardPartSizes
{
    qsizetype minimum = 1 << 20;
    int maximumCount = 0;
};

// Reads the text in parts at once, as UTF-8 or in the legacy code page, giving back the
// pages read of a mapped file when releasePages. Unless the outcome is Read the card is
// as it was.
VCardPartsOutcome ReadVCardInParts(
    TvCard &card, const VCardSourceText &source, bool releasePages, bool utf8, VCardPartSizes sizes = {});
