// SPDX-License-Identifier: GPL-3.0-or-later
// The hash index: entries found again by key across growth, distinct keys kept apart
// even when every hash agrees, and a hash that tells apart keys differing only at the end.
#include "HashIndex.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <thread>
#include <unordered_set>

namespace {

// A table the way the program's tables use the index: keys in a list in order of first
// use, the index over them. hashFor lets a test force collisions.
struct Table
{
    QStringList keys;
    HashIndex index;
    HashIndex::Hash (*hashFor)(const QString &) = [](const QString &key) { return HashIndex::hashOf(key); };

    quint32 add(const QString &key)
    {
        const quint32 entry = index.findOrAdd(
            hashFor(key), quint32(keys.size()), [&](quint32 e) { return keys.at(qsizetype(e)) == key; });
        if (entry == quint32(keys.size()))
            keys.append(key);
        return entry;
    }
    qint64 find(const QString &key) const
    {
        return index.find(hashFor(key), [&](quint32 e) { return keys.at(qsizetype(e)) == key; });
    }
};

} // namespace

TEST(HashIndex, FindsEveryKeyAgainAcrossGrowth)
{
    // Sizes around the first table's capacity (1024 slots, half of them used) and past
    // several doublings.
    for (const int count : { 0, 1, 511, 512, 513, 20000 }) {
        SCOPED_TRACE(count);
        Table table;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(table.add(QStringLiteral("key %1").arg(i)), quint32(i));
        EXPECT_EQ(table.index.size(), count);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(table.find(QStringLiteral("key %1").arg(i)), i);
        // Adding a filed key again finds it and files nothing.
        for (int i = 0; i < count; i += 7)
            ASSERT_EQ(table.add(QStringLiteral("key %1").arg(i)), quint32(i));
        EXPECT_EQ(table.index.size(), count);
        EXPECT_EQ(table.keys.size(), count);
        EXPECT_EQ(table.find(QStringLiteral("key %1").arg(count)), -1);
        EXPECT_EQ(table.find(QString()), -1);
    }
}

TEST(HashIndex, KeysWithEqualHashesStayApart)
{
    // Every key under one hash: the index must fall back on comparing keys, probe past
    // the end of the slots back to the start, and grow while full of one run.
    Table table;
    table.hashFor = [](const QString &) { return HashIndex::Hash(1023); };
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(table.add(QString::number(i)), quint32(i));
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(table.find(QString::number(i)), i);
    EXPECT_EQ(table.add(QStringLiteral("7")), 7u);
    EXPECT_EQ(table.find(QStringLiteral("1500")), -1);
    EXPECT_EQ(table.index.size(), 1500);
}

TEST(HashIndex, AddFilesEntriesAgainAfterTheyMoved)
{
    Table table;
    for (int i = 0; i < 3000; ++i)
        table.add(QStringLiteral("text %1").arg(i));
    // Keep every third key, moved to the front, and index them again.
    QStringList kept;
    for (int i = 0; i < 3000; i += 3)
        kept.append(table.keys.at(i));
    table.keys = kept;
    table.index.clear();
    EXPECT_EQ(table.find(kept.front()), -1);
    for (qsizetype i = 0; i < kept.size(); ++i)
        table.index.add(HashIndex::hashOf(kept.at(i)), quint32(i));
    for (qsizetype i = 0; i < kept.size(); ++i)
        ASSERT_EQ(table.find(kept.at(i)), i);
    EXPECT_EQ(table.find(QStringLiteral("text 1")), -1);
}

TEST(HashIndex, HashTellsApartKeysThatDifferOnlyAtTheEnd)
{
    // Keys as a crafted or merely repetitive file gives them: a long common prefix, the
    // difference in the last characters. Short ones, and long ones past the point where
    // the hash works through its input in stripes.
    for (const qsizetype prefix : { 0, 16, 100, 1000 }) {
        SCOPED_TRACE(prefix);
        const QString common(prefix, QLatin1Char('x'));
        std::unordered_set<HashIndex::Hash> hashes;
        Table table;
        constexpr int count = 50000;
        for (int i = 0; i < count; ++i) {
            const QString key = common + QString::number(i);
            hashes.insert(HashIndex::hashOf(key));
            ASSERT_EQ(table.add(key), quint32(i));
        }
        // 50,000 random 32-bit values collide about 0.3 times.
        EXPECT_GE(hashes.size(), size_t(count - 5));
        EXPECT_EQ(table.find(common + QString::number(count - 1)), count - 1);
    }
}

TEST(HashIndex, HashIsOfTheBytesAndTheSameOnEveryThread)
{
    const QString text = QStringLiteral("Müller");
    const HashIndex::Hash here = HashIndex::hashOf(text);
    EXPECT_EQ(here, HashIndex::hashOf(text.constData(), text.size() * 2));
    EXPECT_EQ(HashIndex::hashOf(QByteArrayView("abc")), HashIndex::hashOf("abc", 3));
    EXPECT_NE(HashIndex::hashOf(QByteArrayView("abc")), HashIndex::hashOf(QByteArrayView("abd")));
    HashIndex::Hash there = 0;
    std::thread([&] { there = HashIndex::hashOf(text); }).join();
    EXPECT_EQ(there, here);
}
