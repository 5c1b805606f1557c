// SPDX-License-Identifier: GPL-3.0-or-later
// Values the round-trip fuzz target found the writer and the reader to disagree on: a
// backslash in a URI, a NUL in a value, photo data that is no picture, a 2.1
// quoted-printable value whose soft line break fell just before a line that reads
// "END:VCARD", and notes and labels whose first or last line is empty. Each is written
// and read back.
#include "vCard.h"
#include "vCardEncodings.h"
#include "vCardWriter.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

namespace {

const TvCardVersion allVersions[] = { vv21, vv30, vv40 };

const char *versionName(TvCardVersion version)
{
    return version == vv21 ? "2.1" : version == vv30 ? "3.0" : "4.0";
}

// The one contact read back from the contact written in the version.
void writeAndRead(const TvContact &contact, TvCardVersion version, TvCard &back)
{
    const QString text = ContactToString(contact, version, QString());
    back.InsertFromBytes(text.toUtf8());
    ASSERT_EQ(back.vContacts().Count(), 1) << text.toStdString();
}

// A URI field: how a test puts a value in and reads it out again.
struct UriField
{
    const char *name;
    std::function<void(TvContact &, const QString &)> set;
    std::function<QString(const TvContact &)> get;
};

const UriField uriFields[] = {
    { "URL", [](TvContact &c, const QString &v) { c.SetWebsiteURL(v); },
        [](const TvContact &c) { return c.WebsiteURL(); } },
    { "X-SOCIALPROFILE",
        [](TvContact &c, const QString &v) {
            TvSocialItem *item = c.SocialProfileRef().Add();
            item->Service = QStringLiteral("twitter");
            item->URI = v;
        },
        [](const TvContact &c) { return c.SocialProfile().Count() == 1 ? c.SocialProfile()[0]->URI : QString(); } },
    { "PHOTO",
        [](TvContact &c, const QString &v) {
            c.SetPhotoEncoding(feExternalURL);
            c.SetPhotoURL(v);
        },
        [](const TvContact &c) { return c.PhotoEncoding() == feExternalURL ? c.PhotoURL() : QString(); } },
};

// A URI never holds a backslash of its own, but a value typed or read from elsewhere
// may: each comes back as it was, whatever follows the backslash, in every dialect
// (with a letter beyond ASCII, 2.1 writes it quoted-printable).
TEST(WriterUriRoundTrip, keepsEveryBackslash)
{
    const QString values[] = {
        QStringLiteral("\\\\"),
        QStringLiteral("file://C:\\photos\\ann.jpg"),
        QStringLiteral("http://x.example/a\\,b\\;c\\:d"),
        QStringLiteral("http://x.example/\\n\\N"),
        QStringLiteral("http://x.example/end\\"),
        QString::fromUtf8("http://x.example/Köln\\\\Bonn"),
        QStringLiteral("http://x.example/a;b,c"),
    };
    for (const UriField &field : uriFields) {
        for (const QString &value : values) {
            TvContact contact;
            contact.SetFullName(QStringLiteral("Ann Lee"));
            field.set(contact, value);
            for (TvCardVersion version : allVersions) {
                TvCard back;
                writeAndRead(contact, version, back);
                if (back.vContacts().Count() != 1)
                    continue;
                EXPECT_EQ(field.get(*back.vContacts()[0]), value)
                    << field.name << " in " << versionName(version) << ":\n"
                    << ContactToString(contact, version, QString()).toStdString();
            }
        }
    }
}

// The backslash is the one character escaped in a URI: the ":" and "," of an address
// stay as they are.
TEST(WriterUriRoundTrip, escapesOnlyTheBackslash)
{
    TvContact contact;
    contact.SetFullName(QStringLiteral("Ann Lee"));
    contact.SetWebsiteURL(QStringLiteral("http://x.example/a;b,c\\d"));
    for (TvCardVersion version : allVersions) {
        const QString text = ContactToString(contact, version, QString());
        EXPECT_TRUE(text.contains(QLatin1String("URL:http://x.example/a;b,c\\\\d\r\n"))) << text.toStdString();
    }
}

// A NUL cannot stand in a card (readers end the text at one): it is left out of every
// value and parameter, and the cards after it are read as well.
TEST(WriterNul, isLeftOutAndTheNextCardStillReads)
{
    const QString nul(QChar(u'\0'));
    const QString withNul = QStringLiteral("Ann") + nul + QStringLiteral("\r") + nul + QStringLiteral("\nLee") + nul;
    for (TvCardVersion version : allVersions) {
        TvContact first;
        first.SetFullName(withNul);
        first.SetNote({ withNul });
        first.SetWebsiteURL(QStringLiteral("http://x.example/") + nul + u'a');
        TvSocialItem *item = first.SocialProfileRef().Add();
        item->Service = QStringLiteral("twit") + nul + QStringLiteral("ter");
        item->URI = QStringLiteral("https://x.example/") + nul;
        TvContact second;
        second.SetFullName(QStringLiteral("Bob Example"));
        const QString text
            = ContactToString(first, version, QString()) + u'\n' + ContactToString(second, version, QString()) + u'\n';
        EXPECT_FALSE(text.contains(nul)) << versionName(version);
        TvCard back;
        back.InsertFromBytes(text.toUtf8());
        ASSERT_EQ(back.vContacts().Count(), 2) << versionName(version) << "\n" << text.toStdString();
        const TvContact &read = *back.vContacts()[0];
        // CR LF is one line break (2.1 keeps it as CR LF, the others write "\n").
        EXPECT_EQ(
            QString(read.FullName()).replace(QLatin1String("\r\n"), QLatin1String("\n")), QStringLiteral("Ann\nLee"))
            << versionName(version);
        EXPECT_EQ(read.Note(), QStringList({ QStringLiteral("Ann"), QStringLiteral("Lee") })) << versionName(version);
        EXPECT_EQ(read.WebsiteURL(), QStringLiteral("http://x.example/a")) << versionName(version);
        ASSERT_EQ(read.SocialProfile().Count(), 1) << versionName(version);
        EXPECT_EQ(read.SocialProfile()[0]->Service, QStringLiteral("twitter")) << versionName(version);
        EXPECT_EQ(read.SocialProfile()[0]->URI, QStringLiteral("https://x.example/")) << versionName(version);
        EXPECT_EQ(back.vContacts()[1]->FullName(), QStringLiteral("Bob Example")) << versionName(version);
    }
}

// Photo data that is no picture keeps its text, a data URI's "data:...," included: the
// writer writes it back as inline data, and the reader, finding "data:" again, must not
// cut the text a second time ("data:x,data:y,abc" came back as "abc").
TEST(WriterPhotoRoundTrip, keepsTheWholeTextOfDataThatIsNoPicture)
{
    const char *const cards[][2] = {
        { "PHOTO:data:x,abc", "data:x,abc" }, { "PHOTO:data:x,data:y,abc", "data:x,data:y,abc" },
        { "PHOTO:data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=", "data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=" },
        { "PHOTO;ENCODING=b;TYPE=JPEG:d\r\n  ata:x,abc", "data:x,abc" }, // "d ata" is no data URI
    };
    for (const auto &[line, kept] : cards) {
        TvCard card;
        card.InsertFromBytes(QByteArray("BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann Lee\r\n") + line + "\r\nEND:VCARD\r\n");
        ASSERT_EQ(card.vContacts().Count(), 1) << line;
        const TvContact &contact = *card.vContacts()[0];
        EXPECT_EQ(contact.PhotoStr(), QLatin1String(kept)) << line;
        for (TvCardVersion version : allVersions) {
            TvCard back;
            writeAndRead(contact, version, back);
            if (back.vContacts().Count() != 1)
                continue;
            EXPECT_EQ(back.vContacts()[0]->PhotoEncoding(), feInternalBase64) << line << " in " << versionName(version);
            EXPECT_EQ(back.vContacts()[0]->PhotoStr(), contact.PhotoStr()) << line << " in " << versionName(version);
        }
    }
}

// A 2.1 value with a line break is quoted-printable, its line break "=0A". Wherever the
// soft line breaks fall, none is followed by a line that reads "END:VCARD": a reader ends
// the card there (a broken writer's stray "=" is taken for no soft break), which cut the
// value after its backslash and lost the rest of the card.
TEST(WriterQuotedPrintable, noSoftBreakBeforeALineThatEndsTheCard)
{
    for (const char *tail : { "E\\\nEND:VCARD", "\nend:vcard;x", "END:VCARD END:VCARD" }) {
        for (int shift = 0; shift < 80; ++shift) {
            TvContact contact;
            contact.SetFullName(QStringLiteral("x").repeated(shift) + QString::fromUtf8("A;þÿC\\ÿC;D:") + tail);
            contact.SetNote(contact.FullName().split(u'\n'));
            TvEmail *email = contact.EmailsRef().Add();
            email->EmailAddress = QStringLiteral("ann@example.org");
            TvCard back;
            writeAndRead(contact, vv21, back);
            if (back.vContacts().Count() != 1)
                continue;
            const TvContact &read = *back.vContacts()[0];
            const QString text = ContactToString(contact, vv21, QString());
            EXPECT_EQ(read.FullName(), contact.FullName()) << text.toStdString();
            EXPECT_EQ(read.Note(), contact.Note()) << text.toStdString();
            ASSERT_EQ(read.Emails().Count(), 1) << "the card ended early:\n" << text.toStdString();
            EXPECT_EQ(read.Emails()[0]->EmailAddress, email->EmailAddress);
        }
    }
}

// The encoder itself: the "E" that would begin a line is written "=45", and the lines
// decode to the bytes given.
TEST(WriterQuotedPrintable, encodesTheEOfAnEndLineThatBeginsALine)
{
    const QRegularExpression endLine(QStringLiteral("\n(END|end):"));
    for (int shift = 0; shift < 80; ++shift) {
        const QByteArray data = QByteArray(shift, 'x') + "\n" + "END:VCARD and end:vcard" + QByteArray(shift, 'y');
        const QByteArray encoded = EncodeQuotedPrintableBytes(data, 76, 20, "\n");
        EXPECT_FALSE(endLine.match(QString::fromLatin1(encoded)).hasMatch()) << encoded.toStdString();
        QByteArray decoded;
        for (const QByteArray &line : encoded.split('\n'))
            decoded += DecodeQuotedPrintableBytes(line);
        EXPECT_EQ(decoded, data) << encoded.toStdString();
    }
}

// A note or a mailing label whose first or last line is empty (or blank) comes back with
// every line in every dialect: "42 Plantation St." and an empty line came back as one
// line, and a note beginning with an empty line lost it in 2.1, whose reader trimmed the
// decoded quoted-printable text. One empty line is no text at all: no note, no label.
TEST(WriterMultiLineRoundTrip, keepsEmptyFirstAndLastLines)
{
    const QStringList values[] = {
        { QStringLiteral("42 Plantation St."), QString() },
        { QString(), QStringLiteral("B") },
        { QString(), QStringLiteral("middle"), QString() },
        { QStringLiteral("A"), QString(), QStringLiteral("B") },
        { QStringLiteral("A"), QStringLiteral(" ") },
        { QStringLiteral("A"), QStringLiteral("\t") },
        { QString() },
        { QString(), QString() },
        { QString::fromUtf8("Grüße;"), QString() },
    };
    for (const QStringList &lines : values) {
        TvContact contact;
        contact.SetFullName(QStringLiteral("Ann Lee"));
        contact.SetNote(lines);
        TvAddress *address = contact.AddressesRef().Add();
        address->Street = QStringLiteral("42 Plantation St.");
        address->AddressType = ftHome;
        address->MailingLabel = lines;
        for (TvCardVersion version : allVersions) {
            TvCard back;
            writeAndRead(contact, version, back);
            if (back.vContacts().Count() != 1)
                continue;
            const TvContact &read = *back.vContacts()[0];
            const QString text = ContactToString(contact, version, QString());
            const QStringList expected = lines.join(u'\n').isEmpty() ? QStringList() : lines;
            EXPECT_EQ(read.Note(), expected) << versionName(version) << "\n" << text.toStdString();
            ASSERT_EQ(read.Addresses().Count(), 1) << text.toStdString();
            EXPECT_EQ(read.Addresses()[0]->MailingLabel, expected) << versionName(version) << "\n"
                                                                   << text.toStdString();
        }
    }
}

} // namespace
