// SPDX-License-Identifier: GPL-3.0-or-later
// The contact model: defaults, copying (Assign), setters that copy, the photo setter.
#include "vCard.h"
#include "vCardBase64.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

TEST(Model, newContactDefaults)
{
    const TvContact c;
    EXPECT_EQ(c.vCardVersion(), vv30);
    EXPECT_EQ(c.PhotoEncoding(), feInternalBase64);
    EXPECT_EQ(c.PhotoType(), itJPEG);
    EXPECT_EQ(c.BirthDay(), 0.0);
    EXPECT_EQ(c.Updated(), 0.0);
    EXPECT_EQ(c.GeoLocation().Latitude, 0.0);
    EXPECT_EQ(c.GeoLocation().Longitude, 0.0);
    for (const QString *text :
        { &c.ID(), &c.FirstName(), &c.LastName(), &c.FullName(), &c.Company(), &c.TimeZone(), &c.PhotoURL() })
        EXPECT_TRUE(text->isEmpty());
    EXPECT_TRUE(c.Emails().isEmpty() && c.PhoneNumbers().isEmpty() && c.Addresses().isEmpty());
    EXPECT_TRUE(c.SocialProfile().isEmpty() && c.Categories().isEmpty() && c.Note().isEmpty());
    EXPECT_TRUE(c.Photo().isEmpty());
}

TEST(Model, assignCopiesEverythingAndSharesNothing)
{
    TvContact source;
    source.SetFirstName(QStringLiteral("Ada"));
    source.SetLastName(QStringLiteral("Quill"));
    source.SetBirthDay(29000);
    source.SetvCardVersion(vv40);
    source.SetCategories({ QStringLiteral("VIP") });
    source.GeoLocationRef().Latitude = 1.5;
    source.SetPhotoType(itPNG);
    source.EmailsRef().Add()->EmailAddress = QStringLiteral("ada@example.com");
    source.PhoneNumbersRef().Add()->PhoneType = TvPhoneTypes { ptCell };
    source.AddressesRef().Add()->MailingLabel = { QStringLiteral("line") };
    source.SocialProfileRef().Add()->User = QStringLiteral("ada");
    source.SetPhotoStr(QStringLiteral("not copied"));

    TvContact target;
    target.Assign(&source);
    EXPECT_EQ(target.FirstName(), source.FirstName());
    EXPECT_EQ(target.LastName(), source.LastName());
    EXPECT_EQ(target.BirthDay(), 29000);
    EXPECT_EQ(target.vCardVersion(), vv40);
    EXPECT_EQ(target.Categories(), source.Categories());
    EXPECT_EQ(target.GeoLocation().Latitude, 1.5);
    EXPECT_EQ(target.PhotoType(), itPNG);
    ASSERT_EQ(target.Emails().Count(), 1);
    EXPECT_EQ(target.PhoneNumbers()[0]->PhoneType, TvPhoneTypes { ptCell });
    EXPECT_EQ(target.Addresses()[0]->MailingLabel, QStringList { QStringLiteral("line") });
    ASSERT_EQ(target.SocialProfile().Count(), 1);
    EXPECT_TRUE(target.PhotoStr().isEmpty()) << "the base64 text is not copied";

    source.Emails()[0]->EmailAddress = QStringLiteral("changed@example.com");
    source.EmailsRef().Add();
    EXPECT_EQ(target.Emails().Count(), 1);
    EXPECT_EQ(target.Emails()[0]->EmailAddress, QStringLiteral("ada@example.com"));
}

TEST(Model, assignFromAnotherClassChangesNothing)
{
    TvEmail email;
    email.EmailAddress = QStringLiteral("kept@example.com");
    TvPhone phone;
    phone.PhoneNumber = QStringLiteral("1");
    email.Assign(&phone);
    EXPECT_EQ(email.EmailAddress, QStringLiteral("kept@example.com"));
}

TEST(Model, settersCopyTheCallersObjects)
{
    TvContact contact;
    {
        auto phones = std::make_unique<TvPhoneCollection>(nullptr);
        phones->Add()->PhoneNumber = QStringLiteral("+1 555 0100");
        TvGeoLocation geo;
        geo.Latitude = 2;
        geo.Longitude = 3;
        contact.SetPhoneNumbers(*phones);
        contact.SetGeoLocation(geo);
    }
    ASSERT_EQ(contact.PhoneNumbers().Count(), 1);
    EXPECT_EQ(contact.PhoneNumbers()[0]->PhoneNumber, QStringLiteral("+1 555 0100"));
    EXPECT_EQ(contact.GeoLocation().Longitude, 3);
}

TEST(Model, photoSetterFollowsThePicturesKind)
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    TPicture png;
    png.setImage(image);
    TPicture bitmap(QByteArray(60, 'B').replace(0, 2, "BM"), TGraphicKind::Bitmap);

    TvContact contact;
    contact.SetPhotoType(itGIF);
    contact.SetPhoto(&png);
    EXPECT_EQ(contact.PhotoType(), itPNG);
    EXPECT_EQ(contact.Photo().data(), png.data());
    contact.SetPhoto(&bitmap);
    EXPECT_EQ(contact.PhotoType(), itPNG) << "a bitmap leaves the type";
    EXPECT_EQ(contact.Photo().kind(), TGraphicKind::Bitmap);
    contact.SetPhoto(nullptr);
    EXPECT_TRUE(contact.Photo().isEmpty());
    EXPECT_EQ(contact.PhotoType(), itPNG);
}

TEST(Model, clearingTheCardFreesContacts)
{
    TvCard card;
    TvContact *c = card.vContacts().Add();
    c->EmailsRef().Add();
    card.vContacts().Insert(0)->SetFullName(QStringLiteral("first"));
    ASSERT_EQ(card.vContacts().Count(), 2);
    EXPECT_EQ(card.vContacts()[0]->FullName(), QStringLiteral("first"));
    EXPECT_EQ(card.vContacts().GetOwner(), &card);
    EXPECT_EQ(c->Emails().GetOwner(), c);
    card.vContacts().Clear();
    EXPECT_EQ(card.vContacts().Count(), 0);
}

// Contacts keep their fields in blocks made on the first write; these tests check what
// that storage could get wrong: a field lost or left over when blocks come and go.

struct TextField
{
    const char *name;
    const QString &(TvContact::*get)() const;
    void (TvContact::*set)(QString);
};

const TextField s_textFields[] = {
    { "ID", &TvContact::ID, &TvContact::SetID },
    { "FirstName", &TvContact::FirstName, &TvContact::SetFirstName },
    { "LastName", &TvContact::LastName, &TvContact::SetLastName },
    { "MiddleName", &TvContact::MiddleName, &TvContact::SetMiddleName },
    { "NamePrefix", &TvContact::NamePrefix, &TvContact::SetNamePrefix },
    { "NameSuffix", &TvContact::NameSuffix, &TvContact::SetNameSuffix },
    { "FullName", &TvContact::FullName, &TvContact::SetFullName },
    { "NickName", &TvContact::NickName, &TvContact::SetNickName },
    { "Company", &TvContact::Company, &TvContact::SetCompany },
    { "Department", &TvContact::Department, &TvContact::SetDepartment },
    { "JobTitle", &TvContact::JobTitle, &TvContact::SetJobTitle },
    { "Profession", &TvContact::Profession, &TvContact::SetProfession },
    { "WebsiteURL", &TvContact::WebsiteURL, &TvContact::SetWebsiteURL },
    { "Source", &TvContact::Source, &TvContact::SetSource },
    { "PhotoURL", &TvContact::PhotoURL, &TvContact::SetPhotoURL },
    { "ProdID", &TvContact::ProdID, &TvContact::SetProdID },
    { "SortString", &TvContact::SortString, &TvContact::SetSortString },
    { "TimeZone", &TvContact::TimeZone, &TvContact::SetTimeZone },
};

// Every field given, each text naming its field.
void fillEveryField(TvContact &c)
{
    for (const TextField &field : s_textFields)
        (c.*field.set)(QString::fromLatin1(field.name));
    c.SetCategories({ QStringLiteral("VIP") });
    c.SetNote({ QStringLiteral("line 1"), QStringLiteral("line 2") });
    c.SetBirthDay(29000);
    c.SetUpdated(45000.5);
    c.GeoLocationRef().Longitude = -3;
    const TPicture png(QByteArray("\x89PNG\r\n"), TGraphicKind::Png);
    c.SetPhoto(&png);
    c.EmailsRef().Add()->EmailAddress = QStringLiteral("a@example.com");
    c.PhoneNumbersRef().Add()->PhoneNumber = QStringLiteral("1");
    c.AddressesRef().Add()->City = QStringLiteral("Leeds");
    c.SocialProfileRef().Add()->User = QStringLiteral("ada");
}

void expectEmpty(const TvContact &c)
{
    for (const TextField &field : s_textFields)
        EXPECT_TRUE((c.*field.get)().isEmpty()) << field.name;
    EXPECT_TRUE(c.Categories().isEmpty() && c.Note().isEmpty());
    EXPECT_EQ(c.BirthDay(), 0);
    EXPECT_EQ(c.Updated(), 0);
    EXPECT_EQ(c.GeoLocation().Longitude, 0);
    EXPECT_TRUE(c.Photo().isEmpty());
    EXPECT_TRUE(c.Emails().isEmpty() && c.PhoneNumbers().isEmpty() && c.Addresses().isEmpty());
    EXPECT_TRUE(c.SocialProfile().isEmpty());
}

TEST(ModelStorage, anEmptyContactTakesAFullOneAndGivesEverythingBack)
{
    TvContact full;
    fillEveryField(full);
    TvContact target;
    target.SetPhotoStr(QStringLiteral("kept"));
    target.Assign(&full);
    for (const TextField &field : s_textFields)
        EXPECT_EQ((target.*field.get)(), QString::fromLatin1(field.name)) << field.name;
    EXPECT_EQ(target.Categories(), full.Categories());
    EXPECT_EQ(target.Note(), full.Note());
    EXPECT_EQ(target.BirthDay(), 29000);
    EXPECT_EQ(target.Updated(), 45000.5);
    EXPECT_EQ(target.GeoLocation().Longitude, -3);
    EXPECT_EQ(target.Photo().data(), full.Photo().data());
    ASSERT_EQ(target.Addresses().Count(), 1);
    EXPECT_EQ(target.Addresses()[0]->City, QStringLiteral("Leeds"));
    EXPECT_EQ(target.SocialProfile().Count(), 1);
    EXPECT_EQ(target.PhotoStr(), QStringLiteral("kept")) << "the base64 text is not copied";

    // Back from an empty contact: nothing is left over, the blocks go, the text stays.
    const TvContact empty;
    target.Assign(&empty);
    expectEmpty(target);
    EXPECT_EQ(target.PhotoStr(), QStringLiteral("kept"));
    target.SetPhotoStr(QString());
    target.Assign(&empty);
    EXPECT_FALSE(target.hasFields());

    // A contact whose rare fields are all empty drops them when given one without any.
    TvContact common;
    common.SetCompany(QStringLiteral("Acme"));
    full.Assign(&common);
    EXPECT_EQ(full.Company(), QStringLiteral("Acme"));
    EXPECT_TRUE(full.TimeZone().isEmpty() && full.Photo().isEmpty() && full.SocialProfile().isEmpty());
    EXPECT_FALSE(full.hasRareFields());
    EXPECT_EQ(full.Emails().Count(), 0);

    // The texts and the items are copied each on their own.
    TvContact phoneOnly;
    phoneOnly.PhoneNumbersRef().Add()->PhoneNumber = QStringLiteral("1");
    fillEveryField(target);
    target.Assign(&phoneOnly);
    EXPECT_TRUE(target.Company().isEmpty() && target.Note().isEmpty());
    EXPECT_EQ(target.BirthDay(), 0);
    ASSERT_EQ(target.PhoneNumbers().Count(), 1);
    EXPECT_EQ(target.PhoneNumbers()[0]->PhoneNumber, QStringLiteral("1"));
    EXPECT_TRUE(target.Emails().isEmpty() && target.Addresses().isEmpty());
    EXPECT_FALSE(target.hasRareFields());
}

TEST(ModelStorage, readingAndWritingEmptyValuesMakeNoBlock)
{
    TvContact c;
    expectEmpty(std::as_const(c));
    for (const TextField &field : s_textFields)
        (c.*field.set)(QString());
    c.SetCategories({});
    c.SetBirthDay(0);
    c.SetPhoto(nullptr);
    c.EncodePhoto();
    c.SetFullName(QStringLiteral("Only a name"));
    EXPECT_FALSE(c.hasFields());

    c.SetCompany(QStringLiteral("Acme"));
    EXPECT_TRUE(c.hasFields());
    EXPECT_FALSE(c.hasRareFields());
    c.SetTimeZone(QStringLiteral("+01:00"));
    EXPECT_TRUE(c.hasRareFields());
    EXPECT_EQ(c.Company(), QStringLiteral("Acme"));
    EXPECT_EQ(c.TimeZone(), QStringLiteral("+01:00"));
    EXPECT_EQ(c.FullName(), QStringLiteral("Only a name"));
    EXPECT_EQ(c.EmailsRef().GetOwner(), &c);
}

// Files with many near-empty cards cost little only if the reader and the writer make no
// block for them.
TEST(ModelStorage, readerAndWriterMakeNoBlockForCardsThatHoldNoField)
{
    TvCard card;
    card.InsertFromBytes("BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ann\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nNOTE:\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nPHOTO;ENCODING=b;TYPE=JPEG:\r\nEND:VCARD\r\n");
    ASSERT_EQ(card.vContacts().Count(), 5);
    EXPECT_EQ(card.vContacts()[1]->FullName(), QStringLiteral("Ann"));
    EXPECT_EQ(card.vContacts()[1]->vCardVersion(), vv40);
    const QString text = card.SaveToString();
    EXPECT_TRUE(text.contains(QLatin1String("FN:Ann")));
    for (const TvContact *contact : card.vContacts())
        EXPECT_FALSE(contact->hasFields()) << qPrintable(contact->FullName());
}

} // namespace

// The categories are kept in one text: every list comes back as it was set, separators,
// escapes, blanks and empty items included, and each item reads alone.
TEST(Model, categoriesComeBackAsSet)
{
    const QList<QStringList> lists = {
        {},
        { QString() },
        { QStringLiteral("VIP") },
        { QStringLiteral("a,b"), QStringLiteral("c\\d"), QStringLiteral("\\,"), QStringLiteral("e\\") },
        { QString(), QStringLiteral(" x "), QString() },
        { QStringLiteral("Ünïcödé"), QStringLiteral("日本") },
    };
    for (const QStringList &list : lists) {
        SCOPED_TRACE(list.join(u'|').toStdString());
        TvContact c;
        c.SetCategories(list);
        EXPECT_EQ(c.Categories(), list);
        ASSERT_EQ(c.CategoryCount(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i)
            EXPECT_EQ(c.Category(i), list[i]);
        EXPECT_TRUE(c.Category(list.size()).isEmpty());
        c.AddCategory(u"more,");
        EXPECT_EQ(c.Categories(), list + QStringList { QStringLiteral("more,") });
    }
}
