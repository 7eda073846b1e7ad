// Texture and image operations of every kind, made as IR, structured and generated: every module
// passes spirv-val whatever flags the operation carries, and the generated text shows the operand
// assembly (NaN guard, depth-reference quantisation, explicit levels outside fragment shaders,
// queries an image type does not have).

#include <gtest/gtest.h>

#include <bit>
#include <regex>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::TextureFlags;
using IR::TextureOperation;

bool Has(const std::string& text, const std::string& needle) { return text.find(needle) != std::string::npos; }

// Appends IR texture and image operations with their sources in the order the generators read
// them; each operation gets a binding of its own.
class TextureProgram {
public:
    explicit TextureProgram(ShaderStage stage)
        : H(stage == ShaderStage::Compute ? Translation::ShaderDefinitions(ShaderStage::Compute, 1, 1, 1)
                                          : GraphicsDefinitions(stage)) {}

    SpirvHarness H;

    static bool HasFlag(TextureFlags flags, TextureFlags flag) { return (flags & flag) != TextureFlags::None; }
    static bool HasType(SamplerType type, SamplerType flag) { return (type & flag) != SamplerType::None; }

    // A sample, fetch or gather: coordinates, depth reference, gradients, sample or level,
    // offsets, bias, gathered component.
    // `mask` selects the result's components (one for depth comparisons that are not gathers).
    void Sample(SamplerType type, TextureFlags flags, TextureFormat format = TextureFormat::Unknown, int mask = 0x4) {
        const int dims = SamplerTypeExtensions::get_Dimensions(type);
        const bool isArray = HasType(type, SamplerType::Array);
        const bool isShadow = HasType(type, SamplerType::Shadow);
        std::vector<IR::Operand*> sources;
        for (int i = 0; i < dims + (isArray ? 1 : 0); i++) sources.push_back(Reg());
        if (isShadow) sources.push_back(Reg());
        if (HasFlag(flags, TextureFlags::Derivatives)) {
            for (int i = 0; i < dims * 2; i++) sources.push_back(Reg());
        }
        if (HasType(type, SamplerType::Multisample) || HasFlag(flags, TextureFlags::LodLevel)) sources.push_back(Reg());
        if (HasFlag(flags, TextureFlags::Offset)) {
            for (int i = 0; i < dims; i++) sources.push_back(H.B.Const(i - 1));
        } else if (HasFlag(flags, TextureFlags::Offsets)) {
            for (int i = 0; i < dims * 4; i++) sources.push_back(H.B.Const(i % 3));
        }
        if (HasFlag(flags, TextureFlags::LodBias)) sources.push_back(Reg());
        if (HasFlag(flags, TextureFlags::Gather) && !isShadow) sources.push_back(H.B.Const(1));
        Add(IR::Instruction::TextureSample, type, format, flags, mask, sources, std::popcount(static_cast<unsigned>(mask)));
    }

    void Query(IR::Instruction inst, SamplerType type, int index) {
        std::vector<IR::Operand*> sources;
        const int count = inst == IR::Instruction::Lod ? SamplerTypeExtensions::get_Dimensions(type) : 1;
        for (int i = 0; i < count; i++) sources.push_back(Reg());
        Add(inst, type, TextureFormat::Unknown, TextureFlags::None, index, sources, 1);
    }

    // A storage image load (mask `index`), store (`values` data sources) or atomic (`flags`).
    void Image(IR::Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, int index,
               int values) {
        std::vector<IR::Operand*> sources;
        const int coords = SamplerTypeExtensions::get_Dimensions(type) + (HasType(type, SamplerType::Array) ? 1 : 0);
        for (int i = 0; i < coords + values; i++) sources.push_back(Reg());
        const int dests = inst == IR::Instruction::ImageLoad    ? std::popcount(static_cast<unsigned>(index))
                          : inst == IR::Instruction::ImageAtomic ? 1
                                                                 : 0;
        Add(inst, type, format, flags, index, sources, dests);
    }

    std::vector<uint8_t> Generate() {
        H.B.Return();
        return H.Generate();
    }

private:
    // A local holding a small value (the bits of 0.5 as a float, or 1 as an integer, alike).
    IR::Operand* Reg() {
        IR::Operand* local = H.B.Local();
        H.B.Op(IR::Instruction::Copy, local, {H.B.Const(nextRegister_++ % 2 == 0 ? 0x3F000000 : 1)});
        return local;
    }

    void Add(IR::Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags, int index,
             const std::vector<IR::Operand*>& sources, int destCount) {
        const int handle = 0x10 + nextHandle_++;
        auto& resources = H.Structuring.Resources;
        if (!IR::InstructionExtensions::IsImage(inst)) {
            H.Structuring.Accessor.SamplerFormats[{handle, 2}] = format;
        }
        const SetBindingPair binding = resources.GetTextureOrImageBinding(inst, type, format, flags, 2, handle);
        std::vector<IR::Operand*> dests;
        for (int i = 0; i < destCount; i++) dests.push_back(H.B.Local());
        H.B.Append(TextureOperation::New(inst, type, format, flags, binding.SetIndex, binding.Binding, index, dests,
                                         sources));
        // Results that nothing reads are not kept: every one goes to a word of a storage buffer.
        for (IR::Operand* dest : dests) {
            if (storageBinding_ < 0) {
                int binding = 0;
                EXPECT_TRUE(resources.TryGetStorageBufferBinding(0, 0, true, binding));
                storageBinding_ = binding;
            }
            H.B.Op(IR::Instruction::Store, nullptr,
                   {H.B.Const(storageBinding_), H.B.Const(0), H.B.Const(nextWord_++), dest})
                ->StorageKind = IR::StorageKind::StorageBuffer;
        }
    }

    int storageBinding_ = -1;
    int nextWord_ = 0;

    int nextRegister_ = 0;
    int nextHandle_ = 0;
};

// The texture types a sample can name: every dimension with its array and depth forms.
std::vector<SamplerType> SampledTypes() {
    std::vector<SamplerType> types;
    for (SamplerType base : {SamplerType::Texture1D, SamplerType::Texture2D, SamplerType::Texture3D,
                             SamplerType::TextureCube}) {
        for (int variant = 0; variant < 4; variant++) {
            SamplerType type = base;
            if ((variant & 1) != 0) type |= SamplerType::Array;
            if ((variant & 2) != 0) type |= SamplerType::Shadow;
            if (base == SamplerType::Texture3D && variant != 0) continue;  // no 3D arrays or depth
            types.push_back(type);
        }
    }
    return types;
}

// Every combination of sample flags that a texture of `type` can carry: gathers on 2D and cube
// textures, fetches on everything but cubes (depth fetches included), offsets or four offsets.
std::vector<TextureFlags> FlagCombinations(SamplerType type) {
    const TextureFlags bits[] = {TextureFlags::Gather,  TextureFlags::Derivatives, TextureFlags::IntCoords,
                                 TextureFlags::LodBias, TextureFlags::LodLevel,    TextureFlags::Offset,
                                 TextureFlags::Offsets};
    const SamplerType base = type & SamplerType::Mask;
    std::vector<TextureFlags> result;
    for (int combination = 0; combination < 128; combination++) {
        TextureFlags flags = TextureFlags::None;
        for (int bit = 0; bit < 7; bit++) {
            if ((combination & (1 << bit)) != 0) flags |= bits[bit];
        }
        const bool gather = TextureProgram::HasFlag(flags, TextureFlags::Gather);
        const bool fetch = TextureProgram::HasFlag(flags, TextureFlags::IntCoords);
        if (gather && (fetch || (base != SamplerType::Texture2D && base != SamplerType::TextureCube))) continue;
        if (fetch && base == SamplerType::TextureCube) continue;
        if (TextureProgram::HasFlag(flags, TextureFlags::Offset) && TextureProgram::HasFlag(flags, TextureFlags::Offsets))
            continue;
        result.push_back(flags);
    }
    return result;
}

TEST(SpirvTextureTest, EverySampleFlagCombinationGivesAValidModule) {
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Fragment}) {
        for (SamplerType type : SampledTypes()) {
            TextureProgram program(stage);
            for (TextureFlags flags : FlagCombinations(type)) {
                program.Sample(type, flags);
            }
            EXPECT_TRUE(IsValidModule(program.Generate()))
                << "stage " << static_cast<int>(stage) << ", " << SamplerTypeExtensions::Name(type);
        }
    }
}

TEST(SpirvTextureTest, MultisampleAndBufferFetchesAreValid) {
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Fragment}) {
        TextureProgram program(stage);
        for (TextureFlags extra : {TextureFlags::None, TextureFlags::LodLevel, TextureFlags::Offset}) {
            program.Sample(SamplerType::Texture2D | SamplerType::Multisample, TextureFlags::IntCoords | extra);
            program.Sample(SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array,
                           TextureFlags::IntCoords | extra);
        }
        program.Sample(SamplerType::TextureBuffer, TextureFlags::IntCoords);
        program.Sample(SamplerType::TextureBuffer, TextureFlags::IntCoords | TextureFlags::LodLevel);
        EXPECT_TRUE(IsValidModule(program.Generate())) << static_cast<int>(stage);
    }
}

// Integer textures give their texels as float bits.
TEST(SpirvTextureTest, IntegerTexturesAreReinterpreted) {
    TextureProgram program(ShaderStage::Fragment);
    program.Sample(SamplerType::Texture2D, TextureFlags::None, TextureFormat::R32Uint);
    program.Sample(SamplerType::Texture2D, TextureFlags::IntCoords, TextureFormat::R32Sint);
    const auto module = program.Generate();
    ASSERT_TRUE(IsValidModule(module));
    const std::string text = Disassembly(module);
    EXPECT_TRUE(Has(text, "OpBitcast")) << text;
}

// A depth comparison that is not a gather gives one value: each component the operation asks
// for receives it, so the operation's vector is made of that value alone.
TEST(SpirvTextureTest, DepthComparisonsFillEveryAskedComponent) {
    for (int mask : {0x1, 0x2, 0x3, 0xA, 0x7, 0xF}) {
        TextureProgram program(ShaderStage::Fragment);
        program.Sample(SamplerType::Texture2D | SamplerType::Shadow, TextureFlags::None, TextureFormat::Unknown, mask);
        const auto module = program.Generate();
        ASSERT_TRUE(IsValidModule(module)) << mask;
        const std::string text = Disassembly(module);
        std::smatch sample;
        ASSERT_TRUE(std::regex_search(text, sample, std::regex("(%\\d+) = OpImageSampleDrefImplicitLod"))) << text;
        const int count = std::popcount(static_cast<unsigned>(mask));
        // One value alone is stored as it is; several make a vector of that value only.
        std::string repeated = " " + sample[1].str();
        for (int i = 1; i < count; i++) repeated += " " + sample[1].str();
        EXPECT_EQ(std::regex_search(text, std::regex("OpCompositeConstruct %\\d+" + repeated + "\n")), count > 1)
            << mask << "\n" << text;
    }
}

TEST(SpirvTextureTest, QueriesOfEveryTextureTypeAreValid) {
    std::vector<SamplerType> types = SampledTypes();
    types.push_back(SamplerType::TextureBuffer);
    types.push_back(SamplerType::Texture2D | SamplerType::Multisample);
    types.push_back(SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array);
    for (ShaderStage stage : {ShaderStage::Compute, ShaderStage::Fragment}) {
        TextureProgram program(stage);
        for (SamplerType type : types) {
            for (int index = 0; index < 4; index++) {
                program.Query(IR::Instruction::TextureQuerySize, type, index);
            }
            program.Query(IR::Instruction::TextureQuerySamples, type, 0);
            if ((type & SamplerType::Mask) != SamplerType::TextureBuffer &&
                !TextureProgram::HasType(type, SamplerType::Multisample)) {
                program.Query(IR::Instruction::Lod, type, 0);
                program.Query(IR::Instruction::Lod, type, 1);
            }
        }
        EXPECT_TRUE(IsValidModule(program.Generate())) << static_cast<int>(stage);
    }
}

// Sample counts exist only for multisampled images and level counts only for images with levels;
// the others give 1 without a query.
TEST(SpirvTextureTest, QueriesAnImageTypeLacksGiveOne) {
    struct Case {
        SamplerType Type;
        IR::Instruction Inst;
        int Index;
        const char* Query;  // the instruction expected, or null for none
    };
    const Case cases[] = {
        {SamplerType::Texture2D, IR::Instruction::TextureQuerySamples, 0, nullptr},
        {SamplerType::Texture2D | SamplerType::Multisample, IR::Instruction::TextureQuerySamples, 0,
         "OpImageQuerySamples"},
        {SamplerType::Texture2D | SamplerType::Multisample, IR::Instruction::TextureQuerySize, 3, nullptr},
        {SamplerType::TextureBuffer, IR::Instruction::TextureQuerySize, 3, nullptr},
        {SamplerType::Texture2D, IR::Instruction::TextureQuerySize, 3, "OpImageQueryLevels"},
        {SamplerType::TextureCube | SamplerType::Array, IR::Instruction::TextureQuerySize, 1, "OpImageQuerySizeLod"},
        {SamplerType::Texture2D | SamplerType::Multisample, IR::Instruction::TextureQuerySize, 0, "OpImageQuerySize "},
        {SamplerType::TextureBuffer, IR::Instruction::TextureQuerySize, 0, "OpImageQuerySize "},
    };
    for (const Case& c : cases) {
        TextureProgram program(ShaderStage::Compute);
        program.Query(c.Inst, c.Type, c.Index);
        const auto module = program.Generate();
        ASSERT_TRUE(IsValidModule(module));
        const std::string text = Disassembly(module);
        for (const char* query : {"OpImageQuerySamples", "OpImageQueryLevels", "OpImageQuerySizeLod",
                                  "OpImageQuerySize "}) {
            const bool expected = c.Query != nullptr && std::string(c.Query) == query;
            EXPECT_EQ(Has(text, query), expected) << SamplerTypeExtensions::Name(c.Type) << " " << query << "\n"
                                                  << text;
        }
    }
}

TEST(SpirvTextureTest, StorageImageOperationsAreValid) {
    const SamplerType types[] = {SamplerType::Texture1D, SamplerType::Texture2D, SamplerType::Texture3D,
                                 SamplerType::TextureBuffer, SamplerType::Texture1D | SamplerType::Array,
                                 SamplerType::Texture2D | SamplerType::Array};
    TextureProgram program(ShaderStage::Compute);
    for (SamplerType type : types) {
        for (TextureFormat format : {TextureFormat::R32Uint, TextureFormat::R32Sint, TextureFormat::R32G32Float,
                                     TextureFormat::R8G8B8A8Unorm, TextureFormat::Unknown}) {
            program.Image(IR::Instruction::ImageLoad, type, format, TextureFlags::None, 0x1, 0);
            program.Image(IR::Instruction::ImageLoad, type, format, TextureFlags::None, 0x2, 0);
            program.Image(IR::Instruction::ImageStore, type, format, TextureFlags::None, 0xF, 2);
        }
        for (TextureFormat format : {TextureFormat::R32Uint, TextureFormat::R32Sint}) {
            for (int operation = 0; operation <= 9; operation++) {
                const auto flags = static_cast<TextureFlags>(operation << 16);
                program.Image(IR::Instruction::ImageAtomic, type, format, flags, 1,
                              flags == TextureFlags::CAS ? 2 : 1);
            }
        }
    }
    EXPECT_TRUE(IsValidModule(program.Generate()));
}

// The operand assembly as text: NaN guard before the sample, the quantised depth reference of
// array depth textures, explicit level 0 outside fragment shaders, bias kept in fragment shaders,
// four offsets as one constant array, a computed offset as Offset.
TEST(SpirvTextureTest, SampleOperandsAreAssembledAsTheFlagsAsk) {
    {
        TextureProgram program(ShaderStage::Compute);
        program.Sample(SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, TextureFlags::None);
        const std::string text = Disassembly(program.Generate());
        for (const char* expected : {"OpIsNan", "OpSelect", "OpConvertSToF", "FClamp", " 65535\n", "Floor",
                                     " 1.52590219e-05\n", "OpImageSampleDrefExplicitLod", " Lod %"}) {
            EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
        }
    }
    {
        TextureProgram program(ShaderStage::Fragment);
        program.Sample(SamplerType::Texture2D, TextureFlags::LodBias);
        program.Sample(SamplerType::Texture2D, TextureFlags::None);
        program.Sample(SamplerType::Texture2D, TextureFlags::Gather | TextureFlags::Offsets);
        const auto module = program.Generate();
        ASSERT_TRUE(IsValidModule(module));
        const std::string text = Disassembly(module);
        for (const char* expected : {"OpImageSampleImplicitLod", " Bias %", " None\n", "OpImageGather",
                                     " ConstOffsets %", "OpTypeArray"}) {
            EXPECT_TRUE(Has(text, expected)) << expected << "\n" << text;
        }
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
