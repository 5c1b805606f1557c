// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's shared texts: the same bytes give the one shared string, other bytes their
// own text, and a full table or a long value still gives the right text.
#include "SharedTexts.h"

#include <gtest/gtest.h>

#include <QByteArray>

TEST(SharedTexts, SameBytesGiveOneSharedString)
{
    SharedTexts shared;
    const QByteArray keys[] = { "Berlin", "Berlin ", "berlin", "M\xC3\xBCller", "B", "Berlim" };
    QString first[std::size(keys)];
    for (size_t i = 0; i < std::size(keys); ++i) {
        first[i] = shared.get(keys[i]);
        EXPECT_EQ(first[i], QString::fromUtf8(keys[i]));
    }
    for (size_t i = 0; i < std::size(keys); ++i) {
        // A copy of the key: found by its bytes, not by where they are.
        const QString again = shared.get(QByteArray(keys[i].constData(), keys[i].size()));
        EXPECT_EQ(again, first[i]);
        EXPECT_TRUE(again.isSharedWith(first[i])) << keys[i].constData();
    }
}

TEST(SharedTexts, LongEmptyAndOverflowingValuesAreStillRight)
{
    SharedTexts shared;
    const QByteArray longValue(SharedTexts::s_maxLength + 1, 'a');
    EXPECT_EQ(shared.get(longValue), QString::fromLatin1(longValue));
    EXPECT_FALSE(shared.get(longValue).isSharedWith(shared.get(longValue)));
    EXPECT_TRUE(shared.get(QByteArrayView()).isEmpty());

    // Fill the table: values past its capacity are made each time, those in it stay shared.
    const QString kept = shared.get("value 0");
    for (int i = 1; i < SharedTexts::s_maxCount + 100; ++i)
        shared.get(QByteArray("value ") + QByteArray::number(i));
    const QByteArray late = QByteArray("value ") + QByteArray::number(SharedTexts::s_maxCount + 50);
    EXPECT_EQ(shared.get(late), QString::fromLatin1(late));
    EXPECT_FALSE(shared.get(late).isSharedWith(shared.get(late)));
    EXPECT_TRUE(shared.get("value 0").isSharedWith(kept));
}

TEST(SharedBytes, SameBytesGiveOneBlockAndOthersTheirOwn)
{
    SharedBytes shared;
    const QByteArray logo = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(100, 'x');
    const QByteArray kept = shared.get(logo);
    const QByteArray again = shared.get(QByteArray(logo.constData(), logo.size()));
    EXPECT_EQ(again, logo);
    EXPECT_EQ(again.constData(), kept.constData()); // one block
    const QByteArray other = logo + 'y';
    EXPECT_EQ(shared.get(other), other);
    EXPECT_NE(shared.get(other).constData(), kept.constData());
    EXPECT_TRUE(shared.get(QByteArray()).isEmpty());
    // Past its capacity the table still finds what it holds and gives new bytes back as they are.
    for (int i = 0; i < SharedBytes::s_maxCount + 10; ++i)
        shared.get(QByteArray::number(i));
    EXPECT_EQ(shared.get(QByteArray(logo.constData(), logo.size())).constData(), kept.constData());
    const QByteArray late = "late";
    EXPECT_EQ(shared.get(late).constData(), late.constData());
}
