/*
 * Tests how the pool chooses between an idle object and its factory, how the size limit bounds
 * what it keeps, and which thread's objects come first. The factories number their objects, so a
 * serial shows whether one was reused or newly made.
 */
#include "Kovrin.Common/ObjectPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using Kovrin::Common::ObjectPool;

namespace {
struct Counted {
    explicit Counted(int serial) : serial(serial) {}
    int serial;
};
}  // namespace

TEST(ObjectPool, FactoryOnlyWhenNothingIsIdle) {
    int made = 0;
    ObjectPool<Counted> pool([&] { return std::make_unique<Counted>(++made); }, 1);
    auto first = pool.Allocate();
    EXPECT_EQ(made, 1);
    // The raw address is kept because ownership moves back into the pool on the next line.
    Counted* address = first.get();
    pool.Release(std::move(first));
    auto again = pool.Allocate();
    EXPECT_EQ(again.get(), address);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(pool.IdleCount(), 0u);
}

TEST(ObjectPool, SizeLimitOneKeepsTheFirstGivenBack) {
    int made = 0;
    ObjectPool<Counted> pool([&] { return std::make_unique<Counted>(++made); }, 1);
    auto a = pool.Allocate();
    auto b = pool.Allocate();
    pool.Release(std::move(a));
    // The limit is already reached by serial 1, so serial 2 is not kept.
    pool.Release(std::move(b));
    EXPECT_EQ(pool.IdleCount(), 1u);
    // The temporary is destroyed at the end of the statement and not given back, which leaves the
    // pool empty for the next line.
    EXPECT_EQ(pool.Allocate()->serial, 1);
    EXPECT_EQ(pool.Allocate()->serial, 3);  // nothing idle any more: the factory again
}

TEST(ObjectPool, NegativeLimitKeepsEverythingAndZeroKeepsNothing) {
    int made = 0;
    ObjectPool<Counted> unlimited([&] { return std::make_unique<Counted>(++made); }, -1);
    std::vector<std::unique_ptr<Counted>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(unlimited.Allocate());
    }
    for (auto& object : held) {
        unlimited.Release(std::move(object));
    }
    EXPECT_EQ(unlimited.IdleCount(), 5u);

    ObjectPool<Counted> none([&] { return std::make_unique<Counted>(++made); }, 0);
    none.Release(none.Allocate());
    EXPECT_EQ(none.IdleCount(), 0u);
}

TEST(ObjectPool, PrefersWhatTheCallingThreadGaveBack) {
    int made = 0;
    ObjectPool<Counted> pool([&] { return std::make_unique<Counted>(++made); }, -1);
    auto mine = pool.Allocate();
    auto theirs = pool.Allocate();
    pool.Release(std::move(mine));
    // Joining first ensures that both objects are idle before the checks.
    std::thread([&] { pool.Release(std::move(theirs)); }).join();
    // The other thread gave back last, but this thread gets its own object first.
    EXPECT_EQ(pool.Allocate()->serial, 1);
    // Serial 2 shows that another thread's object is still preferred to the factory, which would
    // have made 3.
    EXPECT_EQ(pool.Allocate()->serial, 2);
}
