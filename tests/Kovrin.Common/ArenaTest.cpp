/*
 * Tests the arena's promises: objects are destroyed in reverse order when it goes, memory is
 * aligned, oversized requests work, and the current arena follows nested scopes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Kovrin.Common/Arena.h"

using Kovrin::Common::Arena;
using Kovrin::Common::ArenaScope;

namespace {

// Writes its id to the log on destruction; the log must outlive the arena, hence its declaration
// outside the inner block below.
struct Tracked {
    Tracked(std::vector<int>* log, int id) : Log(log), Id(id) {}
    ~Tracked() { Log->push_back(Id); }
    std::vector<int>* Log;
    int Id;
};

struct Link {
    Link* Previous = nullptr;
    std::string Payload = "a payload long enough to live on the heap, not inline";
};

}  // namespace

TEST(ArenaTest, RunsDestructorsNewestFirstWhenItGoes) {
    std::vector<int> log;
    {
        Arena arena;
        arena.New<Tracked>(&log, 1);
        arena.New<Tracked>(&log, 2);
        arena.New<Tracked>(&log, 3);
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
}

TEST(ArenaTest, AlignsAndServesLargeAllocations) {
    Arena arena;
    // One byte first leaves the next free address unlikely to be a multiple of 64, so the aligned
    // request has to pad.
    auto* small = static_cast<char*>(arena.Allocate(1, 1));
    auto* aligned = arena.Allocate(64, 64);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    auto big = arena.NewArray<int>(100000);  // larger than one chunk
    EXPECT_EQ(big.size(), 100000u);
    EXPECT_EQ(big[99999], 0);
    *small = 'x';
    EXPECT_EQ(*small, 'x');
}

// A million-long chain of linked objects is released without recursion.
TEST(ArenaTest, ReleasesLongChainsWithoutDeepeningTheStack) {
    auto arena = std::make_unique<Arena>();
    Link* last = nullptr;
    for (int i = 0; i < 1000000; i++) {
        Link* link = arena->New<Link>();
        link->Previous = last;
        last = link;
    }
    // Each Link holds a heap string, so a million destructors must run here; surviving that is the
    // whole test.
    arena.reset();
    SUCCEED();
}

TEST(ArenaTest, CurrentFollowsNestedScopes) {
    EXPECT_THROW(Arena::Current(), std::logic_error);
    Arena outer;
    Arena inner;
    {
        ArenaScope a(outer);
        EXPECT_EQ(&Arena::Current(), &outer);
        {
            ArenaScope b(inner);
            EXPECT_EQ(&Arena::Current(), &inner);
        }
        EXPECT_EQ(&Arena::Current(), &outer);
    }
    // Closing the outermost scope must restore the state of having no arena, not leave a pointer
    // to the last one.
    EXPECT_THROW(Arena::Current(), std::logic_error);
}
