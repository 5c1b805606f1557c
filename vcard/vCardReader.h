// SPDX-License-Identifier: GPL-3.0-or-later
// The meaning half of the vCard reader (vCardReader.cpp): one pass over a text, its
// property lines to contacts. The TvCard reading operations that drive it (LoadFromFile,
// InsertFromStream, ...) are declared in vCard.h.
#pragma once

#include <QByteArrayView>

class PageReleaser;
class TvCard;
class VCardLookAhead;
struct SharedValues;

// How a reading pass ended.
enum class VCardReadOutcome {
    Done,
    NotUtf8, // the bytes are not UTF-8: read again in the legacy code page (or fail)
    NulPassed // a property ran over a NUL found late: read again, the text cut there
};

// Where a reading pass stopped.
struct VCardReadEnd
{
    qsizetype lastProperty = -1; // offset in the text of the last property read; -1 if none
    bool cardOpen = false; // a card had begun and not ended
};

// Reads the contacts of a text (a whole file's, or one part of it) into the card, its
// bytes UTF-8 or in the legacy code page, until the text ends or the look-ahead finds
// that it is not UTF-8. The releaser, if any, gives back the pages read; end, if given,
// is set to where the pass stopped; shared, if given, holds the texts and photos shared
// between contacts (else the pass has its own).
VCardReadOutcome ReadVCardContacts(TvCard &card, QByteArrayView text, bool utf8, VCardLookAhead &ahead,
    PageReleaser *releaser = nullptr, VCardReadEnd *end = nullptr, SharedValues *shared = nullptr);
