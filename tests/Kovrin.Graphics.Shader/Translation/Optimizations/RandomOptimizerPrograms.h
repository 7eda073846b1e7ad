#pragma once

// Seeded generator of guest-like register programs for the optimiser: integer and FP32
// arithmetic, comparisons, selects, bit-field extracts and half unpacks over registers and
// awkward constants (shift counts of 32 and more, the most negative value with -1, NaN, zero
// divisors), operations whose sources are all constants, the guest's XMAD product steps, XOR
// swaps, values chosen by branches (the shape redundant-branch removal must leave alone),
// nested ifs and bounded loops, constant-buffer reads at constant and computed addresses,
// stores and atomics.
//
// Memory, by the bindings given, each access (binding, field 0, word) as the emitters make them:
// registers R0-R5 start as words 0-5 of the input buffer; stores go to the output buffer
// (kOutputWords words), atomics to the atomic buffer (kAtomicWords words); constant-buffer reads
// use 16 words. Loops run at most kLoopTrips times, so every program ends.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {

class RandomOptimizerProgram {
public:
    static constexpr int kDataRegisters = 6;
    static constexpr int kInputWords = 8;
    static constexpr int kOutputWords = 16;
    static constexpr int kAtomicWords = 4;
    static constexpr int kConstantBufferWords = 16;
    static constexpr int kLoopTrips = 3;

    struct Bindings {
        int Input;
        int Output;
        int Atomic;
        int ConstantBuffer;
    };

    RandomOptimizerProgram(IrTestBuilder& builder, uint32_t seed, Bindings bindings)
        : b_(builder), random_(seed), bindings_(bindings) {}

    // Instructions to leave out (for a back end that cannot generate them yet).
    std::vector<Instruction> LeftOut;

    // About `statements` statements, nested up to three levels.
    void Generate(int statements) {
        for (int i = 0; i < kDataRegisters; i++) {
            Load(b_.R(i), StorageKind::StorageBuffer, {b_.Const(bindings_.Input), b_.Const(0), b_.Const(i)});
        }
        int budget = statements;
        while (budget > 0) {
            Statement(0, budget);
        }
        for (int i = 0; i < kDataRegisters; i++) {
            Store(i, b_.R(i));
        }
        b_.Return();
    }

private:
    using StorageKind = IntermediateRepresentation::StorageKind;

    int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }
    Operand* Data() { return b_.R(Pick(kDataRegisters)); }
    // Scratch registers for the steps of a pattern; never read outside it.
    Operand* Temp(int index) { return b_.R(20 + index); }

    Operand* Constant() {
        static const int32_t kAwkward[] = {
            0, 1, -1, 2, 3, 7, 15, 16, 31, 32, 33, 63, 0xFFFF, 0x10000, 0x3C00, 0x7E00FC00,
            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
            0x3F800000,  // 1.0f
            static_cast<int32_t>(0x80000000u),  // -0.0f
            0x7FC00000,  // NaN
            0x7F800000,  // infinity
            0x00000001,  // the smallest subnormal
            0x3F000000,  // 0.5f
        };
        if (Chance(75)) {
            return b_.Const(kAwkward[Pick(static_cast<int>(std::size(kAwkward)))]);
        }
        return b_.Const(static_cast<int32_t>(random_()));
    }
    Operand* Source() { return Chance(65) ? Data() : Constant(); }

    // A random instruction of `table` that is not left out.
    template <size_t N>
    Instruction Choose(const Instruction (&table)[N]) {
        std::vector<Instruction> allowed;
        for (Instruction inst : table) {
            if (std::find(LeftOut.begin(), LeftOut.end(), inst) == LeftOut.end()) {
                allowed.push_back(inst);
            }
        }
        return allowed[static_cast<size_t>(Pick(static_cast<int>(allowed.size())))];
    }

    void Load(Operand* dest, StorageKind kind, std::initializer_list<Operand*> sources) {
        b_.Op(Instruction::Load, dest, sources)->StorageKind = kind;
    }
    void Store(int word, Operand* value) {
        b_.Op(Instruction::Store, nullptr, {b_.Const(bindings_.Output), b_.Const(0), b_.Const(word), value})
            ->StorageKind = StorageKind::StorageBuffer;
    }

    void Statement(int depth, int& budget) {
        budget--;
        int kind = Pick(100);
        if (kind < 45) {
            Arithmetic(Chance(15));
        } else if (kind < 50) {
            Xmad32x32();
        } else if (kind < 54) {
            Xmad32x16();
        } else if (kind < 58) {
            XorSwap();
        } else if (kind < 64) {
            ChosenByBranches();
        } else if (kind < 72) {
            ConstantBufferRead();
        } else if (kind < 78) {
            Store(Pick(kOutputWords), Source());
        } else if (kind < 81) {
            Operation* atomic = b_.Op(Instruction::AtomicAdd, Chance(50) ? Data() : Temp(0),
                                      {b_.Const(bindings_.Atomic), b_.Const(0), b_.Const(Pick(kAtomicWords)), Source()});
            atomic->StorageKind = StorageKind::StorageBuffer;
        } else if (kind < 92 && depth < 3) {
            IfElse(depth, budget);
        } else if (depth < 2) {
            Loop(depth, budget);
        } else {
            Arithmetic(false);
        }
    }

    void Arithmetic(bool constantsOnly) {
        static const Instruction kBinary[] = {
            Instruction::Add, Instruction::Subtract, Instruction::Multiply, Instruction::Divide,
            Instruction::BitwiseAnd, Instruction::BitwiseOr, Instruction::BitwiseExclusiveOr,
            Instruction::ShiftLeft, Instruction::ShiftRightS32, Instruction::ShiftRightU32,
            Instruction::Maximum, Instruction::Minimum, Instruction::MaximumU32, Instruction::MinimumU32,
            Instruction::CompareEqual, Instruction::CompareNotEqual, Instruction::CompareLess,
            Instruction::CompareLessOrEqual, Instruction::CompareGreater, Instruction::CompareGreaterOrEqual,
            Instruction::CompareLessU32, Instruction::CompareLessOrEqualU32, Instruction::CompareGreaterU32,
            Instruction::CompareGreaterOrEqualU32,
            Instruction::Add | Instruction::FP32, Instruction::Subtract | Instruction::FP32,
            Instruction::Multiply | Instruction::FP32, Instruction::Divide | Instruction::FP32,
            Instruction::CompareEqual | Instruction::FP32, Instruction::CompareNotEqual | Instruction::FP32,
            Instruction::CompareLess | Instruction::FP32, Instruction::CompareLessOrEqual | Instruction::FP32,
            Instruction::CompareGreater | Instruction::FP32, Instruction::CompareGreaterOrEqual | Instruction::FP32,
        };
        static const Instruction kUnary[] = {Instruction::Negate, Instruction::BitwiseNot, Instruction::BitCount,
                                             Instruction::Copy, Instruction::Negate | Instruction::FP32,
                                             Instruction::UnpackHalf2x16};
        auto source = [&]() { return constantsOnly ? Constant() : Source(); };
        Operand* dest = Data();
        int shape = Pick(10);
        if (shape < 6) {
            b_.Op(Choose(kBinary), dest, {source(), source()});
        } else if (shape < 8) {
            Operation* op = b_.Op(Choose(kUnary), dest, {source()});
            op->Index = Pick(2);
        } else if (shape < 9) {
            static const Instruction kExtract[] = {Instruction::BitfieldExtractU32, Instruction::BitfieldExtractS32,
                                                   Instruction::ConditionalSelect};
            b_.Op(Choose(kExtract), dest, {source(), source(), source()});
        } else {
            // Clamps get ordered constant limits, as the IR builder makes them.
            int kind = Pick(3);
            if (kind == 2) {
                float lower = static_cast<float>(Pick(200) - 100) / 4.0f;
                b_.Op(Instruction::Clamp | Instruction::FP32, dest,
                      {source(), b_.Const(std::bit_cast<int32_t>(lower)), b_.Const(std::bit_cast<int32_t>(lower + 8.0f))});
            } else {
                int32_t lower = Pick(64) - 32;
                b_.Op(kind == 0 ? Instruction::Clamp : Instruction::ClampU32, dest,
                      {source(), b_.Const(lower), b_.Const(kind == 0 ? lower + Pick(64) : -1)});
            }
        }
    }

    // The guest's three-step 32x32 product: lo*lo (+c), the merged middle product, the shifted
    // high product and the final add.
    void Xmad32x32() {
        Operand* a = Data();
        Operand* bb = Data();
        b_.Op(Instruction::BitwiseAnd, Temp(0), {a, b_.Const(0xFFFF)});
        b_.Op(Instruction::BitwiseAnd, Temp(1), {bb, b_.Const(0xFFFF)});
        b_.Op(Instruction::Multiply, Temp(2), {Temp(0), Temp(1)});
        if (Chance(50)) {
            b_.Op(Instruction::Add, Temp(2), {Temp(2), Source()});
        }
        b_.Op(Instruction::ShiftRightU32, Temp(3), {bb, b_.Const(16)});
        b_.Op(Instruction::Multiply, Temp(4), {Temp(0), Temp(3)});
        b_.Op(Instruction::BitwiseAnd, Temp(5), {Temp(4), b_.Const(0xFFFF)});
        b_.Op(Instruction::ShiftLeft, Temp(6), {bb, b_.Const(16)});
        b_.Op(Instruction::BitwiseOr, Temp(7), {Temp(5), Temp(6)});
        b_.Op(Instruction::ShiftRightU32, Temp(8), {a, b_.Const(16)});
        b_.Op(Instruction::ShiftRightU32, Temp(9), {Temp(7), b_.Const(16)});
        b_.Op(Instruction::Multiply, Temp(10), {Temp(8), Temp(9)});
        b_.Op(Instruction::ShiftLeft, Temp(11), {Temp(10), b_.Const(16)});
        b_.Op(Instruction::ShiftLeft, Temp(12), {Temp(7), b_.Const(16)});
        b_.Op(Instruction::Add, Temp(13), {Temp(2), Temp(12)});
        b_.Op(Instruction::Add, Data(), {Temp(11), Temp(13)});
    }

    // The two-step product by a constant, which fuses only below 0x10000.
    void Xmad32x16() {
        Operand* a = Data();
        int32_t constant = Chance(80) ? Pick(0x10000) : 0x10000 + Pick(0x10000);
        b_.Op(Instruction::BitwiseAnd, Temp(0), {a, b_.Const(0xFFFF)});
        b_.Op(Instruction::BitwiseAnd, Temp(1), {b_.Const(constant), b_.Const(0xFFFF)});
        b_.Op(Instruction::Multiply, Temp(2), {Temp(0), Temp(1)});
        if (Chance(50)) {
            b_.Op(Instruction::Add, Temp(2), {Temp(2), Source()});
        }
        b_.Op(Instruction::ShiftRightU32, Temp(3), {a, b_.Const(16)});
        b_.Op(Instruction::BitwiseAnd, Temp(4), {b_.Const(constant), b_.Const(0xFFFF)});
        b_.Op(Instruction::Multiply, Temp(5), {Temp(3), Temp(4)});
        b_.Op(Instruction::ShiftLeft, Temp(6), {Temp(5), b_.Const(16)});
        b_.Op(Instruction::Add, Data(), {Temp(6), Temp(2)});
    }

    void XorSwap() {
        Operand* first = Data();
        Operand* second = Data();
        b_.Op(Instruction::BitwiseExclusiveOr, Temp(0), {first, second});
        b_.Op(Instruction::BitwiseExclusiveOr, Temp(1), {Temp(0), second});
        b_.Op(Instruction::BitwiseExclusiveOr, Temp(2), {Temp(0), Temp(1)});
        if (Chance(30)) {
            Store(Pick(kOutputWords), Temp(0));  // a third reader
        }
        b_.Op(Instruction::Copy, Data(), {Temp(1)});
        b_.Op(Instruction::Copy, Data(), {Temp(2)});
    }

    // r = value; if (p) goto join; r = other; [empty blocks]; goto join; join:
    // With equal values the jump is redundant; with different ones it decides r.
    void ChosenByBranches() {
        Operand* join = b_.Label();
        int dest = Pick(kDataRegisters);
        Operand* value = Constant();
        b_.Op(Instruction::Copy, b_.R(dest), {value});
        b_.Op(Instruction::CompareLess, b_.P(0), {Data(), Source()});
        b_.Op(Chance(50) ? Instruction::BranchIfTrue : Instruction::BranchIfFalse, join, {b_.P(0)});
        Operand* other = Chance(40) ? b_.Const(value->Value) : Source();
        b_.Op(Instruction::Copy, b_.R(dest), {other});
        for (int i = Pick(3); i > 0; i--) {
            b_.Mark(b_.Label());
        }
        b_.Branch(join);
        b_.Mark(join);
    }

    void ConstantBufferRead() {
        if (Chance(50)) {
            Load(Data(), StorageKind::ConstantBuffer, {b_.Const(bindings_.ConstantBuffer), b_.Const(0), b_.Const(Pick(4)), b_.Const(Pick(4))});
        } else {
            // A computed vector index, masked into the buffer; constant when the register is.
            b_.Op(Instruction::BitwiseAnd, Temp(0), {Source(), b_.Const(3)});
            Load(Data(), StorageKind::ConstantBuffer, {b_.Const(bindings_.ConstantBuffer), b_.Const(0), Temp(0), b_.Const(Pick(4))});
        }
    }

    Operand* Condition() {
        b_.Op(Instruction::CompareLess, b_.P(1), {Data(), Source()});
        return b_.P(1);
    }

    void IfElse(int depth, int& budget) {
        Operand* otherwise = b_.Label();
        Operand* end = b_.Label();
        b_.Op(Chance(50) ? Instruction::BranchIfTrue : Instruction::BranchIfFalse, otherwise, {Condition()});
        Block(depth + 1, budget);
        bool withElse = Chance(60);
        if (withElse) {
            b_.Branch(end);
        }
        b_.Mark(otherwise);
        if (withElse) {
            Block(depth + 1, budget);
            b_.Mark(end);
        }
    }

    void Loop(int depth, int& budget) {
        Operand* counter = b_.R(6 + depth);
        Operand* top = b_.Label();
        b_.Op(Instruction::Copy, counter, {b_.Const(0)});
        b_.Mark(top);
        Block(depth + 1, budget);
        b_.Op(Instruction::Add, b_.R(6 + depth), {b_.R(6 + depth), b_.Const(1)});
        b_.Op(Instruction::CompareLess, b_.P(3 + depth), {b_.R(6 + depth), b_.Const(kLoopTrips)});
        b_.BranchIfTrue(top, b_.P(3 + depth));
    }

    void Block(int depth, int& budget) {
        for (int i = 1 + Pick(4); i > 0 && budget > 0; i--) {
            Statement(depth, budget);
        }
    }

    IrTestBuilder& b_;
    std::mt19937 random_;
    Bindings bindings_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
