// SPDX-License-Identifier: GPL-3.0-or-later
// Telephone numbers as written, in international form and in E.164: a table of numbers
// of several countries in the ways people write them, the default region, what cannot
// be read, the option names, the rewriting of contacts with its count, and the same
// formatting from several threads at once.
#include "PhoneFormat.h"

#include "vCard.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

struct PhoneCase
{
    const char *region; // the default region; "" for none
    const char *written;
    const char *international; // nullptr: left as written
    const char *e164;
};

const PhoneCase Cases[] = {
    // Germany: national, with the country code, the "00" prefix, brackets and dashes.
    { "DE", "030 1234567", "+49 30 1234567", "+49301234567" },
    { "DE", "+49 (30) 123-4567", "+49 30 1234567", "+49301234567" },
    { "DE", "0049 30 1234567", "+49 30 1234567", "+49301234567" },
    { "DE", "0151/12345678", "+49 1511 2345678", "+4915112345678" },
    // United States: brackets, dots, an extension, the "011" international prefix.
    { "US", "(650) 253-0000", "+1 650-253-0000", "+16502530000" },
    { "US", "650.253.0000 ext. 123", "+1 650-253-0000 ext. 123", "+16502530000 ext. 123" },
    { "US", "011 44 20 7031 3000", "+44 20 7031 3000", "+442070313000" },
    // United Kingdom, France, Russia (the trunk prefix 8).
    { "GB", "020 7031 3000", "+44 20 7031 3000", "+442070313000" },
    { "FR", "01 42 68 53 00", "+33 1 42 68 53 00", "+33142685300" },
    { "FR", "06-12-34-56-78", "+33 6 12 34 56 78", "+33612345678" },
    { "RU", "8 (495) 123-45-67", "+7 495 123-45-67", "+74951234567" },
    { "RU", "+7 916 123 45 67", "+7 916 123-45-67", "+79161234567" },
    // A number with a country code needs no region; a foreign one keeps its country.
    { "", "+49 30 1234567", "+49 30 1234567", "+49301234567" },
    { "DE", "+33 1 42 68 53 00", "+33 1 42 68 53 00", "+33142685300" },
    { "DE", "0033 1 42 68 53 00", "+33 1 42 68 53 00", "+33142685300" },
    // Left as written: a national number without a region, garbage, too short, empty.
    { "", "030 1234567", nullptr, nullptr },
    { "DE", "not a number", nullptr, nullptr },
    { "DE", "12", nullptr, nullptr },
    { "US", "555-0100", nullptr, nullptr },
    { "DE", "", nullptr, nullptr },
    // Text around the digits or letters for digits stay: rewriting would lose them.
    { "DE", "Mom: 030 1234567", nullptr, nullptr },
    { "DE", "030 1234567 (evenings)", nullptr, nullptr },
    { "US", "1-800-FLOWERS", nullptr, nullptr },
    { "US", "650 253 0000 x", nullptr, nullptr },
    // The other ways of writing an extension, and a tel: URI.
    { "US", "+1 650 253 0000 x12", "+1 650-253-0000 ext. 12", "+16502530000 ext. 12" },
    { "US", "650-253-0000#12", "+1 650-253-0000 ext. 12", "+16502530000 ext. 12" },
    { "", "tel:+1-650-253-0000;ext=12", "+1 650-253-0000 ext. 12", "+16502530000 ext. 12" },
    { "", "tel:+49-30-1234567", "+49 30 1234567", "+49301234567" },
    { "DE", "   ", nullptr, nullptr },
};

QString expected(const PhoneCase &c, TPhoneFormat format)
{
    const char *text = format == TPhoneFormat::International ? c.international : c.e164;
    return QString::fromUtf8(text ? text : c.written);
}

TEST(PhoneFormatTest, numbersOfSeveralCountriesInEachFormat)
{
    for (const PhoneCase &c : Cases) {
        const QString written = QString::fromUtf8(c.written);
        const QString region = QString::fromUtf8(c.region);
        SCOPED_TRACE(std::string(c.region) + " \"" + c.written + "\"");
        bool parsed = true;
        EXPECT_EQ(PhoneFormat::formatPhone(written, TPhoneFormat::AsWritten, region, &parsed), written);
        EXPECT_FALSE(parsed);
        for (TPhoneFormat format : { TPhoneFormat::International, TPhoneFormat::E164 }) {
            parsed = !c.international;
            EXPECT_EQ(PhoneFormat::formatPhone(written, format, region, &parsed), expected(c, format));
            EXPECT_EQ(parsed, c.international != nullptr);
        }
    }
}

TEST(PhoneFormatTest, optionNames)
{
    for (TPhoneFormat format : { TPhoneFormat::AsWritten, TPhoneFormat::International, TPhoneFormat::E164 })
        EXPECT_EQ(PhoneFormat::byName(PhoneFormat::name(format)), format);
    EXPECT_EQ(PhoneFormat::name(TPhoneFormat::AsWritten), u"as-written"_qs);
    EXPECT_EQ(PhoneFormat::byName(u"International"_qs), TPhoneFormat::International);
    EXPECT_EQ(PhoneFormat::byName(u"E.164"_qs), TPhoneFormat::E164);
    EXPECT_EQ(PhoneFormat::byName(u"E164"_qs), TPhoneFormat::E164);
    for (const QString &bad : { u""_qs, u"national"_qs, u"e-164"_qs, u"as written"_qs })
        EXPECT_EQ(PhoneFormat::byName(bad), std::nullopt) << bad.toStdString();
}

TEST(PhoneFormatTest, regionFromTheLocaleOrChosen)
{
    EXPECT_EQ(PhoneFormat::regionOfLocale(QLocale(QLocale::German, QLocale::Germany)), u"DE"_qs);
    EXPECT_EQ(PhoneFormat::regionOfLocale(QLocale(QLocale::French, QLocale::Switzerland)), u"CH"_qs);
    EXPECT_EQ(PhoneFormat::regionOfLocale(QLocale(QLocale::English, QLocale::UnitedStates)), u"US"_qs);
    EXPECT_EQ(PhoneFormat::regionOfLocale(QLocale::c()), QString());

    EXPECT_EQ(PhoneFormat::regionByCode(u"de"_qs), u"DE"_qs);
    EXPECT_EQ(PhoneFormat::regionByCode(u" gb "_qs), u"GB"_qs);
    for (const QString &bad : { u""_qs, u"D"_qs, u"DEU"_qs, u"XX"_qs, u"ZZ"_qs, u"4"_qs, u"D1"_qs })
        EXPECT_EQ(PhoneFormat::regionByCode(bad), std::nullopt) << bad.toStdString();
}

TEST(PhoneFormatTest, contactsRewrittenAndUnreadNumbersCounted)
{
    TvContact first;
    TvContact second;
    TvContact none;
    const auto add = [](TvContact &c, const char *number) {
        TvPhone *p = c.PhoneNumbersRef().Add();
        p->PhoneNumber = QString::fromUtf8(number);
        p->FieldType = ftWork;
        p->PhoneType = { ptCell };
        return p;
    };
    TvPhone *national = add(first, "030 1234567");
    TvPhone *garbage = add(first, "call the office");
    TvPhone *empty = add(second, "");
    TvPhone *french = add(second, "+33 6 12 34 56 78");
    const QList<TvContact *> contacts { &first, &second, &none, nullptr };

    EXPECT_EQ(PhoneFormat::formatPhones(contacts, TPhoneFormat::AsWritten, u"DE"_qs), 0);
    EXPECT_EQ(national->PhoneNumber, u"030 1234567"_qs);
    EXPECT_EQ(none.PhoneNumbers().Count(), 0);

    EXPECT_EQ(PhoneFormat::formatPhones(contacts, TPhoneFormat::E164, u"DE"_qs), 1);
    EXPECT_EQ(national->PhoneNumber, u"+49301234567"_qs);
    EXPECT_EQ(garbage->PhoneNumber, u"call the office"_qs);
    EXPECT_EQ(empty->PhoneNumber, QString());
    EXPECT_EQ(french->PhoneNumber, u"+33612345678"_qs);
    // Only the number changes: its kinds and location stay.
    EXPECT_EQ(national->FieldType, ftWork);
    EXPECT_TRUE(national->PhoneType.contains(ptCell));

    // An E.164 number reads back as itself in international form.
    EXPECT_EQ(PhoneFormat::formatPhones(contacts, TPhoneFormat::International, QString()), 1);
    EXPECT_EQ(national->PhoneNumber, u"+49 30 1234567"_qs);
}

// The library's one instance is shared: threads formatting at once get what one gets.
TEST(PhoneFormatTest, formattingFromSeveralThreads)
{
    std::vector<QString> alone;
    for (const PhoneCase &c : Cases)
        alone.push_back(PhoneFormat::formatPhone(
            QString::fromUtf8(c.written), TPhoneFormat::International, QString::fromUtf8(c.region)));
    constexpr int threadCount = 4;
    std::vector<std::vector<QString>> results(threadCount);
    std::vector<char> steady(threadCount, 1); // every round gave the first round's texts
    std::vector<std::thread> threads;
    threads.reserve(size_t(threadCount));
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&results, &steady, t] {
            for (int round = 0; round < 50; ++round) {
                std::vector<QString> texts;
                for (const PhoneCase &c : Cases)
                    texts.push_back(PhoneFormat::formatPhone(
                        QString::fromUtf8(c.written), TPhoneFormat::International, QString::fromUtf8(c.region)));
                if (round == 0)
                    results[size_t(t)] = std::move(texts);
                else if (texts != results[size_t(t)])
                    steady[size_t(t)] = 0;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t) {
        EXPECT_EQ(results[size_t(t)], alone);
        EXPECT_TRUE(steady[size_t(t)]);
    }
}

// A large list is shared among threads: every contact is rewritten once, whichever
// thread has it, and the counts of all add up.
TEST(PhoneFormatTest, largeListsRewrittenOnThreadsAllAlike)
{
    constexpr int contactCount = 20011; // several shares, the last one short
    std::vector<std::unique_ptr<TvContact>> owned;
    QList<TvContact *> contacts;
    for (int k = 0; k < contactCount; ++k) {
        owned.push_back(std::make_unique<TvContact>());
        TvPhone *phone = owned.back()->PhoneNumbersRef().Add();
        // Every third number is no number; the others differ in their last digits.
        phone->PhoneNumber
            = k % 3 == 0 ? QStringLiteral("ask %1").arg(k) : QStringLiteral("030 12%1").arg(k, 5, 10, QChar(u'0'));
        contacts.append(owned.back().get());
    }
    EXPECT_EQ(PhoneFormat::formatPhones(contacts, TPhoneFormat::E164, u"DE"_qs), (contactCount + 2) / 3);
    for (int k = 0; k < contactCount; ++k) {
        const QString expected
            = k % 3 == 0 ? QStringLiteral("ask %1").arg(k) : QStringLiteral("+493012%1").arg(k, 5, 10, QChar(u'0'));
        ASSERT_EQ(contacts[k]->PhoneNumbers().GetItem(0)->PhoneNumber, expected) << k;
    }
}

} // namespace
