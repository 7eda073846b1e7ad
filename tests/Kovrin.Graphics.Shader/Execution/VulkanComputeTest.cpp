// The execution harness itself, with a module written by hand: the guest buffers the constant buffer's
// descriptors name are bound, the constant buffer arrives as the guest wrote it, and every storage
// buffer comes back.

#include <gtest/gtest.h>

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

std::vector<std::uint8_t> Assemble(const char* text) {
    SpvTest::SpirvTools tools;
    std::string messages;
    std::vector<std::uint8_t> module = tools.Assemble(text, messages);
    EXPECT_FALSE(module.empty()) << messages;
    EXPECT_TRUE(tools.Validate(module, messages)) << messages;
    return module;
}

// A job over the add-constant module: guest buffers at 0x1_0000_0000 (input) and 0x1_0000_1000
// (output), their descriptors at words 0 and 4 of constant buffer slot 3, the constant at word 8.
ComputeJob AddConstantJob() {
    ComputeJob job;
    job.Module = Assemble(kAddConstant);
    job.ConstantBuffers = {{0, 1, 3, 0, 0, 0}};
    job.StorageBuffers = {{0, 2, 0, 3, 0, 0}, {0, 3, 1, 3, 4, 1}};
    job.Memory = {{0x100000000ull, {10, 20, 30, 40}}, {0x100001000ull, {0, 0, 0, 0, 0xDEAD}}};
    job.SetDescriptor(3, 0, job.Memory[0]);
    job.SetDescriptor(3, 4, job.Memory[1]);
    job.ConstantBufferWords[3].resize(9);
    job.ConstantBufferWords[3][8] = 1000;
    return job;
}

TEST(VulkanCompute, BindsTheGuestBuffersTheDescriptorsNameAndGivesThemBack) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    EXPECT_EQ(job.Memory[0].Words, (std::vector<std::uint32_t>{10, 20, 30, 40}));
    EXPECT_EQ(job.Memory[1].Words, (std::vector<std::uint32_t>{1010, 1020, 1030, 1040, 0xDEAD}));
}

TEST(VulkanCompute, TwoDescriptorsOfOneGuestBufferShareItsMemory) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    // Both descriptors name the first buffer: the module adds in place.
    job.SetDescriptor(3, 4, job.Memory[0]);
    std::string error;
    ASSERT_TRUE(VulkanCompute::Shared().Run(job, error)) << error;
    EXPECT_EQ(job.Memory[0].Words, (std::vector<std::uint32_t>{1010, 1020, 1030, 1040}));
    EXPECT_EQ(job.Memory[1].Words, (std::vector<std::uint32_t>{0, 0, 0, 0, 0xDEAD}));
}

TEST(VulkanCompute, ReportsDescriptorsThatNameNoGuestBuffer) {
    FW_REQUIRE_VULKAN();
    struct Case {
        const char* Name;
        void (*Break)(ComputeJob&);
        const char* Expected;
    };
    const Case cases[] = {
        {"address outside every buffer", [](ComputeJob& job) { job.ConstantBufferWords[3][0] = 0x5000; },
         "no guest buffer holds the 16 bytes at address 4294987776"},
        {"size past the buffer's end", [](ComputeJob& job) { job.ConstantBufferWords[3][2] = 64; },
         "no guest buffer holds the 64 bytes"},
        {"descriptor past the constant buffer", [](ComputeJob& job) { job.StorageBuffers[0].CbOffset = 100; },
         "constant buffer 3 holds no descriptor at word 100"},
        {"no such constant buffer", [](ComputeJob& job) { job.StorageBuffers[1].CbSlot = 7; },
         "constant buffer 7 holds no descriptor at word 4"},
    };
    for (const Case& c : cases) {
        ComputeJob job = AddConstantJob();
        c.Break(job);
        std::string error;
        EXPECT_FALSE(VulkanCompute::Shared().Run(job, error)) << c.Name;
        EXPECT_NE(error.find(c.Expected), std::string::npos) << c.Name << ": " << error;
    }
}

TEST(VulkanCompute, RefusesAModuleThatIsNotWholeWords) {
    FW_REQUIRE_VULKAN();
    ComputeJob job = AddConstantJob();
    job.Module.pop_back();
    std::string error;
    EXPECT_FALSE(VulkanCompute::Shared().Run(job, error));
    EXPECT_EQ(error, "the module is not a whole number of SPIR-V words");
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
