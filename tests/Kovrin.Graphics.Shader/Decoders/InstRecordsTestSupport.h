#pragma once

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTable.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace InstRecordsTestSupport {

using namespace Kovrin::Graphics::Shader::Decoders;

// `value` placed at bit `lo` of a word.
constexpr uint64_t At(int lo, uint64_t value) { return value << lo; }

// Bits 63-50 of a word, written most significant first.
constexpr uint64_t Top(uint32_t top14) { return uint64_t{top14} << 50; }

// The word read through `Record`, after checking that the table decodes it to that form.
template <class Record>
Record Decode(uint64_t word, InstEmitterId form) {
    EXPECT_EQ(InstTable::GetOp(0, word).Emitter, form)
        << "decoded as " << GetName(InstTable::GetOp(0, word).Emitter) << ", expected " << GetName(form);
    return Record{word};
}

// How integer emitters widen `Imm20`: sign-extended from 20 bits.
constexpr int32_t SignExtend20(uint32_t imm20) { return static_cast<int32_t>(imm20 << 12) >> 12; }

}  // namespace InstRecordsTestSupport
