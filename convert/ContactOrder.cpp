// SPDX-License-Identifier: GPL-3.0-or-later
// The contact order of the list and of every output: by display name. See ContactOrder.h.
#include "ContactOrder.h"

#include "ColumnModel.h"
#include "Workers.h"
#include "vCard.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// Contacts from which sorting is worth another part on another thread.
constexpr qsizetype ParallelSortMinimum = 2048;

// Sorts order in parts on the worker pool, then merges neighbouring parts pairwise, the
// pairs of a round side by side, until one run is left. makeKeys(from, to) makes the keys
// of the indices from .. to - 1, which less(a, b) then compares. A stable sort of each
// part and stable merges of neighbours give the order of one stable sort.
template <typename MakeKeys, typename Less>
void sortInParts(std::vector<qsizetype> &order, int parts, const MakeKeys &makeKeys, const Less &less)
{
    const qsizetype count = qsizetype(order.size());
    auto begin = [&](int part) { return count * part / parts; };
    auto at = [&](int part) { return order.begin() + begin(part); };
    Workers::run(parts, [&](int part) {
        makeKeys(begin(part), begin(part + 1));
        std::stable_sort(at(part), at(part + 1), less);
    });
    for (int width = 1; width < parts; width *= 2) {
        const int pairs = (parts + width - 1) / (2 * width);
        Workers::run(pairs, [&](int pair) {
            const int first = pair * 2 * width;
            std::inplace_merge(at(first), at(first + width), at(std::min(first + 2 * width, parts)), less);
        });
    }
}

} // namespace

namespace Conversion {

std::vector<qsizetype> displayNameOrder(
    qsizetype count, const std::function<QString(qsizetype)> &name, const TFormatSettings &settings, int parts)
{
    if (parts <= 0)
        parts = int(std::clamp<qsizetype>(count / ParallelSortMinimum, 1, Workers::threadCount()));
    parts = int(std::clamp<qsizetype>(parts, 1, std::max<qsizetype>(count, 1)));
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // A copy: the settings in force may be replaced while the parts run.
    const QLocale locale = settings.locale;
    if (locale.language() == QLocale::C) {
        // The C locale collates by code point, ignoring the case sensitivity asked for,
        // and would put "bob" after "Zoe": compare case-folded names instead.
        std::vector<QString> folded(order.size());
        sortInParts(
            order, parts,
            [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    folded[size_t(i)] = name(i).toCaseFolded();
            },
            [&folded](qsizetype a, qsizetype b) { return folded[size_t(a)] < folded[size_t(b)]; });
    } else {
        // One sort key per name: comparing keys is a byte compare, where comparing the
        // names runs the collation in each of the n log n comparisons. A collator per
        // part: they are not to be shared between threads.
        std::vector<std::optional<QCollatorSortKey>> keys(order.size());
        sortInParts(
            order, parts,
            [&](qsizetype from, qsizetype to) {
                QCollator collator(locale);
                collator.setCaseSensitivity(Qt::CaseInsensitive);
                for (qsizetype i = from; i < to; ++i)
                    keys[size_t(i)].emplace(collator.sortKey(name(i)));
            },
            [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)]->compare(*keys[size_t(b)]) < 0; });
    }
    return order;
}

QList<const TvContact *> contactsByDisplayName(const TvCard &card, const TFormatSettings &settings)
{
    QList<const TvContact *> contacts;
    contacts.reserve(card.vContacts().Count());
    for (const TvContact *contact : card.vContacts())
        contacts.append(contact);
    sortByDisplayName(contacts, settings);
    return contacts;
}

void sortByDisplayName(QList<const TvContact *> &contacts, const TFormatSettings &settings)
{
    const QList<const TvContact *> &unsorted = contacts;
    const std::vector<qsizetype> order = displayNameOrder(
        unsorted.size(), [&unsorted](qsizetype i) { return GetvCardName(*unsorted.at(i)); }, settings);
    QList<const TvContact *> sorted;
    sorted.reserve(unsorted.size());
    for (qsizetype index : order)
        sorted.append(unsorted.at(index));
    contacts.swap(sorted);
}

} // namespace Conversion
