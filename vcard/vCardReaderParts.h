// SPDX-License-Identifier: GPL-3.0-or-later
// A large vCard text read in parts at once, one worker each, cut where a line
// "BEGIN:VCARD" starts a card: the reader forgets everything of the card before at
// BEGIN, so the parts give the contacts a single pass gives, in the same order.
#pragma once

#include "vCardTextEncoding.h"

class TvCard;

enum class VCardPartsOutcome {
    Read, // the contacts are in the card
    NotUtf8, // read as UTF-8, a part found that the text is not
    Single // too small for parts, or a NUL: the single pass handles it
};

// A part is at least a megabyte: below that, starting a worker costs more than it saves.
constexpr qsizetype VCardPartMinimum = 1 << 20;

// Reads the text in parts at once, as UTF-8 or in the legacy code page, giving back the
// pages read of a mapped file when releasePages. Unless the outcome is Read the card is
// as it was. partMinimum is the smallest part (smaller only for the fuzz target, so that
// small inputs are cut into parts too).
VCardPartsOutcome ReadVCardInParts(TvCard &card, const VCardSourceText &source, bool releasePages, bool utf8,
    qsizetype partMinimum = VCardPartMinimum);
