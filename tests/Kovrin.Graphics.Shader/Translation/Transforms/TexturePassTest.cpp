// The texture transform: render-scale helpers around integer coordinates and sizes of 2D
// textures, and offsets that are not constants folded into the coordinates.

#include <gtest/gtest.h>

#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TexturePass.h"
#include "Kovrin.Graphics.Shader/Translation/Transforms/TransformPasses.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::TextureFlags;
using IR::TextureOperation;
using Translation::Transforms::TexturePass;
using Translation::Transforms::TransformPasses;

int Count(const std::string& text, const std::string& needle) {
    int count = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) count++;
    return count;
}

struct TextureTransform {
    explicit TextureTransform(ShaderStage stage) : Stage(stage) {}

    ShaderStage Stage;
    IrTestBuilder B;
    FakeGpuAccessor Accessor;
    Translation::ResourceManager Resources{Stage, Accessor, Translation::ResourceReservations(false, false)};
    std::vector<IR::Function*> Functions = std::vector<IR::Function*>(1, nullptr);
    Translation::HelperFunctionManager Manager{Functions, Stage};
    Translation::ShaderDefinitions Definitions{ShaderStage::Compute, 1, 1, 1};
    Translation::FeatureFlags Used = Translation::FeatureFlags::None;

    // A texture operation of a new 2D (or `type`) texture whose sources are `sources`.
    TextureOperation* Add(IR::Instruction inst, std::vector<Operand*> dests, std::vector<Operand*> sources,
                          TextureFlags flags = TextureFlags::None, SamplerType type = SamplerType::Texture2D,
                          int index = 1) {
        const SetBindingPair binding = Resources.GetTextureOrImageBinding(inst, type, TextureFormat::Unknown, flags, 0,
                                                                          0x10);
        auto* op = TextureOperation::New(inst, type, TextureFormat::Unknown, flags, binding.SetIndex, binding.Binding,
                                         index, dests, sources);
        B.Append(op);
        return op;
    }

    std::string Run() {
        B.Return();
        Translation::ControlFlowGraph graph = Translation::ControlFlowGraph::Create(B.Ops());
        Translation::TransformContext context{&Manager, graph.Blocks, Definitions, Resources, Accessor, Used,
                                              Translation::HostApi::Vulkan, Translation::TargetLanguage::Spirv, Stage};
        TransformPasses::RunPass<TexturePass>(context);
        return IR::IrDump::Blocks(graph.Blocks);
    }
};

// Integer coordinates of 2D textures are scaled in the stages that render scale applies to; the
// fragment stage passes the coordinate number too; 3D textures and geometry shaders are left.
TEST(TexturePass, TexelFetchesOfTwoDimensionalTexturesAreScaled) {
    struct Case {
        ShaderStage Stage;
        SamplerType Type;
        int Calls;
        int CallSources;
    };
    for (const Case c : {Case{ShaderStage::Compute, SamplerType::Texture2D, 2, 3},
                         Case{ShaderStage::Fragment, SamplerType::Texture2D, 2, 4},
                         Case{ShaderStage::Compute, SamplerType::Texture3D, 0, 0},
                         Case{ShaderStage::Geometry, SamplerType::Texture2D, 0, 0}}) {
        TextureTransform t(c.Stage);
        std::vector<Operand*> coords;
        for (int i = 0; i < SamplerTypeExtensions::get_Dimensions(c.Type); i++) coords.push_back(t.B.Const(i + 1));
        t.Add(IR::Instruction::TextureSample, {t.B.Local()}, coords, TextureFlags::IntCoords, c.Type);
        const std::string text = t.Run();
        EXPECT_EQ(Count(text, "= Call "), c.Calls) << text;
        if (c.Calls > 0) {
            const std::string call = text.substr(text.find("= Call "), text.find('\n', text.find("= Call ")) -
                                                                           text.find("= Call "));
            EXPECT_EQ(Count(call, ","), c.CallSources - 1) << call;
        }
    }
}

// Width and height queries are unscaled for their readers; the layer count is not.
TEST(TexturePass, SizeQueriesAreUnscaledForTheirReaders) {
    for (int index : {0, 2}) {
        TextureTransform t(ShaderStage::Compute);
        Operand* size = t.B.Local();
        Operand* doubled = t.B.Local();
        t.Add(IR::Instruction::TextureQuerySize, {size}, {t.B.Const(0)}, TextureFlags::None,
              SamplerType::Texture2D | SamplerType::Array, index);
        t.B.Op(IR::Instruction::Add, doubled, {size, size});
        const std::string text = t.Run();
        if (index == 0) {
            EXPECT_NE(text.find("  %1 = Call 1, %0, 0\n  %2 = Add %1, %1\n"), std::string::npos) << text;
        } else {
            EXPECT_EQ(Count(text, "Call"), 0) << text;
        }
    }
}

// Constant offsets stay; a variable offset outside fragment shaders moves the coordinates by
// offset / size of level 0, and the new sample has no offset flags.
TEST(TexturePass, VariableOffsetsAreFoldedIntoTheCoordinates) {
    {
        TextureTransform t(ShaderStage::Vertex);
        t.Add(IR::Instruction::TextureSample, {t.B.Local()},
              {t.B.Const(0x3F000000), t.B.Const(0x3F000000), t.B.Const(1), t.B.Const(-1)}, TextureFlags::Offset);
        const std::string text = t.Run();
        EXPECT_NE(text.find("flags=0x40"), std::string::npos) << text;
        EXPECT_EQ(Count(text, "TextureQuerySize"), 0) << text;
    }
    {
        TextureTransform t(ShaderStage::Vertex);
        Operand* offset = t.B.Local();
        t.B.Op(IR::Instruction::Load, offset, {t.B.Const(0), t.B.Const(0), t.B.Const(0)})->StorageKind =
            IR::StorageKind::StorageBuffer;
        t.Add(IR::Instruction::TextureSample, {t.B.Local()},
              {t.B.Const(0x3F000000), t.B.Const(0x3F000000), offset, t.B.Const(2)}, TextureFlags::Offset);
        const std::string text = t.Run();
        EXPECT_EQ(Count(text, "TextureSample"), 1) << text;
        EXPECT_EQ(Count(text, "TextureQuerySize"), 2) << text;
        EXPECT_EQ(Count(text, "Lod"), 0) << text;
        EXPECT_EQ(Count(text, "ConvertFP32ToS32 0"), 2) << text;
        EXPECT_EQ(Count(text, "ConvertS32ToFP32"), 4) << text;
        EXPECT_EQ(Count(text, "Divide.FP32"), 2) << text;
        EXPECT_EQ(Count(text, "Add.FP32"), 2) << text;
        EXPECT_NE(text.find("TextureSample{index=1, type=0x3, format=0, flags=0x0, set=0, binding=1} %8, %12\n"),
                  std::string::npos)
            << text;
    }
}

// A variable offset moves by texels of the level the sample reads, picked from what the sample
// has: the pixel's level of detail (x of the query) or, with a bias, the unclamped one (y) plus the
// bias; the given derivatives in any stage. That level is the nearest one within the texture's
// levels (a level count query, a clamp and a rounding); outside fragment shaders a sample without
// level, bias or derivatives reads level 0, which needs none of them.
TEST(TexturePass, VariableOffsetsMoveByTexelsOfTheSampledLevel) {
    struct Case {
        const char* Name;
        ShaderStage Stage;
        TextureFlags Flags;
        const char* Query;  // the level-of-detail query, or null for none
        bool Derivatives;   // log2 of the derivatives' length
        bool Nearest;       // the level is clamped and rounded
    };
    const Case cases[] = {
        {"implicit level", ShaderStage::Fragment, TextureFlags::None, "Lod{type", false, true},
        {"bias", ShaderStage::Fragment, TextureFlags::LodBias, "Lod{index=1", false, true},
        {"derivatives in a fragment shader", ShaderStage::Fragment, TextureFlags::Derivatives, nullptr, true, true},
        {"derivatives in a vertex shader", ShaderStage::Vertex, TextureFlags::Derivatives, nullptr, true, true},
        {"bias in a vertex shader", ShaderStage::Vertex, TextureFlags::LodBias, nullptr, false, true},
        {"nothing in a vertex shader", ShaderStage::Vertex, TextureFlags::None, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TextureTransform t(c.Stage);
        Operand* offset = t.B.Local();
        t.B.Op(IR::Instruction::Load, offset, {t.B.Const(0), t.B.Const(0), t.B.Const(0)})->StorageKind =
            IR::StorageKind::StorageBuffer;
        std::vector<Operand*> sources{t.B.Const(0x3F000000), t.B.Const(0x3F000000)};
        if (c.Derivatives) {
            for (int i = 0; i < 4; i++) sources.push_back(t.B.Const(0x3E000000));
        }
        sources.push_back(offset);
        sources.push_back(t.B.Const(1));
        if ((c.Flags & TextureFlags::LodBias) != TextureFlags::None) sources.push_back(t.B.Const(0x3F800000));
        t.Add(IR::Instruction::TextureSample, {t.B.Local()}, sources,
              c.Flags | TextureFlags::Offset | (c.Derivatives ? TextureFlags::Derivatives : TextureFlags::None));
        const std::string text = t.Run();
        EXPECT_EQ(Count(text, "Lod{"), c.Query != nullptr ? 1 : 0) << text;
        if (c.Query != nullptr) {
            EXPECT_EQ(Count(text, c.Query), 1) << text;
        }
        EXPECT_EQ(Count(text, "LogarithmB2.FP32"), c.Derivatives ? 1 : 0) << text;
        EXPECT_EQ(Count(text, "TextureQuerySize{index=3"), c.Nearest ? 1 : 0) << text;
        EXPECT_EQ(Count(text, "Clamp.FP32"), c.Nearest ? 1 : 0) << text;
        EXPECT_EQ(Count(text, "Ceiling.FP32"), c.Nearest ? 1 : 0) << text;
        EXPECT_EQ(Count(text, "TextureSample"), 1) << text;
    }
}

// Integer coordinates take variable offsets by an integer addition, without size queries.
TEST(TexturePass, IntegerCoordinatesAddTheirOffsets) {
    TextureTransform t(ShaderStage::Geometry);
    Operand* offset = t.B.Local();
    t.B.Op(IR::Instruction::Load, offset, {t.B.Const(0), t.B.Const(0), t.B.Const(0)})->StorageKind =
        IR::StorageKind::StorageBuffer;
    t.Add(IR::Instruction::TextureSample, {t.B.Local()}, {t.B.Const(3), t.B.Const(4), offset, t.B.Const(1)},
          TextureFlags::IntCoords | TextureFlags::Offset);
    const std::string text = t.Run();
    EXPECT_NE(text.find("= Add 3, %0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("= Add 4, 1\n"), std::string::npos) << text;
    EXPECT_EQ(Count(text, "TextureQuerySize"), 0) << text;
}

// A gather with four variable offset sets and mask 0b0101 becomes two gathers of the base texel
// (index 8), one destination each.
TEST(TexturePass, GathersWithFourOffsetSetsAreSplit) {
    TextureTransform t(ShaderStage::Fragment);
    Operand* offset = t.B.Local();
    t.B.Op(IR::Instruction::Load, offset, {t.B.Const(0), t.B.Const(0), t.B.Const(0)})->StorageKind =
        IR::StorageKind::StorageBuffer;
    std::vector<Operand*> sources{t.B.Const(0x3F000000), t.B.Const(0x3F000000)};
    for (int i = 0; i < 8; i++) sources.push_back(i == 0 ? offset : t.B.Const(i));
    sources.push_back(t.B.Const(0));  // the gathered component
    Operand* first = t.B.Local();
    Operand* second = t.B.Local();
    t.Add(IR::Instruction::TextureSample, {first, second}, sources, TextureFlags::Gather | TextureFlags::Offsets,
          SamplerType::Texture2D, 0b0101);
    const std::string text = t.Run();
    EXPECT_EQ(Count(text, "TextureSample"), 2) << text;
    EXPECT_EQ(Count(text, "index=8"), 2) << text;
    EXPECT_EQ(Count(text, "TextureQuerySize"), 2) << text;
    EXPECT_EQ(Count(text, "flags=0x2,"), 2) << text;
}

// A depth-compare gather with four offset sets is split the same way: each gather compares the
// texel of its own offset set (no gathered component follows the offsets).
TEST(TexturePass, DepthCompareGathersWithFourOffsetSetsAreSplit) {
    TextureTransform t(ShaderStage::Compute);
    Operand* offset = t.B.Local();
    t.B.Op(IR::Instruction::Load, offset, {t.B.Const(0), t.B.Const(0), t.B.Const(0)})->StorageKind =
        IR::StorageKind::StorageBuffer;
    std::vector<Operand*> sources{t.B.Const(0x3F000000), t.B.Const(0x3F000000), t.B.Const(0x3F000000)};
    for (int i = 0; i < 8; i++) sources.push_back(i == 3 ? offset : t.B.Const(i));
    std::vector<Operand*> dests{t.B.Local(), t.B.Local(), t.B.Local(), t.B.Local()};
    t.Add(IR::Instruction::TextureSample, dests, sources, TextureFlags::Gather | TextureFlags::Offsets,
          SamplerType::Texture2D | SamplerType::Shadow, 0b1111);
    const std::string text = t.Run();
    EXPECT_EQ(Count(text, "TextureSample"), 4) << text;
    EXPECT_EQ(Count(text, "index=8, type=0x403"), 4) << text;
    EXPECT_EQ(Count(text, "Divide.FP32"), 8) << text;
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
