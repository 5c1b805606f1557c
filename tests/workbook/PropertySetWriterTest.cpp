// SPDX-License-Identifier: GPL-3.0-or-later
#include "PropertySetWriter.h"

#include <QMap>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Checks the bytes PropertySet produces for the two summary streams of a workbook, and the
// conversion of dates to FILETIME. The parse helper splits a stream into its format id, the order
// of its properties and the raw bytes of each value; the tests then compare those bytes with hex
// written out by hand or built by lpstr. Checks inside parse use EXPECT, so a broken header is
// reported and the comparison still goes on.
quint16 u16(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 u32(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
quint64 u64(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

// Property id -> the bytes of its typed value (type word onwards, up to the next value).
struct ParsedSection
{
    QByteArray formatId;
    quint32 sectionSize = 0;
    // Kept beside the map, which sorts by id and so loses the order in the stream.
    QList<quint32> order;
    QMap<quint32, QByteArray> values;
};

// Expects a 28-byte header that counts one section, then that section's format id and offset, and
// the section itself at byte 48.
ParsedSection parse(const QByteArray &stream)
{
    ParsedSection parsed;
    EXPECT_EQ(u16(stream, 0), 0xFFFE);
    EXPECT_EQ(u16(stream, 2), 0);
    EXPECT_EQ(u32(stream, 24), 1u);
    parsed.formatId = stream.mid(28, 16);
    const quint32 offset = u32(stream, 44);
    EXPECT_EQ(offset, 48u);
    parsed.sectionSize = u32(stream, offset);
    const quint32 count = u32(stream, offset + 4);
    QList<quint32> starts;
    for (quint32 i = 0; i < count; ++i) {
        parsed.order << u32(stream, offset + 8 + i * 8);
        // Each table entry is an id and an offset of four bytes each. The offset counts from the
        // start of the section, not of the stream.
        starts << u32(stream, offset + 12 + i * 8);
    }
    for (quint32 i = 0; i < count; ++i) {
        // A value ends where the next one starts, or at the section's end, so its bytes include
        // the padding. This relies on the values lying in the order of the table.
        const quint32 end = i + 1 < count ? starts.at(i + 1) : parsed.sectionSize;
        EXPECT_EQ(starts.at(i) % 4, 0u);
        parsed.values[parsed.order.at(i)] = stream.mid(offset + starts.at(i), end - starts.at(i));
    }
    return parsed;
}

// Builds a text value as the stream should hold it: type word, length with the terminator, bytes,
// zeros up to a multiple of four. "Cardimex" has length 9, so 17 bytes are padded to 20.
QByteArray lpstr(const char *text)
{
    QByteArray bytes = QByteArray::fromHex("1e000000");
    const QByteArray value = QByteArray(text) + '\0';
    char length[4];
    qToLittleEndian(quint32(value.size()), length);
    bytes.append(length, 4);
    bytes += value;
    while (bytes.size() % 4)
        bytes += '\0';
    return bytes;
}

} // namespace

TEST(PropertySetWriter, fileTimeCountsHundredNanosecondsSince1601)
{
    EXPECT_EQ(PropertySet::fileTime(1601, 1, 1), 0u);
    EXPECT_EQ(PropertySet::fileTime(1970, 1, 1), 116444736000000000ULL); // the Unix epoch
    // One day is 86400 seconds of ten million ticks each.
    EXPECT_EQ(PropertySet::fileTime(1970, 1, 2) - PropertySet::fileTime(1970, 1, 1), 864000000000ULL);
}

// Each value type as a reader sees it: the type word, the data, padding to 4 bytes.
struct ValueCase
{
    const char *name;
    PropertySet::Value value;
    // The whole expected value in hex, with type word and padding.
    const char *hex;
};

void PrintTo(const ValueCase &valueCase, std::ostream *os)
{
    *os << valueCase.name;
}

class PropertyValues : public testing::TestWithParam<ValueCase>
{
};

TEST_P(PropertyValues, encodesTypeDataAndPadding)
{
    // With a single property the value runs from its offset to the end of the section, so parse
    // returns exactly its bytes.
    const QByteArray stream
        = PropertySet::write(QString::fromLatin1(PropertySet::SummaryInformationId), { { 7, GetParam().value } });
    const ParsedSection parsed = parse(stream);
    EXPECT_EQ(parsed.values.value(7).toHex(), QByteArray(GetParam().hex));
    // The general writer adds nothing after the section, unlike the two summary streams, which are
    // filled up to a fixed size.
    EXPECT_EQ(qsizetype(48 + parsed.sectionSize), stream.size());
}

// The lengths count the terminator: "abc" gives 4 and needs no padding, "abcd" gives 5 and gets
// three zeros. The two characters of "cp1252Text" become one byte each, so its length is 3.
// Elements of a text vector are padded singly and carry no type word, while those of a variant
// vector each bring their own.
INSTANTIATE_TEST_SUITE_P(Types, PropertyValues,
    testing::Values(ValueCase { "int16", PropertySet::Int16 { 1252 }, "02000000e4040000" },
        ValueCase { "int32", PropertySet::Int32 { -2 }, "03000000feffffff" },
        ValueCase { "true", PropertySet::Boolean { true }, "0b000000ffff0000" },
        ValueCase { "false", PropertySet::Boolean { false }, "0b00000000000000" },
        ValueCase { "emptyText", PropertySet::Text { QString() }, "1e0000000100000000000000" },
        ValueCase { "textFillingFour", PropertySet::Text { QStringLiteral("abc") }, "1e0000000400000061626300" },
        ValueCase { "textPadded", PropertySet::Text { QStringLiteral("abcd") }, "1e000000050000006162636400000000" },
        ValueCase { "cp1252Text", PropertySet::Text { QStringLiteral("\u00e9\u20ac") }, "1e00000003000000e9800000" },
        ValueCase { "fileTime", PropertySet::FileTime { 0x0102030405060708ULL }, "400000000807060504030201" },
        ValueCase { "textVector", PropertySet::TextVector { { QStringLiteral("ab"), QStringLiteral("c") } },
            "1e1000000200000003000000616200000200000063000000" },
        ValueCase { "variantVector",
            PropertySet::VariantVector { { PropertySet::Text { QStringLiteral("ab") }, PropertySet::Int32 { 1 } } },
            "0c100000020000001e000000030000006162000003000000"
            "01000000" }),
    [](const testing::TestParamInfo<ValueCase> &param) { return std::string(param.param.name); });

TEST(PropertySetWriter, fileTimeOfAMomentCountsFrom1601)
{
    const QDateTime moment(QDate(2026, 12, 15), QTime(10, 20, 30), Qt::UTC);
    EXPECT_EQ(PropertySet::fileTime(moment), PropertySet::fileTime(2026, 12, 15, 10, 20, 30));
    // The same moment in another zone is the same FILETIME.
    EXPECT_EQ(PropertySet::fileTime(moment.toOffsetFromUtc(3600)), PropertySet::fileTime(moment));
    EXPECT_EQ(PropertySet::fileTime(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC)), 116444736000000000ULL);
    // A moment before 1601 cannot be counted in an unsigned value and is expected to give 0.
    EXPECT_EQ(PropertySet::fileTime(QDateTime(QDate(1500, 1, 1), QTime(0, 0), Qt::UTC)), 0u);
}

TEST(PropertySetWriter, summaryStreamNamesThisProgramAndTheTimeOfSaving)
{
    const QDateTime saved(QDate(2026, 12, 15), QTime(10, 20, 30), Qt::UTC);
    const QByteArray stream = PropertySet::summaryInformation(saved);
    ASSERT_EQ(stream.size(), 168);
    const ParsedSection parsed = parse(stream);
    // The format id as a GUID is stored with its first three fields little-endian.
    EXPECT_EQ(parsed.formatId.toHex(), QByteArray("e0859ff2f94f6810ab9108002b27b3d9"));
    // The order is part of the expected bytes and is not sorted by id: 0x12 stands before 0x0C.
    EXPECT_EQ(parsed.order, (QList<quint32> { 1, 0x12, 0x0C, 0x0D, 0x13 }));
    EXPECT_EQ(parsed.values.value(1).toHex(), QByteArray("02000000e4040000"));
    EXPECT_EQ(parsed.values.value(0x12), lpstr("Cardimex"));
    const quint64 savedTime = PropertySet::fileTime(2026, 12, 15, 10, 20, 30);
    // 64 is 0x40, the type word of a file time; the eight bytes of the time follow at offset 4.
    EXPECT_EQ(u32(parsed.values.value(0x0C), 0), 64u);
    EXPECT_EQ(u64(parsed.values.value(0x0C), 4), savedTime);
    EXPECT_EQ(u64(parsed.values.value(0x0D), 4), savedTime);
    EXPECT_EQ(parsed.values.value(0x13).toHex(), QByteArray("0300000000000000"));
    // Zeros fill the stream from the section's end up to 168 bytes.
    EXPECT_EQ(stream.mid(48 + parsed.sectionSize), QByteArray(168 - 48 - int(parsed.sectionSize), '\0'));
    // Nothing but the time given goes in: the same time gives the same bytes.
    EXPECT_EQ(PropertySet::summaryInformation(saved), stream);
}

TEST(PropertySetWriter, documentSummaryStreamNamesOneWorksheetAndTheVersion)
{
    const QByteArray stream = PropertySet::documentSummaryInformation(QStringLiteral("1.2.3-beta"));
    ASSERT_EQ(stream.size(), 4096);
    const ParsedSection parsed = parse(stream);
    EXPECT_EQ(parsed.formatId.toHex(), QByteArray("02d5cdd59c2e1b10939708002b2cf9ae"));
    EXPECT_EQ(parsed.values.value(1).toHex(), QByteArray("02000000e4040000"));
    // Even an empty text takes 12 bytes: type word, length 1, the terminator and three zeros.
    EXPECT_EQ(parsed.values.value(0x0F), lpstr(""));
    for (quint32 flag : { 0x0Bu, 0x10u, 0x13u, 0x16u })
        EXPECT_EQ(parsed.values.value(flag).toHex(), QByteArray("0b00000000000000")) << flag;
    // A variant vector of two elements, the heading "Worksheets" and the number 1, which says how
    // many of the names in 0x0D belong to it.
    EXPECT_EQ(parsed.values.value(0x0C),
        QByteArray::fromHex("0c10000002000000") + lpstr("Worksheets") + QByteArray::fromHex("0300000001000000"));
    // mid(4) drops the type word that lpstr writes, because the elements of a text vector have
    // none.
    EXPECT_EQ(parsed.values.value(0x0D), QByteArray::fromHex("1e10000001000000") + lpstr("Sheet1").mid(4));
    // The application version: major in the high word, minor in the low one.
    EXPECT_EQ(parsed.values.value(0x17).toHex(), QByteArray("0300000002000100"));
    // "10.0" becomes 0x000A0000, stored with the low byte first. In the case above, only the 1 and
    // 2 of "1.2.3-beta" enter the value.
    EXPECT_EQ(parse(PropertySet::documentSummaryInformation(QStringLiteral("10.0"))).values.value(0x17).toHex(),
        QByteArray("030000000000"
                   "0a00"));
    // This stream is filled with zeros up to 4096 bytes.
    EXPECT_EQ(stream.mid(48 + parsed.sectionSize), QByteArray(4096 - 48 - int(parsed.sectionSize), '\0'));
}
