/*
 * Turns a decoded program into one string that tests can compare with an expected literal. Dump
 * walks the functions in the program's own order and hands their blocks to BlockText, which builds
 * a line out of ListText and HexText pieces. Nothing is sorted on the way, so the text also pins
 * the order of functions, edges and consumers, and a changed space or newline here breaks the
 * comparisons.
 */
#pragma once

// A deterministic text form of a decoded program, so that tests state whole programs as text.
//
//   function ADDRESS KIND callers [ADDRESS ...]
//     START-END: OP@ADDRESS ... -> SUCCESSORS <- PREDECESSORS [push OP@ADDRESS>TARGET{CONSUMERS}] [sync PUSH#ID]
//
// Addresses are hexadecimal without "0x"; lists are space-separated and "-" when empty.

#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

// Sixteen hex digits and the terminator fit into the 24 characters. There is no padding and no
// prefix, so 0x28 becomes "28".
inline std::string HexText(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIx64, value);
    return text;
}

inline std::string KindText(Decoders::FunctionKind kind) {
    switch (kind) {
        case Decoders::FunctionKind::Ordinary: return "Ordinary";
        case Decoders::FunctionKind::NotEmitted: return "NotEmitted";
        case Decoders::FunctionKind::FSIBegin: return "FSIBegin";
        case Decoders::FunctionKind::FSIEnd: return "FSIEnd";
    }
    // Reached when `kind` holds none of the values above, so that a dump still shows something in
    // its place.
    return "?";
}

// `text` has to return a std::string, because the separator in front of it is a plain character
// pointer and two of those cannot be added.
template <typename Range, typename Text>
std::string ListText(const Range& range, Text text) {
    std::string out;
    for (const auto& item : range) out += (out.empty() ? "" : " ") + text(item);
    return out.empty() ? "-" : out;
}

inline std::string BlockText(const Decoders::Block& block) {
    auto address = [](const Decoders::Block* b) { return HexText(b->Address); };
    std::string line = HexText(block.Address) + "-" + HexText(block.EndAddress) + ": " +
                       ListText(block.Ops, [](const Decoders::InstOp& op) {
                           return GetName(op.Name) + "@" + HexText(op.Address);
                       }) +
                       " -> " + ListText(block.Successors, address) + " <- " + ListText(block.Predecessors, address);
    if (!block.PushOps.empty()) {
        line += " push " + ListText(block.PushOps, [](const Decoders::PushOpInfo* push) {
                    // Joined by hand and not with ListText, so that a push without consumers
                    // prints "{}" instead of "{-}".
                    std::string consumers;
                    for (const auto& entry : push->Consumers) {
                        consumers += (consumers.empty() ? "" : " ") + HexText(entry.Key->Address);
                    }
                    return GetName(push->Op.Name) + "@" + HexText(push->Op.Address) + ">" +
                           HexText(push->Op.GetAbsoluteAddress()) + "{" + consumers + "}";
                });
    }
    if (!block.SyncTargets.Empty()) {
        std::string targets;
        for (const auto& entry : block.SyncTargets) {
            targets += (targets.empty() ? "" : " ") + HexText(entry.Key) + "#" + std::to_string(entry.Value.PushOpId);
        }
        line += " sync " + targets;
    }
    return line;
}

inline std::string Dump(const Decoders::DecodedProgram& program) {
    std::string out;
    for (const Decoders::DecodedFunction* function : program) {
        out += "function " + HexText(function->Address) + " " + KindText(function->Kind) + " callers " +
               ListText(function->Callers, [](const Decoders::DecodedFunction* f) { return HexText(f->Address); }) +
               "\n";
        for (const Decoders::Block* block : function->Blocks()) out += "  " + BlockText(*block) + "\n";
    }
    return out;
}

}  // namespace Kovrin::Graphics::Shader::Testing
