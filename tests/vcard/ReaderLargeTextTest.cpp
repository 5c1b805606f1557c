// SPDX-License-Identifier: GPL-3.0-or-later
// Files larger than the reader's look-ahead (it checks UTF-8 and looks for a NUL a few
// hundred kilobytes ahead of the reading): what is found late must give the same
// contacts as a reader that had looked at the whole file first.
#include "CardimexError.h"
#include "vCard.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Cards "Card 0" .. "Card n-1", each about 130 bytes, with the given line break.
QByteArray manyCards(int count, const char *lineBreak = "\r\n")
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += QByteArray("BEGIN:VCARD") + lineBreak + "VERSION:3.0" + lineBreak + "FN:Card " + QByteArray::number(i)
            + lineBreak + "N:Family" + QByteArray::number(i % 97) + ";Given;;;" + lineBreak + "EMAIL;TYPE=WORK:card"
            + QByteArray::number(i) + "@example.com" + lineBreak + "END:VCARD" + lineBreak;
    }
    return text;
}

QByteArray oneCard(const QByteArray &fullName)
{
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + fullName + "\r\nEND:VCARD\r\n";
}

// The same bytes read from memory and from a (mapped) file.
struct Reading
{
    const char *how;
    void (*read)(TvCard &card, const QByteArray &bytes);
};

void PrintTo(const Reading &reading, std::ostream *os)
{
    *os << reading.how;
}

void fromBytes(TvCard &card, const QByteArray &bytes)
{
    card.InsertFromBytes(bytes);
}

void fromFile(TvCard &card, const QByteArray &bytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("large.vcf"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    card.InsertFromFile(name);
}

class ReaderLargeText : public testing::TestWithParam<Reading>
{
protected:
    void read(TvCard &card, const QByteArray &bytes) { GetParam().read(card, bytes); }
};

QStringList fullNames(const TvCard &card)
{
    QStringList names;
    for (const TvContact *contact : card.vContacts())
        names.append(contact->FullName());
    return names;
}

} // namespace

TEST_P(ReaderLargeText, byteThatIsNotUtf8LateInTheFileMakesTheWholeFileLegacyText)
{
    // "Jürgen" in UTF-8 at the start, "Renée" in Windows-1252 two megabytes later: the
    // file is not UTF-8, so the first name is read in the code page as well.
    const QByteArray bytes = oneCard("J\xC3\xBCrgen") + manyCards(20000)
        + oneCard("Ren\xE9"
                  "e");
    ASSERT_GT(bytes.size(), 2 << 20);
    TvCard card;
    card.InsertFromBytes(oneCard("Kept"));
    read(card, bytes);
    ASSERT_EQ(card.vContacts().Count(), 1 + 1 + 20000 + 1) << "no contact read twice";
    EXPECT_EQ(card.vContacts()[0]->FullName(), QStringLiteral("Kept"));
    EXPECT_EQ(card.vContacts()[1]->FullName(), QStringLiteral(u"J\u00C3\u00BCrgen"));
    EXPECT_EQ(card.vContacts()[2]->FullName(), QStringLiteral("Card 0"));
    EXPECT_EQ(card.vContacts()[20001]->FullName(), QStringLiteral("Card 19999"));
    EXPECT_EQ(card.vContacts()[20002]->FullName(), QStringLiteral(u"Ren\u00E9e"));
}

TEST_P(ReaderLargeText, markedUtf8WithABadByteFailsNamingItsLineAndAddsNothing)
{
    // The text is read in parts; the line is counted from the start of the file.
    const QByteArray bad = oneCard("Ren\xE9"
                                   "e"); // the bad byte on the card's third line
    const struct
    {
        const char *where;
        QByteArray text;
        int line;
    } cases[] = {
        { "late, CR LF", manyCards(20000) + bad, 6 * 20000 + 3 },
        { "early", bad + manyCards(20000), 3 },
        { "in the middle, LF", manyCards(10000, "\n") + bad + manyCards(10000, "\n"), 6 * 10000 + 3 },
        { "late, CR", manyCards(20000, "\r") + bad, 6 * 20000 + 3 },
    };
    for (const auto &c : cases) {
        TvCard card;
        card.InsertFromBytes(oneCard("Kept"));
        try {
            read(card, "\xEF\xBB\xBF" + c.text);
            ADD_FAILURE() << c.where << ": no error for a UTF-8 marked file that is not UTF-8";
        } catch (const EvCardError &error) {
            const QString &message = error.message();
            EXPECT_TRUE(message.contains(QStringLiteral("UTF-8"))) << c.where << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("line %1 ").arg(c.line)))
                << c.where << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(
                GetParam().read == fromFile ? QStringLiteral("large.vcf") : QStringLiteral("the vCard data")))
                << c.where << ": " << message.toStdString();
        }
        EXPECT_EQ(fullNames(card), QStringList { QStringLiteral("Kept") }) << c.where;
    }
}

TEST_P(ReaderLargeText, nulLateInTheFileEndsNothing)
{
    // Large enough to be read in parts: the NUL in the last part is found there.
    const QByteArray bytes = manyCards(20000) + QByteArray(1, '\0') + oneCard("After the NUL");
    TvCard card;
    read(card, bytes);
    ASSERT_EQ(card.vContacts().Count(), 20001);
    EXPECT_EQ(card.vContacts()[19999]->FullName(), QStringLiteral("Card 19999"));
    EXPECT_EQ(card.vContacts()[19999]->Emails().Count(), 1);
    EXPECT_EQ(card.vContacts()[20000]->FullName(), QStringLiteral("After the NUL"));
}

TEST_P(ReaderLargeText, bytesAfterTheNulStillDecideTheEncoding)
{
    // The bytes after the NUL are part of the file the encoding is decided for.
    const QByteArray bytes = oneCard("J\xC3\xBCrgen") + manyCards(20000) + QByteArray(1, '\0') + "\xE9";
    TvCard card;
    read(card, bytes);
    ASSERT_EQ(card.vContacts().Count(), 20001);
    EXPECT_EQ(card.vContacts()[0]->FullName(), QStringLiteral(u"J\u00C3\u00BCrgen"));
}

TEST_P(ReaderLargeText, nulInsideAPropertyLongerThanTheLookAhead)
{
    // A folded note of two megabytes with a NUL in its middle: the reader is already past
    // the NUL when it is found, and must end up where a reader of the text without its
    // NUL would be: the note whole, the e-mail and the last card after it kept.
    for (const bool folded : { true, false }) {
        SCOPED_TRACE(folded ? "folded note" : "note on one line");
        QByteArray note;
        for (int i = 0; i < 32000; ++i)
            note += (folded && i > 0 ? "\r\n " : "") + QByteArray(70, char('a' + i % 26));
        note[note.size() / 2] = '\0';
        const QByteArray bytes = manyCards(2) + "BEGIN:VCARD\r\nFN:Long\r\nNOTE:" + note
            + "\r\nEMAIL:after@example.com\r\nEND:VCARD\r\n" + oneCard("Last");
        TvCard card, expected;
        read(card, bytes);
        expected.InsertFromBytes(QByteArray(bytes).remove(bytes.indexOf('\0'), 1));
        ASSERT_EQ(card.vContacts().Count(), 4);
        ASSERT_EQ(expected.vContacts().Count(), 4);
        EXPECT_EQ(card.vContacts()[2]->FullName(), QStringLiteral("Long"));
        EXPECT_EQ(card.vContacts()[2]->Note(), expected.vContacts()[2]->Note());
        EXPECT_GT(card.vContacts()[2]->Note().join(QString()).size(), 2000000);
        EXPECT_EQ(card.vContacts()[2]->Emails().Count(), 1) << "the e-mail after the NUL is kept";
        EXPECT_EQ(card.vContacts()[3]->FullName(), QStringLiteral("Last"));
    }
}

TEST_P(ReaderLargeText, everyKindOfLineBreakInOneLargeFile)
{
    // LF cards for a megabyte, one card with CR line breaks, CR LF cards after it.
    const QByteArray bytes = manyCards(10000, "\n") + oneCard("Middle").replace("\r\n", "\r") + manyCards(10000);
    TvCard card;
    read(card, bytes);
    ASSERT_EQ(card.vContacts().Count(), 20001);
    EXPECT_EQ(card.vContacts()[9999]->FullName(), QStringLiteral("Card 9999"));
    EXPECT_EQ(card.vContacts()[10000]->FullName(), QStringLiteral("Middle"));
    EXPECT_EQ(card.vContacts()[10001]->FullName(), QStringLiteral("Card 0"));
    EXPECT_EQ(card.vContacts()[20000]->LastName(), QStringLiteral("Family8"));
    EXPECT_EQ(card.vContacts()[20000]->Emails().at(0)->EmailAddress, QStringLiteral("card9999@example.com"));
}

INSTANTIATE_TEST_SUITE_P(MemoryAndFile, ReaderLargeText,
    testing::Values(Reading { "bytes", fromBytes }, Reading { "file", fromFile }),
    [](const testing::TestParamInfo<Reading> &param) { return std::string(param.param.how); });

TEST(ReaderLargeTextParts, aBeginLineInsideAQuotedPrintableValueIsNotACardStart)
{
    // Large texts are read in parts cut at "BEGIN:VCARD" lines. Here every other card has
    // a quoted-printable note whose soft line break runs onto such a line, which is then
    // part of the note: no part may start there.
    const QByteArray unit = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Trap\r\n"
                            "NOTE;ENCODING=QUOTED-PRINTABLE:caf=C3=A9=\r\n"
                            "BEGIN:VCARD\r\n"
                            "EMAIL:trap@example.com\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Plain\r\nTEL;CELL:+49 30 1234\r\nEND:VCARD\r\n";
    TvCard single;
    single.InsertFromBytes(unit);
    ASSERT_EQ(single.vContacts().Count(), 2);
    ASSERT_EQ(single.vContacts()[0]->Note().join(u'\n'), QStringLiteral(u"caf\u00E9BEGIN:VCARD"));

    const int copies = 3 * (1 << 20) / int(unit.size());
    TvCard card;
    card.InsertFromBytes(unit.repeated(copies));
    ASSERT_EQ(card.vContacts().Count(), 2 * copies);
    for (int i = 0; i < card.vContacts().Count(); ++i) {
        const TvContact &got = *card.vContacts()[i];
        const TvContact &want = *single.vContacts()[i % 2];
        ASSERT_EQ(got.FullName(), want.FullName()) << "contact " << i;
        ASSERT_EQ(got.Note(), want.Note()) << "contact " << i;
        ASSERT_EQ(got.Emails().Count(), want.Emails().Count()) << "contact " << i;
        ASSERT_EQ(got.PhoneNumbers().Count(), want.PhoneNumbers().Count()) << "contact " << i;
    }
}
