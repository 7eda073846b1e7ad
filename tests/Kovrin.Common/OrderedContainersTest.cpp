/*
 * Tests the iteration order of OrderedSet and OrderedMap, which is slot order: a removed key frees
 * its slot, the next new key takes the slot freed last, and only with no free slot is a key
 * appended. Short sequences worked out by hand pin the rule down, and long random runs compare the
 * set with a simple model of it. The map tests add value replacement, lookups and pointer keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Common/OrderedSet.h"

using Kovrin::Common::OrderedMap;
using Kovrin::Common::OrderedSet;

namespace {

// Copies the elements in iteration order; decay_t strips the reference and const from the
// iterator's result to get a type a vector can hold.
template <typename Set>
std::vector<typename std::decay_t<decltype(*std::declval<Set>().begin())>> Items(const Set& set) {
    return {set.begin(), set.end()};
}

std::vector<std::string> Keys(const OrderedMap<std::string, int>& map) {
    std::vector<std::string> keys;
    for (const auto& entry : map) {
        keys.push_back(entry.Key);
    }
    return keys;
}

// A model of the slot order: a vector of slots (empty string = free) and a stack of freed slots.
class SlotModel {
public:
    // Scans all slots for a duplicate before touching the free stack, so a rejected key changes
    // nothing. After adding 5, 6, 7 and removing 6, adding 8 gives 5, 8, 7.
    bool Add(int key) {
        for (int s : slots_) {
            if (s == key) {
                return false;
            }
        }
        if (!free_.empty()) {
            slots_[free_.back()] = key;
            free_.pop_back();
        } else {
            slots_.push_back(key);
        }
        return true;
    }
    bool Remove(int key) {
        for (size_t i = 0; i < slots_.size(); i++) {
            if (slots_[i] == key) {
                // -1 marks a free slot, so the model works for non-negative keys only. The slot
                // stays in the vector, which keeps the later positions unchanged.
                slots_[i] = -1;
                free_.push_back(static_cast<int>(i));
                return true;
            }
        }
        return false;
    }
    // Skips free slots, giving the order the real set should iterate in.
    std::vector<int> Order() const {
        std::vector<int> order;
        for (int s : slots_) {
            if (s >= 0) {
                order.push_back(s);
            }
        }
        return order;
    }

private:
    std::vector<int> slots_;
    // Slot indices, most recently freed at the back.
    std::vector<int> free_;
};

}  // namespace

// Hand-worked sequences of the slot order.
TEST(OrderedSetTest, NewElementTakesMostRecentlyFreedSlot) {
    OrderedSet<std::string> set;
    EXPECT_TRUE(set.Add("a"));
    EXPECT_TRUE(set.Add("b"));
    EXPECT_TRUE(set.Add("c"));
    EXPECT_TRUE(set.Remove("b"));
    EXPECT_TRUE(set.Add("d"));  // takes b's slot
    EXPECT_EQ(Items(set), (std::vector<std::string>{"a", "d", "c"}));

    EXPECT_TRUE(set.Remove("a"));  // frees slot 0
    EXPECT_TRUE(set.Remove("c"));  // frees slot 2, now on top of the stack
    EXPECT_TRUE(set.Add("e"));     // slot 2
    EXPECT_TRUE(set.Add("f"));     // slot 0
    EXPECT_TRUE(set.Add("g"));     // appended
    EXPECT_EQ(Items(set), (std::vector<std::string>{"f", "d", "e", "g"}));
    EXPECT_EQ(set.Count(), 4);
}

TEST(OrderedSetTest, DuplicatesAndMissingKeysChangeNothing) {
    OrderedSet<int> set;
    set.Add(3);
    set.Add(1);
    EXPECT_FALSE(set.Add(3));
    EXPECT_FALSE(set.Remove(7));
    // The rejected second 3 neither moves nor repeats, and the order is that of insertion, not of
    // value.
    EXPECT_EQ(Items(set), (std::vector<int>{3, 1}));
    EXPECT_TRUE(set.Contains(1));
    EXPECT_FALSE(set.Contains(7));
}

TEST(OrderedSetTest, ClearStartsOverFromTheFirstSlot) {
    OrderedSet<int> set;
    for (int i = 0; i < 20; i++) {
        set.Add(i);
    }
    // Leaves a freed slot behind, so that Clear has to forget the free slots as well as the
    // elements.
    set.Remove(5);
    set.Clear();
    set.Add(9);
    set.Add(4);
    EXPECT_EQ(Items(set), (std::vector<int>{9, 4}));
    EXPECT_FALSE(set.Contains(5));
}

TEST(OrderedSetTest, RemovingEverySecondOfManyRefillsInReverseOrder) {
    OrderedSet<int> set;
    for (int i = 0; i < 100; i++) {
        set.Add(i);
    }
    for (int i = 0; i < 100; i += 2) {
        set.Remove(i);
    }
    set.Add(1000);  // slot 98, the last freed
    set.Add(1001);  // slot 96
    std::vector<int> items = Items(set);
    // 50 odd keys remain and 2 were added. The tail is 1001, 97, 1000, 99, from slots 96 to 99.
    ASSERT_EQ(items.size(), 52u);
    EXPECT_EQ(items[items.size() - 2], 1000);  // before 99
    EXPECT_EQ(items[items.size() - 4], 1001);  // before 97
    for (int i = 1; i < 100; i += 2) {
        EXPECT_TRUE(set.Contains(i)) << i;
    }
}

// Random inserts and removes against the slot model: covers both the linear scan of small
// tables and the probing index (and its backward-shift deletion) of large ones.
TEST(OrderedSetTest, MatchesTheSlotModelUnderRandomEdits) {
    // The range caps how many keys can be present at once, so the three runs stay small, medium
    // and large. The seed is fixed for each range, which makes a failure repeatable.
    for (int keyRange : {6, 40, 3000}) {
        std::mt19937 random(1234 + keyRange);
        OrderedSet<int> set;
        SlotModel model;
        for (int step = 0; step < 20000; step++) {
            int key = static_cast<int>(random() % keyRange);
            // About one step in three removes; small ranges therefore meet many duplicates and
            // reused slots.
            if (random() % 3 == 0) {
                ASSERT_EQ(set.Remove(key), model.Remove(key)) << step;
            } else {
                ASSERT_EQ(set.Add(key), model.Add(key)) << step;
            }
            // Comparing the whole order is slow, so it is done only now and then; the return
            // values are compared at each step.
            if (step % 997 == 0) {
                ASSERT_EQ(Items(set), model.Order()) << step;
            }
        }
        EXPECT_EQ(Items(set), model.Order());
        for (int key = 0; key < keyRange; key++) {
            auto order = model.Order();
            EXPECT_EQ(set.Contains(key), std::find(order.begin(), order.end(), key) != order.end());
        }
    }
}

TEST(OrderedMapTest, SlotOrderAndValueReplacement) {
    OrderedMap<std::string, int> map;
    EXPECT_TRUE(map.TryAdd("x", 1));
    EXPECT_TRUE(map.TryAdd("y", 2));
    EXPECT_TRUE(map.TryAdd("z", 3));
    // TryAdd leaves an existing value alone, unlike Set below.
    EXPECT_FALSE(map.TryAdd("y", 20));
    EXPECT_EQ(map.At("y"), 2);

    map.Set("x", 10);  // replaced in place: keeps its slot
    EXPECT_TRUE(map.Remove("y"));
    map.Set("w", 4);  // new key: takes y's slot
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"x", "w", "z"}));
    EXPECT_EQ(map.At("x"), 10);

    int value = 0;
    EXPECT_TRUE(map.TryGetValue("w", value));
    EXPECT_EQ(value, 4);
    EXPECT_FALSE(map.TryGetValue("y", value));
    EXPECT_EQ(map.Find("y"), nullptr);
    EXPECT_THROW(map.At("y"), std::out_of_range);

    // A missing key starts at 0 and is returned by reference, so adding 5 stores 5. No slot is
    // free by now, so "v" goes to the end.
    map.GetOrAdd("v") += 5;
    EXPECT_EQ(map.At("v"), 5);
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"x", "w", "z", "v"}));
}

TEST(OrderedMapTest, PointerKeysFindTheirValuesInLargeTables) {
    // Sized once and never grown, so the element addresses used as keys stay valid.
    std::vector<int> objects(5000);
    OrderedMap<const int*, int> map;
    for (int i = 0; i < 5000; i++) {
        map.TryAdd(&objects[i], i);
    }
    // Removing every third key checks that deletions don't hide the remaining keys from lookup.
    for (int i = 0; i < 5000; i += 3) {
        map.Remove(&objects[i]);
    }
    for (int i = 0; i < 5000; i++) {
        const int* found = map.Find(&objects[i]);
        if (i % 3 == 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            // ASSERT rather than EXPECT, because the next line dereferences the pointer.
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(*found, i);
        }
    }
}
