// SPDX-License-Identifier: GPL-3.0-or-later
// A contact's texts in slots: every field keeps its own text whatever the order they are
// set, changed, emptied and copied in, and an empty field costs no slot.
#include "vCard.h"

#include <gtest/gtest.h>

#include <array>
#include <random>

namespace {

using Field = TvContactTexts::Field;

QString textOf(int field, int round)
{
    return QStringLiteral("field %1 round %2").arg(field).arg(round);
}

} // namespace

TEST(ContactTexts, fieldsSetInAnyOrderKeepTheirOwnTexts)
{
    std::mt19937 random(20270103); // fixed seed: the same orders in every run
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        TvContactTexts texts;
        std::array<QString, TvContactTexts::FieldCount> expected;
        for (int step = 0; step < 40; ++step) {
            const int field = int(random() % TvContactTexts::FieldCount);
            // Now and then a field is emptied, which frees its slot.
            const QString value = random() % 4 == 0 ? QString() : textOf(field, step);
            texts.setText(Field(field), value);
            expected[size_t(field)] = value;
        }
        for (int field = 0; field < TvContactTexts::FieldCount; ++field)
            EXPECT_EQ(texts.text(Field(field)), expected[size_t(field)]) << field;
        const TvContactTexts copy = texts;
        TvContactTexts assigned;
        assigned.setText(TvContactTexts::Company, QStringLiteral("replaced"));
        assigned = copy;
        for (int field = 0; field < TvContactTexts::FieldCount; ++field) {
            EXPECT_EQ(copy.text(Field(field)), expected[size_t(field)]) << field;
            EXPECT_EQ(assigned.text(Field(field)), expected[size_t(field)]) << field;
        }
    }
}

TEST(ContactTexts, textRefMakesTheSlotAndChangesInPlace)
{
    TvContactTexts texts;
    texts.setText(TvContactTexts::LastName, QStringLiteral("Doe"));
    texts.textRef(TvContactTexts::Categories) += QStringLiteral(",a");
    texts.textRef(TvContactTexts::ID) += QStringLiteral("uid");
    texts.textRef(TvContactTexts::Categories) += QStringLiteral(",b");
    EXPECT_EQ(texts.text(TvContactTexts::ID), QStringLiteral("uid"));
    EXPECT_EQ(texts.text(TvContactTexts::LastName), QStringLiteral("Doe"));
    EXPECT_EQ(texts.text(TvContactTexts::Categories), QStringLiteral(",a,b"));
    EXPECT_TRUE(texts.text(TvContactTexts::FirstName).isEmpty());
    texts.setText(TvContactTexts::LastName, QString());
    EXPECT_TRUE(texts.text(TvContactTexts::LastName).isEmpty());
    EXPECT_EQ(texts.text(TvContactTexts::ID), QStringLiteral("uid"));
    EXPECT_EQ(texts.text(TvContactTexts::Categories), QStringLiteral(",a,b"));
}

TEST(ContactTexts, aContactCopiesAndClearsItsTexts)
{
    TvContact contact;
    contact.SetID(QStringLiteral("id"));
    contact.SetProdID(QStringLiteral("prod"));
    contact.SetFirstName(QStringLiteral("Jane"));
    contact.AddCategory(u"x,y");
    contact.SetNote({ QStringLiteral("note") });
    contact.SetBirthDay(1);
    TvContact copy;
    copy.SetCompany(QStringLiteral("other"));
    copy.Assign(&contact);
    EXPECT_EQ(copy.ID(), QStringLiteral("id"));
    EXPECT_EQ(copy.ProdID(), QStringLiteral("prod"));
    EXPECT_EQ(copy.FirstName(), QStringLiteral("Jane"));
    EXPECT_TRUE(copy.Company().isEmpty());
    EXPECT_EQ(copy.Categories(), QStringList { QStringLiteral("x,y") });
    EXPECT_EQ(copy.Note(), QStringList { QStringLiteral("note") });
    EXPECT_EQ(copy.BirthDay(), 1);
    contact.SetCategories({});
    contact.SetFirstName(QString());
    EXPECT_EQ(contact.CategoryCount(), 0);
    EXPECT_TRUE(contact.FirstName().isEmpty());
    EXPECT_EQ(contact.ID(), QStringLiteral("id"));
    EXPECT_EQ(copy.FirstName(), QStringLiteral("Jane"));
}
