// The execution harness itself, with a module written by hand: the guest buffers the constant buffer's
// descriptors name are bound, the constant buffer arrives as the guest wrote it, and every storage
// buffer comes back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/Kovrin.Graphics.Shader/CodeGen/Glsl/GlslTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"
#include "tests/Spv.Generator/SpirvTools.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

// out[i] = in[i] + cb[8] for the four invocations of one group: the constant buffer (set 0,
// binding 1) is a block of 4096 four-word vectors, the storage buffers (bindings 2 and 3) runtime
// arrays of words, as the translator declares them.
constexpr const char* kAddConstant = R"(
               OpCapability Shader
               OpMemoryModel Logical GLSL450
               OpEntryPoint GLCompute %main "main" %gid
               OpExecutionMode %main LocalSize 4 1 1
               OpDecorate %gid BuiltIn GlobalInvocationId
               OpDecorate %vec4arr ArrayStride 16
               OpMemberDecorate %CbBlock 0 Offset 0
               OpDecorate %CbBlock Block
               OpDecorate %cb DescriptorSet 0
               OpDecorate %cb Binding 1
               OpDecorate %uintarr ArrayStride 4
               OpMemberDecorate %SbBlock 0 Offset 0
               OpDecorate %SbBlock Block
               OpDecorate %in DescriptorSet 0
               OpDecorate %in Binding 2
               OpDecorate %out DescriptorSet 0
               OpDecorate %out Binding 3
       %void = OpTypeVoid
         %fn = OpTypeFunction %void
       %uint = OpTypeInt 32 0
      %v3uint = OpTypeVector %uint 3
       %v4uint = OpTypeVector %uint 4
     %u4096 = OpConstant %uint 4096
     %vec4arr = OpTypeArray %v4uint %u4096
     %CbBlock = OpTypeStruct %vec4arr
    %pCbBlock = OpTypePointer Uniform %CbBlock
     %pUcb = OpTypePointer Uniform %uint
     %uintarr = OpTypeRuntimeArray %uint
     %SbBlock = OpTypeStruct %uintarr
    %pSbBlock = OpTypePointer StorageBuffer %SbBlock
        %pSb = OpTypePointer StorageBuffer %uint
       %pIn = OpTypePointer Input %v3uint
      %pInU = OpTypePointer Input %uint
         %c0 = OpConstant %uint 0
         %c2 = OpConstant %uint 2
        %gid = OpVariable %pIn Input
         %cb = OpVariable %pCbBlock Uniform
         %in = OpVariable %pSbBlock StorageBuffer
        %out = OpVariable %pSbBlock StorageBuffer
       %main = OpFunction %void None %fn
      %entry = OpLabel
        %pgx = OpAccessChain %pInU %gid %c0
          %x = OpLoad %uint %pgx
        %pcb = OpAccessChain %pUcb %cb %c0 %c2 %c0
          %k = OpLoad %uint %pcb
        %pin = OpAccessChain %pSb %in %c0 %x
          %v = OpLoad %uint %pin
        %sum = OpIAdd %uint %v %k
       %pout = OpAccessChain %pSb %out %c0 %x
               OpStore %pout %sum
               OpReturn
               OpFunctionEnd
)";

// Checks with EXPECT rather than ASSERT because a function that returns a value cannot use ASSERT,
// which returns nothing. A text that fails to assemble or validate therefore marks the test as
// failed, but the caller still gets the module, which may be empty.
std::vector<std::uint8_t> Assemble(const char* text) {
    SpvTest::SpirvTools tools;
    std::string messages;
    std::vector<std::uint8_t> module = tools.Assemble(text, messages);
    EXPECT_FALSE(module.empty()) << messages;
    EXPECT_TRUE(tools.Validate(module, messages)) << messages;
    return module;
}

// A job over the add-constant module: guest buffers at 0x1_0000_0000 (input) and 0x1_0000_1000
// (output), their descriptors at words 0 and 4 (bytes 0 and 16) of constant buffer slot 3, the
// constant at word 8.
ComputeJob AddConstantJob() {
    // Every call builds a fresh job, so a test may change descriptors, memory or the module
    // without touching another test's job.
    ComputeJob job;
    job.Module = Assemble(kAddConstant);
    // The fields run set, binding, guest slot, then the slot and byte offset of the descriptor.
    // Guest constant buffer 3 therefore goes to set 0, binding 1, where the module declares its
    // uniform block; the descriptor fields stay 0 for a constant buffer.
    job.ConstantBuffers = {{0, 1, 3, 0, 0, 0}};
    // Here the fourth and fifth fields matter: both descriptors lie in constant buffer 3, at bytes
    // 0 and 16, and the buffers go to bindings 2 and 3. The last field is the flags, 1 for the
    // buffer that the module writes.
    job.StorageBuffers = {{0, 2, 0, 3, 0, 0}, {0, 3, 1, 3, 16, 1}};
    // Both addresses lie above 4 GiB, so the high word of each descriptor is 1 and a lookup by the
    // low word alone would fail. The module writes four words; the fifth word of the output,
    // 0xDEAD, shows whether the copy back keeps what the dispatch did not write.
    job.Memory = {{0x100000000ull, {10, 20, 30, 40}}, {0x100001000ull, {0, 0, 0, 0, 0xDEAD}}};
    // Writes words 0 to 2 as 0, 1 and 16: low half, high half and the size of four words in bytes.
    // The next call writes words 4 to 6 as 0x1000, 1 and 20. The sizes come from the buffers as
    // they are now, so the memory must be filled first.
    job.SetDescriptor(3, 0, job.Memory[0]);
    job.SetDescriptor(3, 4, job.Memory[1]);
    // The descriptors reach no further than word 6, so the buffer has to grow to nine words before
    // word 8 can be set. Growing keeps the descriptor words already there.
    job.ConstantBufferWords[3].resize(9);
    // Word 8 is the first component of vector 2 (8 / 4 = 2), which the module reads through the
    // indexes 2 and 0 of its array of four-word vectors.
    job.ConstantBufferWords[3][8] = 1000;
    return job;
}

TEST(VulkanCompute, BindsTheGuestBuffersTheDescriptorsNameAndGivesThemBack) {
    // This has to stand in the test body itself, because the skip works by returning from the
    // function it is in; in a helper, the test would go on without a device.
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    // The input is bound as a storage buffer too and so is copied back as well; it must come back
    // unchanged.
    EXPECT_EQ(job.Memory[0].Words, (std::vector<std::uint32_t>{10, 20, 30, 40}));
    EXPECT_EQ(job.Memory[1].Words, (std::vector<std::uint32_t>{1010, 1020, 1030, 1040, 0xDEAD}));
}

// If each descriptor got a separate copy of the guest buffer, the untouched copy at binding 2
// could overwrite the sums when both are copied back. The test passes only when the words written
// through binding 3 are the ones that remain.
TEST(VulkanCompute, TwoDescriptorsOfOneGuestBufferShareItsMemory) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    // Both descriptors name the first buffer: the module adds in place.
    job.SetDescriptor(3, 4, job.Memory[0]);
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    // Each invocation reads and writes just its own word, so adding in place does not depend on
    // the order of the invocations: word 0 becomes 10 + 1000.
    EXPECT_EQ(job.Memory[0].Words, (std::vector<std::uint32_t>{1010, 1020, 1030, 1040}));
    // No descriptor names the second buffer any more, so it keeps its zeros and its last word.
    EXPECT_EQ(job.Memory[1].Words, (std::vector<std::uint32_t>{0, 0, 0, 0, 0xDEAD}));
}

TEST(VulkanCompute, ReportsDescriptorsThatNameNoGuestBuffer) {
    FW_REQUIRE_VULKAN();
    struct Case {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // job to damage as its argument.
        void (*Break)(ComputeJob&);
        const char* Expected;
    };
    // The first case replaces the low address word and leaves the high word at 1, so the address
    // is 0x100005000, or 4294967296 + 20480 = 4294987776. The second asks for 64 bytes of a
    // 16-byte buffer. The third looks at byte 100 of a constant buffer of nine words (36 bytes).
    // The fourth names a slot without contents and keeps the offset 16 of the second descriptor.
    const Case cases[] = {
        {"address outside every buffer", [](ComputeJob& job) { job.ConstantBufferWords[3][0] = 0x5000; },
         "no guest buffer holds the 16 bytes at address 4294987776"},
        {"size past the buffer's end", [](ComputeJob& job) { job.ConstantBufferWords[3][2] = 64; },
         "no guest buffer holds the 64 bytes"},
        {"descriptor past the constant buffer", [](ComputeJob& job) { job.StorageBuffers[0].CbOffset = 100; },
         "constant buffer 3 holds no descriptor at byte 100"},
        {"no such constant buffer", [](ComputeJob& job) { job.StorageBuffers[1].CbSlot = 7; },
         "constant buffer 7 holds no descriptor at byte 16"},
    };
    for (const Case& c : cases) {
        // The job is made anew for each case, so that one case's damage cannot cause the error
        // expected of the next.
        ComputeJob job = AddConstantJob();
        c.Break(job);
        std::string error;
        EXPECT_FALSE(VulkanCompute::Shared().Run(job, error)) << c.Name;
        // Looks for a part of the message, since some cases give just its beginning.
        EXPECT_NE(error.find(c.Expected), std::string::npos) << c.Name << ": " << error;
    }
}

// The buffers of AddConstantJob as the translator program's report lists them: the address of the
// output buffer is at byte 16 of constant buffer 3.
constexpr const char* kAddConstantReport = R"({
  "key": "add",
  "stage": "cs",
  "notes": [],
  "cbufs": [{"binding": 1, "slot": 3}],
  "sbufs": [
    {"binding": 2, "slot": 0, "cb_slot": 3, "cb_offset": 0, "flags": 0},
    {"binding": 3, "slot": 1, "cb_slot": 3, "cb_offset": 16, "flags": 1}
  ],
  "textures": [],
  "images": []
})";

TEST(VulkanCompute, BindsTheBuffersAReportNamesByTheByteOffsetOfTheirAddress) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    // Drops the lists written by hand but keeps the memory and the constant buffer words, so the
    // run below can find its buffers only through what the report gives.
    job.ConstantBuffers.clear();
    job.StorageBuffers.clear();
    std::string error;
    ASSERT_TRUE(job.BindReportBuffers(kAddConstantReport, error)) << error;
    // Stops the test here if the count is wrong, because the next lines index the second entry.
    ASSERT_EQ(job.StorageBuffers.size(), 2u);
    EXPECT_EQ(job.StorageBuffers[1].CbOffset, 16);
    EXPECT_EQ(job.StorageBuffers[1].Flags, 1u);
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    EXPECT_EQ(job.Memory[1].Words, (std::vector<std::uint32_t>{1010, 1020, 1030, 1040, 0xDEAD}));
}

// Needs no Vulkan device, since binding a report just reads text and fills the job's lists.
TEST(VulkanCompute, RefusesTextThatIsNoReport) {
    // Changes the first occurrence of `from` in the good report. `from` must occur there exactly,
    // spaces included: otherwise `find` gives npos and `replace` throws std::out_of_range.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string text = kAddConstantReport;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The first text is valid JSON but an array, the second is cut off. The numbers 65536 and 18
    // are each one past the greatest value allowed, and the quoted "16" has the right value but
    // the wrong type. The last case puts a number where an entry object belongs.
    const std::pair<std::string, std::string> cases[] = {
        {"[1, 2]", "the report is no JSON object"},
        {"{\"cbufs\": [", "the report is no JSON object"},
        {replaced("\"sbufs\"", "\"buffers\""), "the report has no array \"sbufs\""},
        {replaced("\"cb_offset\": 16", "\"cb_offset\": 65536"), "no \"cb_offset\" from 0 to 65535"},
        {replaced("\"cb_offset\": 16", "\"cb_offset\": \"16\""), "no \"cb_offset\" from 0 to 65535"},
        {replaced("\"cb_slot\": 3, \"cb_offset\": 0", "\"cb_slot\": 18, \"cb_offset\": 0"),
         "no \"cb_slot\" from 0 to 17"},
        {replaced("{\"binding\": 1, \"slot\": 3}", "7"), "a \"cbufs\" entry of the report is no object"},
    };
    for (const auto& [text, expected] : cases) {
        ComputeJob job;
        std::string error;
        EXPECT_FALSE(job.BindReportBuffers(text, error)) << text;
        EXPECT_NE(error.find(expected), std::string::npos) << text << "\n" << error;
        // In the cases that damage the second "sbufs" entry the first one is still good, so this
        // also checks that a report is taken whole or not at all.
        EXPECT_TRUE(job.StorageBuffers.empty());
    }
}

TEST(VulkanCompute, RefusesAModuleThatIsNotWholeWords) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    // SPIR-V is a stream of four-byte words, so one byte less leaves a size that is no multiple of
    // four.
    job.Module.pop_back();
    std::string error;
    EXPECT_FALSE(VulkanCompute::Shared().Run(job, error));
    EXPECT_EQ(error, "the module is not a whole number of SPIR-V words");
}

// One invocation per texel of a 4x4 grid reads every kind of texture binding and writes what it
// read into a storage texel buffer of RGBA32F texels; the storage image of counts is read and
// written in place.
constexpr const char* kTextureKinds = R"(#version 450
layout(local_size_x = 4, local_size_y = 4) in;
layout(set = 0, binding = 1) uniform samplerBuffer texels;
layout(set = 0, binding = 2) uniform sampler2DArray layered;
layout(set = 0, binding = 3, r32ui) uniform uimage2D counts;
layout(set = 0, binding = 4, rgba32f) uniform writeonly imageBuffer results;
layout(set = 0, binding = 5) uniform samplerCube faces;
layout(set = 0, binding = 6) uniform usampler3D volume;
layout(set = 0, binding = 7) uniform texture2D plain;
layout(set = 0, binding = 8) uniform sampler nearest;
void main() {
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    int i = p.y * 4 + p.x;
    imageStore(counts, p, imageLoad(counts, p) + uvec4(texelFetch(texels, i).x));
    imageStore(results, i, textureLod(layered, vec3((vec2(p) + 0.5) / 4.0, 1.0), 0.0));
    imageStore(results, 16 + i, texelFetch(layered, ivec3(p / 2, 0), 1));
    if (i < 6) {
        vec3 directions[6] = vec3[](vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0),
                                    vec3(0, 0, 1), vec3(0, 0, -1));
        imageStore(results, 32 + i, textureLod(faces, directions[i], 0.0));
    }
    imageStore(results, 38 + i, vec4(texelFetch(volume, ivec3(p.x & 1, p.y & 1, p.x >> 1), 0)));
    imageStore(results, 54 + i, textureLod(sampler2D(plain, nearest), (vec2(p) + 0.5) / 4.0, 0.0));
    // The CPU driver's size query takes one level for all the invocations it runs together.
    for (int level = 0; level < 3; level++) {
        imageStore(results, 70 + level, vec4(textureSize(layered, level), textureQueryLevels(layered)));
    }
}
)";

// Copies the values as they lie in memory, giving `sizeof(T)` bytes for each: 16 floats make 64
// bytes. T must be trivially copyable, and the bytes have the host's order.
template <typename T>
std::vector<std::uint8_t> Bytes(const std::vector<T>& values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Byte c of texel (x, y) of `layer` at `level` of the layered RGBA8 texture.
std::uint8_t LayeredByte(std::uint32_t level, std::uint32_t layer, std::uint32_t x, std::uint32_t y, int c) {
    // Within a 4x4 level of two layers, x adds at most 6, y at most 24 and the layer at most 32,
    // so each texel of each level starts at a different value and a read from the wrong place
    // shows. Single bytes can still repeat: c = 2 at x = 0 equals c = 0 at x = 1. The greatest
    // value is 163, at level 2, layer 1 (128 + 32 + 3), which fits a byte.
    return static_cast<std::uint8_t>(level * 64 + layer * 32 + y * 8 + x * 2 + c);
}

TEST(VulkanCompute, BindsEveryKindOfTextureAndGivesTheWrittenOnesBack) {
    FW_REQUIRE_VULKAN();
    Glslang glslang;
    std::string messages;
    ComputeJob job;
    job.Module = glslang.Compile(kTextureKinds, ShaderStage::Compute, messages);
    ASSERT_FALSE(job.Module.empty()) << messages;

    std::vector<float> texelValues(16);
    // Whole numbers, so the shader's conversion to unsigned integers before it adds them to the
    // counts loses nothing.
    for (int i = 0; i < 16; i++) texelValues[i] = 100.0f + 3.0f * i;
    GuestTexture texels = GuestTexture::TexelBuffer(TextureFormat::R32Float, 16);
    texels.Bytes = Bytes(texelValues);

    GuestTexture layered =
        GuestTexture::Image(SamplerType::Texture2D | SamplerType::Array, TextureFormat::R8G8B8A8Unorm, 4, 4, 1, 2, 3);
    // The loops below write through offsets, so the bytes must exist first. Levels of 4x4, 2x2 and
    // 1x1 make 21 texels per layer, which for two layers of four bytes each gives 168 bytes.
    layered.Bytes.resize(layered.TotalBytes());
    for (std::uint32_t level = 0; level < 3; level++) {
        for (std::uint32_t layer = 0; layer < 2; layer++) {
            // The size halves with each level (4, 2, 1), so the loops visit exactly the texels
            // that the level has.
            const auto size = layered.LevelSize(level);
            for (std::uint32_t y = 0; y < size[1]; y++) {
                for (std::uint32_t x = 0; x < size[0]; x++) {
                    for (int c = 0; c < 4; c++) {
                        layered.Bytes[layered.TexelOffset(level, layer, x, y) + c] = LayeredByte(level, layer, x, y, c);
                    }
                }
            }
        }
    }

    std::vector<std::uint32_t> countValues(16);
    for (std::uint32_t i = 0; i < 16; i++) countValues[i] = 1000 + i;
    GuestTexture counts = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32Uint, 4, 4);
    counts.Bytes = Bytes(countValues);

    // The shader's parts fill 73 texels: 16 samples, 16 fetches, 6 cube faces, 16 volume reads, 16
    // separate samples and 3 sizes, starting at 0, 16, 32, 38, 54 and 70. No expected result is
    // negative, so a texel still at -1 was never written.
    GuestTexture results = GuestTexture::TexelBuffer(TextureFormat::R32G32B32A32Float, 73);
    results.Bytes = Bytes(std::vector<float>(4 * 73, -1.0f));

    GuestTexture faces = GuestTexture::Image(SamplerType::TextureCube, TextureFormat::R8G8B8A8Unorm, 1, 1, 1, 6);
    // A face is a single texel, so appending four bytes per face gives the tightly packed layout.
    // The layers follow the cube order +X, -X, +Y, -Y, +Z, -Z, the same as the shader's
    // `directions`.
    for (std::uint8_t face = 0; face < 6; face++) {
        faces.Bytes.insert(faces.Bytes.end(), {static_cast<std::uint8_t>(face * 40 + 10),
                                               static_cast<std::uint8_t>(face * 40 + 11),
                                               static_cast<std::uint8_t>(face * 40 + 12), 255});
    }

    std::vector<std::uint32_t> volumeValues(8);
    for (std::uint32_t i = 0; i < 8; i++) volumeValues[i] = 7000 + i;
    GuestTexture volume = GuestTexture::Image(SamplerType::Texture3D, TextureFormat::R32Uint, 2, 2, 2);
    volume.Bytes = Bytes(volumeValues);

    std::vector<float> plainValues(64);
    // The integer division gives the texel's index and the rest the component: i = 6 gives 1 + 2 *
    // 0.25 = 1.5. Quarters are exact in binary, so the results can be compared without rounding.
    for (int i = 0; i < 64; i++) plainValues[i] = i / 4 + (i % 4) * 0.25f;
    GuestTexture plain = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32G32B32A32Float, 4, 4);
    plain.Bytes = Bytes(plainValues);

    // The order matters: the bindings below and the checks after the run use these indexes. The
    // job holds copies, so results are read from `job.Textures`, not from the local variables.
    job.Textures = {texels, layered, counts, results, faces, volume, plain};
    // Each entry gives set, binding, kind and texture indexes, and must agree with the shader's
    // layout. The last two both take texture 6: binding 7 its image, binding 8 its sampler
    // settings, here the default nearest filtering and clamping, which the shader joins into one
    // sampler.
    job.TextureBindings = {{0, 1, DescriptorKind::UniformTexelBuffer, {0}},
                           {0, 2, DescriptorKind::CombinedImageSampler, {1}},
                           {0, 3, DescriptorKind::StorageImage, {2}},
                           {0, 4, DescriptorKind::StorageTexelBuffer, {3}},
                           {0, 5, DescriptorKind::CombinedImageSampler, {4}},
                           {0, 6, DescriptorKind::CombinedImageSampler, {5}},
                           {0, 7, DescriptorKind::SampledImage, {6}},
                           {0, 8, DescriptorKind::Sampler, {6}}};
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;

    std::vector<std::uint32_t> newCounts(16);
    // The counts are 16 words, hence 64 bytes.
    std::memcpy(newCounts.data(), job.Textures[2].Bytes.data(), 64);
    std::vector<float> read(4 * 73);
    std::memcpy(read.data(), job.Textures[3].Bytes.data(), read.size() * 4);
    // An 8-bit channel arrives as a float near n / 255, so it is scaled and rounded to recover the
    // integer n.
    auto unorm = [](float value) { return static_cast<int>(std::lround(value * 255.0f)); };
    for (std::uint32_t y = 0; y < 4; y++) {
        for (std::uint32_t x = 0; x < 4; x++) {
            const std::uint32_t i = y * 4 + x;
            // The old count plus the texel buffer's value: for i = 5 that is 1005 + 115 = 1120.
            EXPECT_EQ(newCounts[i], 1000 + i + 100 + 3 * i) << i;
            for (int c = 0; c < 4; c++) {
                // The shader samples at texel centres with nearest filtering, so it gets one texel
                // of layer 1 unblended. The fetch below reads level 1 of layer 0, where each 2x2
                // block of invocations shares a texel.
                EXPECT_EQ(unorm(read[4 * i + c]), LayeredByte(0, 1, x, y, c)) << "sample " << i << "." << c;
                EXPECT_EQ(unorm(read[4 * (16 + i) + c]), LayeredByte(1, 0, x / 2, y / 2, c)) << "fetch " << i << "." << c;
                EXPECT_EQ(read[4 * (54 + i) + c], plainValues[4 * i + c]) << "separate " << i << "." << c;
            }
            // Repeats the shader's coordinates (x & 1, y & 1, x >> 1) and turns them into an index
            // by slice, row and column. For x = 3 and y = 1, z is 1 and the index (2 + 1) * 2 + 1
            // = 7, so the value is 7007.
            const std::uint32_t z = x >> 1, texel = (z * 2 + (y & 1)) * 2 + (x & 1);
            EXPECT_EQ(read[4 * (38 + i)], static_cast<float>(7000 + texel)) << "volume " << i;
        }
    }
    for (int level = 0; level < 3; level++) {
        // Takes the four floats of one texel: width, height, layers and number of levels. Level 1
        // gives 2, 2, 2, 3, as the layers do not shrink with the level.
        const std::vector<float> size(read.begin() + 4 * (70 + level), read.begin() + 4 * (71 + level));
        EXPECT_EQ(size, (std::vector<float>{4.0f / (1 << level), 4.0f / (1 << level), 2, 3})) << "level " << level;
    }
    for (int face = 0; face < 6; face++) {
        // Compares the three colour channels, which tell the faces apart; alpha is 255 on each of
        // them.
        for (int c = 0; c < 3; c++) EXPECT_EQ(unorm(read[4 * (32 + face) + c]), face * 40 + 10 + c) << "face " << face;
    }
}

TEST(VulkanCompute, RefusesTexturesItCannotMakeAsDescribed) {
    FW_REQUIRE_VULKAN();
    Glslang glslang;
    std::string messages;
    const std::vector<std::uint8_t> module = glslang.Compile(kTextureKinds, ShaderStage::Compute, messages);
    ASSERT_FALSE(module.empty()) << messages;
    struct Case {
        const char* Name;
        GuestTexture Texture;
        DescriptorKind Kind;
        const char* Expected;
    };
    // Each row must be refused for its own reason. The multisampled one has a 2D type, one level
    // and a sampled kind, so what remains to refuse is its 8-bit components.
    const Case cases[] = {
        {"contents of the wrong size", GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32Uint, 4, 4),
         DescriptorKind::StorageImage, "texture 0 holds 3 bytes instead of 64"},
        {"a cube of five faces", GuestTexture::Image(SamplerType::TextureCube, TextureFormat::R8G8B8A8Unorm, 1, 1, 1, 5),
         DescriptorKind::CombinedImageSampler, "six layers per cube"},
        {"an image bound as a texel buffer", GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32Float, 4, 4),
         DescriptorKind::UniformTexelBuffer, "is an image bound as a texel buffer"},
        {"no format", GuestTexture::Image(SamplerType::Texture2D, TextureFormat::Unknown, 4, 4),
         DescriptorKind::CombinedImageSampler, "no Vulkan format for Unknown"},
        {"a depth texture bound as a storage image", [] {
             // `Image` has no parameter for depth comparison, so a lambda called on the spot sets
             // the flag and gives the finished texture to the table.
             GuestTexture depth = GuestTexture::Image(SamplerType::Texture2D, TextureFormat::R32Float, 4, 4);
             depth.DepthCompare = true;
             return depth;
         }(), DescriptorKind::StorageImage, "a depth texture is a sampled image of R32Float depths"},
        {"a multisampled image of bytes",
         GuestTexture::Image(SamplerType::Texture2D | SamplerType::Multisample, TextureFormat::R8G8B8A8Unorm, 4, 4),
         DescriptorKind::CombinedImageSampler, "a multisampled image is a sampled 2D image of one level"},
    };
    for (const Case& c : cases) {
        ComputeJob job;
        job.Module = module;
        job.Textures = {c.Texture};
        // Three bytes are too few for 4x4 texels of four bytes, which need 64. The depth texture
        // is bound as a storage image and gets them too, yet its expected message is about depth,
        // so that check has to come before the one on the size.
        if (c.Kind == DescriptorKind::StorageImage) job.Textures[0].Bytes = {1, 2, 3};
        // Binds one texture at binding 1 whatever its kind, without regard to what the module
        // declares there; the expected message must be about the texture itself.
        job.TextureBindings = {{0, 1, c.Kind, {0}}};
        std::string error;
        EXPECT_FALSE(VulkanCompute::Shared().Run(job, error)) << c.Name;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << c.Name << ": " << error;
    }
}

TEST(VulkanCompute, TheKindOfAReportedTextureFollowsItsTypeAndSeparation) {
    struct Case {
        TextureDescriptor Descriptor;
        bool Image;
        DescriptorKind Expected;
    };
    // The trailing true marks a separate entry: with an image type it becomes a sampled image,
    // with type None a sampler. The same type gives different kinds by `Image`: TextureBuffer is a
    // uniform texel buffer as a texture and a storage texel buffer as an image.
    const Case cases[] = {
        {{0, 1, SamplerType::Texture2D}, false, DescriptorKind::CombinedImageSampler},
        {{0, 1, SamplerType::TextureCube | SamplerType::Array}, false, DescriptorKind::CombinedImageSampler},
        {{0, 1, SamplerType::TextureBuffer}, false, DescriptorKind::UniformTexelBuffer},
        {{0, 1, SamplerType::Texture2D, {}, 0, 0, 1, true}, false, DescriptorKind::SampledImage},
        {{0, 1, SamplerType::None, {}, 0, 0, 1, true}, false, DescriptorKind::Sampler},
        {{0, 1, SamplerType::Texture3D}, true, DescriptorKind::StorageImage},
        {{0, 1, SamplerType::TextureBuffer}, true, DescriptorKind::StorageTexelBuffer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KindOf(c.Descriptor, c.Image), c.Expected) << SamplerTypeExtensions::Name(c.Descriptor.Type);
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
