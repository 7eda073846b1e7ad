// Modules built on several threads at once, each with its own pools, draw literals from their
// own thread's pool and write the same bytes as a module built alone.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Spv.Generator/Module.h"

using namespace Spv::Generator;
using Lit = LiteralInteger;

namespace {

std::vector<uint8_t> BuildSmallModule(int constants) {
    Module m(0x00010300);
    m.AddCapability(Spv::Capability::Shader);
    Instruction* u32 = m.TypeInt(Lit::From(32), Lit::From(0));
    for (int i = 0; i < constants; ++i) {
        m.Constant(u32, Lit::From(static_cast<uint32_t>(i % 97)));
        std::this_thread::yield();
    }
    return m.Generate();
}

}  // namespace

TEST(ConcurrentModules, EachThreadUsesItsOwnLiteralPool) {
    const std::vector<uint8_t> alone = BuildSmallModule(2000);
    constexpr int Threads = 4;
    std::vector<std::vector<uint8_t>> results(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&results, t] { results[t] = BuildSmallModule(2000); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(results[t], alone) << "thread " << t;
    }
    EXPECT_EQ(LiteralInteger::CurrentPool(), nullptr);
}
