// SPDX-License-Identifier: GPL-3.0-or-later
// The cards of a file made in batches on the worker pool: the same bytes as the cards
// written one by one, in order, across batch boundaries and in every dialect; the
// contacts only read; a write that fails in a later batch reported, and its file never
// committed.
#include "CardimexError.h"
#include "FileSizeLimit.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

QByteArray pngBytes()
{
    QFile file(QStringLiteral(CARDIMEX_FIXTURES_DIR "/vcard-writer/dot.png"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

constexpr int FixtureKinds = 6;

// Contact number i, one of FixtureKinds kinds: each writes lines of its own (a photo, a
// folded or quoted-printable note, groups and labels), and every contact is told apart
// by its number, so that a card left out, repeated or out of order shows.
void fill(TvContact &c, int i, const QByteArray &png)
{
    c.SetFirstName(QStringLiteral("Given%1").arg(i));
    c.SetLastName(QStringLiteral("Family"));
    switch (i % FixtureKinds) {
    case 0: // plain, in the contact's own 2.1
        c.SetvCardVersion(vv21);
        c.SetFullName(QStringLiteral("Given%1 Family").arg(i));
        break;
    case 1: { // a decoded picture, with a stale base64 text the picture wins over
        c.SetvCardVersion(vv30);
        TPicture picture(png, TGraphicKind::Png);
        c.SetPhoto(&picture);
        c.SetPhotoStr(QStringLiteral("c3RhbGU="));
        break;
    }
    case 2: // base64 text kept from reading, over several photo lines
        c.SetvCardVersion(vv40);
        c.SetPhotoStr(QStringLiteral("QUJD").repeated(60));
        break;
    case 3: // a long non-ASCII note: folded, or quoted-printable in 2.1
        c.SetFullName(QString::fromUtf8("Ελένη %1 Παπαδοπούλου").arg(i));
        c.SetNote({ QString::fromUtf8("Überlange Notiz mit Umlauten äöü; ").repeated(6), QStringLiteral("second") });
        c.SetCategories({ QStringLiteral("Friends"), QStringLiteral("Work, Inc.") });
        break;
    case 4: { // groups: a labelled e-mail gets a new one, a phone keeps its own
        c.SetvCardVersion(vv40);
        TvEmail *email = c.EmailsRef().Add();
        email->EmailAddress = QStringLiteral("given%1@example.org").arg(i);
        email->SetLabel(QStringLiteral("Private"));
        TvPhone *phone = c.PhoneNumbersRef().Add();
        phone->PhoneNumber = QStringLiteral("+49 30 %1").arg(1000000 + i);
        phone->PhoneType = { ptVoice, ptCell };
        phone->SetGroup(QStringLiteral("item3"));
        phone->SetLabel(QStringLiteral("Mobil"));
        break;
    }
    case 5: { // an address with a mailing label: a LABEL line, or 4.0's parameter
        TvAddress *address = c.AddressesRef().Add();
        address->Street = QStringLiteral("%1 Main St").arg(i);
        address->City = QString::fromUtf8("Zürich");
        address->AddressType = ftWork;
        address->Preferred = true;
        address->MailingLabel = { QStringLiteral("%1 Main St").arg(i), QString::fromUtf8("Zürich") };
        break;
    }
    }
}

// The file as the cards written one by one give it.
QByteArray cardByCard(const QList<const TvContact *> &contacts, std::optional<TvCardVersion> version)
{
    QString text;
    for (const TvContact *contact : contacts) {
        text += version ? ContactToString(*contact, *version) : ContactToString(*contact);
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

QByteArray readFile(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
    return file.readAll();
}

// A device that takes a given number of bytes and then fails, as a full disk does.
class FillingDevice : public QIODevice
{
public:
    explicit FillingDevice(qint64 room)
        : m_room(room)
    {
        open(QIODevice::WriteOnly);
    }
    const QByteArray &written() const { return m_written; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_written.size() + size > m_room) {
            setErrorString(QStringLiteral("no room left on the test device"));
            return -1;
        }
        m_written.append(data, size);
        return size;
    }

private:
    qint64 m_room;
    QByteArray m_written;
};

} // namespace

TEST(vCardWriterBatches, giveTheBytesOfTheCardsWrittenOneByOne)
{
    const QByteArray png = pngBytes();
    ASSERT_FALSE(png.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Around one and two batches, and enough for every worker to make several.
    const qsizetype counts[]
        = { 0, 1, CardsPerBatch - 1, CardsPerBatch, CardsPerBatch + 1, 2 * CardsPerBatch + 1, 20 * CardsPerBatch + 7 };
    for (const qsizetype count : counts) {
        TvCard card;
        QList<const TvContact *> contacts;
        for (int i = 0; i < count; ++i) {
            TvContact *contact = card.vContacts().Add();
            fill(*contact, i, png);
            contacts.append(contact);
        }
        for (const std::optional<TvCardVersion> version :
            { std::optional<TvCardVersion>(), std::optional(vv21), std::optional(vv30), std::optional(vv40) }) {
            SCOPED_TRACE(::testing::Message() << count << " contacts, version " << (version ? int(*version) : -1));
            const QByteArray expected = cardByCard(contacts, version);
            QBuffer buffer;
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
            SaveContactsToStream(contacts, buffer, version);
            ASSERT_EQ(buffer.data().size(), expected.size());
            EXPECT_TRUE(buffer.data() == expected);
            const QString file = dir.filePath(QStringLiteral("out.vcf"));
            SaveContactsToFile(contacts, file, version);
            EXPECT_TRUE(readFile(file) == expected);
        }
        // The card's own writer, every contact in its own dialect.
        QBuffer stream;
        ASSERT_TRUE(stream.open(QIODevice::WriteOnly));
        card.SaveToStream(stream);
        EXPECT_TRUE(stream.data() == cardByCard(contacts, std::nullopt)) << count << " contacts";
    }
}

TEST(vCardWriterBatches, onlyReadTheContacts)
{
    // The converter's path leaves every contact as it was: the photo's stale base64 text
    // stays, although the card is written from the picture.
    const QByteArray png = pngBytes();
    TvCard card;
    QList<const TvContact *> contacts;
    for (int i = 0; i < 3 * CardsPerBatch; ++i) {
        TvContact *contact = card.vContacts().Add();
        fill(*contact, 1, png);
        contacts.append(contact);
    }
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    SaveContactsToStream(contacts, buffer, vv30);
    EXPECT_TRUE(buffer.data().contains(png.toBase64().left(60)));
    for (const TvContact *contact : contacts)
        ASSERT_EQ(contact->PhotoStr(), QStringLiteral("c3RhbGU="));
}

// Progress counts the cards already in the device, every 16 batches and at the end.
TEST(vCardWriterBatches, progressCountsTheCardsWritten)
{
    TvCard card;
    QList<const TvContact *> contacts;
    for (int i = 0; i < 20 * CardsPerBatch + 7; ++i) {
        TvContact *contact = card.vContacts().Add();
        fill(*contact, i, QByteArray());
        contacts.append(contact);
    }
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    std::vector<std::pair<qsizetype, qsizetype>> heard;
    std::vector<qsizetype> writtenThen;
    SaveContactsToStream(contacts, buffer, vv30, QString(), [&](qsizetype done, qsizetype total) {
        heard.emplace_back(done, total);
        writtenThen.push_back(buffer.data().size());
    });
    const qsizetype all = contacts.size();
    ASSERT_EQ(heard, (std::vector<std::pair<qsizetype, qsizetype>> { { 16 * CardsPerBatch, all }, { all, all } }));
    EXPECT_EQ(writtenThen.at(0), cardByCard(contacts.mid(0, 16 * CardsPerBatch), vv30).size());
    EXPECT_EQ(writtenThen.at(1), buffer.data().size());
}

TEST(vCardWriterBatches, aWriteThatFailsInALaterBatchIsReported)
{
    TvCard card;
    QList<const TvContact *> contacts;
    const QByteArray png = pngBytes();
    for (int i = 0; i < 40 * CardsPerBatch; ++i) {
        TvContact *contact = card.vContacts().Add();
        fill(*contact, i, png);
        contacts.append(contact);
    }
    const QByteArray expected = cardByCard(contacts, vv30);
    // Room for the first batches and part of a later one.
    const QByteArray firstBatch = cardByCard(contacts.mid(0, CardsPerBatch), vv30);
    const qint64 room = 5 * firstBatch.size() / 2;
    ASSERT_LT(room, expected.size());
    {
        FillingDevice device(room);
        try {
            SaveContactsToStream(contacts, device, vv30);
            ADD_FAILURE() << "no error";
        } catch (const EvCardError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("no room left on the test device"));
        }
        // What was written is the file's start, whole batches of it.
        EXPECT_GE(device.written().size(), firstBatch.size());
        EXPECT_TRUE(device.written().endsWith("END:VCARD\r\n"));
        EXPECT_TRUE(expected.startsWith(device.written()));
    }
    // The same in a file: named in the message, and never committed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("cards.vcf"));
    {
        FileSizeLimit limit { rlim_t(room) };
        try {
            SaveContactsToFile(contacts, target, vv30);
            ADD_FAILURE() << "no error";
        } catch (const EvCardError &e) {
            EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String("disk full"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
