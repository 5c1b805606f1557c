// SPDX-License-Identifier: GPL-3.0-or-later
// A large vCard text read in parts at once. See vCardReaderParts.h.
#include "vCardReaderParts.h"
#include "CodePage.h"
#include "PageReleaser.h"
#include "SharedTexts.h"
#include "Workers.h"
#include "vCard.h"
#include "vCardLineReader.h"
#include "vCardReader.h"

#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <exception>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void releaseFreedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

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

// The threads that read the parts: one per worker, and at least two even on one
// processor, so that every machine reads alike.
int readerCount()
{
    return std::max(2, Workers::threadCount());
}

// Parts for each reading thread by default. The threads take the parts one after the
// other as they finish, so a thread that the machine slows down (another program on its
// core, a part of larger contacts) holds up the others by a quarter of its share, not by
// all of it; and each thread keeps one table of shared texts for all its parts, so the
// texts are held no more often than with a part each. 1,000,000 contacts pinned to two
// cores of a busy machine, median of 5, interleaved: load 2.42 against 2.51 s with one
// part per thread, CPU time 4.66 against 4.84 s.
constexpr int s_partsPerReader = 4;

// Offsets where the parts begin (the first is 0); a single part for a small text.
std::vector<qsizetype> partStarts(QByteArrayView text, VCardPartSizes sizes)
{
    const qsizetype most = sizes.maximumCount > 0 ? sizes.maximumCount : qsizetype(readerCount()) * s_partsPerReader;
    const auto wanted
        = static_cast<int>(std::clamp<qsizetype>(text.size() / std::max<qsizetype>(sizes.minimum, 1), 1, most));
    std::vector<qsizetype> starts { 0 };
    for (int i = 1; i < wanted; ++i) {
        const qsizetype start = cardStartFrom(text, text.size() / wanted * i);
        if (start > starts.back())
            starts.push_back(start);
    }
    return starts;
}

// Whether a single pass over the text begins a card at cut, the start of a part: from a
// property it begins (at from, the last property the part before read), it reads on to
// the property that begins at or after cut, which must be a "BEGIN:VCARD" at cut itself.
// The pass reads what lies before the cut as the part did, so only the last property of
// that part can run over the cut.
bool beginsCard(QByteArrayView text, qsizetype from, qsizetype cut)
{
    VCardLineReader lines(text.sliced(from));
    VCardProperty property;
    while (lines.next(property)) {
        if (from + property.offset < cut)
            continue;
        return from + property.offset == cut && property.nameIs("BEGIN") && property.group.isEmpty()
            && equalsNoCase(trimmedView(property.plainValue()), "VCARD");
    }
    return false;
}

} // namespace

VCardPartsOutcome ReadVCardInParts(
    TvCard &card, const VCardSourceText &source, bool releasePages, bool utf8, VCardPartSizes sizes)
{
    const QByteArrayView text = source.text;
    const std::vector<qsizetype> starts = partStarts(text, sizes);
    if (starts.size() < 2)
        return VCardPartsOutcome::Single;
    // Settled here, once: the workers then only read it.
    CodePage::ansiCodePage();
    const size_t parts = starts.size();
    struct Part
    {
        TvCard card;
        VCardReadOutcome outcome = VCardReadOutcome::Done;
        VCardReadEnd end; // in the part
        bool nul = false;
        std::exception_ptr error;
    };
    // When the parts do not stand for the one pass, the heap their contacts took on the
    // workers' arenas is given back before that pass: it would otherwise stay with the
    // process beside the contacts of the pass (cards that never end: 353 MiB, not 210).
    bool read = false;
    const auto giveBack = qScopeGuard([&] {
        if (!read)
            releaseFreedHeap();
    });
    std::vector<Part> results(parts);
    std::atomic<size_t> nextPart { 0 };
    // Each part keeps its own error: a part that fails does not hide one before it.
    const auto readPart = [&](size_t i, SharedValues &shared) {
        Part &part = results[i];
        try {
            const qsizetype begin = starts[i];
            const qsizetype end = i + 1 < parts ? starts[i + 1] : text.size();
            const QByteArrayView piece = text.sliced(begin, end - begin);
            VCardLookAhead ahead(piece, utf8 && source.check != VCardUtf8Check::None);
            PageReleaser passed(piece.data(), piece.size());
            part.outcome = ReadVCardContacts(
                part.card, piece, utf8, ahead, releasePages ? &passed : nullptr, &part.end, &shared);
            if (releasePages)
                passed.releaseAll();
            part.nul = ahead.nul() >= 0;
        } catch (...) {
            part.error = std::current_exception();
        }
    };
    const int readers = static_cast<int>(std::min<size_t>(parts, size_t(readerCount())));
    Workers::run(readers, [&](int) {
        SharedValues shared; // one for every part this thread reads
        for (size_t i = nextPart++; i < parts; i = nextPart++)
            readPart(i, shared);
    });
    for (size_t i = 0; i < parts; ++i) {
        if (results[i].error)
            std::rethrow_exception(results[i].error);
    }
    for (size_t i = 0; i < parts; ++i) {
        if (results[i].outcome == VCardReadOutcome::NotUtf8)
            return VCardPartsOutcome::NotUtf8;
    }
    for (size_t i = 0; i < parts; ++i) {
        // A NUL in any part: the single pass reads the text again without its NULs.
        if (results[i].outcome != VCardReadOutcome::Done || results[i].nul)
            return VCardPartsOutcome::Single;
    }
    for (size_t i = 1; i < parts; ++i) {
        // A part begins with no card open: so must the one pass be at its start, where
        // the part before ended (a card left open there holds the cards after it).
        const VCardReadEnd &before = results[i - 1].end;
        const qsizetype from = starts[i - 1] + std::max<qsizetype>(before.lastProperty, 0);
        if (before.cardOpen || !beginsCard(text, from, starts[i]))
            return VCardPartsOutcome::Single;
    }
    // Room for them all first: not a larger list for each part taken.
    int total = card.vContacts().Count();
    for (const Part &part : results)
        total += part.card.vContacts().Count();
    card.vContacts().reserve(total);
    for (Part &part : results)
        card.vContacts().TakeAll(part.card.vContacts());
    read = true;
    return VCardPartsOutcome::Read;
}
