// SPDX-License-Identifier: GPL-3.0-or-later
#include "XmlSerializer.h"
#include "CardimexError.h"
#include "ZipTestDevices.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <limits>

namespace {

template <typename Build> QByteArray serialize(Build build)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlSerializer xml(buffer);
    build(xml);
    xml.endDocument();
    return buffer.data();
}

QString units(std::initializer_list<char16_t> list)
{
    return QString(reinterpret_cast<const QChar *>(list.begin()), qsizetype(list.size()));
}

struct EscapeCase
{
    const char *label;
    QString text;
    QByteArray expected;
};

void PrintTo(const EscapeCase &escapeCase, std::ostream *os)
{
    *os << escapeCase.label;
}

class XmlEscaping : public ::testing::TestWithParam<EscapeCase>
{
};

} // namespace

TEST_P(XmlEscaping, writesTheEscapedUtf8Form)
{
    EXPECT_EQ(XmlSerializer::escaped(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, XmlEscaping,
    ::testing::Values(EscapeCase { "markup", QStringLiteral("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f" },
        EscapeCase { "carriageReturn", QStringLiteral("one\r\ntwo"), "one_x000D_\ntwo" },
        EscapeCase { "tabAndLineFeedStay", QStringLiteral("a\tb\nc"), "a\tb\nc" },
        EscapeCase { "controls", units({ 0x0001, 0x001F, 0x0000, u'x' }), "_x0001__x001F__x0000_x" },
        EscapeCase { "nonCharacters", units({ 0xFFFE, 0xFFFF, 0xFFFD }), "_xFFFE__xFFFF_\xEF\xBF\xBD" },
        EscapeCase { "escapeLookalike", QStringLiteral("_x0041_"), "_x005F_x0041_" },
        EscapeCase { "lowerCaseLookalike", QStringLiteral("a_x00ff_b"), "a_x005F_x00ff_b" },
        EscapeCase { "notALookalike", QStringLiteral("_x004_ _xZZZZ_ _x0041"), "_x004_ _xZZZZ_ _x0041" },
        EscapeCase { "nonAscii", QStringLiteral("Zoë Łódź 東京"),
            "Zo\xC3\xAB \xC5\x81\xC3\xB3\x64\xC5\xBA \xE6\x9D\xB1\xE4\xBA\xAC" },
        EscapeCase { "surrogatePair", units({ 0xD83D, 0xDE00, u'!' }), "\xF0\x9F\x98\x80!" }),
    [](const ::testing::TestParamInfo<EscapeCase> &param) { return std::string(param.param.label); });

TEST(XmlSerializer, halfASurrogatePairCannotBeEncoded)
{
    const char16_t broken[] = { u'a', 0xD83D, u'b' };
    try {
        XmlSerializer::escaped(QStringView(broken, 3));
        FAIL() << "a lone surrogate was written";
    } catch (const EXlsError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The file contains a string that can't be encoded in the encoding."));
    }
}

TEST(XmlSerializer, documentStartsWithByteOrderMarkAndDeclaration)
{
    const QByteArray bytes = serialize([](XmlSerializer &xml) {
        xml.startDocument();
        xml.startElement("root");
        xml.endElement();
    });
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><root />"));
}

TEST(XmlSerializer, elementsAttributesAndText)
{
    const QByteArray bytes = serialize([](XmlSerializer &xml) {
        xml.startElement("a");
        xml.attribute("s", QStringLiteral("x<\"y\">&"));
        xml.attribute("n", 42);
        xml.attribute("d", 0.5);
        xml.boolAttribute("b", true);
        xml.startElement("empty");
        xml.attribute("z", "0");
        xml.endElement();
        xml.textElement("t", QStringLiteral("hi"));
        xml.startElement("v");
        xml.number(qint64(-7));
        xml.endElement();
        xml.endElement();
    });
    EXPECT_EQ(bytes,
        QByteArray("<a s=\"x&lt;&quot;y&quot;&gt;&amp;\" n=\"42\" d=\"0.5\" b=\"1\"><empty z=\"0\" />"
                   "<t>hi</t><v>-7</v></a>"));
}

struct PreserveCase
{
    const char *text;
    bool preserve;
};

TEST(XmlSerializer, preserveMarksOnlyTextsThatWouldLoseBlanks)
{
    const PreserveCase cases[] = {
        { "", true },
        { " lead", true },
        { "trail ", true },
        { "two  spaces", true },
        { "\tTab", true },
        { "line\n", true },
        { "a\n\nb", true },
        { "a b", false },
        { "a\nb", false },
        { "a\rb", false },
        { "plain", false },
    };
    for (const PreserveCase &test : cases) {
        const QString text = QString::fromUtf8(test.text);
        EXPECT_EQ(XmlSerializer::needsPreserve(text), test.preserve) << '"' << test.text << '"';
        const QByteArray bytes = serialize([&](XmlSerializer &xml) { xml.textElement("t", text, true); });
        EXPECT_EQ(bytes.startsWith("<t xml:space=\"preserve\">"), test.preserve) << bytes.constData();
    }
    // Without the preserve mark the attribute is never written.
    EXPECT_EQ(serialize([](XmlSerializer &xml) { xml.textElement("t", QStringLiteral(" x "), false); }),
        QByteArray("<t> x </t>"));
}

TEST(XmlSerializer, numbersUseIntegersOrFifteenSignificantDigits)
{
    const std::pair<double, const char *> cases[] = {
        { 0.0, "0" },
        { -0.0, "0" },
        { 42.0, "42" },
        { -2147483648.0, "-2147483648" },
        { 2147483647.0, "2147483647" },
        { 2147483648.0, "2147483648" },
        { 15551234567.0, "15551234567" },
        { 0.125, "0.125" },
        { 0.1 + 0.2, "0.3" },
        { 1.0 / 3.0, "0.333333333333333" },
        { 45678.5, "45678.5" },
        { 1e20, "1e+20" },
        { -1.5e-7, "-1.5e-07" },
        { 123456789012345678.0, "1.23456789012346e+17" },
    };
    for (const auto &[value, expected] : cases)
        EXPECT_EQ(XmlSerializer::formatNumber(value), QByteArray(expected)) << expected;
}

TEST(XmlSerializer, misuseIsAnInternalError)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    auto expectInternal = [](auto action) {
        try {
            action();
            FAIL() << "no error";
        } catch (const EXlsError &error) {
            EXPECT_EQ(error.message(), QStringLiteral("Internal error in xml writer."));
        }
    };
    expectInternal([&] {
        XmlSerializer xml(buffer);
        xml.startElement("open");
        xml.endDocument();
    });
    expectInternal([&] {
        XmlSerializer xml(buffer);
        xml.endElement();
    });
    expectInternal([&] {
        XmlSerializer xml(buffer);
        xml.startElement("a");
        xml.text(QStringLiteral("x"));
        xml.attribute("late", "1");
    });
}

TEST(XmlSerializer, longTextsReachTheDeviceInFixedBlocks)
{
    BlockRecordingDevice output;
    output.open(QIODevice::WriteOnly);
    XmlSerializer xml(output);
    xml.startElement("sst");
    // 32767 characters that each take several bytes: the escaped text is far larger than
    // one block, and still goes out in blocks.
    const QString cell = QString(32767, QChar(u'\r'));
    for (int i = 0; i < 20; ++i)
        xml.textElement("t", cell);
    xml.endElement();
    xml.endDocument();
    EXPECT_EQ(output.totalWritten(), 20 * (32767 * 7 + 7) + 11);
    EXPECT_LE(output.largestWrite(), 64 * 1024);
    EXPECT_TRUE(output.data().endsWith("_x000D_</t></sst>"));
}
