/*
 * Translates register moves and reads of special registers into IR copies. The move handlers
 * differ only in where the source operand comes from: a register, an immediate or a constant
 * buffer. S2r asks SpecialRegister for a value, which comes from a stage input, a constant or one
 * of the two subgroup helpers. Those helpers present host subgroups wider than 32 lanes to the
 * guest as groups of 32, so the lane id and the masks must be narrowed in the same way to agree
 * with each other.
 */
#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitStageRules.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;

namespace {

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* LoadInput(InstEmit::Context& context, IoVariable variable) {
    return E::Load(context, StorageKind::Input, variable);
}

// For inputs that are vectors; the component index becomes a constant operand.
Operand* LoadInput(InstEmit::Context& context, IoVariable variable, int component) {
    return E::Load(context, StorageKind::Input, variable, Const(component));
}

// The value of special register `reg` for the current stage.
Operand* SpecialRegister(InstEmit::Context& context, uint32_t reg) {
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    // Register 36 is left out of both ranges, so it reaches the default case and reads 0 in every
    // stage. These stage checks come before the switch because its cases load the inputs without
    // looking at the stage again.
    const bool threadIds = (reg >= 32 && reg <= 35) || (reg >= 37 && reg <= 39);
    if (threadIds && definitions.Stage != ShaderStage::Compute) {
        ThrowOutsideItsStage(context, "S2R", "only a compute program has thread and block ids.");
    }
    if (reg == 17 && definitions.Stage != ShaderStage::TessellationControl && definitions.Stage != ShaderStage::Geometry) {
        ThrowOutsideItsStage(context, "S2R", "only tessellation-control and geometry programs have an invocation id.");
    }
    switch (reg) {
        case 0: return InstEmit::EmitLoadSubgroupLaneId(context);
        case 17: return LoadInput(context, IoVariable::InvocationId);
        case 18: return OperandHelper::MakeFloatConstant(1.0f);
        case 19:
            // The input is loaded only in a fragment program; other stages read 0.
            return definitions.Stage == ShaderStage::Fragment ? LoadInput(context, IoVariable::ThreadKill) : Const(0);
        case 29:
            // The vertex count goes in the upper half of the result, so 3 vertices read as
            // 0x30000. Tessellation stages load the count as an input, while vertex and geometry
            // programs get a constant derived from the input topology.
            switch (definitions.Stage) {
                case ShaderStage::TessellationControl:
                case ShaderStage::TessellationEvaluation:
                    return E::ShiftLeft(context, LoadInput(context, IoVariable::PatchVertices), Const(16));
                case ShaderStage::Vertex:
                case ShaderStage::Geometry:
                    return Const(InputTopologyExtensions::get_InputVertexCount(definitions.InputTopology()) << 16);
                default: return Const(0);
            }
        // Packs the three thread ids into one word: x from bit 0, y from bit 16 and z from bit 26.
        // Ids (5, 2, 1) give 0x04020005. The fields are joined by OR without masking, so they stay
        // separate only while x is below 65536 and y is below 1024.
        case 32: {
            Operand* x = LoadInput(context, IoVariable::ThreadId, 0);
            Operand* y = LoadInput(context, IoVariable::ThreadId, 1);
            Operand* z = LoadInput(context, IoVariable::ThreadId, 2);
            Operand* yShifted = E::ShiftLeft(context, y, Const(16));
            Operand* zShifted = E::ShiftLeft(context, z, Const(26));
            Operand* yz = E::BitwiseOr(context, yShifted, zShifted);
            return E::BitwiseOr(context, x, yz);
        }
        case 33:
        case 34:
        // Registers 33, 34 and 35 map to components 0, 1 and 2.
        case 35: return LoadInput(context, IoVariable::ThreadId, static_cast<int>(reg - 33));
        case 37:
        case 38:
        case 39: return LoadInput(context, IoVariable::CtaId, static_cast<int>(reg - 37));
        case 56: return InstEmit::EmitLoadSubgroupMask(context, IoVariable::SubgroupEqMask);
        case 57: return InstEmit::EmitLoadSubgroupMask(context, IoVariable::SubgroupLtMask);
        case 58: return InstEmit::EmitLoadSubgroupMask(context, IoVariable::SubgroupLeMask);
        case 59: return InstEmit::EmitLoadSubgroupMask(context, IoVariable::SubgroupGtMask);
        case 60: return InstEmit::EmitLoadSubgroupMask(context, IoVariable::SubgroupGeMask);
        // A register that is not listed reads 0, and nothing is logged.
        default: return Const(0);
    }
}

}  // namespace

void InstEmit::MovR(Context& context) {
    const Decoders::InstMovR op = context.GetOp<Decoders::InstMovR>();
    E::Copy(context, H::GetRegisterSource(op.Dest()), H::GetRegisterSource(op.SrcB()));
}

void InstEmit::MovI(Context& context) {
    const Decoders::InstMovI op = context.GetOp<Decoders::InstMovI>();
    E::Copy(context, H::GetRegisterSource(op.Dest()), Const(static_cast<int32_t>(op.Imm20())));
}

void InstEmit::MovC(Context& context) {
    const Decoders::InstMovC op = context.GetOp<Decoders::InstMovC>();
    E::Copy(context, H::GetRegisterSource(op.Dest()), H::GetCbufSource(op.CbufSlot(), op.CbufOffset()));
}

void InstEmit::Mov32i(Context& context) {
    const Decoders::InstMov32i op = context.GetOp<Decoders::InstMov32i>();
    E::Copy(context, H::GetRegisterSource(op.Dest()), H::GetImm32Source(op.Imm32()));
}

// The value is built before the copy, so the destination is written only after the stage checks in
// SpecialRegister have run.
void InstEmit::S2r(Context& context) {
    const Decoders::InstS2r op = context.GetOp<Decoders::InstS2r>();
    Operand* value = SpecialRegister(context, op.SpecialReg());
    E::Copy(context, H::GetRegisterSource(op.Dest()), value);
}

// Emits nothing; the cast only marks the parameter as used.
void InstEmit::Nop(Context& context) { (void)context; }

Operand* InstEmit::EmitLoadSubgroupLaneId(Context& context) {
    Operand* lane = LoadInput(context, IoVariable::SubgroupLaneId);
    if (context.TranslatorContext->GpuAccessor.QueryHostSubgroupSize() <= 32) return lane;
    // Keeps the lane's position within its group of 32: host lane 37 becomes lane 5.
    return E::BitwiseAnd(context, lane, Const(31));
}

// Returns the 32 mask bits that cover the current lane's group. The host mask is a vector of
// 32-bit words, and each word covers 32 lanes, so the work lies in choosing the word.
Operand* InstEmit::EmitLoadSubgroupMask(Context& context, IoVariable ioVariable) {
    const int subgroupSize = context.TranslatorContext->GpuAccessor.QueryHostSubgroupSize();
    if (subgroupSize <= 32) return LoadInput(context, ioVariable, 0);
    if (subgroupSize == 64) {
        Operand* lane = LoadInput(context, IoVariable::SubgroupLaneId);
        Operand* low = LoadInput(context, ioVariable, 0);
        Operand* high = LoadInput(context, ioVariable, 1);
        // Bit 5 of the lane id chooses the half: lane 37 gives 32 and takes the high word, while
        // lane 5 gives 0 and takes the low word.
        return E::ConditionalSelect(context, E::BitwiseAnd(context, lane, Const(32)), high, low);
    }
    // Wider subgroups choose among four words by the lane id divided by 32, so lane 70 is in group
    // 2 and uses component 2.
    Operand* group = E::ShiftRightU32(context, LoadInput(context, IoVariable::SubgroupLaneId), Const(5));
    Operand* result = LoadInput(context, ioVariable, 0);
    for (int k = 1; k < 4; k++) {
        Operand* matches = E::ICompareEqual(context, group, Const(k));
        // At most one comparison holds, so the result is either the matching word or word 0, the
        // starting value. Four words cover lanes 0 to 127.
        result = E::ConditionalSelect(context, matches, LoadInput(context, ioVariable, k), result);
    }
    return result;
}

}  // namespace Kovrin::Graphics::Shader::Instructions
