// The SPIR-V and GLSL.std.450 numbers this builder relies on, as stated in its documentation,
// checked against the Khronos headers that the code takes them from; and every module operation
// checked to emit the instruction it is named after.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Spv.Generator/Module.h"
#include "Spv.Generator/Specification.h"

using namespace Spv::Generator;

namespace {

// Pairs an opcode from the headers with the number written out by hand. The table serves twice:
// the enumerants are compared with it directly, and later it becomes a map from opcode name to
// number for checking what the module's methods emit.
struct OpcodeNumber {
    Spv::Op opcode;
    // Has to stay a literal. Derived from the enumerant, it would always match and the comparison
    // would check nothing.
    uint32_t number;
};

// The module-level instructions, then the operations' opcodes in the order of the operation table.
const OpcodeNumber kOpcodeNumbers[] = {
        {Spv::Op::OpExtension, 10},
        {Spv::Op::OpExtInstImport, 11},
        {Spv::Op::OpMemoryModel, 14},
        {Spv::Op::OpEntryPoint, 15},
        {Spv::Op::OpExecutionMode, 16},
        {Spv::Op::OpCapability, 17},
        {Spv::Op::OpName, 5},
        {Spv::Op::OpMemberName, 6},
        {Spv::Op::OpDecorate, 71},
        {Spv::Op::OpMemberDecorate, 72},
        {Spv::Op::OpTypeVoid, 19},
        {Spv::Op::OpTypeBool, 20},
        {Spv::Op::OpTypeSampler, 26},
        {Spv::Op::OpTypeInt, 21},
        {Spv::Op::OpTypeFloat, 22},
        {Spv::Op::OpTypeVector, 23},
        {Spv::Op::OpTypeImage, 25},
        {Spv::Op::OpTypeSampledImage, 27},
        {Spv::Op::OpTypeArray, 28},
        {Spv::Op::OpTypeRuntimeArray, 29},
        {Spv::Op::OpTypeStruct, 30},
        {Spv::Op::OpTypePointer, 32},
        {Spv::Op::OpTypeFunction, 33},
        {Spv::Op::OpConstantTrue, 41},
        {Spv::Op::OpConstantFalse, 42},
        {Spv::Op::OpConstantNull, 46},
        {Spv::Op::OpConstant, 43},
        {Spv::Op::OpConstantComposite, 44},
        {Spv::Op::OpFunction, 54},
        {Spv::Op::OpFunctionParameter, 55},
        {Spv::Op::OpFunctionEnd, 56},
        {Spv::Op::OpFunctionCall, 57},
        {Spv::Op::OpVariable, 59},
        {Spv::Op::OpImageTexelPointer, 60},
        {Spv::Op::OpLoad, 61},
        {Spv::Op::OpStore, 62},
        {Spv::Op::OpAccessChain, 65},
        {Spv::Op::OpVectorExtractDynamic, 77},
        {Spv::Op::OpVectorShuffle, 79},
        {Spv::Op::OpCompositeConstruct, 80},
        {Spv::Op::OpCompositeExtract, 81},
        {Spv::Op::OpSampledImage, 86},
        {Spv::Op::OpImageSampleImplicitLod, 87},
        {Spv::Op::OpImageSampleExplicitLod, 88},
        {Spv::Op::OpImageSampleDrefImplicitLod, 89},
        {Spv::Op::OpImageSampleDrefExplicitLod, 90},
        {Spv::Op::OpImageFetch, 95},
        {Spv::Op::OpImageGather, 96},
        {Spv::Op::OpImageDrefGather, 97},
        {Spv::Op::OpImageRead, 98},
        {Spv::Op::OpImageWrite, 99},
        {Spv::Op::OpImage, 100},
        {Spv::Op::OpImageQuerySizeLod, 103},
        {Spv::Op::OpImageQuerySize, 104},
        {Spv::Op::OpImageQueryLevels, 106},
        {Spv::Op::OpImageQuerySamples, 107},
        {Spv::Op::OpImageQueryLod, 105},
        {Spv::Op::OpConvertFToU, 109},
        {Spv::Op::OpConvertFToS, 110},
        {Spv::Op::OpConvertSToF, 111},
        {Spv::Op::OpConvertUToF, 112},
        {Spv::Op::OpFConvert, 115},
        {Spv::Op::OpBitcast, 124},
        {Spv::Op::OpSNegate, 126},
        {Spv::Op::OpFNegate, 127},
        {Spv::Op::OpNot, 200},
        {Spv::Op::OpBitReverse, 204},
        {Spv::Op::OpBitCount, 205},
        {Spv::Op::OpIsNan, 156},
        {Spv::Op::OpLogicalNot, 168},
        {Spv::Op::OpDPdx, 207},
        {Spv::Op::OpDPdy, 208},
        {Spv::Op::OpIAdd, 128},
        {Spv::Op::OpFAdd, 129},
        {Spv::Op::OpISub, 130},
        {Spv::Op::OpFSub, 131},
        {Spv::Op::OpIMul, 132},
        {Spv::Op::OpFMul, 133},
        {Spv::Op::OpSDiv, 135},
        {Spv::Op::OpFDiv, 136},
        {Spv::Op::OpFMod, 141},
        {Spv::Op::OpUMulExtended, 151},
        {Spv::Op::OpSMulExtended, 152},
        {Spv::Op::OpLogicalNotEqual, 165},
        {Spv::Op::OpLogicalOr, 166},
        {Spv::Op::OpLogicalAnd, 167},
        {Spv::Op::OpIEqual, 170},
        {Spv::Op::OpINotEqual, 171},
        {Spv::Op::OpUGreaterThan, 172},
        {Spv::Op::OpSGreaterThan, 173},
        {Spv::Op::OpUGreaterThanEqual, 174},
        {Spv::Op::OpSGreaterThanEqual, 175},
        {Spv::Op::OpULessThan, 176},
        {Spv::Op::OpSLessThan, 177},
        {Spv::Op::OpULessThanEqual, 178},
        {Spv::Op::OpSLessThanEqual, 179},
        {Spv::Op::OpFOrdEqual, 180},
        {Spv::Op::OpFOrdNotEqual, 182},
        {Spv::Op::OpFOrdLessThan, 184},
        {Spv::Op::OpFOrdGreaterThan, 186},
        {Spv::Op::OpFOrdLessThanEqual, 188},
        {Spv::Op::OpFOrdGreaterThanEqual, 190},
        {Spv::Op::OpShiftRightLogical, 194},
        {Spv::Op::OpShiftRightArithmetic, 195},
        {Spv::Op::OpShiftLeftLogical, 196},
        {Spv::Op::OpBitwiseOr, 197},
        {Spv::Op::OpBitwiseXor, 198},
        {Spv::Op::OpBitwiseAnd, 199},
        {Spv::Op::OpSelect, 169},
        {Spv::Op::OpBitFieldInsert, 201},
        {Spv::Op::OpBitFieldSExtract, 202},
        {Spv::Op::OpBitFieldUExtract, 203},
        {Spv::Op::OpEmitVertex, 218},
        {Spv::Op::OpEndPrimitive, 219},
        {Spv::Op::OpKill, 252},
        {Spv::Op::OpReturn, 253},
        {Spv::Op::OpBeginInvocationInterlockEXT, 5364},
        {Spv::Op::OpEndInvocationInterlockEXT, 5365},
        {Spv::Op::OpControlBarrier, 224},
        {Spv::Op::OpMemoryBarrier, 225},
        {Spv::Op::OpAtomicExchange, 229},
        {Spv::Op::OpAtomicIAdd, 234},
        {Spv::Op::OpAtomicSMin, 236},
        {Spv::Op::OpAtomicUMin, 237},
        {Spv::Op::OpAtomicSMax, 238},
        {Spv::Op::OpAtomicUMax, 239},
        {Spv::Op::OpAtomicAnd, 240},
        {Spv::Op::OpAtomicOr, 241},
        {Spv::Op::OpAtomicXor, 242},
        {Spv::Op::OpAtomicCompareExchange, 230},
        {Spv::Op::OpAtomicIIncrement, 232},
        {Spv::Op::OpAtomicIDecrement, 233},
        {Spv::Op::OpLoopMerge, 246},
        {Spv::Op::OpSelectionMerge, 247},
        {Spv::Op::OpLabel, 248},
        {Spv::Op::OpBranch, 249},
        {Spv::Op::OpBranchConditional, 250},
        {Spv::Op::OpReturnValue, 254},
        {Spv::Op::OpGroupNonUniformAll, 334},
        {Spv::Op::OpGroupNonUniformAny, 335},
        {Spv::Op::OpGroupNonUniformBallot, 339},
        {Spv::Op::OpGroupNonUniformAllEqual, 336},
        {Spv::Op::OpGroupNonUniformShuffle, 345},
        {Spv::Op::OpGroupNonUniformShuffleXor, 346},
        {Spv::Op::OpGroupNonUniformShuffleUp, 347},
        {Spv::Op::OpGroupNonUniformShuffleDown, 348},
        {Spv::Op::OpExtInst, 12},
};

// Like OpcodeNumber, but with the name stored as text, because the tests have OpcodeName for
// opcodes and no such function for these instructions.
struct GlslNumber {
    // Must be spelled like the module method without its Glsl prefix: "FAbs" belongs to GlslFAbs.
    // The operation test looks entries up by this text, so a misspelled name is reported as
    // missing from the table.
    const char* name;
    GLSLstd450 instruction;
    uint32_t number;
};

// These numbers are a separate space from the opcodes. 5 is SAbs here and OpName above, so the two
// tables can't be joined.
const GlslNumber kGlslNumbers[] = {
        {"RoundEven", GLSLstd450RoundEven, 2},
        {"Trunc", GLSLstd450Trunc, 3},
        {"FAbs", GLSLstd450FAbs, 4},
        {"SAbs", GLSLstd450SAbs, 5},
        {"Floor", GLSLstd450Floor, 8},
        {"Ceil", GLSLstd450Ceil, 9},
        {"Sin", GLSLstd450Sin, 13},
        {"Cos", GLSLstd450Cos, 14},
        {"Exp2", GLSLstd450Exp2, 29},
        {"Log2", GLSLstd450Log2, 30},
        {"Sqrt", GLSLstd450Sqrt, 31},
        {"InverseSqrt", GLSLstd450InverseSqrt, 32},
        {"PackHalf2x16", GLSLstd450PackHalf2x16, 58},
        {"PackDouble2x32", GLSLstd450PackDouble2x32, 59},
        {"UnpackHalf2x16", GLSLstd450UnpackHalf2x16, 62},
        {"UnpackDouble2x32", GLSLstd450UnpackDouble2x32, 65},
        {"FindILsb", GLSLstd450FindILsb, 73},
        {"FindSMsb", GLSLstd450FindSMsb, 74},
        {"FindUMsb", GLSLstd450FindUMsb, 75},
        {"FMin", GLSLstd450FMin, 37},
        {"UMin", GLSLstd450UMin, 38},
        {"SMin", GLSLstd450SMin, 39},
        {"FMax", GLSLstd450FMax, 40},
        {"UMax", GLSLstd450UMax, 41},
        {"SMax", GLSLstd450SMax, 42},
        {"FClamp", GLSLstd450FClamp, 43},
        {"UClamp", GLSLstd450UClamp, 44},
        {"SClamp", GLSLstd450SClamp, 45},
        {"Fma", GLSLstd450Fma, 50},
};

}  // namespace

TEST(SpecificationNumbers, OpcodesMatchTheHeaders) {
    for (const OpcodeNumber& entry : kOpcodeNumbers) {
        // The name is added to the message because a failure would otherwise show only two
        // numbers, with no hint of which entry of the long table is wrong.
        EXPECT_EQ(static_cast<uint32_t>(entry.opcode), entry.number) << OpcodeName(entry.opcode);
    }
}

TEST(SpecificationNumbers, GlslInstructionsMatchTheHeader) {
    for (const GlslNumber& entry : kGlslNumbers) {
        EXPECT_EQ(static_cast<uint32_t>(entry.instruction), entry.number);
    }
}

// Covers values that are neither opcodes nor GLSL instructions. They come from several
// enumerations, so each is converted to uint32_t to fit one table.
TEST(SpecificationNumbers, EnumerantsMatchTheHeaders) {
    struct Enumerant {
        // Used only in the failure message; nothing is looked up by it.
        const char* name;
        uint32_t value;
        uint32_t number;
    };
    const Enumerant enumerants[] = {
        {"magic number", spv::MagicNumber, 0x07230203},
        {"Capability Shader", static_cast<uint32_t>(Spv::Capability::Shader), 1},
        {"Capability Geometry", static_cast<uint32_t>(Spv::Capability::Geometry), 2},
        {"Capability FragmentShaderPixelInterlockEXT",
         static_cast<uint32_t>(Spv::Capability::FragmentShaderPixelInterlockEXT), 5378},
        {"AddressingModel Logical", static_cast<uint32_t>(Spv::AddressingModel::Logical), 0},
        {"MemoryModel Simple", static_cast<uint32_t>(Spv::MemoryModel::Simple), 0},
        {"MemoryModel GLSL450", static_cast<uint32_t>(Spv::MemoryModel::GLSL450), 1},
        {"ImageOperands Lod", static_cast<uint32_t>(Spv::ImageOperandsMask::Lod), 2},
        {"ExecutionMode OriginUpperLeft", static_cast<uint32_t>(Spv::ExecutionMode::OriginUpperLeft), 7},
        {"ExecutionMode PixelInterlockOrderedEXT",
         static_cast<uint32_t>(Spv::ExecutionMode::PixelInterlockOrderedEXT), 5366},
    };
    for (const Enumerant& enumerant : enumerants) {
        EXPECT_EQ(enumerant.value, enumerant.number) << enumerant.name;
    }
    // Both spellings name the same enumeration.
    EXPECT_EQ(Spv::Specification::Op::OpIAdd, Spv::Op::OpIAdd);
}

// Every operation of one shape emits the instruction of its name, with the table's number.
TEST(SpecificationNumbers, OperationsEmitTheirNamedInstruction) {
    // Maps opcode names to numbers, for example "OpIAdd" to 128. Looking up by name and not by
    // enumerant is what ties a method's name to the instruction it should emit.
    std::map<std::string, uint32_t> table;
    for (const OpcodeNumber& entry : kOpcodeNumbers) {
        // The key comes from OpcodeName, so that function is tested along the way: a wrong name
        // would leave the expected entry missing. If two entries had the same name, the later one
        // would replace the earlier.
        table[OpcodeName(entry.opcode)] = entry.number;
    }
    std::map<std::string, uint32_t> glslTable;
    for (const GlslNumber& entry : kGlslNumbers) {
        // Keys have no prefix here, while those in the opcode table start with "Op". The two check
        // functions below build their keys to match.
        glslTable[entry.name] = entry.number;
    }

    // This module is never written. The checks look at the instruction objects that its methods
    // return, so it doesn't matter that the calls together form no valid shader.
    Module module(0x00010300);
    // One boolean type and one boolean constant serve as result type and operands for every
    // operation, even arithmetic ones. That is enough because only the emitted opcode or
    // instruction number is compared, not whether the types suit the operation.
    Instruction* t = module.TypeBool();
    Instruction* v = module.ConstantTrue(t);
    // Takes the method's name and the instruction the method returned. For "IAdd" it looks up
    // "OpIAdd" and compares 128 with the opcode of the result.
    auto check = [&](const char* name, Instruction* made) {
        // Has to come before the lookup, because operator[] on a map would add a missing name with
        // the number 0. A failed ASSERT leaves only this lambda, so one missing entry doesn't stop
        // the checks of the remaining operations.
        ASSERT_TRUE(table.count(std::string("Op") + name)) << name << " is missing from the table";
        EXPECT_EQ(static_cast<uint32_t>(made->Opcode), table[std::string("Op") + name]) << name;
    };
    // The GLSL operations all share the opcode OpExtInst, so comparing opcodes would not tell them
    // apart. What identifies them is the instruction number among the operands.
    auto checkGlsl = [&](const char* name, Instruction* made) {
        ASSERT_TRUE(glslTable.count(name)) << name << " is missing from the table";
        // Checked first because the operand layout read below holds only for OpExtInst.
        ASSERT_EQ(made->Opcode, Spv::Op::OpExtInst) << name;
        const auto operands = made->Operands.AsSpan();
        // Operand 0 is the imported instruction set, operand 1 the instruction number, and the
        // arguments follow. The cast is unchecked and relies on operand 1 being an integer
        // literal. For GlslFAbs its value has to be 4.
        EXPECT_EQ(static_cast<const LiteralInteger*>(operands[1])->Data(), glslTable[name]) << name;
    };
// #name turns the method's name into text, while module.name calls the method, so both come from
// one word and can't drift apart. The semicolon is part of the macro because the lists place their
// entries one after another.
#define CHECK_UNARY(name) check(#name, module.name(t, v));
// For IAdd this becomes check("IAdd", module.IAdd(t, v, v)). The shapes differ only in how many
// operands follow the result type.
#define CHECK_BINARY(name) check(#name, module.name(t, v, v));
#define CHECK_TERNARY(name) check(#name, module.name(t, v, v, v));
#define CHECK_QUATERNARY(name) check(#name, module.name(t, v, v, v, v));
// Statements of this shape take no result type and no operands; the opcode is all there is to
// compare.
#define CHECK_NULLARY(name) check(#name, module.name());
// Pasting Glsl in front of the name forms the method, so FAbs calls module.GlslFAbs(t, v), while
// the text passed to the check stays "FAbs", as in the table.
#define CHECK_GLSL_UNARY(name) checkGlsl(#name, module.Glsl##name(t, v));
#define CHECK_GLSL_BINARY(name) checkGlsl(#name, module.Glsl##name(t, v, v));
#define CHECK_GLSL_TERNARY(name) checkGlsl(#name, module.Glsl##name(t, v, v, v));
    // Each list applies the given macro to every operation of its shape. An operation added to a
    // list is thus tested without a change here, but it fails as missing until its number is
    // entered in the table above. Operations outside these lists, such as those with irregular
    // parameters, have only their numbers checked.
    SPV_GENERATOR_UNARY_OPERATIONS(CHECK_UNARY)
    SPV_GENERATOR_BINARY_OPERATIONS(CHECK_BINARY)
    SPV_GENERATOR_TERNARY_OPERATIONS(CHECK_TERNARY)
    SPV_GENERATOR_QUATERNARY_OPERATIONS(CHECK_QUATERNARY)
    SPV_GENERATOR_NULLARY_STATEMENTS(CHECK_NULLARY)
    SPV_GENERATOR_GLSL_UNARY_OPERATIONS(CHECK_GLSL_UNARY)
    SPV_GENERATOR_GLSL_BINARY_OPERATIONS(CHECK_GLSL_BINARY)
    SPV_GENERATOR_GLSL_TERNARY_OPERATIONS(CHECK_GLSL_TERNARY)
}
