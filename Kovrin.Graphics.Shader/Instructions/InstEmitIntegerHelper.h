#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/Decoders/InstFieldEnums.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

// Routines shared by the integer families (arithmetic, comparison, logic, video). Each appends its
// operations in the order its description names them and gives back the result operand.
struct InstEmitIntegerHelper {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;

    // Flag register `index` (0 Z, 1 N, 2 C, 3 V) and predicate register `index` (7 reads true).
    static Operand* Flag(int index);
    static Operand* Predicate(uint32_t index);
    static Operand* Const(int32_t value);
    // The constant-buffer operand of a C or Rc form's record.
    template <typename Op>
    static Operand* Cbuf(const Op& op) {
        return InstEmitHelper::GetCbufSource(op.CbufSlot(), op.CbufOffset());
    }

    // `a` compared with `b` by `condition`, signed or unsigned; F and T append nothing.
    static Operand* GetIntComparison(Context& context, Decoders::IComp condition, Operand* a, Operand* b,
                                     bool isSigned);
    // The comparison of the upper words of multi-word numbers, continued from the Z and C flags
    // that the lower words' instructions left.
    static Operand* GetIntComparisonExtended(Context& context, Decoders::IComp condition, Operand* a, Operand* b,
                                             bool isSigned);

    // C, V, Z and N of the addition `result` = `a` + `b` (with the carry in when `extended`), when
    // `write` is set.
    static void SetIaddFlags(Context& context, Operand* result, Operand* a, Operand* b, bool write, bool extended);
};

// A short expression of AND, OR, XOR and NOT for any three-input truth table.
struct Lop3Expression {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;

    // The function of `a`, `b` and `c` whose truth table is the low byte of `table` (bit 4a+2b+c).
    static Operand* GetFromTruthTable(Context& context, Operand* a, Operand* b, Operand* c, int table);
    // Bit k of `table` moved to bit pk.
    static int PermuteTable(int table, int p7, int p6, int p5, int p4, int p3, int p2, int p1, int p0);
    // The expression of one of the twenty tables the search knows, or nullptr.
    static Operand* GetExpr(Context& context, int table, Operand* a, Operand* b, Operand* c);
};

}  // namespace Kovrin::Graphics::Shader::Instructions
