// SPDX-License-Identifier: GPL-3.0-or-later
// The value encodings: quoted-printable, escapes, structured and comma text, dates,
// numbers, base64 and picture kinds.
#include "vCard.h"
#include "vCardBase64.h"
#include "vCardEncodings.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct TextCase
{
    const char *input;
    const char *expected;
};

// Line breaks as \r and \n: a raw one would split the test's name where it is listed.
void printEscaped(const char *text, std::ostream *os)
{
    for (; *text; ++text) {
        if (*text == '\r')
            *os << "\\r";
        else if (*text == '\n')
            *os << "\\n";
        else
            *os << *text;
    }
}

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << '"';
    printEscaped(c.input, os);
    *os << "\" -> \"";
    printEscaped(c.expected, os);
    *os << '"';
}

// --- quoted-printable --------------------------------------------------------------------

TEST(QuotedPrintable, shortFormsDecodeOnlyTheirThreeSequences)
{
    EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("a=3D0Ab")), QStringLiteral("a=0Ab"));
    EXPECT_EQ(DecodeQuotedPrintable(QStringLiteral("x=0D=0Ay=C3=A9=")), QStringLiteral("x\r\ny=C3=A9="));
    EXPECT_EQ(EncodeQuotedPrintable(QStringLiteral("x=y\r\n")), QStringLiteral("x=3Dy=0D=0A"));
}

TEST(QuotedPrintable, shortFormsRoundTrip)
{
    for (const char *text : { "plain", "a=b", "=0D literally", "two\r\nlines\n", "=3D=", "" }) {
        const QString original = QString::fromLatin1(text);
        EXPECT_EQ(DecodeQuotedPrintable(EncodeQuotedPrintable(original)), original) << text;
    }
}

class QuotedPrintableBytes : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(QuotedPrintableBytes, decodesEverySequence)
{
    EXPECT_EQ(DecodeQuotedPrintableBytes(GetParam().input), QByteArray(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Table, QuotedPrintableBytes,
    ::testing::Values(TextCase { "Jos=C3=A9", "Jos\xC3\xA9" }, TextCase { "lower =c3=a9", "lower \xC3\xA9" },
        TextCase { "soft=\r\nbreak", "softbreak" }, TextCase { "soft=\nLF", "softLF" },
        TextCase { "soft=\rCR", "softCR" }, TextCase { "end=", "end" }, TextCase { "=0D=0A", "\r\n" },
        TextCase { "not =ZZ hex", "not =ZZ hex" }, TextCase { "short =4", "short =4" }, TextCase { "a=3Db", "a=b" }));

TEST(QuotedPrintable, fullEncoderRoundTripsAndKeepsLinesShort)
{
    const QByteArray text = QByteArray("Gr\xC3\xBC\xC3\x9F"
                                       "e = hello\r\nsecond line ")
        + QByteArray(120, 'x');
    const QByteArray encoded = EncodeQuotedPrintableBytes(text, 76, 30);
    EXPECT_EQ(DecodeQuotedPrintableBytes(encoded), text);
    const QList<QByteArray> lines = encoded.split('\n');
    ASSERT_GT(lines.size(), 1);
    EXPECT_LE(lines.first().size() + 30, 77); // + the CR
    for (const QByteArray &line : lines)
        EXPECT_LE(line.size(), 77) << line.constData();
    EXPECT_TRUE(encoded.startsWith("Gr=C3=BC=C3=9Fe =3D hello=0D=0Asecond"));
    // A space at the very end is encoded so it survives trimming.
    EXPECT_EQ(EncodeQuotedPrintableBytes("a "), QByteArray("a=20"));
}

// The vCard writer's 2.1 values go through this encoder: its soft breaks and blanks.
TEST(QuotedPrintable, fullEncoderRules)
{
    const struct
    {
        const char *input;
        int maxLineLength;
        int firstLineUsed;
        const char *lineEnd;
        const char *expected;
    } cases[] = {
        { "a b\tc", 0, 0, "\r\n", "a b\tc" }, // blanks inside a line stay
        { "a ", 0, 0, "\r\n", "a=20" }, // a blank that ends the value is encoded
        { "a\t", 0, 0, "\r\n", "a=09" }, { " a", 0, 0, "\r\n", "=20a" }, // ... and one that begins a line
        { "x=y\r\n~\x7F\xC3\xA9", 0, 0, "\r\n", "x=3Dy=0D=0A~=7F=C3=A9" },
        { "abcdefghij klm", 10, 0, "\n", "abcdefghi=\nj klm" }, // the "=" counts
        { "abcdefghi klm", 10, 0, "\n", "abcdefghi=\n=20klm" }, // not taken for a fold
        { "abc", 10, 8, "\r\n", "a=\r\nbc" }, // the header on the first line counts
        { "abcd", 4, 0, "\r\n", "abcd" }, // the value's end needs no room for "="
        { "ab\xC3\xA9", 6, 0, "\r\n", "ab=C3=\r\n=A9" }, // an escape is never split
    };
    for (const auto &c : cases) {
        const QByteArray encoded = EncodeQuotedPrintableBytes(c.input, c.maxLineLength, c.firstLineUsed, c.lineEnd);
        EXPECT_EQ(encoded, QByteArray(c.expected)) << c.input;
        EXPECT_EQ(DecodeQuotedPrintableBytes(encoded), QByteArray(c.input)) << c.input;
    }
}

// --- escapes and structured values ------------------------------------------------------

TEST(Escapes, unescapeTable)
{
    const TextCase cases[] = {
        { "Doe\\, John", "Doe, John" },
        { "a\\;b", "a;b" },
        { "back\\\\slash", "back\\slash" },
        { "one\\ntwo", "one\ntwo" },
        { "one\\Ntwo", "one\ntwo" },
        { "http\\://x", "http://x" },
        { "C:\\temp", "C:\\temp" },
        { "trailing\\", "trailing\\" },
        { "\"quoted\"", "\"quoted\"" },
    };
    for (const TextCase &c : cases)
        EXPECT_EQ(UnescapeText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(Escapes, escapeTextRoundTripsThroughUnescape)
{
    const QString text = QStringLiteral("a,b;c\\d\r\ne\nf");
    EXPECT_EQ(EscapeText(text), QStringLiteral("a\\,b\\;c\\\\d\\ne\\nf"));
    EXPECT_EQ(UnescapeText(EscapeText(text)), QStringLiteral("a,b;c\\d\ne\nf"));
    EXPECT_EQ(EscapeComma(QStringLiteral("a,b;c")), QStringLiteral("a\\,b;c"));
}

TEST(Escapes, structuredSplitHonoursEscapedSeparators)
{
    EXPECT_EQ(SplitStructured(u"Doe;John;;;"), (QStringList { "Doe", "John", "", "", "" }));
    EXPECT_EQ(SplitStructured(u"Tyrell\\; Corp;Sales"), (QStringList { "Tyrell; Corp", "Sales" }));
    EXPECT_EQ(SplitStructured(u"a\\\\;b"), (QStringList { "a\\", "b" }));
    EXPECT_EQ(SplitStructured(u"Work,Best Friends\\, old", u','), (QStringList { "Work", "Best Friends, old" }));
    EXPECT_EQ(SplitStructured(u""), QStringList { QString() });
    const QStringList parts { "Tyrell; Corp", "R&D, West", "line\nbreak" };
    EXPECT_EQ(SplitStructured(JoinStructured(parts)), parts);
}

// --- comma text --------------------------------------------------------------------------

TEST(CommaText, readsLikeTheStringListCommaForm)
{
    EXPECT_EQ(CommaTextToList(QStringLiteral("a, b")), (QStringList { "a", "b" }));
    EXPECT_EQ(CommaTextToList(QStringLiteral("a,,")), (QStringList { "a", "", "" }));
    EXPECT_EQ(CommaTextToList(QStringLiteral("Work,Best Friends")), (QStringList { "Work", "Best", "Friends" }));
    EXPECT_EQ(CommaTextToList(QStringLiteral("Work,\"Best Friends\"")), (QStringList { "Work", "Best Friends" }));
    EXPECT_EQ(CommaTextToList(QStringLiteral("\"say \"\"hi\"\"\",x")), (QStringList { "say \"hi\"", "x" }));
    EXPECT_TRUE(CommaTextToList(QStringLiteral("  ")).isEmpty());
}

TEST(CommaText, writesQuotingWhatNeedsIt)
{
    EXPECT_EQ(ListToCommaText({ "x y", "z" }), QStringLiteral("\"x y\",z"));
    EXPECT_EQ(ListToCommaText({ QString() }), QStringLiteral("\"\""));
    EXPECT_EQ(ListToCommaText({ "a,b", "say \"hi\"" }), QStringLiteral("\"a,b\",\"say \"\"hi\"\"\""));
    const QStringList list { "Book club", "a,b", "plain", "q\"uote" };
    EXPECT_EQ(CommaTextToList(ListToCommaText(list)), list);
}

// --- dates -------------------------------------------------------------------------------

struct DateCase
{
    const char *text;
    int year, month, day, hour, minute, second; // year 0: a conversion error
    int ms = 0;
};

void PrintTo(const DateCase &c, std::ostream *os)
{
    *os << (*c.text ? c.text : "(empty)");
}

class DateTimeText : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateTimeText, readsRevisionStamps)
{
    const DateCase &c = GetParam();
    if (c.year == 0) {
        EXPECT_THROW(vCardStrToDateTime(QString::fromLatin1(c.text)), EConvertError);
        return;
    }
    const QDateTime got = DateTime::toDateTime(vCardStrToDateTime(QString::fromLatin1(c.text)));
    EXPECT_EQ(got, QDateTime(QDate(c.year, c.month, c.day), QTime(c.hour, c.minute, c.second, c.ms)));
}

INSTANTIATE_TEST_SUITE_P(Table, DateTimeText,
    ::testing::Values(DateCase { "20141119T044529Z", 2014, 11, 19, 4, 45, 29 },
        DateCase { "2014-11-19T04:45:29Z", 2014, 11, 19, 4, 45, 29 }, DateCase { "2014-11-19", 2014, 11, 19, 0, 0, 0 },
        DateCase { "20141119", 2014, 11, 19, 0, 0, 0 },
        DateCase { "2014-11-19T04:45:29.250+01:00", 2014, 11, 19, 4, 45, 29, 250 },
        DateCase { "20141119T044529.7Z", 2014, 11, 19, 4, 45, 29, 700 },
        DateCase { "20141119T044529.0571Z", 2014, 11, 19, 4, 45, 29, 57 },
        // A negative zone offset is no reason to read the extended form.
        DateCase { "20141119T044529-0500", 2014, 11, 19, 4, 45, 29 }, DateCase { "20141119T250000Z", 0, 0, 0, 0, 0, 0 },
        DateCase { "20140231T000000Z", 0, 0, 0, 0, 0, 0 }, DateCase { "garbage", 0, 0, 0, 0, 0, 0 },
        DateCase { "", 0, 0, 0, 0, 0, 0 }));

TEST(Dates, basicDateReadsTheFirstEightCharacters)
{
    EXPECT_EQ(DateTime::toDate(vCardStrToDate(QStringLiteral("19800517"))), QDate(1980, 5, 17));
    EXPECT_EQ(DateTime::toDate(vCardStrToDate(QStringLiteral("19800517T000000Z"))), QDate(1980, 5, 17));
    EXPECT_THROW(vCardStrToDate(QStringLiteral("19800231")), EConvertError);
    EXPECT_THROW(vCardStrToDate(QStringLiteral("1980-05-17")), EConvertError);
}

TEST(Dates, birthDayTable)
{
    struct Case
    {
        const char *text;
        QDate expected; // null: no year (0); invalid date below means an error
        bool error;
    };
    const Case cases[] = {
        { "19800517", QDate(1980, 5, 17), false },
        { "1980-05-17", QDate(1980, 5, 17), false },
        { "1980-05-17T00:00:00Z", QDate(1980, 5, 17), false },
        { "19800517T120000", QDate(1980, 5, 17), false },
        { " 20000229 ", QDate(2000, 2, 29), false },
        { "--0517", QDate(), false },
        { "--05-17", QDate(), false },
        { "---17", QDate(), false },
        { "19810229", QDate(), true },
        { "1980-5-17", QDate(), true },
        { "circa 1800", QDate(), true },
        { "1980", QDate(), true },
        { "", QDate(), true },
    };
    for (const Case &c : cases) {
        if (c.error) {
            EXPECT_THROW(vCardStrToBirthDay(QString::fromLatin1(c.text)), EConvertError) << c.text;
        } else if (c.expected.isNull()) {
            EXPECT_EQ(vCardStrToBirthDay(QString::fromLatin1(c.text)), 0.0) << c.text;
        } else {
            EXPECT_EQ(DateTime::toDate(vCardStrToBirthDay(QString::fromLatin1(c.text))), c.expected) << c.text;
        }
    }
}

TEST(Dates, writing)
{
    EXPECT_EQ(ZeroPad(5, 2), QStringLiteral("05"));
    EXPECT_EQ(ZeroPad(123, 2), QStringLiteral("123"));
    EXPECT_EQ(ZeroPad(7, 4), QStringLiteral("0007"));
    // Milliseconds are written when there are any: a revision read with them keeps them.
    const TDateTime stamp = DateTime::fromDateAndTime(QDate(2015, 1, 5), QTime(7, 8, 9, 999));
    EXPECT_EQ(DateTimeTovCardStr(stamp), QStringLiteral("2015-01-05T07:08:09.999Z"));
    const TDateTime whole = DateTime::fromDateAndTime(QDate(2015, 1, 5), QTime(7, 8, 9));
    EXPECT_EQ(DateTimeTovCardStr(whole), QStringLiteral("2015-01-05T07:08:09Z"));
    const TDateTime early57 = DateTime::fromDateAndTime(QDate(2016, 11, 19), QTime(17, 44, 22, 57));
    EXPECT_EQ(DateTimeTovCardStr(early57), QStringLiteral("2016-11-19T17:44:22.057Z"));
    EXPECT_EQ(DateTimeTovCardStr(vCardStrToDateTime(QStringLiteral("2016-11-19T17:44:22.057Z"))),
        QStringLiteral("2016-11-19T17:44:22.057Z"));
    EXPECT_EQ(DateTimeTovCardStr(vCardStrToDateTime(QStringLiteral("20161119T174422,5Z"))),
        QStringLiteral("2016-11-19T17:44:22.500Z"));
    EXPECT_EQ(DateTovCardStr(DateTime::fromDate(QDate(1980, 5, 17))), QStringLiteral("19800517"));
    EXPECT_EQ(DateTovCardStr(DateTime::fromDate(QDate(812, 1, 2))), QStringLiteral("08120102"));
    const TDateTime early = DateTime::fromDateAndTime(QDate(2, 1, 21), QTime(12, 0, 10));
    EXPECT_EQ(DateTimeTovCardStr(early), QStringLiteral("0002-01-21T12:00:10Z"));
    EXPECT_EQ(vCardStrToDateTime(DateTimeTovCardStr(early)), early);
    // What is written reads back.
    EXPECT_EQ(vCardStrToDateTime(DateTimeTovCardStr(DateTime::fromDateAndTime(QDate(2015, 1, 5), QTime(7, 8, 9)))),
        DateTime::fromDateAndTime(QDate(2015, 1, 5), QTime(7, 8, 9)));
}

// --- numbers -----------------------------------------------------------------------------

TEST(DecimalNumbers, readWhateverTheLocaleSays)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(vCardStrToFloat(u"37.386013"), 37.386013);
    EXPECT_DOUBLE_EQ(vCardStrToFloat(u" -122.082932 "), -122.082932);
    EXPECT_DOUBLE_EQ(vCardStrToFloat(u"+1.5e2"), 150.0);
    EXPECT_DOUBLE_EQ(vCardStrToFloat(u".5"), 0.5);
    for (const char16_t *bad : { u"37,38", u"", u"abc", u"inf", u"nan", u"1.2.3", u"--1", u"1e" })
        EXPECT_THROW(vCardStrToFloat(bad), EConvertError) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(FloatTovCardStr(37.386013), QStringLiteral("37.386013"));
    EXPECT_EQ(FloatTovCardStr(-122.5), QStringLiteral("-122.5"));
    EXPECT_EQ(FloatTovCardStr(0.1 + 0.2), QStringLiteral("0.3"));
    QLocale::setDefault(QLocale::c());
}

// --- base64 ------------------------------------------------------------------------------

TEST(Base64, encodeAndDecodeTable)
{
    const TextCase cases[] = { { "abc", "YWJj" }, { "ab", "YWI=" }, { "a", "YQ==" }, { "", "" },
        { "\xFF\xFE\xFD", "//79" }, { "hello world", "aGVsbG8gd29ybGQ=" } };
    for (const TextCase &c : cases) {
        EXPECT_EQ(Base64Encode(QByteArrayView(c.input)), QString::fromLatin1(c.expected)) << c.input;
        EXPECT_EQ(Base64Decode(QString::fromLatin1(c.expected)), QByteArray(c.input)) << c.expected;
    }
    EXPECT_EQ(EncodeGroup("a"), QStringLiteral("YQ=="));
    EXPECT_EQ(EncodeGroup("abc"), QStringLiteral("YWJj"));
}

TEST(Base64, decodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    EXPECT_EQ(Base64Decode(QStringLiteral("YW Jj")), QByteArray("a"));
    EXPECT_EQ(Base64Decode(QByteArrayView("YWJj\r\nYWJj")), QByteArray("abc"));
    EXPECT_EQ(Base64Decode(QStringLiteral("Y")), QByteArray());
}

TEST(Base64, everyByteValueRoundTrips)
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    for (int cut = 253; cut <= 256; ++cut) {
        const QString text = Base64Encode(bytes.left(cut));
        EXPECT_EQ(text.size(), (cut + 2) / 3 * 4);
        EXPECT_EQ(text, QString::fromLatin1(bytes.left(cut).toBase64()));
        EXPECT_EQ(Base64Decode(text), bytes.left(cut));
    }
}

// --- pictures ----------------------------------------------------------------------------

QByteArray header(QByteArray start, qsizetype size = 44)
{
    start.resize(size, 'x');
    return start;
}

TEST(Pictures, detectGraphicClassTable)
{
    QByteArray emf = header(QByteArray("\x01\x00\x00\x00", 4));
    emf.replace(40, 4, " EMF");
    struct Case
    {
        QByteArray data;
        TGraphicKind kind;
    };
    const Case cases[] = {
        { header(QByteArray("II\x2A\x00", 4)), TGraphicKind::Tiff },
        { header("BM"), TGraphicKind::Bitmap },
        { header(QByteArray("MM\x00\x2A", 4)), TGraphicKind::Tiff },
        { header("\xFF\xD8"), TGraphicKind::Jpeg },
        { header("\x89PNG\r\n\x1A\n"), TGraphicKind::Png },
        { header("\xD7\xCD\xC6\x9A"), TGraphicKind::Metafile },
        { emf, TGraphicKind::Metafile },
        { header(QByteArray("\x01\x00\x00\x00", 4)), TGraphicKind::None },
        { header("GIF89a"), TGraphicKind::Gif },
        { header(QByteArray("\x00\x00\x01\x00", 4)), TGraphicKind::Icon },
        { header("plain text"), TGraphicKind::None },
        { header("\x89PNG\r\n\x1A\n", 43), TGraphicKind::None },
        { header("\xFF\xD8", 0), TGraphicKind::None },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DetectGraphicClass(c.data), c.kind) << c.data.left(8).toHex().constData();
}

QByteArray pngBytes()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(Pictures, loadPictureFromStream)
{
    TPicture picture;
    QByteArray png = pngBytes();
    QBuffer stream(&png);
    stream.open(QIODevice::ReadOnly);
    stream.seek(10); // read from the start whatever the position
    LoadPictureFromStream(stream, picture);
    EXPECT_EQ(picture.kind(), TGraphicKind::Png);
    EXPECT_EQ(picture.data(), png);

    QByteArray unknown = header("no image");
    QBuffer other(&unknown);
    other.open(QIODevice::ReadOnly);
    LoadPictureFromStream(other, picture);
    EXPECT_EQ(picture.data(), png) << "unknown kind leaves the picture as it was";

    QByteArray nothing;
    QBuffer empty(&nothing);
    empty.open(QIODevice::ReadOnly);
    LoadPictureFromStream(empty, picture);
    EXPECT_TRUE(picture.isEmpty());
}

TEST(Pictures, decodeAndEncodePhoto)
{
    const QByteArray png = pngBytes();
    TvContact contact;
    contact.SetPhotoType(itGIF);
    contact.SetPhotoStr(Base64Encode(png));
    contact.DecodePhoto();
    EXPECT_EQ(contact.Photo().kind(), TGraphicKind::Png);
    EXPECT_EQ(contact.Photo().data(), png);
    EXPECT_EQ(contact.PhotoType(), itGIF) << "decoding leaves the photo type alone";
    EXPECT_FALSE(contact.Photo().image().isNull());

    // Encoding gives the PNG file bytes, whatever PhotoType says.
    contact.SetPhotoStr(QString());
    contact.EncodePhoto();
    EXPECT_EQ(Base64Decode(contact.PhotoStr()), png);

    // Text that is no picture: the picture stays empty, the text is kept for writing.
    TvContact broken;
    broken.SetPhotoStr(QStringLiteral("bm90IGEgcGljdHVyZSBhdCBhbGwsIGp1c3Qgc29tZSB0ZXh0IHRoYXQgaXMgbG9uZw=="));
    broken.DecodePhoto();
    EXPECT_TRUE(broken.Photo().isEmpty());
    broken.EncodePhoto();
    EXPECT_TRUE(broken.PhotoStr().startsWith(QStringLiteral("bm90IGEg")));

    // No text: the picture is cleared.
    contact.SetPhotoStr(QString());
    contact.DecodePhoto();
    EXPECT_TRUE(contact.Photo().isEmpty());
}

} // namespace
