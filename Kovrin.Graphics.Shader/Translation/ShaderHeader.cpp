/*
 * Decodes the program header in one pass: the code is fetched as 64-bit values, split into 32-bit
 * words, and each field is cut out by bit position. Size and stage are checked along the way and
 * failures throw from the constructor, so no partly decoded header reaches a caller.
 */
#include "Kovrin.Graphics.Shader/Translation/ShaderHeader.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"

#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Translation {

namespace {

constexpr int kWordCount = ShaderHeader::SizeInBytes / 4;

// Bits `start` to `start + count - 1` of `word`.
constexpr int Bits(std::uint32_t word, int start, int count) {
    // `count` must stay below 32, as a wider shift is undefined; results then fit a non-negative
    // int. Bits(0xABCD, 4, 8) gives 0xBC.
    return static_cast<int>((word >> start) & ((1u << count) - 1));
}

constexpr bool Bit(std::uint32_t word, int bit) { return ((word >> bit) & 1) != 0; }

}  // namespace

ShaderHeader::ShaderHeader(IGpuAccessor& gpuAccessor, std::uint64_t address) {
    std::vector<std::uint64_t> code = gpuAccessor.GetCode(address, SizeInBytes);
    // Each element holds two words, so at least ten are needed; the copy loop below indexes them
    // without a check.
    if (code.size() * 2 < kWordCount) {
        throw IndexOutOfRangeException("The shader code is shorter than its " + std::to_string(SizeInBytes) +
                                       "-byte program header.");
    }
    std::array<std::uint32_t, kWordCount> words{};
    for (int i = 0; i < kWordCount; i++) {
        // The low half comes first: words 0 and 1 are the low and high halves of code[0].
        words[i] = static_cast<std::uint32_t>(code[i / 2] >> (32 * (i % 2)));
    }

    const std::uint32_t w0 = words[0];
    HeaderType = Bits(w0, 0, 5);
    HeaderVersion = Bits(w0, 5, 5);
    int stage = Bits(w0, 10, 4);
    // Must come before the range check, which would reject 0.
    if (stage == 0) stage = static_cast<int>(ShaderStage::Vertex);
    if (stage < static_cast<int>(ShaderStage::Vertex) || stage > static_cast<int>(ShaderStage::Fragment)) {
        throw ArgumentOutOfRangeException("The program header names stage " + std::to_string(stage) +
                                          ", which is not a graphics stage.");
    }
    Stage = static_cast<ShaderStage>(stage);
    MrtEnable = Bit(w0, 14);
    KillsPixels = Bit(w0, 15);
    DoesGlobalStore = Bit(w0, 16);
    SassVersion = Bits(w0, 17, 4);
    GpPassthrough = Bit(w0, 24);
    DoesLoadOrStore = Bit(w0, 26);
    DoesFp64 = Bit(w0, 27);
    StreamOutMask = Bits(w0, 28, 4);

    ShaderLocalMemoryLowSize = Bits(words[1], 0, 24);
    PerPatchAttributeCount = Bits(words[1], 24, 8);
    ShaderLocalMemoryHighSize = Bits(words[2], 0, 24);
    ThreadsPerInputPrimitive = Bits(words[2], 24, 8);
    ShaderLocalMemoryCrsSize = Bits(words[3], 0, 24);
    OutputTopology = static_cast<Shader::OutputTopology>(Bits(words[3], 24, 4));
    MaxOutputVertexCount = Bits(words[4], 0, 12);
    StoreReqStart = Bits(words[4], 12, 8);
    StoreReqEnd = Bits(words[4], 24, 8);

    for (int i = 0; i < static_cast<int>(ImapTypes.size()); i++) {
        // Entry 5 is bits 8 to 15 of word 7.
        ImapTypes[i] = ImapPixelType(static_cast<std::uint8_t>(words[6 + i / 4] >> (8 * (i % 4))));
    }

    // The whole word is kept, so the int is negative when bit 31, the last component of target 7,
    // is set.
    OmapTargets = static_cast<int>(words[18]);
    OmapSampleMask = Bit(words[19], 0);
    OmapDepth = Bit(words[19], 1);
}

}  // namespace Kovrin::Graphics::Shader::Translation
