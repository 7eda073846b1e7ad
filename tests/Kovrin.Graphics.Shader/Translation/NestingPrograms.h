#pragma once

// Compute programs whose control flow nests a given number of levels deep, in the shapes of the
// guest code that makes deep nesting: predicated branches that all go to one block, SSY/SYNC
// if/else parts nested in each other's if part, and PBK/BRK loops nested in each other. They
// run over the source and destination buffers of GuestCallPrograms.h. Only the innermost levels
// have guards that some invocations take, so most invocations run through every level.

#include "tests/Kovrin.Graphics.Shader/Translation/GuestCallPrograms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing::GuestCalls {

// Levels at the innermost end whose guards some invocations take.
constexpr uint32_t kGuardedLevels = 8;

// P0-P3 = x < 8, 24, 40, 56; P4 = x >= 64 (never, for a group of 64 invocations).
inline void NestingPredicates(GuestAssembler& a) {
    const uint32_t bounds[] = {8, 24, 40, 56};
    for (int p = 0; p < 4; p++) a.Emit(IsetpU32(p, 0, bounds[p], Lt));
    a.Emit(IsetpU32(4, 0, kThreads, Ge));
}

// The predicate that guards level k of `levels`: P4 above the innermost kGuardedLevels levels,
// then P0-P3 in turn.
inline int LevelPredicate(uint32_t k, uint32_t levels) { return k + kGuardedLevels < levels ? 4 : static_cast<int>(k % 4); }

// Whether invocation x takes the guard of level k.
inline bool TakesLevel(uint32_t x, uint32_t k, uint32_t levels) {
    const uint32_t bounds[] = {8, 24, 40, 56, 0};
    const int p = LevelPredicate(k, levels);
    return p == 4 ? x >= kThreads : x < bounds[p];
}

// The first level whose guard invocation x takes; `levels` when none.
inline uint32_t FirstTakenLevel(uint32_t x, uint32_t levels) {
    for (uint32_t k = 0; k < levels; k++) {
        if (TakesLevel(x, k, levels)) return k;
    }
    return levels;
}

// `levels` predicated BRAs to the one block after them, an IADD32I on R6 after each: BRA k skips
// the adds from k on, so each branch opens an if around the rest.
inline ComputeCase BranchesToOneBlock(uint32_t levels) {
    GuestAssembler a;
    Prologue(a);
    NestingPredicates(a);
    GuestAssembler::Label end = a.NewLabel();
    for (uint32_t k = 0; k < levels; k++) {
        a.Bra(end, Guard(LevelPredicate(k, levels)));
        a.Emit(Iadd32i(6, 6, 1 + k % 7));
    }
    a.Bind(end);
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"branches-to-one-" + std::to_string(levels), a.Bytes(), kThreads,
            [levels](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x];
                    for (uint32_t k = 0; k < FirstTakenLevel(x, levels); k++) r6 += 1 + k % 7;
                    out[x] = r6;
                }
                return out;
            }};
}

// `levels` SSY/SYNC if/else parts, each level's if part holding the next level: level k adds
// 1 + k % 5 to R6 in its if part and 0x100 + k in its else part, which its guard selects.
inline ComputeCase NestedIfElse(uint32_t levels) {
    GuestAssembler a;
    Prologue(a);
    NestingPredicates(a);
    std::vector<GuestAssembler::Label> elses, joins;
    for (uint32_t k = 0; k < levels; k++) {
        elses.push_back(a.NewLabel());
        joins.push_back(a.NewLabel());
        a.Ssy(joins[k]);
        a.Bra(elses[k], Guard(LevelPredicate(k, levels)));
        a.Emit(Iadd32i(6, 6, 1 + k % 5));
    }
    for (uint32_t k = levels; k-- > 0;) {
        a.Emit(Sync());
        a.Bind(elses[k]);
        a.Emit(Iadd32i(6, 6, 0x100 + k));
        a.Emit(Sync());
        a.Bind(joins[k]);
    }
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"if-else-" + std::to_string(levels), a.Bytes(), kThreads, [levels](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x];
                    const uint32_t first = FirstTakenLevel(x, levels);
                    for (uint32_t k = 0; k < first; k++) r6 += 1 + k % 5;
                    if (first < levels) r6 += 0x100 + first;
                    out[x] = r6;
                }
                return out;
            }};
}

// `levels` PBK loops, each holding the next one (the innermost loop's BRK is an if inside it, so
// the control flow nests levels + 1 deep): a loop adds 1 to R6, runs the loop inside it,
// then leaves by a BRK guarded by P5 (x < 64, true for every invocation) before its BRA back to
// its top. Every invocation runs each loop once, so all leave every loop after the same number
// of trips.
inline ComputeCase NestedLoops(uint32_t levels) {
    GuestAssembler a;
    Prologue(a);
    a.Emit(IsetpU32(5, 0, kThreads, Lt));
    std::vector<GuestAssembler::Label> tops, afters;
    for (uint32_t k = 0; k < levels; k++) {
        tops.push_back(a.NewLabel());
        afters.push_back(a.NewLabel());
        a.Pbk(afters[k]);
        a.Bind(tops[k]);
        a.Emit(Iadd32i(6, 6, 1));
    }
    for (uint32_t k = levels; k-- > 0;) {
        a.Emit(Brk(Guard(5)));
        a.Bra(tops[k]);
        a.Bind(afters[k]);
    }
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"loops-" + std::to_string(levels), a.Bytes(), kThreads, [levels](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) out[x] = source[x] + levels;
                return out;
            }};
}

// `count` SSYs in a row in one block, each to its own join, then the joins in reverse order: a
// SYNC after the pushes goes back to the last push's join, and the join of push k adds
// 1 + k % 7 to R6 and SYNCs back to the join of push k - 1; the first push's join stores R6. Every
// SYNC goes on to the block right after it, so the control flow does not nest.
inline ComputeCase PushesInOneBlock(uint32_t count) {
    GuestAssembler a;
    Prologue(a);
    std::vector<GuestAssembler::Label> joins;
    for (uint32_t k = 0; k < count; k++) {
        joins.push_back(a.NewLabel());
        a.Ssy(joins[k]);
    }
    a.Emit(Sync());
    for (uint32_t k = count; k-- > 1;) {
        a.Bind(joins[k]);
        a.Emit(Iadd32i(6, 6, 1 + k % 7));
        a.Emit(Sync());
    }
    a.Bind(joins[0]);
    a.Emit(Iadd32i(6, 6, 1));
    a.Emit(Stg(6, 5, 0, B32));
    a.Emit(Exit());
    return {"pushes-" + std::to_string(count), a.Bytes(), kThreads, [count](const std::vector<uint32_t>& source) {
                std::vector<uint32_t> out(kThreads);
                for (uint32_t x = 0; x < kThreads; x++) {
                    uint32_t r6 = source[x];
                    for (uint32_t k = 0; k < count; k++) r6 += 1 + k % 7;
                    out[x] = r6;
                }
                return out;
            }};
}

// A program of NestingPrograms, and whether the CPU Vulkan driver runs it in reasonable time: its
// compiler takes seconds over 200 nested loops, and runs out of memory over a thousand.
struct NestingProgram {
    ComputeCase Program;
    bool Runs;
};

// The programs of each shape whose control flow nests `levels` deep.
inline std::vector<NestingProgram> NestingPrograms(uint32_t levels) {
    return {{BranchesToOneBlock(levels), true}, {NestedIfElse(levels), true}, {NestedLoops(levels - 1), levels <= 64}};
}

}  // namespace Kovrin::Graphics::Shader::Testing::GuestCalls
