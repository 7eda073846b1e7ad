/*
 * Pins how Register values hash and compare: the hash merges the type, shifted up by 16 bits, with
 * the index, so different registers can collide and equality must tell them apart.
 */
#include "Kovrin.Graphics.Shader/Decoders/Register.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace Kovrin::Graphics::Shader::Decoders;

TEST(Register, HashAndEquality) {
    EXPECT_EQ(Register(5, RegisterType::Gpr).GetHashCode(), 0x10005);
    EXPECT_EQ(Register(7, RegisterType::Predicate).GetHashCode(), 0x20007);
    EXPECT_EQ(Register(3, RegisterType::Flag).GetHashCode(), 3);

    const Register low(5, RegisterType::Gpr);
    // This index already has bit 16 set, the bit the Gpr type contributes, so both hashes are
    // 0x10005.
    const Register high(0x10005, RegisterType::Gpr);
    EXPECT_EQ(low.GetHashCode(), high.GetHashCode());
    EXPECT_FALSE(low.Equals(high));
    EXPECT_NE(low, high);

    EXPECT_EQ(Register(5, RegisterType::Gpr), low);
    EXPECT_NE(Register(5, RegisterType::Predicate), low);
    EXPECT_EQ(Register(), Register(0, RegisterType::Flag));

    // The colliding pair stays; only the repeated register is dropped.
    std::unordered_set<Register> set{low, high, Register(5, RegisterType::Gpr)};
    EXPECT_EQ(set.size(), 2u);
    static_assert(static_cast<int>(RegisterType::Flag) == 0 && static_cast<int>(RegisterType::Gpr) == 1 &&
                  static_cast<int>(RegisterType::Predicate) == 2);
}
