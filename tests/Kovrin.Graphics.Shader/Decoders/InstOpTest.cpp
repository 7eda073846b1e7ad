/*
 * Checks how a decoded op turns its 24-bit displacement field into a target: address + 8 + the
 * sign-extended field, in wrapping 64-bit arithmetic.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include <gtest/gtest.h>

using namespace Kovrin::Graphics::Shader::Decoders;

namespace {

constexpr uint64_t kBra = uint64_t{0b111000100100'00} << 50;

// Only ORs the field in, so bits 20-43 of `word` must be zero and `field24` must fit in 24 bits.
constexpr uint64_t WithDisplacement(uint64_t word, uint32_t field24) { return word | (uint64_t{field24} << 20); }

}  // namespace

TEST(InstOp, GetAbsoluteAddressAddsEightAndTheSignedDisplacement) {
    struct Case {
        uint64_t address;
        uint32_t field;
        uint64_t target;
    };
    // For example 0x48 + 8 + 0x18 = 0x68, while 0xFFFFE8 stands for -0x18 and gives 0x50 - 0x18 =
    // 0x38. 0x7FFFFF and 0x800000 are the two ends of the signed range.
    const Case cases[] = {
        {0x48, 0x000018, 0x68},
        {0x48, 0xFFFFE8, 0x38},  // -24
        {0x48, 0x000000, 0x50},
        {0x48, 0xFFFFF8, 0x48},  // -8: the branch itself
        {0x1000, 0x7FFFFF, 0x1000 + 8 + 0x7FFFFF},
        {0x1000, 0x800000, uint64_t{0x1000 + 8} - 0x800000},
        {0x0, 0xFFFFF0, ~uint64_t{0} - 7},  // wraps below zero
    };
    for (const Case& c : cases) {
        const InstOp op = InstTable::GetOp(c.address, WithDisplacement(kBra, c.field));
        ASSERT_EQ(op.Name, InstName::Bra);
        EXPECT_EQ(op.GetAbsoluteAddress(), c.target) << std::hex << c.address << " " << c.field;
    }
    // Bits outside 20-43 do not move the target.
    const InstOp noisy = InstTable::GetOp(0x48, WithDisplacement(kBra, 0x18) | 0x000F'F000'000F'FFFFull);
    EXPECT_EQ(noisy.GetAbsoluteAddress(), 0x68u);
    // 0x20 + 8 + 0x10 = 0x38, worked out by the compiler from an op built by hand, without the
    // table.
    static_assert(InstOp{InstEmitterId::Ssy, 0x20, 0x10ull << 20, InstProps::NoPred, InstName::Ssy}
                      .GetAbsoluteAddress() == 0x38);
}
