/*
 * Checks that the emitter lookup returns a null pointer for the None id, for an id equal to the
 * count and for 0xFFFF.
 */
#include "Kovrin.Graphics.Shader/Instructions/InstEmitterTable.h"

#include <gtest/gtest.h>

using namespace Kovrin::Graphics::Shader;

TEST(InstEmitterTable, NoneAndUnknownIdsHaveNoEmitter) {
    EXPECT_EQ(Instructions::GetInstEmitter(Decoders::InstEmitterId::None), nullptr);
    EXPECT_EQ(Instructions::GetInstEmitter(static_cast<Decoders::InstEmitterId>(Decoders::InstEmitterIdCount)), nullptr);
    EXPECT_EQ(Instructions::GetInstEmitter(static_cast<Decoders::InstEmitterId>(0xFFFF)), nullptr);
}
