// SPDX-License-Identifier: GPL-3.0-or-later
#include "BiffWriter.h"
#include "BiffTestReader.h"

#include "CardimexError.h"

#include <gtest/gtest.h>

namespace {

// Writes the SST of the given strings after a prefix, so that positions are absolute.
QList<BiffTestRecord> sstRecords(const QStringList &strings, int prefix = 100)
{
    // The writer appends behind the prefix, and the records are read from there with offsets that
    // still count from the start of the buffer. A position counted from the SST itself would
    // therefore be too small by the prefix and fail the index tests.
    QByteArray bytes(prefix, 'p');
    Biff::BiffStream out(bytes);
    // The pointers refer to the strings of the caller's list, which stays alive during the call.
    std::vector<const QString *> pointers;
    for (const QString &text : strings)
        pointers.push_back(&text);
    // The total is passed as twice the number of strings, so that a mix-up of the total and the
    // unique count shows.
    Biff::writeSst(out, pointers, quint32(strings.size() * 2));
    return readBiffRecords(bytes, prefix);
}

QString repeated(QChar c, int count)
{
    return QString(count, c);
}

const QChar cyrillic(0x0416); // Ж: needs 16 bits
const QChar eAcute(0x00E9); // é: fits in 8 bits

} // namespace

// ---------------------------------------------------------------- RK forms

struct RkCase
{
    const char *name;
    double value;
    // Empty when no RK form gives the number back exactly.
    std::optional<quint32> rk;
};

// googletest finds this by the type of its argument and prints the name in place of the raw bytes
// of the case. It has to be in the same namespace as the type.
void PrintTo(const RkCase &rkCase, std::ostream *os)
{
    *os << rkCase.name;
}

class RkForms : public testing::TestWithParam<RkCase>
{
};

TEST_P(RkForms, choosesTheFormReadersDecodeToTheSameNumber)
{
    const RkCase &param = GetParam();
    const std::optional<quint32> rk = Biff::rkValue(param.value);
    // Once both sides agree, the check of rk below also covers the dereference of param.rk.
    ASSERT_EQ(rk.has_value(), param.rk.has_value());
    if (rk) {
        EXPECT_EQ(*rk, *param.rk);
        // The comparison has no tolerance, since a form that is off by the last bit would change
        // the number in the cell.
        EXPECT_EQ(Biff::rkToDouble(*rk), param.value);
    }
}

// Bit 1 marks an integer and bit 0 a value to be divided by 100; the other 30 bits hold the
// number. So 12345 gives 12345 * 4 + 2 = 49382, and 12.34 gives 1234 * 4 + 3 = 4939. With neither
// bit set, the value is the upper half of the double. The integer form comes first, then the
// double, then the hundredths: 0.5 would also fit as 50 hundredths but is expected as 0x3FE00000.
// Infinity is refused although the lower half of its double is zero.
INSTANTIATE_TEST_SUITE_P(Numbers, RkForms,
    testing::Values(RkCase { "zero", 0.0, 0x2u }, RkCase { "wholeNumber", 12345.0, (12345u << 2) | 2u },
        RkCase { "negativeWhole", -7.0, quint32(-7 * 4) | 2u },
        RkCase { "smallestInteger", -536870912.0, quint32(-536870912 * 4) | 2u },
        RkCase { "largestInteger", 536870911.0, quint32(536870911u << 2) | 2u },
        // 2^29 is outside the integer range but its double has a zero low part
        RkCase { "powerOfTwoBeyondIntegers", 536870912.0, 0x41C00000u }, RkCase { "half", 0.5, 0x3FE00000u },
        RkCase { "dateWithHalfDay", 44197.5, 0x40E594B0u }, RkCase { "cents", 12.34, (1234u << 2) | 3u },
        RkCase { "percentage", 0.12, (12u << 2) | 3u }, RkCase { "phoneNumber", 15551234567.0, std::nullopt },
        RkCase { "oneTenthMore", 1.1, std::nullopt }, RkCase { "pi", 3.14159, std::nullopt },
        // ×100 gives a whole number, but 74910657 / 100 is another double
        RkCase { "centsThatDoNotReadBack", 749106.5700000001, std::nullopt },
        RkCase { "infinity", std::numeric_limits<double>::infinity(), std::nullopt }),
    [](const testing::TestParamInfo<RkCase> &param) { return std::string(param.param.name); });

// ---------------------------------------------------------------- strings in records

TEST(BiffStream, unicodeStringsAreCompressedOnlyWhenEveryCharacterFitsInOneByte)
{
    QByteArray bytes;
    Biff::BiffStream out(bytes);
    out.unicodeString(QStringLiteral("Caf") + eAcute);
    out.shortUnicodeString(QStringLiteral("\u20ac1"));
    // The first string has a two-byte count, 0400, then option 00 and one byte for each character.
    // The short one has a one-byte count, 02, then option 01; its euro sign makes the digit 1 take
    // two bytes too, 3100. Numbers are little-endian.
    EXPECT_EQ(bytes.toHex(),
        QByteArray("040000436166e9"
                   "0201ac203100"));
}

TEST(BiffStream, recordLengthIsPatchedWhenTheRecordEnds)
{
    QByteArray bytes;
    Biff::BiffStream out(bytes);
    out.beginRecord(0x0031);
    out.u16(200);
    out.u32(0x01020304);
    out.endRecord();
    out.record16(0x0042, 1200);
    // The length in the first header is 2 + 4 = 6, without the four header bytes. The second
    // record follows at once, with its single 16-bit value 1200 = 0x04B0 stored as b004.
    EXPECT_EQ(bytes.toHex(),
        QByteArray("31000600c800040302014200"
                   "0200b004"));
}

// ---------------------------------------------------------------- SST and CONTINUE

struct SstSplitCase
{
    const char *name;
    QString text;
    // The expected cuts in order, each as a 16-bit flag and a number of characters, not bytes.
    QList<SstTestPiece> pieces;
};

void PrintTo(const SstSplitCase &sstSplitCase, std::ostream *os)
{
    *os << sstSplitCase.name;
}

class SstSplitting : public testing::TestWithParam<SstSplitCase>
{
};

// The first record has 8 header bytes, 2 count bytes and 1 option byte before the characters:
// 8212 bytes of characters fit, 8222 in each CONTINUE.
TEST_P(SstSplitting, cutsLongStringsIntoPiecesWithTheirOwnOptionByte)
{
    const SstSplitCase &param = GetParam();
    // The second string shows that writing continues at the right place after the last piece of a
    // long one.
    const QList<BiffTestRecord> records = sstRecords({ param.text, QStringLiteral("next") });
    ASSERT_EQ(records.first().type, 0x00FC);
    const SstTestTable table = readSst(records, 0);
    ASSERT_TRUE(table.errors.isEmpty()) << table.errors.join('\n').toStdString();
    ASSERT_EQ(table.strings.size(), 2);
    // Compared inside EXPECT_TRUE, so that a failure does not print texts of up to 32767
    // characters.
    EXPECT_TRUE(table.strings.at(0).text == param.text);
    EXPECT_EQ(table.strings.at(0).pieces, param.pieces);
    EXPECT_EQ(table.strings.at(1).text, QStringLiteral("next"));
    for (int size : table.recordSizes)
        EXPECT_LE(size, 8223);
}

// 16-bit pieces hold half as many characters: 8212 / 2 = 4106 in the first record and 8222 / 2 =
// 4111 in each CONTINUE. For 9000 wide letters this leaves 9000 - 4106 - 4111 = 783. The longest
// string leaves 32767 - 8212 - 2 * 8222 = 8111 for its fourth piece.
INSTANTIATE_TEST_SUITE_P(Strings, SstSplitting,
    testing::Values(SstSplitCase { "latinFitsWhole", repeated(eAcute, 8000), { { false, 8000 } } },
        SstSplitCase {
            "latinStaysEightBitAcrossContinue", repeated(eAcute, 9000), { { false, 8212 }, { false, 788 } } },
        SstSplitCase { "latinLongestString", repeated(QLatin1Char('a'), 32767),
            { { false, 8212 }, { false, 8222 }, { false, 8222 }, { false, 8111 } } },
        SstSplitCase {
            "otherLettersSixteenBit", repeated(cyrillic, 9000), { { true, 4106 }, { true, 4111 }, { true, 783 } } },
        SstSplitCase { "oneWideLetterMakesAShortStringWide", QStringLiteral("a") + cyrillic, { { true, 2 } } },
        // A piece starting with enough one-byte characters is written 8-bit, up to the first
        // wide character; the rest continues in the next record.
        SstSplitCase { "latinRunThenWide", repeated(QLatin1Char('a'), 5000) + repeated(cyrillic, 5000),
            { { false, 5000 }, { true, 4111 }, { true, 889 } } },
        // A piece starting with a wide character is 16-bit; a later piece of one-byte
        // characters goes back to 8 bits.
        SstSplitCase {
            "wideThenLatinRun", cyrillic + repeated(QLatin1Char('a'), 9000), { { true, 4106 }, { false, 4895 } } },
        // Too short a run of one-byte characters: 16-bit from the piece's start.
        SstSplitCase { "shortLatinRunThenWide", repeated(QLatin1Char('a'), 100) + repeated(cyrillic, 9000),
            { { true, 4106 }, { true, 4111 }, { true, 883 } } }),
    [](const testing::TestParamInfo<SstSplitCase> &param) { return std::string(param.param.name); });

// Before each string at least 32 bytes must be left, else the string starts a CONTINUE.
struct SstBoundaryCase
{
    const char *name;
    int firstLength; // leaves 8223 - 11 - firstLength bytes in the SST record
    // 0 is the SST record itself, 1 its first CONTINUE.
    int secondRecord;
    // Counted from the record header, so 4 is the first data byte.
    int secondOffset;
};

void PrintTo(const SstBoundaryCase &sstBoundaryCase, std::ostream *os)
{
    *os << sstBoundaryCase.name;
}

class SstStringStart : public testing::TestWithParam<SstBoundaryCase>
{
};

TEST_P(SstStringStart, countAndOptionByteAreNeverSplit)
{
    const SstBoundaryCase &param = GetParam();
    const QList<BiffTestRecord> records
        = sstRecords({ repeated(QLatin1Char('x'), param.firstLength), QStringLiteral("abc") });
    const SstTestTable table = readSst(records, 0);
    ASSERT_TRUE(table.errors.isEmpty()) << table.errors.join('\n').toStdString();
    ASSERT_EQ(table.strings.size(), 2);
    EXPECT_EQ(table.strings.at(1).record, param.secondRecord);
    // A string that starts a CONTINUE has its count right behind the header. The extra option byte
    // appears only where a string is cut.
    EXPECT_EQ(table.strings.at(1).recordOffset, param.secondOffset);
    EXPECT_EQ(table.strings.at(1).pieces, (QList<SstTestPiece> { { false, 3 } }));
}

// A first string of 8180 characters leaves 8223 - 11 - 8180 = 32 bytes, and the next one stays at
// offset 4 + 8 + 3 + 8180 = 8195. One character more leaves 31 and moves it. With three bytes left
// the count and the option byte would fit, but the string still moves.
INSTANTIATE_TEST_SUITE_P(Boundaries, SstStringStart,
    testing::Values(SstBoundaryCase { "thirtyTwoLeft", 8180, 0, 4 + 8 + 3 + 8180 },
        SstBoundaryCase { "thirtyOneLeft", 8181, 1, 4 }, SstBoundaryCase { "recordExactlyFull", 8212, 1, 4 },
        SstBoundaryCase { "threeBytesLeft", 8209, 1, 4 }),
    [](const testing::TestParamInfo<SstBoundaryCase> &param) { return std::string(param.param.name); });

TEST(Sst, manyStringsCrossingRecordsKeepTheirHeadersWhole)
{
    QStringList strings;
    // Up to 36 letters follow the number, Cyrillic in every third string, so 8-bit and 16-bit
    // strings of changing length meet the record ends at many different places.
    for (int i = 0; i < 3000; ++i)
        strings << QStringLiteral("%1 %2").arg(i).arg(repeated(i % 3 ? QLatin1Char('m') : cyrillic, i % 37));
    const QList<BiffTestRecord> records = sstRecords(strings);
    const SstTestTable table = readSst(records, 0);
    ASSERT_TRUE(table.errors.isEmpty()) << table.errors.join('\n').toStdString();
    EXPECT_EQ(table.total, 6000u);
    EXPECT_EQ(table.unique, 3000u);
    // Guards the test itself: with few records hardly any string would come near a boundary.
    EXPECT_GT(table.recordSizes.size(), 5);
    ASSERT_EQ(table.strings.size(), strings.size());
    for (int i = 0; i < strings.size(); ++i)
        ASSERT_EQ(table.strings.at(i).text, strings.at(i)) << i;
}

TEST(Sst, stringOverTheLimitStopsTheSave)
{
    QByteArray bytes;
    Biff::BiffStream out(bytes);
    // One character over the longest string that is accepted.
    const QString text = repeated(QLatin1Char('z'), 32768);
    try {
        Biff::writeSst(out, { &text }, 1);
        FAIL() << "no error";
    } catch (const EXlsError &error) {
        // The message shows only the beginning of the text, followed by dots, and then gives the
        // real length and the limit.
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("The string \"zzz")));
        EXPECT_TRUE(error.message().endsWith(
            QStringLiteral("...\" (32768 characters) is longer than the maximum allowed by Excel (32767 characters)")));
        EXPECT_LT(error.message().size(), 200) << "the cell is not echoed whole";
    }
}

// ---------------------------------------------------------------- EXTSST

struct ExtSstCase
{
    const char *name;
    int strings;
    // Number of strings for each index entry. The sizes in the table below agree with the larger
    // of 8 and strings / 128 + 1 in integer division: 1023 gives 8, 1024 gives 9 and 2000 gives
    // 16.
    int bucketSize;
    // The number of strings divided by the bucket size, rounded up: 9 strings in buckets of 8 need
    // 2 entries.
    int buckets;
};

void PrintTo(const ExtSstCase &extSstCase, std::ostream *os)
{
    *os << extSstCase.name;
}

class ExtSstIndex : public testing::TestWithParam<ExtSstCase>
{
};

TEST_P(ExtSstIndex, pointsAtTheFirstStringOfEveryBucket)
{
    const ExtSstCase &param = GetParam();
    QStringList strings;
    for (int i = 0; i < param.strings; ++i) // lengths vary so that strings cross CONTINUE records
        strings << QStringLiteral("s%1").arg(i) + repeated(i % 5 ? QLatin1Char('q') : cyrillic, (i * 7919) % 600);
    const QList<BiffTestRecord> records = sstRecords(strings, 517);
    const SstTestTable table = readSst(records, 0);
    ASSERT_TRUE(table.errors.isEmpty()) << table.errors.join('\n').toStdString();

    // The EXTSST comes directly after the SST and its CONTINUE records, so their number is its
    // index.
    const BiffTestRecord &extSst = records.at(table.recordSizes.size());
    ASSERT_EQ(extSst.type, 0x00FF);
    // Two bytes for the bucket size, then eight for each bucket: a 32-bit stream position, a
    // 16-bit offset in the record and 16 bits of zero.
    ASSERT_EQ(extSst.data.size(), 2 + 8 * param.buckets);
    EXPECT_EQ(extSst.u16(0), param.bucketSize);
    for (int bucket = 0; bucket < param.buckets; ++bucket) {
        const SstTestString &first = table.strings.at(bucket * param.bucketSize);
        // Both values point at the character count of the string. For the first string the offset
        // is 4 + 8 = 12, past the record header and the two totals, and the position is 517 + 12 =
        // 529.
        EXPECT_EQ(extSst.u32(2 + bucket * 8), quint32(first.streamPosition)) << bucket;
        EXPECT_EQ(extSst.u16(6 + bucket * 8), first.recordOffset) << bucket;
        EXPECT_EQ(extSst.u16(8 + bucket * 8), 0) << bucket;
    }
    // Nothing may follow the index, and for an empty table it is still written, with no entries.
    EXPECT_EQ(records.size(), table.recordSizes.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Tables, ExtSstIndex,
    testing::Values(ExtSstCase { "empty", 0, 8, 0 }, ExtSstCase { "one", 1, 8, 1 },
        ExtSstCase { "oneFullBucket", 8, 8, 1 }, ExtSstCase { "nine", 9, 8, 2 },
        ExtSstCase { "largestWithEight", 1023, 8, 128 }, ExtSstCase { "bucketsOfNine", 1024, 9, 114 },
        ExtSstCase { "bucketsOfSixteen", 2000, 16, 125 }),
    [](const testing::TestParamInfo<ExtSstCase> &param) { return std::string(param.param.name); });
