// SPDX-License-Identifier: GPL-3.0-or-later
// The owning collection: order, stable addresses and ownership through every operation,
// whether it holds no item, one (held in place) or more (in a block that grows).
#include "OwningCollection.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Counts its live instances, so that a test sees both an item that is never freed and one that is
// freed twice. Copying is deleted, so a collection that moved items by value would not compile;
// Assign carries the value over instead.
struct Counted
{
    // One count for all tests here, so each test must let its collections go before the next one
    // starts, or the exact numbers below are off.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;
    void Assign(const Counted *other) { value = other->value; }
    int value = 0;
};

struct Holder
{
};

using Collection = TOwningCollection<Counted, Holder>;

// Goes through begin() and end(), so comparing its result also checks that iteration follows the
// order of the items.
std::vector<int> values(const Collection &c)
{
    std::vector<int> result;
    for (const Counted *item : c)
        result.push_back(item->value);
    return result;
}

// Adds items numbered from..to-1.
void fill(Collection &c, int from, int to)
{
    // With from equal to to nothing is added, which the empty cases of the assign test use.
    for (int i = from; i < to; ++i)
        c.Add()->value = i;
}

} // namespace

TEST(OwningCollection, keepsOrderAndAddressesFromNoneToOneToMany)
{
    // Lives outside the block so that it outlives the collection that hands out its address.
    Holder holder;
    {
        Collection c(&holder);
        EXPECT_EQ(c.GetOwner(), &holder);
        EXPECT_TRUE(c.isEmpty());
        // Equal iterators are what ends a range loop over an empty collection at once.
        EXPECT_EQ(c.begin(), c.end());
        Counted *first = c.Add();
        first->value = 0;
        EXPECT_EQ(c.Count(), 1);
        EXPECT_EQ(c[0], first);
        // The addresses as they were when each item was added; comparing them after the growth
        // shows that only the block moves, not the items.
        std::vector<Counted *> addresses { first };
        for (int i = 1; i < 100; ++i) { // past the first block and several growths
            addresses.push_back(c.Add());
            addresses.back()->value = i;
        }
        ASSERT_EQ(c.Count(), 100);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(c.at(i), addresses[size_t(i)]);
        // With 100 items, -1 goes to the front, -50 to index 50 and 1000 to the end at 102; then
        // -5 goes to the front and moves all by one: -1 at 1, first at 2, -50 at 51, 1000 at 103.
        c.Insert(0)->value = -1;
        c.Insert(50)->value = -50;
        c.Insert(1000)->value = 1000; // clamped: appended
        c.Insert(-5)->value = -5; // clamped: first
        EXPECT_EQ(c.Count(), 104);
        EXPECT_EQ(c[0]->value, -5);
        EXPECT_EQ(c[1]->value, -1);
        EXPECT_EQ(c[51]->value, -50);
        EXPECT_EQ(c[103]->value, 1000);
        EXPECT_EQ(c[2], first);
        EXPECT_EQ(Counted::alive, 104);
        // Unlike Insert, at does not clamp: 0 to 103 are the valid indexes here.
        EXPECT_THROW(c.at(104), std::out_of_range);
        EXPECT_THROW(c.at(-1), std::out_of_range);
    }
    EXPECT_EQ(Counted::alive, 0); // the destructor freed every item
}

TEST(OwningCollection, deleteAndClearFreeItemsAndTheCollectionIsUsableAfter)
{
    Collection c;
    fill(c, 0, 3);
    c.Delete(1);
    EXPECT_EQ(values(c), (std::vector<int> { 0, 2 }));
    // Index 1 is now the item with value 2, as the items behind a deleted one move up.
    c.Delete(1);
    c.Delete(0);
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(Counted::alive, 0);
    // Index 0 is out of range too once the collection is empty.
    EXPECT_THROW(c.Delete(0), std::out_of_range);
    c.Add()->value = 7; // one item again
    c.Delete(0);
    EXPECT_TRUE(c.isEmpty());
    fill(c, 0, 10);
    c.Clear();
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(Counted::alive, 0);
    c.reserve(8); // a block with no item in it
    EXPECT_TRUE(c.isEmpty());
    EXPECT_EQ(c.Count(), 0);
    c.Insert(0)->value = 1;
    c.Add()->value = 2;
    EXPECT_EQ(values(c), (std::vector<int> { 1, 2 }));
}

TEST(OwningCollection, assignCopiesAndTakeAllMovesTheItemsThemselves)
{
    // The counts cover no item, one held in place and several in a block, on both sides, because
    // each pair takes the items over from another form into another.
    for (const int sourceCount : { 0, 1, 2, 9 }) {
        for (const int targetCount : { 0, 1, 5 }) {
            SCOPED_TRACE(testing::Message() << sourceCount << " into " << targetCount);
            Collection source, target;
            fill(source, 100, 100 + sourceCount);
            fill(target, 0, targetCount);
            Collection copy;
            copy.Assign(source);
            EXPECT_EQ(values(copy), values(source));
            if (sourceCount > 0) {
                EXPECT_NE(copy[0], source[0]); // copies, not the same items
            }
            // Noted before TakeAll empties the source, to compare with the addresses in the target
            // afterwards.
            std::vector<Counted *> moved;
            for (Counted *item : source)
                moved.push_back(item);
            // Also taken before the move: 2 items into 1 gives 0, 100, 101, the target's own item
            // first.
            std::vector<int> expected = values(target);
            for (int i = 0; i < sourceCount; ++i)
                expected.push_back(100 + i);
            target.TakeAll(source);
            EXPECT_TRUE(source.isEmpty());
            EXPECT_EQ(values(target), expected);
            for (int i = 0; i < sourceCount; ++i)
                EXPECT_EQ(target[targetCount + i], moved[size_t(i)]);
        }
    }
    EXPECT_EQ(Counted::alive, 0);
    Collection self;
    fill(self, 0, 3);
    // Source and target are the same object here, so emptying the target before reading the source
    // would lose the items.
    self.Assign(self);
    self.TakeAll(self);
    EXPECT_EQ(values(self), (std::vector<int> { 0, 1, 2 }));
}
