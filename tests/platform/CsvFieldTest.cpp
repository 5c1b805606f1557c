// SPDX-License-Identifier: GPL-3.0-or-later
// The one CSV field rule: when a field goes in double quotes (line breaks, double quotes,
// the separator, and for the conversion's CSV outputs long digit runs), and that the
// single-pass writer, the appending form and the returning form agree.
#include "CsvField.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using CsvField::DigitRuns;

struct QuoteCase
{
    const char *name;
    QString field;
    QChar separator;
    DigitRuns digits;
    QString expected;
};

void PrintTo(const QuoteCase &c, std::ostream *os)
{
    *os << c.name;
}

class CsvFieldRule : public ::testing::TestWithParam<QuoteCase>
{
};

TEST_P(CsvFieldRule, writesTheFieldAsItGoesIntoALine)
{
    const QuoteCase &c = GetParam();
    EXPECT_EQ(CsvField::quoted(c.field, c.separator, c.digits), c.expected);
    EXPECT_EQ(CsvField::needsQuotes(c.field, c.separator, c.digits), c.expected != c.field);

    QString appended = u">"_qs;
    CsvField::append(appended, c.field, c.separator, c.digits);
    EXPECT_EQ(appended, u">"_qs + c.expected);

    // The hot path writes through a map into a buffer (here UTF-16 to UTF-32, so that a
    // unit the map missed would show).
    std::vector<char32_t> buffer(2 * c.field.size() + 2, U'\0');
    char32_t *end = CsvField::write(buffer.data(), c.field, c.separator.unicode(), c.digits,
        [](char16_t unit) { return char32_t(unit) | 0x10000u; });
    QString written;
    for (const char32_t *p = buffer.data(); p != end; ++p) {
        ASSERT_EQ(*p & 0x10000u, 0x10000u) << "a unit not passed through the map";
        written += QChar(char16_t(*p & 0xFFFFu));
    }
    EXPECT_EQ(written, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, CsvFieldRule,
    ::testing::Values(QuoteCase { "empty", QString(), u',', DigitRuns::Quoted, QString() },
        QuoteCase { "plain", u"Smith"_qs, u',', DigitRuns::Quoted, u"Smith"_qs },
        QuoteCase { "quotedWord", u"say \"hi\" now"_qs, u',', DigitRuns::Quoted, u"\"say \"\"hi\"\" now\""_qs },
        QuoteCase { "loneQuote", u"\""_qs, u';', DigitRuns::Quoted, u"\"\"\"\""_qs },
        QuoteCase { "commaWithSemicolon", u"Main St, 5"_qs, u';', DigitRuns::Quoted, u"Main St, 5"_qs },
        QuoteCase { "commaWithComma", u"Main St, 5"_qs, u',', DigitRuns::Quoted, u"\"Main St, 5\""_qs },
        QuoteCase { "semicolonWithSemicolon", u"a;b"_qs, u';', DigitRuns::Quoted, u"\"a;b\""_qs },
        QuoteCase { "tabSeparator", u"a\tb"_qs, u'\t', DigitRuns::Quoted, u"\"a\tb\""_qs },
        QuoteCase { "elevenDigits", u"12345678901"_qs, u',', DigitRuns::Quoted, u"12345678901"_qs },
        QuoteCase { "twelveDigits", u"123456789012"_qs, u',', DigitRuns::Quoted, u"\"123456789012\""_qs },
        QuoteCase { "leadingZeroDigits", u"004915112345678"_qs, u',', DigitRuns::Quoted, u"\"004915112345678\""_qs },
        QuoteCase { "plusTwelveDigits", u"+123456789012"_qs, u',', DigitRuns::Quoted, u"+123456789012"_qs },
        QuoteCase { "twelveDigitsWithSpace", u"123456 789012"_qs, u',', DigitRuns::Quoted, u"123456 789012"_qs },
        QuoteCase { "lineFeedKept", u"Line 1\nLine 2"_qs, u',', DigitRuns::Quoted, u"\"Line 1\nLine 2\""_qs },
        QuoteCase { "carriageReturn", u"a\rb"_qs, u',', DigitRuns::Quoted, u"\"a\rb\""_qs },
        // Arabic-Indic digits are digits only to Unicode: above U+00FF nothing counts.
        QuoteCase { "wideDigits", u"١٢٣٤٥٦٧٨٩٠١٢"_qs, u',', DigitRuns::Quoted, u"١٢٣٤٥٦٧٨٩٠١٢"_qs },
        QuoteCase { "fullwidthQuote", u"a＂b"_qs, u',', DigitRuns::Quoted, u"a＂b"_qs },
        // A separator above U+00FF still splits a line when read back, so it quotes too.
        QuoteCase { "wideSeparator", u"a؛b"_qs, u'؛', DigitRuns::Quoted, u"\"a؛b\""_qs },
        // Tab-separated text that keeps digit runs bare; the other characters as above.
        QuoteCase { "bareTwelveDigits", u"004915112345678"_qs, u'\t', DigitRuns::Bare, u"004915112345678"_qs },
        QuoteCase { "bareCommaWithTab", u"comma, not the delimiter"_qs, u'\t', DigitRuns::Bare,
            u"comma, not the delimiter"_qs },
        QuoteCase { "bareTab", u"a\tb"_qs, u'\t', DigitRuns::Bare, u"\"a\tb\""_qs },
        QuoteCase { "bareQuotes", u"say \"hi\""_qs, u'\t', DigitRuns::Bare, u"\"say \"\"hi\"\"\""_qs },
        QuoteCase { "bareLineFeed", u"two\nlines"_qs, u'\t', DigitRuns::Bare, u"\"two\nlines\""_qs },
        QuoteCase { "bareEndsWithReturn", u"ends\r"_qs, u'\t', DigitRuns::Bare, u"\"ends\r\""_qs },
        // A line break as the first character splits the row just as well.
        QuoteCase { "bareStartsWithLineFeed", u"\nstarts"_qs, u'\t', DigitRuns::Bare, u"\"\nstarts\""_qs }),
    [](const ::testing::TestParamInfo<QuoteCase> &param) { return std::string(param.param.name); });

TEST(CsvFieldNul, aNulNeverReachesTheOutput)
{
    // The replacement character shows where the NUL was; quoting is decided as before.
    const QString nul(QChar(u'\0'));
    EXPECT_EQ(CsvField::quoted(u"a"_qs + nul + u"b"_qs, u',', DigitRuns::Quoted), u"a\uFFFDb"_qs);
    EXPECT_EQ(CsvField::quoted(u"a,"_qs + nul, u',', DigitRuns::Quoted), u"\"a,\uFFFD\""_qs);
    QString appended;
    CsvField::append(appended, nul, u';', DigitRuns::Bare);
    EXPECT_EQ(appended, u"\uFFFD"_qs);
}

} // namespace
