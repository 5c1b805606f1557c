// The contact model: defaults, copying (Assign), setters that copy, the photo setter.
#include "vCard.h"
#include "vCardBase64.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Model, newContactDefaults)
{
    const TvContact c;
    EXPECT_EQ(c.vCardVersion, vv30);
    EXPECT_EQ(c.PhotoEncoding, feInternalBase64);
    EXPECT_EQ(c.PhotoType, itJPEG);
    EXPECT_EQ(c.BirthDay, 0.0);
    EXPECT_EQ(c.Updated, 0.0);
    EXPECT_EQ(c.GeoLocation().Latitude, 0.0);
    EXPECT_EQ(c.GeoLocation().Longitude, 0.0);
    for (const QString *text : {&c.ID, &c.FirstName, &c.LastName, &c.FullName, &c.Company, &c.TimeZone, &c.PhotoURL})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_TRUE(c.Emails().isEmpty() && c.PhoneNumbers().isEmpty() && c.Addresses().isEmpty());
    EXPECT_TRUE(c.SocialProfile().isEmpty() && c.Categories.isEmpty() && c.Note.isEmpty());
    EXPECT_TRUE(c.Photo().isEmpty());
}

TEST(Model, assignCopiesEverythingAndSharesNothing)
{
    TvContact source;
    source.FirstName = QStringLiteral("Ada");
    source.LastName = QStringLiteral("Quill");
    source.BirthDay = 29000;
    source.vCardVersion = vv40;
    source.Categories = {QStringLiteral("VIP")};
    source.GeoLocation().Latitude = 1.5;
    source.PhotoType = itPNG;
    source.Emails().Add()->EmailAddress = QStringLiteral("ada@example.com");
    source.PhoneNumbers().Add()->PhoneType = TvPhoneTypes{ptCell};
    source.Addresses().Add()->MailingLabel = {QStringLiteral("line")};
    source.SocialProfile().Add()->User = QStringLiteral("ada");
    source.SetPhotoStr(QStringLiteral("not copied"));

    TvContact target;
    target.Assign(&source);
    EXPECT_EQ(target.FirstName, source.FirstName);
    EXPECT_EQ(target.LastName, source.LastName);
    EXPECT_EQ(target.BirthDay, 29000);
    EXPECT_EQ(target.vCardVersion, vv40);
    EXPECT_EQ(target.Categories, source.Categories);
    EXPECT_EQ(target.GeoLocation().Latitude, 1.5);
    EXPECT_EQ(target.PhotoType, itPNG);
    ASSERT_EQ(target.Emails().Count(), 1);
    EXPECT_EQ(target.PhoneNumbers()[0]->PhoneType, TvPhoneTypes{ptCell});
    EXPECT_EQ(target.Addresses()[0]->MailingLabel, QStringList{QStringLiteral("line")});
    ASSERT_EQ(target.SocialProfile().Count(), 1);
    EXPECT_TRUE(target.PhotoStr().isEmpty()) << "the base64 text is not copied";

    source.Emails()[0]->EmailAddress = QStringLiteral("changed@example.com");
    source.Emails().Add();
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
    contact.PhotoType = itGIF;
    contact.SetPhoto(&png);
    EXPECT_EQ(contact.PhotoType, itPNG);
    EXPECT_EQ(contact.Photo().data(), png.data());
    contact.SetPhoto(&bitmap);
    EXPECT_EQ(contact.PhotoType, itPNG) << "a bitmap leaves the type";
    EXPECT_EQ(contact.Photo().kind(), TGraphicKind::Bitmap);
    contact.SetPhoto(nullptr);
    EXPECT_TRUE(contact.Photo().isEmpty());
    EXPECT_EQ(contact.PhotoType, itPNG);
}

TEST(Model, clearingTheCardFreesContacts)
{
    TvCard card;
    TvContact *c = card.vContacts().Add();
    c->Emails().Add();
    card.vContacts().Insert(0)->FullName = QStringLiteral("first");
    ASSERT_EQ(card.vContacts().Count(), 2);
    EXPECT_EQ(card.vContacts()[0]->FullName, QStringLiteral("first"));
    EXPECT_EQ(card.vContacts().GetOwner(), &card);
    EXPECT_EQ(c->Emails().GetOwner(), c);
    card.vContacts().Clear();
    EXPECT_EQ(card.vContacts().Count(), 0);
}

} // namespace
