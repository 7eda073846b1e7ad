// Whole hand-built modules: valid for Vulkan 1.1, round-tripped through the Khronos
// disassembler and assembler to the same words, and written identically by every run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Spv.Generator/Module.h"
#include "SpirvTools.h"
#include "SpirvWords.h"

using namespace Spv::Generator;
using Lit = LiteralInteger;
using Bytes = std::vector<uint8_t>;

namespace {

// Given to the one sampling call below, which passes no operand ids after it.
constexpr auto NoImageOperands = static_cast<Spv::ImageOperandsMask>(0x7FFFFFFF);

// A compute shader that adds its loop counter to 16 elements of a storage buffer:
//   for (uint i = 0; i < 16; i++) data[gl_GlobalInvocationID.x * 16 + i] += min(i, 8);
Bytes BuildComputeShader() {
    // The version word holds the major number in its third byte and the minor in its second, so
    // this is SPIR-V 1.3. SpirvTools::Assemble targets the same version; another one here would
    // make the header words differ in the round trip.
    Module m(0x00010300);
    m.AddCapability(Spv::Capability::Shader);
    m.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);

    // Creation order fixes the ids: the expected text below numbers these types %1 to %11 just as
    // they are made here. Moving, adding or dropping one shifts the later ids and breaks
    // ComputeShaderDisassembly.
    Instruction* voidType = m.TypeVoid();
    Instruction* mainType = m.TypeFunction(voidType);
    Instruction* u32 = m.TypeInt(Lit::From(32), Lit::From(0));
    Instruction* uvec3 = m.TypeVector(u32, Lit::From(3));
    Instruction* boolType = m.TypeBool();
    Instruction* data = m.TypeRuntimeArray(u32);
    Instruction* block = m.TypeStruct(false, {data});
    Instruction* blockPointer = m.TypePointer(Spv::StorageClass::StorageBuffer, block);
    Instruction* elementPointer = m.TypePointer(Spv::StorageClass::StorageBuffer, u32);
    Instruction* counterPointer = m.TypePointer(Spv::StorageClass::Function, u32);
    Instruction* idPointer = m.TypePointer(Spv::StorageClass::Input, uvec3);

    // Variable only builds the instruction; AddGlobalVariable places it among the module's
    // globals, ahead of the functions.
    Instruction* buffer = m.AddGlobalVariable(m.Variable(blockPointer, Spv::StorageClass::StorageBuffer));
    Instruction* invocationId = m.AddGlobalVariable(m.Variable(idPointer, Spv::StorageClass::Input));
    m.Name(buffer, "data");
    // Vulkan wants an explicit layout for buffer blocks: a stride of 4 bytes for the 32-bit
    // elements, an offset for the member and Block on the struct. The validator refuses the module
    // without them.
    m.Decorate(data, Spv::Decoration::ArrayStride, Lit::From(4));
    m.MemberDecorate(block, Lit::From(0), Spv::Decoration::Offset, Lit::From(0));
    m.Decorate(block, Spv::Decoration::Block);
    m.Decorate(buffer, Spv::Decoration::DescriptorSet, Lit::From(0));
    m.Decorate(buffer, Spv::Decoration::Binding, Lit::From(0));
    m.Decorate(invocationId, Spv::Decoration::BuiltIn, Lit::From(Spv::BuiltIn::GlobalInvocationId));

    // The signed type comes after the variables, hence its id %14. The two zeros hold the same
    // literal but differ in type, so they stay separate constants, %15 and %16.
    Instruction* s32 = m.TypeInt(Lit::From(32), Lit::From(1));
    Instruction* zero = m.Constant(u32, Lit::From(0u));
    Instruction* memberZero = m.Constant(s32, Lit::From(0));
    Instruction* one = m.Constant(u32, Lit::From(1u));
    Instruction* eight = m.Constant(u32, Lit::From(8u));
    Instruction* sixteen = m.Constant(u32, Lit::From(16u));

    Instruction* main = m.Function(voidType, Spv::FunctionControlMask::MaskNone, mainType);
    m.AddFunction(main);
    m.AddLabel(m.Label());
    // SPIR-V wants a function's variables at the start of its first block, so this must directly
    // follow the label.
    Instruction* counter = m.AddLocalVariable(m.Variable(counterPointer, Spv::StorageClass::Function));
    m.Store(counter, zero);
    // The labels are made ahead so that branches can name blocks that come later. They get their
    // ids when AddLabel places them, not here: the body is %26, the continue target %36 and the
    // merge block %39 in the expected text.
    Instruction* header = m.Label();
    Instruction* body = m.Label();
    Instruction* continueTarget = m.Label();
    Instruction* merge = m.Label();
    m.Branch(header);

    m.AddLabel(header);
    Instruction* i = m.Load(u32, counter);
    Instruction* inRange = m.ULessThan(boolType, i, sixteen);
    // The merge instruction must stand directly before the block's closing branch, so the
    // condition is computed ahead of it.
    m.LoopMerge(merge, continueTarget, Spv::LoopControlMask::MaskNone);
    m.BranchConditional(inRange, body, merge);

    m.AddLabel(body);
    // Only one argument is itself a call that takes an id, so the order is fixed: the load is %27
    // and the extract %28.
    Instruction* id = m.CompositeExtract(u32, m.Load(uvec3, invocationId), {Lit::From(0)});
    // Each invocation owns 16 elements: with an x of 2 and a counter of 5 the index is 2 * 16 + 5
    // = 37.
    Instruction* index = m.IAdd(u32, m.IMul(u32, id, sixteen), i);
    Instruction* element = m.AccessChain(elementPointer, buffer, memberZero, index);
    // Sibling arguments are evaluated in no fixed order: operations that take ids are called
    // one statement each, so that the ids do not depend on the compiler.
    Instruction* old = m.Load(u32, element);
    // The first GLSL operation also brings in the extended instruction set, which takes the next
    // id. So the import is %33, between the load %32 and this result %34, although it is written
    // near the top of the module.
    Instruction* step = m.GlslUMin(u32, i, eight);
    m.Store(element, m.IAdd(u32, old, step));
    m.Branch(continueTarget);

    m.AddLabel(continueTarget);
    m.Store(counter, m.IAdd(u32, m.Load(u32, counter), one));
    m.Branch(header);

    m.AddLabel(merge);
    m.Return();
    m.FunctionEnd();

    // Up to SPIR-V 1.3 an entry point lists only its Input and Output variables, so the storage
    // buffer is left out. The call comes after the body, yet the instruction is written before the
    // types.
    m.AddEntryPoint(Spv::ExecutionModel::GLCompute, main, "main", {invocationId});
    m.AddExecutionMode(main, Spv::ExecutionMode::LocalSize, {Lit::From(64), Lit::From(1), Lit::From(1)});
    return m.Generate();
}

// A fragment shader: color = texture(tex, uv) * tint; if (color.x > 0.5) color = abs(color) + vec4(1).
Bytes BuildFragmentShader() {
    Module m(0x00010300);
    m.AddCapability(Spv::Capability::Shader);
    m.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);

    Instruction* voidType = m.TypeVoid();
    Instruction* mainType = m.TypeFunction(voidType);
    Instruction* f32 = m.TypeFloat(Lit::From(32));
    Instruction* vec2 = m.TypeVector(f32, Lit::From(2));
    Instruction* vec4 = m.TypeVector(f32, Lit::From(4));
    Instruction* boolType = m.TypeBool();
    Instruction* s32 = m.TypeInt(Lit::From(32), Lit::From(1));
    // The four numbers are the depth, arrayed, multisampled and sampled operands of OpTypeImage;
    // the last, 1, marks an image used together with a sampler.
    Instruction* image = m.TypeImage(f32, Spv::Dim::Dim2D, Lit::From(0), Lit::From(0), Lit::From(0), Lit::From(1),
                                     Spv::ImageFormat::Unknown);
    Instruction* sampledImage = m.TypeSampledImage(image);
    Instruction* uniforms = m.TypeStruct(false, {vec4});

    Instruction* input = m.AddGlobalVariable(m.Variable(m.TypePointer(Spv::StorageClass::Input, vec2),
                                                        Spv::StorageClass::Input));
    Instruction* output = m.AddGlobalVariable(m.Variable(m.TypePointer(Spv::StorageClass::Output, vec4),
                                                         Spv::StorageClass::Output));
    Instruction* ubo = m.AddGlobalVariable(m.Variable(m.TypePointer(Spv::StorageClass::Uniform, uniforms),
                                                      Spv::StorageClass::Uniform));
    Instruction* texture = m.AddGlobalVariable(m.Variable(
        m.TypePointer(Spv::StorageClass::UniformConstant, sampledImage), Spv::StorageClass::UniformConstant));
    m.Name(uniforms, "Uniforms");
    m.MemberName(uniforms, Lit::From(0), "tint");
    m.Name(texture, "tex");
    // Both locations may be 0 because inputs and outputs are numbered separately. The uniform
    // block and the texture share descriptor set 0, so their bindings must differ.
    m.Decorate(input, Spv::Decoration::Location, Lit::From(0));
    m.Decorate(output, Spv::Decoration::Location, Lit::From(0));
    m.Decorate(uniforms, Spv::Decoration::Block);
    m.MemberDecorate(uniforms, Lit::From(0), Spv::Decoration::Offset, Lit::From(0));
    m.Decorate(ubo, Spv::Decoration::DescriptorSet, Lit::From(0));
    m.Decorate(ubo, Spv::Decoration::Binding, Lit::From(0));
    m.Decorate(texture, Spv::Decoration::DescriptorSet, Lit::From(0));
    m.Decorate(texture, Spv::Decoration::Binding, Lit::From(1));

    Instruction* half = m.Constant(f32, Lit::From(0.5f));
    Instruction* oneF = m.Constant(f32, Lit::From(1.0f));
    Instruction* ones = m.ConstantComposite(vec4, {oneF, oneF, oneF, oneF});
    Instruction* memberZero = m.Constant(s32, Lit::From(0));

    Instruction* main = m.Function(voidType, Spv::FunctionControlMask::MaskNone, mainType);
    m.AddFunction(main);
    m.AddLabel(m.Label());
    Instruction* uv = m.Load(vec2, input);
    // The coordinates are loaded in their own statement above, which leaves a single id-taking
    // call among these arguments. Implicit level of detail needs derivatives, which a fragment
    // shader has.
    Instruction* sampled = m.ImageSampleImplicitLod(vec4, m.Load(sampledImage, texture), uv, NoImageOperands);
    // This pointer type is first asked for in the middle of the body. SPIR-V wants types ahead of
    // the functions, so the module has to place it there and not in the current block.
    Instruction* tint = m.Load(vec4, m.AccessChain(m.TypePointer(Spv::StorageClass::Uniform, vec4), ubo, memberZero));
    Instruction* color = m.FMul(vec4, sampled, tint);
    m.Store(output, color);
    // An ordered comparison is false when an operand is NaN, so such a color skips the block
    // below.
    Instruction* bright = m.FOrdGreaterThan(boolType, m.CompositeExtract(f32, color, {Lit::From(0)}), half);
    Instruction* then = m.Label();
    Instruction* merge = m.Label();
    m.SelectionMerge(merge, Spv::SelectionControlMask::MaskNone);
    // There is no else block: the false edge goes straight to the merge block and keeps the color
    // stored above. A red of 0.75 takes the other edge and is stored again as 1.75.
    m.BranchConditional(bright, then, merge);
    m.AddLabel(then);
    m.Store(output, m.FAdd(vec4, m.GlslFAbs(vec4, color), ones));
    m.Branch(merge);
    m.AddLabel(merge);
    m.Return();
    m.FunctionEnd();

    m.AddEntryPoint(Spv::ExecutionModel::Fragment, main, "main", {input, output});
    // Vulkan requires this mode on fragment entry points; InvalidModuleIsReported leaves it out to
    // provoke the validator.
    m.AddExecutionMode(main, Spv::ExecutionMode::OriginUpperLeft);
    return m.Generate();
}

// The compute shader as the disassembler prints it with raw ids (comment lines left out).
constexpr const char* kComputeShaderText = R"(OpCapability Shader
%33 = OpExtInstImport "GLSL.std.450"
OpMemoryModel Logical GLSL450
OpEntryPoint GLCompute %20 "main" %13
OpExecutionMode %20 LocalSize 64 1 1
OpName %12 "data"
OpDecorate %6 ArrayStride 4
OpMemberDecorate %7 0 Offset 0
OpDecorate %7 Block
OpDecorate %12 DescriptorSet 0
OpDecorate %12 Binding 0
OpDecorate %13 BuiltIn GlobalInvocationId
%1 = OpTypeVoid
%2 = OpTypeFunction %1
%3 = OpTypeInt 32 0
%4 = OpTypeVector %3 3
%5 = OpTypeBool
%6 = OpTypeRuntimeArray %3
%7 = OpTypeStruct %6
%8 = OpTypePointer StorageBuffer %7
%9 = OpTypePointer StorageBuffer %3
%10 = OpTypePointer Function %3
%11 = OpTypePointer Input %4
%12 = OpVariable %8 StorageBuffer
%13 = OpVariable %11 Input
%14 = OpTypeInt 32 1
%15 = OpConstant %3 0
%16 = OpConstant %14 0
%17 = OpConstant %3 1
%18 = OpConstant %3 8
%19 = OpConstant %3 16
%20 = OpFunction %1 None %2
%21 = OpLabel
%22 = OpVariable %10 Function
OpStore %22 %15
OpBranch %23
%23 = OpLabel
%24 = OpLoad %3 %22
%25 = OpULessThan %5 %24 %19
OpLoopMerge %39 %36 None
OpBranchConditional %25 %26 %39
%26 = OpLabel
%27 = OpLoad %4 %13
%28 = OpCompositeExtract %3 %27 0
%29 = OpIMul %3 %28 %19
%30 = OpIAdd %3 %29 %24
%31 = OpAccessChain %9 %12 %16 %30
%32 = OpLoad %3 %31
%34 = OpExtInst %3 %33 UMin %24 %18
%35 = OpIAdd %3 %32 %34
OpStore %31 %35
OpBranch %36
%36 = OpLabel
%37 = OpLoad %3 %22
%38 = OpIAdd %3 %37 %17
OpStore %22 %38
OpBranch %23
%39 = OpLabel
OpReturn
OpFunctionEnd
)";

// Disassembly without comment lines and indentation.
std::string Normalised(const std::string& text) {
    std::string result;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        // When the last line has no newline, end is the text's size, so this steps past it and
        // ends the loop.
        at = end + 1;
        // On an empty or blank line the search gives npos, and the erase then clears the whole
        // line, which the next test drops.
        line.erase(0, line.find_first_not_of(' '));
        if (!line.empty() && line[0] != ';') {
            result += line + "\n";
        }
    }
    return result;
}

// Holds the builder and not its bytes, so that a test can build the same module afresh, as
// EveryRunWritesTheSameBytes does twice.
struct Case {
    const char* name;
    Bytes (*build)();
};
const Case kModules[] = {{"compute", &BuildComputeShader}, {"fragment", &BuildFragmentShader}};

}  // namespace

// Validates each module, then compares its words with those of its own disassembly assembled
// again. The tools keep the numeric ids on both ways, so ids and instruction order must match and
// not just the meaning.
TEST(ValidatedModules, PassTheValidatorAndRoundTrip) {
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    for (const Case& c : kModules) {
        const Bytes bytes = c.build();
        std::string messages;
        EXPECT_TRUE(tools.Validate(bytes, messages)) << c.name << ":\n" << messages;

        const std::string text = tools.Disassemble(bytes, messages);
        // The later steps need this text, so a failure ends the whole test, including the modules
        // still to come; a failed validation above only gets reported.
        ASSERT_FALSE(text.empty()) << c.name << ":\n" << messages;
        const Bytes again = tools.Assemble(text, messages);
        ASSERT_FALSE(again.empty()) << c.name << ":\n" << messages << "\n" << text;

        auto words = SpvTest::ToWords(bytes);
        auto reassembled = SpvTest::ToWords(again);
        // A SPIR-V header has five words, the third being the generator; the size checks make the
        // indexing below valid.
        ASSERT_GE(words.size(), 5u);
        ASSERT_GE(reassembled.size(), 5u);
        // Checked before it is overwritten, since the comparison below no longer sees it.
        EXPECT_EQ(words[2], 0u) << c.name << ": generator word";
        words[2] = reassembled[2] = 0;  // the assembler writes its own generator number
        EXPECT_EQ(words, reassembled) << c.name << ":\n" << text;
    }
}

// Ids, section order and operands of a whole module, as text.
TEST(ValidatedModules, ComputeShaderDisassembly) {
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    std::string messages;
    const std::string text = tools.Disassemble(BuildComputeShader(), messages);
    ASSERT_FALSE(text.empty()) << messages;
    EXPECT_EQ(Normalised(text), kComputeShaderText);
}

TEST(ValidatedModules, EveryRunWritesTheSameBytes) {
    for (const Case& c : kModules) {
        // Two separate modules are built in one process, so output that depended on addresses or
        // on state left by an earlier build would differ.
        EXPECT_EQ(c.build(), c.build()) << c.name;
    }
}

// The harness itself: a module the validator must refuse (a fragment entry point without an
// origin mode) is reported as invalid, with the validator's message.
TEST(ValidatedModules, InvalidModuleIsReported) {
    SpvTest::SpirvTools tools;
    ASSERT_TRUE(tools.Ready());
    Module m(0x00010300);
    m.AddCapability(Spv::Capability::Shader);
    m.SetMemoryModel(Spv::AddressingModel::Logical, Spv::MemoryModel::GLSL450);
    Instruction* voidType = m.TypeVoid();
    Instruction* main = m.Function(voidType, Spv::FunctionControlMask::MaskNone, m.TypeFunction(voidType));
    m.AddFunction(main);
    m.AddLabel(m.Label());
    m.Return();
    m.FunctionEnd();
    m.AddEntryPoint(Spv::ExecutionModel::Fragment, main, "main", std::vector<Instruction*>{});
    std::string messages;
    EXPECT_FALSE(tools.Validate(m.Generate(), messages));
    // A validator that could not be started also makes Validate return false. Looking for the
    // mode's name in the message shows that the module was refused for the intended reason.
    EXPECT_NE(messages.find("OriginUpperLeft"), std::string::npos) << messages;
}
