// SPDX-License-Identifier: GPL-3.0-or-later
// The one contact order of the program: the window's list and every output of the
// converter sort by display name with the functions here.
#pragma once

#include "RegionalSettings.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

class TvCard;
class TvContact;

namespace Conversion {

// The order of count names, name(i) giving the i-th: the indices 0 .. count - 1 sorted by
// name, case-insensitive by the settings' collation (the C locale: by the case-folded
// code points), stable, so equal names keep their order. Large lists are sorted in parts
// on the worker pool and merged; name is then called from several threads at once. parts
// is for tests: 0 chooses by Workers::threadCount() and the count.
std::vector<qsizetype> displayNameOrder(qsizetype count, const std::function<QString(qsizetype)> &name,
    const TFormatSettings &settings = RegionalSettings::current(), int parts = 0);

// The contacts of a card, in display-name order (the contact list's order).
QList<const TvContact *> contactsByDisplayName(
    const TvCard &card, const TFormatSettings &settings = RegionalSettings::current());
// Sorts contacts by GetvCardName in displayNameOrder.
void sortByDisplayName(
    QList<const TvContact *> &contacts, const TFormatSettings &settings = RegionalSettings::current());

} // namespace Conversion
