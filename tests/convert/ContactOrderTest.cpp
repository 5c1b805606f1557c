// SPDX-License-Identifier: GPL-3.0-or-later
// The contact order spread over parts: however many parts the sort runs in (one per
// worker thread, up to eight), the order is that of one stable sort by the collation.
#include "ContactOrder.h"

#include <QCollator>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Names that collate differently by locale (accents, "Å" and "Ö" after "Z" in Swedish),
// alike but for case, and repeated, so that stability shows.
const QStringList namePool { u"Émile"_qs, u"emile"_qs, u"Emile"_qs, u"anna"_qs, u"Anna"_qs, u"Ångström"_qs,
    u"Angstrom"_qs, u"Zoë"_qs, u"zoe"_qs, u"Zoe"_qs, u"Östberg"_qs, u"Ostberg"_qs, u"Łukasz"_qs, u"bob"_qs, u""_qs,
    u"Бойко"_qs, u"李"_qs };

QStringList names(qsizetype count)
{
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(namePool.at((i * 7 + i / 3) % namePool.size()));
    return list;
}

// The reference: one std::stable_sort comparing the names themselves.
std::vector<qsizetype> stableSorted(const QStringList &list, const QLocale &locale)
{
    std::vector<qsizetype> order(static_cast<size_t>(list.size()));
    std::iota(order.begin(), order.end(), 0);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return locale.language() == QLocale::C ? list.at(a).toCaseFolded() < list.at(b).toCaseFolded()
                                               : collator.compare(list.at(a), list.at(b)) < 0;
    });
    return order;
}

struct PartsCase
{
    const char *locale;
    int parts;
};

void PrintTo(const PartsCase &partsCase, std::ostream *os)
{
    *os << partsCase.locale << " in " << partsCase.parts << " parts";
}

std::vector<PartsCase> partsCases()
{
    std::vector<PartsCase> cases;
    for (const char *locale : { "C", "de_DE", "sv_SE" }) {
        for (int parts : { 1, 2, 3, 5, 8, 13 })
            cases.push_back({ locale, parts });
    }
    return cases;
}

class ContactOrderParts : public ::testing::TestWithParam<PartsCase>
{
};

TEST_P(ContactOrderParts, givesTheOrderOfOneStableSort)
{
    const auto [localeName, parts] = GetParam();
    TFormatSettings settings;
    settings.locale = QLocale(QString::fromLatin1(localeName));
    for (qsizetype count : { 0, 1, 5, 4099 }) {
        SCOPED_TRACE(count);
        const QStringList list = names(count);
        const std::vector<qsizetype> got = Conversion::displayNameOrder(
            count, [&list](qsizetype i) { return list.at(i); }, settings, parts);
        EXPECT_EQ(got, stableSorted(list, settings.locale));
    }
}

INSTANTIATE_TEST_SUITE_P(Convert, ContactOrderParts, ::testing::ValuesIn(partsCases()),
    [](const ::testing::TestParamInfo<PartsCase> &partsCase) {
        return partsCase.param.locale + std::string("_") + std::to_string(partsCase.param.parts) + "parts";
    });

TEST(ContactOrder, theLocaleDecidesWhereAccentedLettersGo)
{
    // Swedish puts "Å" and "Ö" after "Z", German beside "A" and "O"; the C locale compares
    // code points, where every accented letter comes after "z".
    const QStringList list { u"Zoe"_qs, u"Östberg"_qs, u"Ostberg"_qs, u"Ångström"_qs, u"anna"_qs };
    const struct
    {
        const char *locale;
        QStringList expected;
    } cases[] = {
        { "C", { u"anna"_qs, u"Ostberg"_qs, u"Zoe"_qs, u"Ångström"_qs, u"Östberg"_qs } },
        { "de_DE", { u"Ångström"_qs, u"anna"_qs, u"Ostberg"_qs, u"Östberg"_qs, u"Zoe"_qs } },
        { "sv_SE", { u"anna"_qs, u"Ostberg"_qs, u"Zoe"_qs, u"Ångström"_qs, u"Östberg"_qs } },
    };
    for (const auto &c : cases) {
        TFormatSettings settings;
        settings.locale = QLocale(QString::fromLatin1(c.locale));
        QStringList got;
        const auto nameAt = [&list](qsizetype i) { return list.at(i); };
        for (qsizetype index : Conversion::displayNameOrder(list.size(), nameAt, settings))
            got.append(list.at(index));
        EXPECT_EQ(got, c.expected) << c.locale;
    }
}

} // namespace
