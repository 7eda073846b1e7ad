#include <gtest/gtest.h>

#include <vector>

#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/Instruction.h"

using Spv::Generator::GeneratorPool;
using Spv::Generator::Instruction;

TEST(GeneratorPool, HandsOutChunksInOrderAndReusesThemAfterReset) {
    GeneratorPool<Instruction> pool(1000, 200);
    EXPECT_EQ(pool.ChunkCount(), 1u);

    std::vector<Instruction*> firstRun;
    for (int i = 0; i < 201; ++i) {
        firstRun.push_back(pool.Allocate());
    }
    // Objects 0..199 are one array; the 201st starts a second one.
    EXPECT_EQ(firstRun[199], firstRun[0] + 199);
    EXPECT_EQ(pool.ChunkCount(), 2u);
    EXPECT_EQ(firstRun[0]->Opcode, Spv::Op(0));  // pre-built blank
    EXPECT_EQ(firstRun[0]->Id, 0);
    EXPECT_EQ(firstRun[0]->ResultType, nullptr);
    EXPECT_EQ(firstRun[0]->Operands.Count(), 0);

    pool.Reset();
    for (int i = 0; i < 201; ++i) {
        ASSERT_EQ(pool.Allocate(), firstRun[i]) << "object " << i;
    }
    EXPECT_EQ(pool.ChunkCount(), 2u);  // the second array was reused, not made again

    pool.Allocate();
    EXPECT_EQ(pool.ChunkCount(), 2u);
}

TEST(GeneratorPool, GrowsPastTheListCapacity) {
    GeneratorPool<Instruction> pool(1, 2);
    Instruction* first = pool.Allocate();
    for (int i = 0; i < 9; ++i) {
        pool.Allocate();
    }
    EXPECT_EQ(pool.ChunkCount(), 5u);
    EXPECT_EQ(first->Id, 0);  // earlier objects stay where they were
    pool.Reset();
    EXPECT_EQ(pool.Allocate(), first);
}
