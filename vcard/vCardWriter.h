// SPDX-License-Identifier: GPL-3.0-or-later
// Writing contacts as vCard text (2.1, 3.0 or 4.0) and the parameter helpers shared
// with the XML form of the item collections. The TvCard operations SaveToString,
// SaveToStream and both SaveToFile are declared in vCard.h and built on these.
#pragma once

#include "vCard.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

// ";PREF" (2.1) or ";TYPE=PREF" (3.0, 4.0) for a preferred item; empty otherwise.
QString GetPrefParam(bool preferred, TvCardVersion version);
// The home/work parameter of an item: ";HOME", ";TYPE=WORK", ... ; empty for ftOther.
// For vvNone the bare word: "HOME", "WORK" or "OTHER".
QString GetTypeParam(TvFieldType fieldType, TvCardVersion version);

// One card of text, "BEGIN:VCARD" to "END:VCARD" (without a line end after it), in the
// dialect of the contact's vCardVersion. prodId is written as the PRODID line when given.
QString ContactToString(const TvContact &contact, const QString &prodId = QString());
// The same in the given dialect, whatever the contact's own vCardVersion says.
QString ContactToString(const TvContact &contact, TvCardVersion version, const QString &prodId = QString());

// Writes the contacts, in order, as one UTF-8 .vcf file (every card followed by CR LF),
// in the given dialect or, without one, in each contact's own. The file is replaced only
// once it has been written completely, and an existing one only when overwrite is set.
// Throws EvCardError naming the file on failure.
void SaveContactsToFile(const QList<const TvContact *> &contacts, const QString &fileName,
    std::optional<TvCardVersion> version = std::nullopt, const QString &prodId = QString(), bool overwrite = true);
// How many cards SaveContactsToStream and the files make as one batch on the worker pool.
constexpr qsizetype CardsPerBatch = 64;
// The same cards written into device, which the caller opened (an atomic output file's, a
// buffer). The cards are made on the worker pool, which only reads the contacts, while
// the calling thread writes them in order. Throws EvCardError with the device's reason
// alone when a write fails or falls short. progress, when given, hears the count of cards
// written so far (and the total) every 1,024 cards and at the end.
void SaveContactsToStream(const QList<const TvContact *> &contacts, QIODevice &device,
    std::optional<TvCardVersion> version = std::nullopt, const QString &prodId = QString(),
    const std::function<void(qsizetype done, qsizetype total)> &progress = {});
