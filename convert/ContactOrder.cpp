// The contact order of the list and of every output: by display name. See Conversion.h.
#include "Conversion.h"

#include "vCard.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <optional>
#include <thread>

namespace {

// Contacts from which sorting is worth a second thread.
constexpr qsizetype ParallelSortMinimum = 2048;

} // namespace

namespace Conversion {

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
    // The sort keys are made and the halves sorted on two threads, then merged: equal
    // names keep their order as in one stable sort.
    const qsizetype count = contacts.size();
    const qsizetype half = count >= ParallelSortMinimum ? count / 2 : count;
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // makeKeys(from, to) fills the keys of contacts from..to-1; less compares two by index.
    auto sortBy = [&](auto makeKeys, auto less) {
        auto sortRange = [&](qsizetype from, qsizetype to) {
            makeKeys(from, to);
            std::stable_sort(order.begin() + from, order.begin() + to, less);
        };
        std::thread second;
        if (half < count)
            second = std::thread(sortRange, half, count);
        sortRange(0, half);
        if (second.joinable()) {
            second.join();
            std::inplace_merge(order.begin(), order.begin() + half, order.end(), less);
        }
    };
    if (settings.locale.language() == QLocale::C) {
        // The C locale collates by code point, ignoring the case sensitivity asked for,
        // and would put "bob" after "Zoe": compare case-folded names instead.
        std::vector<QString> folded(order.size());
        sortBy(
            [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    folded[size_t(i)] = GetvCardName(*contacts.at(i)).toCaseFolded();
            },
            [&folded](qsizetype a, qsizetype b) { return folded[size_t(a)] < folded[size_t(b)]; });
    } else {
        // One sort key per contact: comparing keys is a byte compare, where comparing the
        // names runs the collation in each of the n log n comparisons. A collator per
        // thread: they are not to be shared.
        std::vector<std::optional<QCollatorSortKey>> keys(order.size());
        sortBy(
            [&](qsizetype from, qsizetype to) {
                QCollator collator(settings.locale);
                collator.setCaseSensitivity(Qt::CaseInsensitive);
                for (qsizetype i = from; i < to; ++i)
                    keys[size_t(i)].emplace(collator.sortKey(GetvCardName(*contacts.at(i))));
            },
            [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)]->compare(*keys[size_t(b)]) < 0; });
    }
    QList<const TvContact *> sorted;
    sorted.reserve(count);
    for (qsizetype index : order)
        sorted.append(contacts.at(index));
    contacts.swap(sorted);
}

} // namespace Conversion
