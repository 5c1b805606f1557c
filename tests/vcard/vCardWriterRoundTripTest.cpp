// SPDX-License-Identifier: GPL-3.0-or-later
// What the writer writes, the reader reads back: a contact that fills every field, with
// separators, backslashes, line breaks, non-ASCII letters and a photo, in each dialect.
#include "DateTime.h"
#include "TestConfig.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray pngBytes()
{
    QFile file(QStringLiteral(CARDIMEX_FIXTURES_DIR "/vcard-writer/dot.png"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void fillEveryField(TvContact &c)
{
    c.SetID(QStringLiteral("5f0c7a2e-1b7d-4c11-9a8e-3c2b1a0f9e77"));
    c.SetFirstName(QString::fromUtf8("Zoë;Ann"));
    c.SetLastName(QString::fromUtf8("O'Brien, Müller\\Smith"));
    c.SetMiddleName(QString::fromUtf8("Ærø"));
    c.SetFullName(QString::fromUtf8("Zoë Ann O'Brien-Müller, PhD; \\ 東京"));
    c.SetNickName(QStringLiteral("Zo, Zed"));
    c.SetCompany(QStringLiteral("Acme; Sales, Inc."));
    c.SetJobTitle(QString::fromUtf8("Head of\nΈρευνα"));
    c.SetBirthDay(DateTime::fromDate(QDate(1980, 5, 17)));
    c.SetProfession(QStringLiteral("Chemist, \"senior\""));
    c.SetWebsiteURL(QStringLiteral("https://example.org/~zoe?a=1&b=2,3;4"));
    c.SetCategories({ QStringLiteral("Work"), QStringLiteral("Best Friends"), QStringLiteral("a,b;c"),
        QString::fromUtf8("Семья") });
    c.SetNote({ QStringLiteral("first; line, with \\ backslash"), QString(), QString::fromUtf8("dritte Zeile: ä=ö") });
    c.SetUpdated(DateTime::fromDateAndTime(QDate(2014, 11, 19), QTime(4, 45, 29)));
    c.SetSource(QStringLiteral("ldap://ldap.example.org/cn=Zoe,o=Acme"));
    c.SetSortString(QStringLiteral("Obrien"));
    c.SetTimeZone(QStringLiteral("-05:00"));
    c.GeoLocationRef().Latitude = 37.386013;
    c.GeoLocationRef().Longitude = -122.082932;

    TvEmail *e1 = c.EmailsRef().Add();
    e1->EmailAddress = QStringLiteral("zoe@example.org");
    e1->EmailType = ftHome;
    e1->Preferred = true;
    TvEmail *e2 = c.EmailsRef().Add();
    e2->EmailAddress = QString::fromUtf8("zoë@acme.example");
    e2->EmailType = ftWork;
    TvEmail *e3 = c.EmailsRef().Add();
    e3->EmailAddress = QStringLiteral("other@example.net");
    e3->EmailType = ftOther;

    TvPhone *p1 = c.PhoneNumbersRef().Add();
    p1->PhoneNumber = QStringLiteral("+1 555 0100");
    p1->PhoneType = { ptVoice, ptCell };
    p1->FieldType = ftHome;
    p1->Preferred = true;
    TvPhone *p2 = c.PhoneNumbersRef().Add();
    p2->PhoneNumber = QStringLiteral("+44 20 7946 0000 ext. 5");
    p2->PhoneType = { ptFax, ptPager, ptVideo };
    p2->FieldType = ftWork;
    TvPhone *p3 = c.PhoneNumbersRef().Add();
    p3->PhoneNumber = QStringLiteral("112");
    p3->PhoneType = { ptText, ptTextPhone };
    p3->FieldType = ftOther;

    TvAddress *a1 = c.AddressesRef().Add();
    a1->POBox = QStringLiteral("PO Box 7");
    a1->Number = QStringLiteral("Flat 2; rear");
    a1->Street = QString::fromUtf8("Hauptstraße 1, Hof");
    a1->City = QString::fromUtf8("Köln");
    a1->Region = QStringLiteral("NRW");
    a1->PostCode = QStringLiteral("50667");
    a1->Country = QStringLiteral("Germany");
    a1->AddressType = ftHome;
    a1->Preferred = true;
    a1->MailingLabel
        = { QString::fromUtf8("Attn: Zoë, Hauptstraße 1, Hof; \"rear\" ^door"), QStringLiteral("50667 Köln") };
    TvAddress *a2 = c.AddressesRef().Add();
    a2->Street = QStringLiteral("1 Infinite Loop");
    a2->City = QStringLiteral("Cupertino");
    a2->AddressType = ftWork;

    TvSocialItem *s = c.SocialProfileRef().Add();
    s->Service = QStringLiteral("twitter");
    s->User = QStringLiteral("zoe_ann");
    s->URI = QStringLiteral("https://twitter.com/zoe_ann");

    TPicture picture(pngBytes(), TGraphicKind::Png);
    c.SetPhoto(&picture);
}

class RoundTrip : public ::testing::TestWithParam<TvCardVersion>
{
};

// Writes the card, reads it back and returns the one contact read.
const TvContact &writeAndRead(TvCard &source, TvCard &target)
{
    QByteArray bytes = source.SaveToString().toUtf8();
    QBuffer buffer(&bytes);
    EXPECT_TRUE(buffer.open(QIODevice::ReadOnly));
    target.LoadFromStream(buffer);
    EXPECT_EQ(target.vContacts().Count(), source.vContacts().Count());
    return *target.vContacts().GetvContact(0);
}

} // namespace

TEST_P(RoundTrip, keepsEveryFieldTheReaderReads)
{
    const TvCardVersion version = GetParam();
    TvCard card;
    card.ProdID = QStringLiteral("-//Cardimex//Tests//EN");
    TvContact &c = *card.vContacts().Add();
    fillEveryField(c);
    c.SetvCardVersion(version);
    TvCard back;
    const TvContact &r = writeAndRead(card, back);
    if (back.vContacts().Count() == 0)
        return;

    EXPECT_EQ(r.vCardVersion(), version);
    EXPECT_EQ(r.ID(), c.ID());
    EXPECT_EQ(r.FirstName(), c.FirstName());
    EXPECT_EQ(r.LastName(), c.LastName());
    EXPECT_EQ(r.MiddleName(), c.MiddleName());
    EXPECT_EQ(r.FullName(), c.FullName());
    EXPECT_EQ(r.NickName(), c.NickName());
    EXPECT_EQ(r.Company(), c.Company());
    EXPECT_EQ(r.JobTitle(), c.JobTitle());
    EXPECT_EQ(r.BirthDay(), c.BirthDay());
    EXPECT_EQ(r.Profession(), c.Profession());
    EXPECT_EQ(r.WebsiteURL(), c.WebsiteURL());
    EXPECT_EQ(r.Categories(), c.Categories());
    EXPECT_EQ(r.Note(), c.Note());
    EXPECT_EQ(r.Updated(), c.Updated());
    EXPECT_EQ(r.Source(), c.Source());
    EXPECT_EQ(r.TimeZone(), c.TimeZone());
    EXPECT_EQ(r.ProdID(), card.ProdID);
    EXPECT_EQ(r.SortString(), c.SortString()); // 4.0: N's SORT-AS
    EXPECT_DOUBLE_EQ(r.GeoLocation().Latitude, c.GeoLocation().Latitude);
    EXPECT_DOUBLE_EQ(r.GeoLocation().Longitude, c.GeoLocation().Longitude);

    ASSERT_EQ(r.Emails().Count(), c.Emails().Count());
    for (int i = 0; i < c.Emails().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.Emails()[i]->EmailAddress, c.Emails()[i]->EmailAddress);
        EXPECT_EQ(r.Emails()[i]->EmailType, c.Emails()[i]->EmailType);
        EXPECT_EQ(r.Emails()[i]->Preferred, c.Emails()[i]->Preferred);
    }
    ASSERT_EQ(r.PhoneNumbers().Count(), c.PhoneNumbers().Count());
    for (int i = 0; i < c.PhoneNumbers().Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.PhoneNumbers()[i]->PhoneNumber, c.PhoneNumbers()[i]->PhoneNumber);
        EXPECT_EQ(r.PhoneNumbers()[i]->PhoneType.bits(), c.PhoneNumbers()[i]->PhoneType.bits());
        EXPECT_EQ(r.PhoneNumbers()[i]->FieldType, c.PhoneNumbers()[i]->FieldType);
        EXPECT_EQ(r.PhoneNumbers()[i]->Preferred, c.PhoneNumbers()[i]->Preferred);
    }
    ASSERT_EQ(r.Addresses().Count(), c.Addresses().Count());
    for (int i = 0; i < c.Addresses().Count(); ++i) {
        SCOPED_TRACE(i);
        const TvAddress &x = *c.Addresses()[i];
        const TvAddress &y = *r.Addresses()[i];
        EXPECT_EQ(QStringList({ y.POBox, y.Number, y.Street, y.City, y.Region, y.PostCode, y.Country }),
            QStringList({ x.POBox, x.Number, x.Street, x.City, x.Region, x.PostCode, x.Country }));
        EXPECT_EQ(y.AddressType, x.AddressType);
        EXPECT_EQ(y.Preferred, x.Preferred);
        EXPECT_EQ(y.MailingLabel, x.MailingLabel);
    }
    ASSERT_EQ(r.SocialProfile().Count(), 1);
    EXPECT_EQ(r.SocialProfile()[0]->Service, c.SocialProfile()[0]->Service);
    EXPECT_EQ(r.SocialProfile()[0]->User, c.SocialProfile()[0]->User);
    EXPECT_EQ(r.SocialProfile()[0]->URI, c.SocialProfile()[0]->URI);

    EXPECT_EQ(r.PhotoEncoding(), feInternalBase64);
    EXPECT_EQ(r.PhotoType(), itPNG);
    EXPECT_EQ(r.Photo().kind(), TGraphicKind::Png);
    EXPECT_EQ(r.Photo().data(), c.Photo().data());
}

// Through another version and back (3.0 -> 4.0 -> 3.0 and every other pair), a card is
// written the same as before: nothing the model holds is lost on the way.
TEST(RoundTripChain, throughAnotherVersionAndBackGivesTheSameCard)
{
    const TvCardVersion versions[] = { vv21, vv30, vv40 };
    TvContact filled;
    fillEveryField(filled);
    for (TvCardVersion from : versions) {
        for (TvCardVersion via : versions) {
            const QString first = ContactToString(filled, from);
            TvCard a;
            a.InsertFromBytes(first.toUtf8());
            ASSERT_EQ(a.vContacts().Count(), 1);
            TvCard b;
            b.InsertFromBytes(ContactToString(*a.vContacts()[0], via).toUtf8());
            ASSERT_EQ(b.vContacts().Count(), 1);
            // 2.1 has no lists of values in a name part: its comma is the name's own, and
            // comes back escaped.
            QString expected = first;
            if (via == vv21 && from != vv21)
                expected.replace(QStringLiteral("O'Brien, M"), QStringLiteral("O'Brien\\, M"));
            EXPECT_EQ(ContactToString(*b.vContacts()[0], from), expected) << int(
                from) << " through " << int(via) << "\n" << ContactToString(*a.vContacts()[0], via).toStdString();
        }
    }
}

TEST_P(RoundTrip, keepsAPhotoGivenByReference)
{
    TvCard card;
    TvContact &c = *card.vContacts().Add();
    c.SetvCardVersion(GetParam());
    c.SetPhotoEncoding(feExternalURL);
    c.SetPhotoType(itGIF);
    c.SetPhotoURL(QStringLiteral("https://example.org/photos/zoe.gif?size=large&v=2"));
    TvCard back;
    const TvContact &r = writeAndRead(card, back);
    if (back.vContacts().Count() == 0)
        return;
    EXPECT_EQ(r.PhotoEncoding(), feExternalURL);
    EXPECT_EQ(r.PhotoURL(), c.PhotoURL());
    EXPECT_EQ(r.PhotoType(), itGIF);
    EXPECT_TRUE(r.Photo().isEmpty());
}

TEST_P(RoundTrip, keepsSeveralContactsApartAndInOrder)
{
    TvCard card;
    const QStringList names = { QStringLiteral("One"), QString::fromUtf8("Два"), QStringLiteral("Three") };
    for (const QString &name : names) {
        TvContact &c = *card.vContacts().Add();
        c.SetvCardVersion(GetParam());
        c.SetFullName(name);
        c.SetNote({ name + QStringLiteral(" note") });
    }
    TvCard back;
    writeAndRead(card, back);
    ASSERT_EQ(back.vContacts().Count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back.vContacts()[i]->FullName(), names[i]);
        EXPECT_EQ(back.vContacts()[i]->Note(), QStringList { names[i] + QStringLiteral(" note") });
    }
}

// A 2.1 quoted-printable value spread over several lines keeps every space and tab,
// wherever the soft line breaks fall.
TEST(RoundTrip21, keepsBlanksAtEverySoftBreak)
{
    TvCard card;
    for (int shift = 0; shift < 80; ++shift) {
        TvContact &c = *card.vContacts().Add();
        c.SetvCardVersion(vv21);
        c.SetJobTitle(QStringLiteral("x").repeated(shift) + QString::fromUtf8("é a  b\tc ").repeated(12) + u'z');
    }
    TvCard back;
    writeAndRead(card, back);
    ASSERT_EQ(back.vContacts().Count(), card.vContacts().Count());
    for (int i = 0; i < card.vContacts().Count(); ++i)
        EXPECT_EQ(back.vContacts()[i]->JobTitle(), card.vContacts()[i]->JobTitle()) << "shift " << i;
}

// The 50 contacts of the sample file, written in one dialect and read again.
TEST_P(RoundTrip, keepsTheSampleContacts)
{
    TvCard card;
    card.LoadFromFile(QStringLiteral(CARDIMEX_SOURCE_DIR "/examples/contacts.vcf"));
    ASSERT_GT(card.vContacts().Count(), 0);
    QList<const TvContact *> contacts;
    for (const TvContact *contact : card.vContacts())
        contacts.append(contact);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("sample.vcf"));
    SaveContactsToFile(contacts, fileName, GetParam());
    TvCard back;
    back.LoadFromFile(fileName);
    ASSERT_EQ(back.vContacts().Count(), card.vContacts().Count());
    for (int i = 0; i < card.vContacts().Count(); ++i) {
        const TvContact &c = *card.vContacts()[i];
        const TvContact &r = *back.vContacts()[i];
        SCOPED_TRACE(c.FullName().toStdString());
        EXPECT_EQ(QStringList({ r.LastName(), r.FirstName(), r.MiddleName(), r.NickName(), r.Company(), r.JobTitle(),
                      r.Profession(), r.WebsiteURL(), r.ID() }),
            QStringList({ c.LastName(), c.FirstName(), c.MiddleName(), c.NickName(), c.Company(), c.JobTitle(),
                c.Profession(), c.WebsiteURL(), c.ID() }));
        if (!c.FullName().trimmed().isEmpty()) {
            EXPECT_EQ(r.FullName(), c.FullName());
        }
        EXPECT_EQ(r.BirthDay(), c.BirthDay());
        EXPECT_EQ(r.Note(), c.Note());
        EXPECT_EQ(r.Categories(), c.Categories());
        ASSERT_EQ(r.Emails().Count(), c.Emails().Count());
        for (int k = 0; k < c.Emails().Count(); ++k) {
            EXPECT_EQ(r.Emails()[k]->EmailAddress, c.Emails()[k]->EmailAddress);
            EXPECT_EQ(r.Emails()[k]->EmailType, c.Emails()[k]->EmailType);
            EXPECT_EQ(r.Emails()[k]->Preferred, c.Emails()[k]->Preferred);
        }
        ASSERT_EQ(r.PhoneNumbers().Count(), c.PhoneNumbers().Count());
        for (int k = 0; k < c.PhoneNumbers().Count(); ++k) {
            EXPECT_EQ(r.PhoneNumbers()[k]->PhoneNumber, c.PhoneNumbers()[k]->PhoneNumber);
            EXPECT_EQ(r.PhoneNumbers()[k]->PhoneType.bits(), c.PhoneNumbers()[k]->PhoneType.bits());
            EXPECT_EQ(r.PhoneNumbers()[k]->FieldType, c.PhoneNumbers()[k]->FieldType);
            EXPECT_EQ(r.PhoneNumbers()[k]->Preferred, c.PhoneNumbers()[k]->Preferred);
        }
        ASSERT_EQ(r.Addresses().Count(), c.Addresses().Count());
        for (int k = 0; k < c.Addresses().Count(); ++k) {
            const TvAddress &x = *c.Addresses()[k];
            const TvAddress &y = *r.Addresses()[k];
            EXPECT_EQ(QStringList({ y.POBox, y.Number, y.Street, y.City, y.Region, y.PostCode, y.Country }),
                QStringList({ x.POBox, x.Number, x.Street, x.City, x.Region, x.PostCode, x.Country }));
            EXPECT_EQ(y.AddressType, x.AddressType);
            EXPECT_EQ(y.MailingLabel, x.MailingLabel);
        }
        EXPECT_EQ(r.Photo().data(), c.Photo().data());
        EXPECT_EQ(r.PhotoURL(), c.PhotoURL());
    }
}

// The version as files write it: stored in a byte, it would print as a control character.
static void PrintTo(TvCardVersion version, std::ostream *os)
{
    *os << (version == vv21 ? "2.1" : version == vv30 ? "3.0" : "4.0");
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, RoundTrip, ::testing::Values(vv21, vv30, vv40), [](const ::testing::TestParamInfo<TvCardVersion> &param) {
        return param.param == vv21 ? "v21" : param.param == vv30 ? "v30" : "v40";
    });
