#pragma once

// Guest programs with subroutine calls and a long dependency chain, shaped like a game's: compute
// programs over a source and a destination buffer found through constant buffer 1, subroutines
// that share registers and predicates with their callers, and a vertex program with a call. Each
// compute program comes with a model of what the guest code leaves in the destination buffer. The
// execution tests run them; the shadecast program's tests translate them as jobs.

#include "tests/Kovrin.Graphics.Shader/Translation/GuestWords.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing::GuestCalls {

constexpr uint32_t kThreads = 64;  // invocations of a compute program (one group)
constexpr int kDescriptorSlot = 1;
constexpr int kSourceDescriptorWord = 4;       // R2: the source buffer's base (low word)
constexpr int kDestinationDescriptorWord = 8;  // R3: the destination buffer's base (low word)
constexpr int kThreadIdX = 33;                 // S2R's special register of the thread's x
constexpr int kPT = 7;
constexpr uint32_t kUnwritten = 0xDEADBEEF;

// Integer comparisons and logic operations by their field values.
enum Compare { Lt = 1, Eq = 2, Le = 3, Gt = 4, Ne = 5, Ge = 6 };
enum Logic { And = 0, Or = 1, Xor = 2 };

inline uint64_t IaddR(int dest, int a, int b) { return Word(InstEmitterId::IaddR, At(0, dest) | At(8, a) | At(20, b)); }
inline uint64_t Iadd32i(int dest, int a, uint32_t imm, uint64_t guard = Always) {
    return Word(InstEmitterId::Iadd32i, At(0, dest) | At(8, a) | At(20, imm), guard);
}
inline uint64_t Lop32i(int dest, int a, uint32_t imm, Logic op, uint64_t guard = Always) {
    return Word(InstEmitterId::Lop32i, At(0, dest) | At(8, a) | At(20, imm) | At(53, op), guard);
}
// dest = (a << shift) + b.
inline uint64_t IscaddR(int dest, int a, int b, int shift) {
    return Word(InstEmitterId::IscaddR, At(0, dest) | At(8, a) | At(20, b) | At(39, shift));
}
// Predicate `pred` = register `a` compared, unsigned, with the 20-bit immediate `imm` (the second
// destination is PT).
inline uint64_t IsetpU32(int pred, int a, uint32_t imm, Compare compare) {
    return Word(InstEmitterId::IsetpI, At(3, pred) | At(0, kPT) | At(8, a) | At(20, imm & 0x7FFFF) |
                                           At(56, (imm >> 19) & 1) | At(49, compare) | At(39, kPT));
}
inline uint64_t Mov32iIf(int dest, uint32_t imm, uint64_t guard) {
    return Word(InstEmitterId::Mov32i, At(0, dest) | At(20, imm), guard);
}
inline uint64_t FaddR(int dest, int a, int b) { return Word(InstEmitterId::FaddR, At(0, dest) | At(8, a) | At(20, b)); }
inline uint64_t Sts(int value, int address, int32_t offset) {
    return LocalShared(InstEmitterId::Sts, value, address, offset, B32);
}
inline uint64_t Lds(int dest, int address, int32_t offset) {
    return LocalShared(InstEmitterId::Lds, dest, address, offset, B32);
}

// A compute program over the source buffer (one word per thread) and the destination buffer
// (`DestinationWords` words, initially kUnwritten), and the destination words it must leave.
struct ComputeCase {
    std::string Key;
    std::vector<uint8_t> Code;
    uint32_t DestinationWords = kThreads;
    std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)> Expected;
};

// Source words with both large and small values.
inline std::vector<uint32_t> SourceWords() {
    std::vector<uint32_t> words(kThreads);
    for (uint32_t x = 0; x < kThreads; x++) words[x] = x % 2 == 0 ? x * 0x321u : x * 0x9E3779B9u;
    return words;
}

// R0 = thread x, R1 = 4x, R2/R3 = source/destination base, R4 = the thread's source word's address,
// R5 = its destination word's address, R6 = its source word.
inline void Prologue(GuestAssembler& a) {
    a.Emit(S2r(0, kThreadIdX));
    a.Emit(IscaddR(1, 0, RZ, 2));
    a.Emit(MovC(2, kDescriptorSlot, kSourceDescriptorWord));
    a.Emit(MovC(3, kDescriptorSlot, kDestinationDescriptorWord));
    a.Emit(IaddR(4, 2, 1));
    a.Emit(IaddR(5, 3, 1));
    a.Emit(Ldg(6, 4, 0, B32));
}

// Two calls of one subroutine placed after the main EXIT. The subroutine reads R6 and R7, writes
// R6, R8 and P0 (a compare whose result guards its own add); the main program reads them after
// each call and guards a move with the P0 the second call left.
inline ComputeCase TwoCallsAfterExit() {
    GuestAssembler a;
    GuestAssembler::Label sub = a.NewLabel();
    Prologue(a);
    a.Emit(Mov32i(7, 3));
    a.Cal(sub);
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Iadd32i(7, 7, 10));
    a.Cal(sub);
    a.Emit(Stg(6, 5, 0x100, B32));
    a.Emit(Stg(8, 5, 0x200, B32));
    a.Emit(Mov32iIf(8, 7, Guard(0, true)));
    a.Emit(Stg(8, 5, 0x300, B32));
    a.Emit(Exit());
    a.Bind(sub);
    a.Emit(IaddR(6, 6, 7));
    a.Emit(Lop32i(6, 6, 0x55, Xor));
    a.Emit(IsetpU32(0, 6, 0x40000, Lt));
    a.Emit(Iadd32i(6, 6, 0x1000, Guard(0)));
    a.Emit(Iadd32i(8, 6, 1));
    a.Emit(Ret());
    return {"calls-after-exit", a.Bytes(), 4 * kThreads, [](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(4 * kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x], r7 = 3, r8 = 0;
                    bool p0 = false;
                    auto sub = [&] {
                        r6 = (r6 + r7) ^ 0x55;
                        p0 = r6 < 0x40000;
                        if (p0) r6 += 0x1000;
                        r8 = r6 + 1;
                    };
                    sub();
                    out[x] = r6;
                    r7 += 10;
                    sub();
                    out[kThreads + x] = r6;
                    out[2 * kThreads + x] = r8;
                    if (!p0) r8 = 7;
                    out[3 * kThreads + x] = r8;
                }
                return out;
            }};
}

// A call of an outer subroutine that calls an inner one twice; both sit between the main
// program's BRA and its tail. The inner one returns early on one side of its compare, and its P1
// guards an add in the outer one; R9 counts what both do.
inline ComputeCase NestedCallsBetweenBranchAndTail() {
    GuestAssembler a;
    GuestAssembler::Label outer = a.NewLabel(), inner = a.NewLabel(), tail = a.NewLabel();
    Prologue(a);
    a.Emit(Mov32i(9, 0));
    a.Cal(outer);
    a.Bra(tail);
    a.Bind(outer);
    a.Emit(Iadd32i(6, 6, 5));
    a.Cal(inner);
    a.Emit(Iadd32i(9, 9, 1));
    a.Cal(inner);
    a.Emit(Iadd32i(9, 9, 0x100, Guard(1)));
    a.Emit(Lop32i(6, 6, 0x00FFFFFF, And));
    a.Emit(Ret());
    a.Bind(inner);
    a.Emit(IsetpU32(1, 6, 0x8000, Gt));
    a.Emit(Lop32i(6, 6, 0x10, Or, Guard(1, true)));
    a.Emit(Iadd32i(9, 9, 2, Guard(1, true)));
    a.Emit(Ret(Guard(1, true)));
    a.Emit(Iadd32i(6, 6, 0xFFFFF000));
    a.Emit(Iadd32i(9, 9, 4));
    a.Emit(Ret());
    a.Bind(tail);
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Stg(9, 5, 0x100, B32));
    a.Emit(Exit());
    return {"nested-calls", a.Bytes(), 2 * kThreads, [](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(2 * kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x], r9 = 0;
                    bool p1 = false;
                    auto inner = [&] {
                        p1 = r6 > 0x8000;
                        if (!p1) {
                            r6 |= 0x10;
                            r9 += 2;
                            return;
                        }
                        r6 -= 0x1000;
                        r9 += 4;
                    };
                    r6 += 5;
                    inner();
                    r9 += 1;
                    inner();
                    if (p1) r9 += 0x100;
                    r6 &= 0x00FFFFFF;
                    out[x] = r6;
                    out[kThreads + x] = r9;
                }
                return out;
            }};
}

// Subroutines that write no registers: one that does nothing, one that only stores R6 into the
// thread's shared word, which the main program then reads back.
inline ComputeCase CallsThatWriteNoRegisters() {
    GuestAssembler a;
    GuestAssembler::Label nothing = a.NewLabel(), keep = a.NewLabel();
    Prologue(a);
    a.Cal(nothing);
    a.Cal(keep);
    a.Emit(Lds(7, 1, 0));
    a.Emit(Iadd32i(7, 7, 1));
    a.Emit(Stg(7, 5, 0, B32));
    a.Emit(Exit());
    a.Bind(nothing);
    a.Emit(Nop());
    a.Emit(Ret());
    a.Bind(keep);
    a.Emit(Sts(6, 1, 0));
    a.Emit(Ret());
    return {"calls-writing-nothing", a.Bytes(), kThreads, [](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) out[x] = source[x] + 1;
                return out;
            }};
}

// main -> A -> B, where B reads the thread's x (R0), which only main sets; writes R7 = 3x and P5
// (x < 32), which only main reads; and doubles R10, which A passes in after adding 1 to it and
// reads back after the call. A touches none of R0, R7 and P5 itself.
inline ComputeCase CallChainThroughAnUntouchingCaller() {
    GuestAssembler a;
    GuestAssembler::Label outer = a.NewLabel(), inner = a.NewLabel();
    Prologue(a);
    a.Emit(Mov32i(10, 7));
    a.Emit(Mov32i(11, 0xAA));
    a.Cal(outer);
    a.Emit(Stg(7, 5, 0, B32));
    a.Emit(Stg(10, 5, 0x100, B32));
    a.Emit(Stg(12, 5, 0x200, B32));
    a.Emit(Mov32iIf(11, 0x55, Guard(5)));
    a.Emit(Stg(11, 5, 0x300, B32));
    a.Emit(Exit());
    a.Bind(outer);
    a.Emit(Iadd32i(10, 10, 1));
    a.Cal(inner);
    a.Emit(Iadd32i(12, 10, 0x100));
    a.Emit(Ret());
    a.Bind(inner);
    a.Emit(IscaddR(7, 0, 0, 1));
    a.Emit(IsetpU32(5, 0, 32, Lt));
    a.Emit(IscaddR(10, 10, RZ, 1));
    a.Emit(Ret());
    return {"call-chain", a.Bytes(), 4 * kThreads, [](const std::vector<uint32_t>&) {
                std::vector<uint32_t> out(4 * kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    out[x] = 3 * x;
                    out[kThreads + x] = (7 + 1) << 1;
                    out[2 * kThreads + x] = ((7 + 1) << 1) + 0x100;
                    out[3 * kThreads + x] = x < 32 ? 0x55 : 0xAA;
                }
                return out;
            }};
}

// A subroutine C (R13 += x) that main calls directly, and again through A -> D -> C: A reads R13
// into R14 and calls D, and D does nothing but call C.
inline ComputeCase SubroutineCalledDirectlyAndNested() {
    GuestAssembler a;
    GuestAssembler::Label add = a.NewLabel(), outer = a.NewLabel(), middle = a.NewLabel();
    Prologue(a);
    a.Emit(Mov32i(13, 5));
    a.Cal(add);
    a.Emit(Stg(13, 5, 0, B32));
    a.Cal(outer);
    a.Emit(Stg(13, 5, 0x100, B32));
    a.Emit(Stg(14, 5, 0x200, B32));
    a.Emit(Exit());
    a.Bind(outer);
    a.Emit(Iadd32i(14, 13, 0x1000));
    a.Cal(middle);
    a.Emit(Ret());
    a.Bind(middle);
    a.Cal(add);
    a.Emit(Ret());
    a.Bind(add);
    a.Emit(IaddR(13, 13, 0));
    a.Emit(Ret());
    return {"shared-subroutine", a.Bytes(), 3 * kThreads, [](const std::vector<uint32_t>&) {
                std::vector<uint32_t> out(3 * kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    out[x] = 5 + x;
                    out[kThreads + x] = 5 + 2 * x;
                    out[2 * kThreads + x] = 5 + x + 0x1000;
                }
                return out;
            }};
}

// EXIT in subroutines ends the invocation where it stands: an outer subroutine exits under P0
// (x < 16); otherwise it calls an inner one that exits under P1 (x < 32). The main program stores
// R9 before the call, and again after it only for the threads that come back.
inline ComputeCase PredicatedExitsInSubroutines() {
    GuestAssembler a;
    GuestAssembler::Label outer = a.NewLabel(), inner = a.NewLabel();
    Prologue(a);
    a.Emit(Mov32i(9, 1));
    a.Emit(IsetpU32(0, 0, 16, Lt));
    a.Emit(IsetpU32(1, 0, 32, Lt));
    a.Emit(Stg(9, 5, 0, B32));
    a.Cal(outer);
    a.Emit(Stg(9, 5, 0x100, B32));
    a.Emit(Exit());
    a.Bind(outer);
    a.Emit(Iadd32i(9, 9, 2));
    a.Emit(Exit(Guard(0)));
    a.Cal(inner);
    a.Emit(Iadd32i(9, 9, 8));
    a.Emit(Ret());
    a.Bind(inner);
    a.Emit(Iadd32i(9, 9, 4));
    a.Emit(Exit(Guard(1)));
    a.Emit(Ret());
    return {"exits-in-subroutines", a.Bytes(), 2 * kThreads, [](const std::vector<uint32_t>&) {
                std::vector<uint32_t> out(2 * kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    out[x] = 1;
                    out[kThreads + x] = x < 32 ? kUnwritten : 15;
                }
                return out;
            }};
}

// Subroutines that read and write `count` registers, R8 on (up to 245: R8-R252), each way: main
// sets register 8 + j to x + j, calls, and stores every register, register 8 + j at word
// 64j + x of the destination; the subroutines add 0x10000 (j + 1) to register 8 + j. Flat, one
// subroutine changes them all; as a chain, main calls the first of four subroutines, and each
// changes its quarter of the registers (the last one the rest) before it calls the next, so
// the first one passes all `count` registers each way, the next ones fewer. With `readsR7`, main
// also sets R7 to 0x7000000, which the first subroutine adds to R8 and does not write: one more
// register in than out.
inline ComputeCase ManyRegisters(uint32_t count, bool chain, bool readsR7 = false) {
    GuestAssembler a;
    const uint32_t subroutines = chain ? 4 : 1;
    std::vector<GuestAssembler::Label> labels;
    for (uint32_t s = 0; s < subroutines; s++) labels.push_back(a.NewLabel());
    Prologue(a);
    for (uint32_t j = 0; j < count; j++) a.Emit(Iadd32i(8 + j, 0, j));
    if (readsR7) a.Emit(Mov32i(7, 0x7000000));
    a.Cal(labels[0]);
    for (uint32_t j = 0; j < count; j++) a.Emit(Stg(8 + j, 5, static_cast<int32_t>(4 * kThreads * j), B32));
    a.Emit(Exit());
    const uint32_t share = count / subroutines;
    for (uint32_t s = 0; s < subroutines; s++) {
        a.Bind(labels[s]);
        if (readsR7 && s == 0) a.Emit(IaddR(8, 8, 7));
        const uint32_t end = s + 1 == subroutines ? count : share * (s + 1);
        for (uint32_t j = share * s; j < end; j++) a.Emit(Iadd32i(8 + j, 8 + j, 0x10000 * (j + 1)));
        if (s + 1 < subroutines) a.Cal(labels[s + 1]);
        a.Emit(Ret());
    }
    return {"registers-" + std::to_string(count) + (chain ? "-chain" : "") + (readsR7 ? "-r7" : ""), a.Bytes(),
            count * kThreads, [count, readsR7](const std::vector<uint32_t>&) {
                std::vector<uint32_t> out(count * kThreads);
                for (uint32_t j = 0; j < count; j++) {
                    for (uint32_t x = 0; x < kThreads; x++) out[j * kThreads + x] = x + j + 0x10000 * (j + 1);
                }
                if (readsR7) {
                    for (uint32_t x = 0; x < kThreads; x++) out[x] += 0x7000000;
                }
                return out;
            }};
}

// A subroutine that EXITs without a return: the store before the call happens, the one after it
// never does.
inline ComputeCase ExitWithoutReturn() {
    GuestAssembler a;
    GuestAssembler::Label sub = a.NewLabel();
    Prologue(a);
    a.Emit(Stg(6, 5, 0x100, B32));
    a.Cal(sub);
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    a.Bind(sub);
    a.Emit(Iadd32i(6, 6, 1));
    a.Emit(Exit());
    return {"exit-in-subroutine", a.Bytes(), 2 * kThreads, [](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(2 * kThreads, kUnwritten);
                for (uint32_t x = 0; x < kThreads; x++) out[kThreads + x] = source[x];
                return out;
            }};
}

inline std::vector<ComputeCase> ComputeCallCases() {
    std::vector<ComputeCase> cases{TwoCallsAfterExit(),
                                   NestedCallsBetweenBranchAndTail(),
                                   CallsThatWriteNoRegisters(),
                                   CallChainThroughAnUntouchingCaller(),
                                   SubroutineCalledDirectlyAndNested(),
                                   PredicatedExitsInSubroutines(),
                                   ExitWithoutReturn()};
    // Around the most parameters a function may have, 255: 127 registers each way are 254
    // arguments, 128 are 256; with R7, 128 in and 127 out are 255.
    for (const uint32_t count : {127u, 128u, 245u}) {
        for (const bool chain : {false, true}) cases.push_back(ManyRegisters(count, chain));
    }
    cases.push_back(ManyRegisters(127, false, true));
    return cases;
}

// A vertex program that reads attribute 0, has a subroutine double its x and y and add them into
// w, and writes the result as the position.
inline std::vector<uint8_t> VertexWithCall() {
    GuestAssembler a;
    GuestAssembler::Label scale = a.NewLabel();
    a.Emit(Ald(0, 0x80, 4));
    a.Cal(scale);
    a.Emit(Ast(0, 0x70, 4));
    a.Emit(Exit());
    a.Bind(scale);
    a.Emit(FaddR(0, 0, 0));
    a.Emit(FaddR(1, 1, 1));
    a.Emit(FaddR(3, 0, 1));
    a.Emit(Ret());
    std::vector<uint8_t> code = Header(StageHeader(ShaderStage::Vertex));
    std::vector<uint8_t> body = a.Bytes();
    code.insert(code.end(), body.begin(), body.end());
    return code;
}

// The immediate of the chain's step i. The values repeat every 16 steps: a GLSL compiler may look
// constants up by a linear search, and a program of 200,000 different ones would take it hours.
inline uint32_t ChainImmediate(uint32_t i) { return (i % 16) * 0x9E3779B9u + 0x7F4A7C15u; }

// A straight-line compute program of `length` instructions in which each one uses the result of
// the one before: alternately IADD32I and LOP32I (xor) on R6 (even steps add, odd ones mix bits),
// then one store of R6.
inline ComputeCase DependencyChain(uint32_t length) {
    GuestAssembler a;
    Prologue(a);
    for (uint32_t i = 0; i < length; i++) {
        a.Emit(i % 2 == 0 ? Iadd32i(6, 6, ChainImmediate(i)) : Lop32i(6, 6, ChainImmediate(i), Xor));
    }
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"chain-" + std::to_string(length), a.Bytes(), kThreads, [length](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x];
                    for (uint32_t i = 0; i < length; i++) {
                        r6 = i % 2 == 0 ? r6 + ChainImmediate(i) : r6 ^ ChainImmediate(i);
                    }
                    out[x] = r6;
                }
                return out;
            }};
}

// `count` conditional branches, guarded by P0, P1, !P0 and !P1 in turn, into the middle of a run
// of adds that a branch on P1 skips: every branch jumps into the body of the if that the skip
// makes, so the structuring joins each one's flag into that if's condition.
inline ComputeCase BranchesIntoOneBlock(uint32_t count) {
    GuestAssembler a;
    Prologue(a);
    a.Emit(IsetpU32(0, 6, 0x400, Lt));
    a.Emit(IsetpU32(1, 6, 0x800, Gt));
    std::vector<GuestAssembler::Label> targets;
    for (uint32_t k = 0; k < count; k++) targets.push_back(a.NewLabel());
    GuestAssembler::Label skip = a.NewLabel();
    for (uint32_t k = 0; k < count; k++) a.Bra(targets[k], Guard(k % 2 == 0 ? 0 : 1, k % 4 >= 2));
    a.Bra(skip, Guard(1));
    for (uint32_t k = 0; k < count; k++) {
        a.Bind(targets[k]);
        a.Emit(Iadd32i(6, 6, 1 + k % 7));
    }
    a.Bind(skip);
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"branches-" + std::to_string(count), a.Bytes(), kThreads, [count](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x];
                    const bool p0 = r6 < 0x400, p1 = r6 > 0x800;
                    uint32_t first = count;  // the first add that runs; count: none
                    for (uint32_t k = 0; k < count && first == count; k++) {
                        const bool guard = (k % 2 == 0 ? p0 : p1) != (k % 4 >= 2);
                        if (guard) first = k;
                    }
                    if (first == count && !p1) first = 0;
                    for (uint32_t k = first; k < count; k++) r6 += 1 + k % 7;
                    out[x] = r6;
                }
                return out;
            }};
}

}  // namespace Kovrin::Graphics::Shader::Testing::GuestCalls
