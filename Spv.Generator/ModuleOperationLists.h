#pragma once

// The module operations that share one shape, as lists for declaring and defining them once.
// Each X(Name) stands for the operation `Name` making `OpName`; each G(Name) for the operation
// `GlslName` making the GLSL.std.450 extended instruction `Name`.

// Value instructions with one operand: Name(resultType, operand).
#define SPV_GENERATOR_UNARY_OPERATIONS(X)                                                                   \
    X(Load) X(Image) X(ImageQuerySize) X(ImageQueryLevels) X(ImageQuerySamples) X(ConvertFToU)             \
    X(ConvertFToS) X(ConvertSToF) X(ConvertUToF) X(FConvert) X(Bitcast) X(SNegate) X(FNegate) X(Not)       \
    X(BitReverse) X(BitCount) X(IsNan) X(LogicalNot) X(DPdx) X(DPdy)

// Value instructions with two operands: Name(resultType, operand1, operand2).
#define SPV_GENERATOR_BINARY_OPERATIONS(X)                                                                  \
    X(VectorExtractDynamic) X(SampledImage) X(ImageQuerySizeLod) X(ImageQueryLod) X(IAdd) X(FAdd) X(ISub)  \
    X(FSub) X(IMul) X(FMul) X(SDiv) X(FDiv) X(FMod) X(UMulExtended) X(SMulExtended) X(LogicalNotEqual)     \
    X(LogicalOr) X(LogicalAnd) X(IEqual) X(INotEqual) X(UGreaterThan) X(SGreaterThan) X(UGreaterThanEqual) \
    X(SGreaterThanEqual) X(ULessThan) X(SLessThan) X(ULessThanEqual) X(SLessThanEqual) X(FOrdEqual)       \
    X(FOrdNotEqual) X(FOrdLessThan) X(FOrdGreaterThan) X(FOrdLessThanEqual) X(FOrdGreaterThanEqual)        \
    X(ShiftRightLogical) X(ShiftRightArithmetic) X(ShiftLeftLogical) X(BitwiseOr) X(BitwiseXor)            \
    X(BitwiseAnd) X(GroupNonUniformAll) X(GroupNonUniformAny) X(GroupNonUniformAllEqual)                   \
    X(GroupNonUniformBallot)

// Value instructions with three operands: Name(resultType, operand1, operand2, operand3).
#define SPV_GENERATOR_TERNARY_OPERATIONS(X)                                                                 \
    X(ImageTexelPointer) X(Select) X(BitFieldSExtract) X(BitFieldUExtract) X(AtomicIIncrement)             \
    X(AtomicIDecrement) X(GroupNonUniformShuffle) X(GroupNonUniformShuffleXor) X(GroupNonUniformShuffleUp) \
    X(GroupNonUniformShuffleDown)

// Value instructions with four operands: Name(resultType, operand1, operand2, operand3, operand4).
// The atomics take pointer, memory scope, semantics and value.
#define SPV_GENERATOR_QUATERNARY_OPERATIONS(X)                                                              \
    X(BitFieldInsert) X(AtomicExchange) X(AtomicIAdd) X(AtomicSMin) X(AtomicUMin) X(AtomicSMax)            \
    X(AtomicUMax) X(AtomicAnd) X(AtomicOr) X(AtomicXor)

// Instructions without result and operands: Name().
#define SPV_GENERATOR_NULLARY_STATEMENTS(X)                                                                 \
    X(FunctionEnd) X(EmitVertex) X(EndPrimitive) X(Kill) X(Return) X(BeginInvocationInterlockEXT)          \
    X(EndInvocationInterlockEXT)

// GLSL.std.450 instructions with one operand: GlslName(resultType, value).
#define SPV_GENERATOR_GLSL_UNARY_OPERATIONS(G)                                                              \
    G(RoundEven) G(Trunc) G(FAbs) G(SAbs) G(Floor) G(Ceil) G(Sin) G(Cos) G(Exp2) G(Log2) G(Sqrt)           \
    G(InverseSqrt) G(PackHalf2x16) G(PackDouble2x32) G(UnpackHalf2x16) G(UnpackDouble2x32) G(FindILsb)     \
    G(FindSMsb) G(FindUMsb)

// GLSL.std.450 instructions with two operands: GlslName(resultType, x, y).
#define SPV_GENERATOR_GLSL_BINARY_OPERATIONS(G) G(FMin) G(UMin) G(SMin) G(FMax) G(UMax) G(SMax)

// GLSL.std.450 instructions with three operands, in the extended instruction's order:
// GlslName(resultType, operand1, operand2, operand3).
#define SPV_GENERATOR_GLSL_TERNARY_OPERATIONS(G) G(FClamp) G(UClamp) G(SClamp) G(Fma)
