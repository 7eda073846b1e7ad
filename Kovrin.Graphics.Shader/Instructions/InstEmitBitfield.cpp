// Bit-field extract and insert (BFE, BFI), find leading one (FLO) and population count (POPC).
// None of them writes the condition flags.

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitIntegerHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Operand;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;
using I = InstEmitIntegerHelper;

namespace {

using Context = InstEmit::Context;

// B packs the field's position in bits 0-7 and its size in bits 8-15.
Operand* FieldPosition(Context& context, Operand* b) { return E::BitwiseAnd(context, b, I::Const(0xFF)); }
// With B = 0x0804 this yields 8 and FieldPosition yields 4, so BFE takes bits 4 to 11 of A and BFI
// overwrites bits 4 to 11 of C.
Operand* FieldSize(Context& context, Operand* b) {
    return E::BitfieldExtractU32(context, b, I::Const(8), I::Const(8));
}

void EmitBfe(Context& context, Operand* a, Operand* b, uint32_t rd, bool bitReverse, bool isSigned) {
    // The reversal comes before the extraction, so the position then counts down from the source's
    // bit 31: position 0 with size 1 reads what was bit 31.
    if (bitReverse) a = E::BitfieldReverse(context, a);
    Operand* position = FieldPosition(context, b);
    Operand* size = FieldSize(context, b);
    // The signed form copies the field's top bit upwards: a 4-bit field holding 0xF becomes -1,
    // while the unsigned form gives 15.
    Operand* result = isSigned ? E::BitfieldExtractS32(context, a, position, size)
                               : E::BitfieldExtractU32(context, a, position, size);
    E::Copy(context, H::GetRegisterSource(rd), result);
}

// The BFE forms differ only in where B comes from, so the caller builds B and the remaining fields
// are read here. Op can be any record with SrcA, Dest, Brev and Signed.
template <typename Op>
void EmitBfeForm(Context& context, const Op& op, Operand* b) {
    EmitBfe(context, H::GetRegisterSource(op.SrcA()), b, op.Dest(), op.Brev(), op.Signed());
}

// A's low `size` bits inserted into C at `position`.
void EmitBfi(Context& context, Operand* a, Operand* b, Operand* c, uint32_t rd) {
    Operand* position = FieldPosition(context, b);
    Operand* size = FieldSize(context, b);
    // C is the base and its bits outside the field survive: C = 0xFFFFFFFF, A = 0 and B = 0x0804
    // give 0xFFFFF00F.
    E::Copy(context, H::GetRegisterSource(rd), E::BitfieldInsert(context, c, a, position, size));
}

// Inverting first turns the search for the highest set bit into a search for the highest clear
// one.
void EmitFlo(Context& context, Operand* src, uint32_t rd, bool invert, bool shiftAmount, bool isSigned) {
    if (invert) src = E::BitwiseNot(context, src);
    Operand* result = nullptr;
    // For 0x00010000 the highest set bit is 16; reversed it is bit 15, and the lowest set bit
    // found is 15 = 31 - 16. The signed flag plays no part on this path.
    if (shiftAmount) {
        // The distance of the highest set bit from bit 31.
        result = E::FindLSB(context, E::BitfieldReverse(context, src));
    } else {
        // The signed search looks for the highest bit that differs from the sign: 0xFFFFFFF0 gives
        // 3, while the unsigned search gives 31.
        result = isSigned ? E::FindMSBS32(context, src) : E::FindMSBU32(context, src);
    }
    E::Copy(context, H::GetRegisterSource(rd), result);
}

template <typename Op>
void EmitFloForm(Context& context, const Op& op, Operand* src) {
    // NegB is passed on as `invert`, so it means a bitwise NOT here and not an arithmetic
    // negation.
    EmitFlo(context, src, op.Dest(), op.NegB(), op.Sh(), op.Signed());
}

void EmitPopc(Context& context, Operand* src, uint32_t rd, bool invert) {
    // Counting after a NOT gives the number of zero bits: 0xFF has 8 ones, so the inverted count
    // is 24.
    if (invert) src = E::BitwiseNot(context, src);
    E::Copy(context, H::GetRegisterSource(rd), E::BitCount(context, src));
}

}  // namespace

void InstEmit::BfeR(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfeR>();
    EmitBfeForm(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::BfeI(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfeI>();
    // One immediate carries both the position and the size, packed in the same way as a register
    // B.
    EmitBfeForm(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::BfeC(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfeC>();
    EmitBfeForm(context, op, I::Cbuf(op));
}

void InstEmit::BfiR(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfiR>();
    // These operand getters take no context and so append nothing to it; their evaluation order
    // inside the call cannot change the IR.
    EmitBfi(context, H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcB()), H::GetRegisterSource(op.SrcC()),
            op.Dest());
}

void InstEmit::BfiI(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfiI>();
    EmitBfi(context, H::GetRegisterSource(op.SrcA()), H::GetImm20Source(op.Imm20()), H::GetRegisterSource(op.SrcC()),
            op.Dest());
}

void InstEmit::BfiC(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfiC>();
    EmitBfi(context, H::GetRegisterSource(op.SrcA()), I::Cbuf(op), H::GetRegisterSource(op.SrcC()), op.Dest());
}

void InstEmit::BfiRc(Context& context) {
    const auto op = context.GetOp<Decoders::InstBfiRc>();
    // The register in the C field supplies the packed position and size here, and the constant
    // buffer supplies the base word. Swapping the two would insert into the wrong value.
    EmitBfi(context, H::GetRegisterSource(op.SrcA()), H::GetRegisterSource(op.SrcC()), I::Cbuf(op), op.Dest());
}

void InstEmit::FloR(Context& context) {
    const auto op = context.GetOp<Decoders::InstFloR>();
    EmitFloForm(context, op, H::GetRegisterSource(op.SrcB()));
}

void InstEmit::FloI(Context& context) {
    const auto op = context.GetOp<Decoders::InstFloI>();
    EmitFloForm(context, op, H::GetImm20Source(op.Imm20()));
}

void InstEmit::FloC(Context& context) {
    const auto op = context.GetOp<Decoders::InstFloC>();
    EmitFloForm(context, op, I::Cbuf(op));
}

void InstEmit::PopcR(Context& context) {
    const auto op = context.GetOp<Decoders::InstPopcR>();
    EmitPopc(context, H::GetRegisterSource(op.SrcB()), op.Dest(), op.NegB());
}

void InstEmit::PopcI(Context& context) {
    const auto op = context.GetOp<Decoders::InstPopcI>();
    EmitPopc(context, H::GetImm20Source(op.Imm20()), op.Dest(), op.NegB());
}

void InstEmit::PopcC(Context& context) {
    const auto op = context.GetOp<Decoders::InstPopcC>();
    EmitPopc(context, I::Cbuf(op), op.Dest(), op.NegB());
}

}  // namespace Kovrin::Graphics::Shader::Instructions
