// Guest compute programs translated by the real shadecast program, in batch mode and in serve mode,
// each module checked by spirv-val and run on the CPU Vulkan driver with its buffers bound from the
// resource report as a host reads it: each "sbufs" entry binds the guest buffer whose address is at
// byte "cb_offset" of constant buffer "cb_slot". Every program finds its one buffer through the
// address at byte 0x110 of constant buffer 0 and writes one word per invocation (64 of them); the
// words must be what the guest code means.

#include "ShadecastJobs.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/OperandFields.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"
#include "tests/Spv.Generator/SpirvTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace TvshXlateTests {
namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Id = InstEmitterId;

constexpr uint32_t kInvocations = 64;  // the job's local size
constexpr uint32_t kAddressByte = 0x110;
constexpr uint64_t kBufferAddress = 0x3'0000'0200ull;
constexpr uint32_t kPT = 7;
constexpr int kSpecialThreadIdX = 33;
// Registers of the prologue: the invocation's number x, its word's address, the buffer's address.
constexpr uint32_t kX = 0, kWordAddress = 4, kBase = 2;

// --- Instruction words ---

// dest = (a << shift) + b.
uint64_t IscaddR(uint32_t dest, uint32_t a, uint32_t b, uint32_t shift) {
    return Word(Id::IscaddR, Rd(dest) | Ra(a) | Rb(b) | At(39, shift));
}
// Predicates `destPred` and `destPredInv` from x compared by `comp` (1 <, 5 !=; unsigned) with
// `imm`, combined with `srcPred` by AND.
uint64_t IsetpI(uint32_t destPred, uint32_t destPredInv, uint32_t srcA, uint32_t imm, uint32_t comp, uint32_t srcPred) {
    return Word(Id::IsetpI, At(3, destPred) | At(0, destPredInv) | Ra(srcA) | Imm20(imm) | At(49, comp) | At(39, srcPred));
}
// Bits 0-6 of `dest` = P0-P6.
uint64_t PredicatesToRegister(uint32_t dest) { return Word(Id::P2rI, Rd(dest) | Ra(RZ) | Imm20(0x7F)); }
uint64_t Stg32(uint32_t value, uint32_t address, int32_t offset) { return Stg(value, address, offset, B32); }

// The prologue: x, P0 = x is odd, and the address of word x (the buffer's address read from byte
// 0x110 of constant buffer 0).
std::vector<uint64_t> Prologue() {
    return {S2r(kX, kSpecialThreadIdX),
            Word(Id::Lop32i, Rd(1) | Ra(kX) | Imm32(1)),  // AND
            IsetpI(0, kPT, 1, 0, 5, kPT),
            MovC(kBase, 0, kAddressByte / 4),
            MovC(kBase + 1, 0, kAddressByte / 4 + 1),
            IscaddR(kWordAddress, kX, kBase, 2)};
}

// --- Translation and run ---

class ShadecastExecution : public ::testing::Test {
protected:
    // Translates `code` as the compute job `key` with the extra job `members`, once in batch mode
    // and once in serve mode (`TranslateJobs`).
    Translated Translate(const std::string& key, const std::vector<uint8_t>& code, const std::string& members = "") {
        return TranslateJobs(Folder, {{key, code, R"(, "stage": "cs", "local": [64, 1, 1])" + members}})[key];
    }
    // The same for `ops` with an EXIT appended.
    Translated Translate(const std::string& key, std::vector<uint64_t> ops, const std::string& members = "") {
        ops.push_back(Exit());
        return Translate(key, Program(ops), members);
    }

    // Runs `t` over a buffer of `words` words filled with a marker, its buffers bound from the
    // report; gives back the buffer after the dispatch (empty with a failure recorded when the run
    // could not be made).
    std::vector<uint32_t> Run(const Translated& t, size_t words) {
        ComputeJob job;
        job.Module = t.Module;
        std::string error;
        if (!job.BindReportBuffers(t.Report, error)) {
            ADD_FAILURE() << error << "\n" << t.Report;
            return {};
        }
        job.Memory = {{kBufferAddress, std::vector<uint32_t>(words, 0xDEADBEEFu)}};
        job.SetDescriptor(0, kAddressByte / 4, job.Memory[0]);
        if (!VulkanCompute::Shared().Run(job, error)) {
            ADD_FAILURE() << error << "\n" << t.Report;
            return {};
        }
        return job.Memory[0].Words;
    }

    TempFolder Folder;
    SpvTest::SpirvTools Tools;
};

// --- A compare that writes the predicate it reads ---

// Each compare writes P0 = c AND P0 and P1 = (not c) AND P0, where c is x < 2 and P0 held "x is
// odd" before it: both results must come from the P0 the compare read, so P1 holds on every odd x
// from 3 on.
struct AliasCase {
    const char* Name;
    std::vector<uint64_t> Ops;
    bool NeedsFloat64 = false;
};

std::vector<AliasCase> AliasCases() {
    // x as a float and a half pair that grow with x: 1.0 + x/8 (for x < 8, and on upwards in
    // order) and 1.0 + x/4 in both halves; x < 2 is then "below 1.25" and "below 1.5".
    const uint64_t floatOfX = IscaddR(5, kX, 6, 20);
    const uint64_t halvesOfX[] = {IscaddR(5, kX, 6, 8), IscaddR(5, 5, 5, 16)};
    return {
        {"ISETP.LT.U32.AND P0, P1, x, 2, P0", {IsetpI(0, 1, kX, 2, 1, 0)}},
        {"FSETP.LT.AND P0, P1, float(x), 1.25, P0",
         {Mov32i(6, 0x3F800000), floatOfX, Word(Id::FsetpI, At(3, 0) | At(0, 1) | Ra(5) | Imm20(0x3FA00) | At(48, 1) | At(39, 0))}},
        {"PSETP.AND.AND P0, P1, (x < 2), PT, P0",
         {IsetpI(2, kPT, kX, 2, 1, kPT),
          Word(Id::Psetp, At(3, 0) | At(0, 1) | At(12, 2) | At(29, kPT) | At(39, 0))}},
        {"CSETP.LT.AND P0, P1, CC (of x - 2), P0",
         {Word(Id::Iadd32i, Rd(7) | Ra(kX) | Imm32(0xFFFFFFFEu) | Bit(52)),
          Word(Id::Csetp, At(3, 0) | At(0, 1) | At(8, 9) | At(39, 0))}},
        {"HSETP2.LT.H_AND P0, P1, halves(x), 1.5, P0",
         {Mov32i(6, 0x3C00), halvesOfX[0], halvesOfX[1],
          Word(Id::Hsetp2I, At(3, 0) | At(0, 1) | Ra(5) | At(20, 0xF8) | At(30, 0xF8) | At(49, 1) | Bit(53) | At(39, 0))}},
        {"VSETP.LT.U32.AND P0, P1, x, 2, P0",
         {Word(Id::Vsetp, At(3, 0) | At(0, 1) | Ra(kX) | At(20, 2) | At(36, 6) | At(43, 1) | At(39, 0))}},
        {"DSETP.LT.AND P0, P1, double(x), 1.25, P0",
         {Mov32i(6, 0x3FF00000), IscaddR(9, kX, 6, 17), Mov32i(8, 0),
          Word(Id::DsetpI, At(3, 0) | At(0, 1) | Ra(8) | Imm20(0x3FF40) | At(48, 1) | At(39, 0))},
         true},
    };
}

TEST_F(ShadecastExecution, CompareWritingItsSourcePredicateReadsItFirst) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint32_t> expected(kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) {
        const bool odd = (x & 1) != 0, below = x < 2;
        expected[x] = (below && odd ? 1u : 0u) | (!below && odd ? 2u : 0u);
    }
    int index = 0;
    for (const AliasCase& c : AliasCases()) {
        SCOPED_TRACE(c.Name);
        std::vector<uint64_t> ops = Prologue();
        ops.insert(ops.end(), c.Ops.begin(), c.Ops.end());
        ops.push_back(PredicatesToRegister(9));
        ops.push_back(Word(Id::Lop32i, Rd(9) | Ra(9) | Imm32(3)));  // P0 and P1 only
        ops.push_back(Stg32(9, kWordAddress, 0));
        const Translated t = Translate("alias" + std::to_string(index++), ops);
        if (c.NeedsFloat64 && !VulkanCompute::Shared().SupportsFloat64()) continue;
        EXPECT_EQ(Run(t, kInvocations), expected);
    }
}

// VOTE.ANY R9, P0, P0: the ballot in R9 is of the P0 the vote read (the odd lanes of the warp),
// not of the vote's own result.
TEST_F(ShadecastExecution, VoteWritingItsSourcePredicateBallotsTheOldValue) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    const int subgroup = VulkanCompute::Shared().SubgroupSize();
    const uint32_t width = std::min(subgroup, 32);
    if (width < 2) GTEST_SKIP() << "the device's subgroups hold one invocation";
    std::vector<uint64_t> ops = Prologue();
    ops.push_back(Word(Id::Vote, Rd(9) | At(39, 0) | At(45, 0) | At(48, 1)));
    ops.push_back(Stg32(9, kWordAddress, 0));
    const Translated t = Translate("vote", ops, R"(, "subgroup": )" + std::to_string(subgroup));
    const uint32_t lanes = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    EXPECT_EQ(Run(t, kInvocations), std::vector<uint32_t>(kInvocations, 0xAAAAAAAAu & lanes))
        << "warps of " << width << " lanes";
}

// --- The report's storage buffer offset ---

// The address sits at byte 0x110 of constant buffer 0: the report gives 272, and a host that binds
// the buffer found there sees every invocation's store.
TEST_F(ShadecastExecution, StorageBufferIsBoundFromTheAddressTheReportNames) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint64_t> ops = Prologue();
    ops.push_back(IscaddR(9, kX, kX, 3));  // 9x
    ops.push_back(Stg32(9, kWordAddress, 0));
    const Translated t = Translate("storage", ops);
    EXPECT_NE(t.Report.find("\"sbufs\": [\r\n    {\r\n      \"binding\": 1,\r\n      \"slot\": 0,\r\n      \"cb_slot\": 0,\r\n"
                            "      \"cb_offset\": 272,\r\n      \"flags\": 1\r\n    }\r\n  ]"),
              std::string::npos)
        << t.Report;
    std::vector<uint32_t> expected(kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) expected[x] = 9 * x;
    EXPECT_EQ(Run(t, kInvocations), expected);
}

// --- Minimum and maximum by a real predicate ---

double DoubleOf(uint32_t high) { return std::bit_cast<double>(static_cast<uint64_t>(high) << 32); }
uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// P0 (x is odd) selects the minimum, its absence the maximum: FMNMX of 1.0 + x/8 and 1.25, IMNMX
// of x and 20 (signed), and in a program of its own DMNMX of 1.0 + x/8 and 2.5 (run when the
// device has 64-bit floats).
TEST_F(ShadecastExecution, MinimumMaximumBySourcePredicate) {
    FW_REQUIRE_VULKAN();
    ASSERT_TRUE(Tools.Ready());
    std::vector<uint64_t> single = Prologue();
    single.push_back(IscaddR(kWordAddress, kX, kBase, 3));  // two words per invocation
    for (uint64_t op : {Mov32i(6, 0x3F800000), IscaddR(5, kX, 6, 20),
                        Word(Id::FmnmxI, Rd(9) | Ra(5) | Imm20(0x3FA00) | At(39, 0)),
                        Word(Id::ImnmxI, Rd(10) | Ra(kX) | Imm20(20) | At(39, 0) | Bit(48)), Stg32(9, kWordAddress, 0),
                        Stg32(10, kWordAddress, 4)}) {
        single.push_back(op);
    }
    std::vector<uint32_t> expected(2 * kInvocations);
    for (uint32_t x = 0; x < kInvocations; x++) {
        const bool odd = (x & 1) != 0;
        const float f = std::bit_cast<float>(0x3F800000u + (x << 20));
        expected[2 * x] = FloatBits(odd ? std::min(f, 1.25f) : std::max(f, 1.25f));
        expected[2 * x + 1] = odd ? std::min<int32_t>(x, 20) : std::max<int32_t>(x, 20);
    }
    EXPECT_EQ(Run(Translate("fmnmx", single), 2 * kInvocations), expected);

    std::vector<uint64_t> dual = Prologue();
    dual.push_back(IscaddR(kWordAddress, kX, kBase, 3));
    for (uint64_t op : {Mov32i(6, 0x3FF00000), IscaddR(9, kX, 6, 17), Mov32i(8, 0),
                        Word(Id::DmnmxI, Rd(10) | Ra(8) | Imm20(0x40040) | At(39, 0)), Stg32(10, kWordAddress, 0),
                        Stg32(11, kWordAddress, 4)}) {
        dual.push_back(op);
    }
    const Translated doubles = Translate("dmnmx", dual);
    if (!VulkanCompute::Shared().SupportsFloat64()) GTEST_SKIP() << "the device has no 64-bit floats";
    for (uint32_t x = 0; x < kInvocations; x++) {
        const double d = DoubleOf(0x3FF00000u + (x << 17));
        const double r = (x & 1) != 0 ? std::fmin(d, 2.5) : std::fmax(d, 2.5);
        const auto bits = std::bit_cast<uint64_t>(r);
        expected[2 * x] = static_cast<uint32_t>(bits);
        expected[2 * x + 1] = static_cast<uint32_t>(bits >> 32);
    }
    EXPECT_EQ(Run(doubles, 2 * kInvocations), expected);
}

}  // namespace
}  // namespace TvshXlateTests
