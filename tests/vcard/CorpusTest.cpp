// SPDX-License-Identifier: GPL-3.0-or-later
// Every vCard file of the shared corpus (files written by phones, address books and
// other libraries) loads without a failure, and each file that holds a card gives
// contacts.
#include "CardimexError.h"
#include "MissingPiece.h"
#include "TestConfig.h"
#include "vCard.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The bytes hold "BEGIN:VCARD" in any case, in 8-bit or in UTF-16 text.
bool holdsCard(const QByteArray &bytes)
{
    QByteArray narrow = bytes;
    narrow.replace('\0', QByteArray());
    return narrow.toUpper().contains("BEGIN:VCARD");
}

TEST(Corpus, everyFileLoadsAndFilesWithCardsGiveContacts)
{
    const QString root = QStringLiteral(CARDIMEX_SHARED_DIR "/corpus/vcards");
    if (!QFile::exists(root))
        CARDIMEX_SKIP_MISSING("no ../shared/corpus/vcards (the corpus of real exports) at " << root.toStdString());
    int files = 0;
    QDirIterator it(
        root, { QStringLiteral("*.vcf"), QStringLiteral("*.VCF") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        ++files;
        TvCard card;
        try {
            card.LoadFromFile(path);
        } catch (const CardimexError &error) {
            ADD_FAILURE() << path.toStdString() << ": " << error.message().toStdString();
            continue;
        }
        if (holdsCard(bytes))
            EXPECT_GT(card.vContacts().Count(), 0) << path.toStdString();
        else
            EXPECT_EQ(card.vContacts().Count(), 0) << path.toStdString();
    }
    EXPECT_GT(files, 0);
}

} // namespace

namespace {

// The sample file the program opens on first start reads completely.
TEST(Corpus, bundledSampleReadsEveryContact)
{
    TvCard card;
    card.LoadFromFile(QStringLiteral(CARDIMEX_SOURCE_DIR "/examples/contacts.vcf"));
    ASSERT_EQ(card.vContacts().Count(), 50);
    int photos = 0;
    for (const TvContact *c : card.vContacts()) {
        EXPECT_FALSE(c->FullName().isEmpty());
        EXPECT_FALSE(c->LastName().isEmpty()) << c->FullName().toStdString();
        EXPECT_GE(c->Emails().Count(), 1) << c->FullName().toStdString();
        EXPECT_GE(c->Addresses().Count(), 1) << c->FullName().toStdString();
        if (!c->Photo().isEmpty()) {
            ++photos;
            EXPECT_EQ(c->Photo().image().size(), QSize(4, 3)) << c->FullName().toStdString();
        }
    }
    EXPECT_EQ(photos, 2);
    EXPECT_EQ(card.vContacts()[12]->FullName(), QStringLiteral(u"Святослав Беломорцев"));
    EXPECT_EQ(card.vContacts()[11]->FullName(), QStringLiteral(u"Ελπίδα Μαυρομμάτη")) << "2.1 quoted-printable";
    EXPECT_EQ(card.vContacts()[1]->Addresses()[0]->MailingLabel.size(), 3);
}

} // namespace
