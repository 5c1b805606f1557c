// SPDX-License-Identifier: GPL-3.0-or-later
// Which contacts a filter text finds: letter case and accents ignored, letters without a
// decomposition spelled plainly, e-mail parts, companies, telephone numbers by their
// digits however they are typed, addresses, notes and categories, every word required,
// nothing found.
#include "ContactFilter.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDir>

#include <algorithm>
#include <gtest/gtest.h>

namespace {

class ContactFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Jürgen Müller, Björk Guðmundsdóttir, Søren Østergaard, Anna Smith, Zoë Weiß.
        m_card.LoadFromFile(QDir(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app")).filePath(u"filter-contacts.vcf"_qs));
        ASSERT_EQ(m_card.vContacts().Count(), 5);
        for (int i = 0; i < m_card.vContacts().Count(); ++i) {
            const TvContact *contact = m_card.vContacts().at(i);
            m_filter.add(contact->FullName(), contact);
            m_names.append(contact->FullName());
        }
    }

    QStringList found(const QString &query) const
    {
        QStringList names;
        for (int row : m_filter.match(query))
            names.append(m_names.at(row));
        return names;
    }

    TvCard m_card;
    TContactFilter m_filter;
    QStringList m_names;
};

const QStringList Everyone { u"Jürgen Müller"_qs, u"Björk Guðmundsdóttir"_qs, u"Søren Østergaard"_qs, u"Anna Smith"_qs,
    u"Zoë Weiß"_qs };

TEST_F(ContactFilterTest, findsByNameEmailCompanyAndNumber)
{
    struct Case
    {
        const char *label;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        { "letter case", u"sMiTh"_qs, { u"Anna Smith"_qs } },
        { "accent typed plain", u"muller"_qs, { u"Jürgen Müller"_qs } },
        { "accent typed in capitals", u"MÜLLER"_qs, { u"Jürgen Müller"_qs } },
        { "diaeresis", u"bjork"_qs, { u"Björk Guðmundsdóttir"_qs } },
        { "eth and acute", u"gudmundsdottir"_qs, { u"Björk Guðmundsdóttir"_qs } },
        { "slashed o", u"ostergaard"_qs, { u"Søren Østergaard"_qs } },
        { "sharp s", u"weiss"_qs, { u"Zoë Weiß"_qs } },
        { "sharp s typed", u"WEIß"_qs, { u"Zoë Weiß"_qs } },
        { "e-mail domain", u"example.de"_qs, { u"Jürgen Müller"_qs } },
        { "e-mail local part", u"anna.smith@"_qs, { u"Anna Smith"_qs } },
        { "e-mail part shared", u".example"_qs,
            { u"Björk Guðmundsdóttir"_qs, u"Søren Østergaard"_qs, u"Anna Smith"_qs, u"Zoë Weiß"_qs } },
        { "company", u"acme"_qs, { u"Søren Østergaard"_qs, u"Anna Smith"_qs } },
        { "company with an accent", u"sohne"_qs, { u"Jürgen Müller"_qs } },
        { "number as written", u"1234-567"_qs, { u"Jürgen Müller"_qs } },
        { "number without spaces or dashes", u"301234567"_qs, { u"Jürgen Müller"_qs } },
        { "number with its country code", u"+49301234567"_qs, { u"Jürgen Müller"_qs } },
        { "number punctuated otherwise", u"30-1234"_qs, { u"Jürgen Müller"_qs } },
        { "number without spaces", u"5550199"_qs, { u"Anna Smith"_qs } },
        { "number part in two numbers", u"555"_qs, { u"Björk Guðmundsdóttir"_qs, u"Anna Smith"_qs } },
        { "number in two words", u"(555) 010"_qs, { u"Björk Guðmundsdóttir"_qs } },
        { "two words, any order", u"acme anna"_qs, { u"Anna Smith"_qs } },
        { "two words of two contacts", u"smith muller"_qs, {} },
        { "no match", u"xyz"_qs, {} },
        { "digits of no number", u"0000"_qs, {} },
        { "blank", u"  "_qs, Everyone },
        { "the start of a number only", u"+"_qs, Everyone },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(found(c.query), c.expected) << c.query.toStdString();
    }
}

TEST_F(ContactFilterTest, searchesTheGivenRowsOnly)
{
    // Rows 2 (Søren) and 4 (Zoë): "acme" finds only Søren among them.
    EXPECT_EQ(m_filter.match(u"acme"_qs, { 2, 4 }), std::vector<int>({ 2 }));
    EXPECT_EQ(m_filter.match(u""_qs, { 2, 4 }), std::vector<int>({ 2, 4 }));
}

TEST_F(ContactFilterTest, aChangedRowIsFoundByItsNewTextsOnly)
{
    TvContact *anna = m_card.vContacts().at(3);
    anna->SetCompany(u"Zyxel Werke"_qs);
    anna->SetFullName(u"Anna Schmidt"_qs);
    m_filter.replace(3, anna->FullName(), anna);
    m_names[3] = anna->FullName();
    EXPECT_EQ(found(u"zyxel"_qs), QStringList { u"Anna Schmidt"_qs });
    EXPECT_EQ(found(u"schmidt"_qs), QStringList { u"Anna Schmidt"_qs });
    EXPECT_EQ(found(u"anna smith"_qs), QStringList { u"Anna Schmidt"_qs }); // still her e-mail address
    EXPECT_EQ(found(u"acme"_qs), QStringList { u"Søren Østergaard"_qs }); // her old company no more
    // The other rows are found as before, and a rebuilt index forgets the change.
    EXPECT_EQ(found(u"bjork"_qs), QStringList { u"Björk Guðmundsdóttir"_qs });
    m_filter.clear();
    EXPECT_EQ(m_filter.match(u"zyxel"_qs), std::vector<int>());
}

// Beyond names and numbers: every part of every address, every note's lines, the
// categories, by the same rule (case and accents ignored both ways).
TEST(ContactFilterPlaces, findsByAddressNoteAndCategory)
{
    TvCard card;
    card.LoadFromFile(QDir(QStringLiteral(CARDIMEX_FIXTURES_DIR "/app")).filePath(u"filter-places.vcf"_qs));
    ASSERT_EQ(card.vContacts().Count(), 3);
    TContactFilter filter;
    QStringList names;
    for (const TvContact *contact : card.vContacts()) {
        filter.add(contact->FullName(), contact);
        names.append(contact->FullName());
    }
    const QString agnieszka = u"Agnieszka Nowak"_qs, tom = u"Tom Baker"_qs, chloe = u"Chloé Martin"_qs;
    struct Case
    {
        const char *label;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        { "city with its accent", u"kraków"_qs, { agnieszka, tom } },
        { "city typed plain", u"krakow"_qs, { agnieszka, tom } },
        { "city in capitals", u"KRAKÓW"_qs, { agnieszka, tom } },
        { "street", u"florianska"_qs, { agnieszka } },
        { "street with sharp s", u"hafenstrasse"_qs, { chloe } },
        { "extended address", u"flat 4"_qs, { agnieszka } },
        { "post office box", u"po box 77"_qs, { tom } },
        { "postcode", u"31-019"_qs, { agnieszka } },
        { "postcode digits", u"75002"_qs, { chloe } },
        { "region", u"malopolska"_qs, { agnieszka } },
        { "region with accent", u"ile-de-france"_qs, { chloe } },
        { "country", u"deutschland"_qs, { chloe } },
        { "the second address", u"hamburg"_qs, { chloe } },
        { "note, second line", u"angstrom"_qs, { tom } },
        { "note, first line", u"zurich fair"_qs, { tom } },
        { "the second note", u"cafe owner"_qs, { chloe } },
        { "category", u"vip"_qs, { chloe } },
        { "category of two words", u"climbing club"_qs, { agnieszka } },
        { "a place and a name", u"paris martin"_qs, { chloe } },
        { "a place of another contact", u"paris nowak"_qs, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList found;
        for (int row : filter.match(c.query))
            found.append(names.at(row));
        EXPECT_EQ(found, c.expected) << c.query.toStdString();
    }
}

TEST(ContactFilterFold, foldsCaseAccentsAndCompatibilityForms)
{
    struct Case
    {
        QString text;
        QString folded;
    };
    const Case cases[] = {
        { u"Müller"_qs, u"muller"_qs },
        { u"ÆSIR Œuvre"_qs, u"aesir oeuvre"_qs },
        { u"Straße ẞ"_qs, u"strasse ss"_qs },
        { u"Łódź"_qs, u"lodz"_qs },
        { u"İstanbul"_qs, u"istanbul"_qs },
        { u"ﬁne"_qs, u"fine"_qs }, // a ligature
        { u"ＡＢＣ１２"_qs, u"abc12"_qs }, // full-width forms
        { u"Ελένη"_qs, u"ελενη"_qs },
        { u"Иван"_qs, u"иван"_qs },
        { u"山田"_qs, u"山田"_qs },
        { u"e\u0301"_qs, u"e"_qs }, // a combining accent
        { u"😀"_qs, u"😀"_qs }, // beyond the Basic Multilingual Plane
        { u""_qs, u""_qs },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TContactFilter::fold(c.text), c.folded) << c.text.toStdString();
}

// Folding a text piece by piece (ASCII, the table of the alphabets, the other runs) gives
// what folding it whole gives: every character of the table, between ASCII letters, after
// a base letter as a combining mark would be, and beside a CJK ideograph.
TEST(ContactFilterFold, foldingByPiecesEqualsFoldingTheWholeText)
{
    const auto wholeFold = [](const QString &text) {
        static const std::pair<char32_t, const char *> plain[] = { { U'ø', "o" }, { U'æ', "ae" }, { U'œ', "oe" },
            { U'ß', "ss" }, { U'ł', "l" }, { U'đ', "d" }, { U'ð', "d" }, { U'þ', "th" }, { U'ı', "i" } };
        QString folded;
        for (char32_t c : text.normalized(QString::NormalizationForm_KD).toCaseFolded().toUcs4()) {
            const QChar::Category category = QChar::category(c);
            if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
                || category == QChar::Mark_Enclosing)
                continue;
            const auto *found
                = std::find_if(std::begin(plain), std::end(plain), [c](const auto &entry) { return entry.first == c; });
            folded += found == std::end(plain) ? QString::fromUcs4(&c, 1) : QString::fromLatin1(found->second);
        }
        return folded;
    };
    for (char16_t c = 0x80; c < 0x3500; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString one(QChar { c });
        for (const QString &text : { u"Ab"_qs + one + u"Cd"_qs, u"e"_qs + one, one + u"\u0301\u5C71"_qs }) {
            ASSERT_EQ(TContactFilter::fold(text), wholeFold(text)) << "U+" << std::hex << int(c);
        }
    }
}

} // namespace
