// SPDX-License-Identifier: GPL-3.0-or-later
// The value of a property spread over several physical lines: its pieces are made from
// the lines as they are walked, and joined they give the value each line end and blank
// rule asks for, whatever the lines end with. The property after it starts where it
// should.
#include "vCardLineReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct PiecesCase
{
    const char *name;
    QByteArray text;
    QByteArray value; // of the first property, its pieces joined (and decoded): a fold before
    // the 2.1 data lines keeps all but its first blank, a data line is trimmed
    qsizetype pieces;
    QByteArray nextName; // the property after it
};

void PrintTo(const PiecesCase &c, std::ostream *os)
{
    *os << c.name;
}

const PiecesCase s_cases[] = {
    { "foldsCrLf", "NOTE:ab\r\n cd\r\n\tef\r\nFN:x\r\n", "abcdef", 3, "FN" },
    { "foldsLf", "NOTE:ab\n cd\n  ef\nFN:x\n", "abcd ef", 3, "FN" },
    { "foldsCr", "NOTE:ab\r cd\r ef\rFN:x\r", "abcdef", 3, "FN" },
    { "foldsCrCrLf", "NOTE:ab\r\r\n cd\r\r\nFN:x\r\r\n", "abcd", 2, "FN" },
    { "emptyFold", "NOTE:ab\r\n \r\n cd\r\nFN:x\r\n", "abcd", 3, "FN" },
    { "softBreakKeepsTheBlank", "NOTE;ENCODING=QUOTED-PRINTABLE:to come=\r\n to the aid\r\nFN:x\r\n",
        "to come to the aid", 2, "FN" },
    { "softBreakWithoutIndent", "NOTE;QUOTED-PRINTABLE:a=3Db=\r\nc=\r\n\r\nFN:x\r\n", "a=bc", 3, "FN" },
    { "foldInQuotedPrintableDropsTheBlank", "NOTE;ENCODING=QUOTED-PRINTABLE:ab\r\n cd=\r\n ef\r\nFN:x\r\n", "abcd ef",
        3, "FN" },
    { "headerFoldedBeforeTheColon", "ADR;GEO=\"geo:1,2\";LA\r\n BEL=\"a:b\"\r\n :;;1 Main St\r\n  Town\r\nFN:x\r\n",
        ";;1 Main St Town", 2, "FN" },
    { "quotedPrintableHeaderFolded", "NOTE;ENCODING=\r\n QUOTED-PRINTABLE:ab=\r\n cd\r\nFN:x\r\n", "ab cd", 2, "FN" },
    { "unmatchedQuoteFolded", "NOTE;X=\"a\r\n b:cd\r\n ef\r\nFN:x\r\n", "cdef", 1, "FN" },
    { "base64DataLines", "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n AAAA\r\n  BBBB  \r\nCCCC\r\n\tDDDD\r\n\r\nFN:x\r\n",
        "AAAA BBBB  CCCCDDDD", 5, "FN" },
    { "base64EndsAtAProperty", "PHOTO;ENCODING=BASE64:AAAA\r\nBBBB\r\nX-ABUID:1\r\n", "AAAABBBB", 2, "X-ABUID" },
};

class LineReaderPieces : public testing::TestWithParam<PiecesCase>
{
};

TEST_P(LineReaderPieces, joinToTheValueAndTheNextPropertyFollows)
{
    const PiecesCase &c = GetParam();
    VCardLineReader lines(c.text);
    VCardProperty property;
    ASSERT_TRUE(lines.next(property));
    EXPECT_EQ(property.valueBytes(), c.value);
    EXPECT_EQ(property.pieceCount(), c.pieces);
    qsizetype walked = 0;
    QByteArray joined;
    VCardValuePieces pieces(property);
    for (QByteArrayView piece; pieces.next(piece); ++walked)
        joined += piece;
    EXPECT_EQ(walked, c.pieces);
    if (!property.quotedPrintable) {
        EXPECT_EQ(joined, c.value);
    }
    // Appending decodes the same bytes after what a buffer holds.
    QByteArray appended = "<";
    property.appendValueBytes(appended);
    EXPECT_EQ(appended, "<" + c.value);
    ASSERT_TRUE(lines.next(property));
    EXPECT_EQ(property.name, c.nextName);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReaderPieces, testing::ValuesIn(s_cases),
    [](const testing::TestParamInfo<PiecesCase> &p) { return std::string(p.param.name); });

} // namespace
