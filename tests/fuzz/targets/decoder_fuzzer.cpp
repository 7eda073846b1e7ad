// Decodes arbitrary guest code with an arbitrary constant buffer 1 for an arbitrary stage, then runs
// function matching on the result. Decoding must end, stay within the code and give either a
// decoded program whose blocks are consistent or one of the translator's own failures; anything
// else, a crash, a hang or a sanitizer report is a failure.
//
// Input: byte 0 picks the stage (mod 6); byte 1 bit 0 picks how the rest becomes code; bytes 2-3
// (little-endian) give the length of constant buffer 1, whose bytes follow; the rest is the code.
// Raw code is used as it stands. Assembled code reads two bytes per instruction: one picks an
// instruction shape (branches, pushes and pops, calls, returns, the jump-table idiom, attribute
// accesses, plain ops) and one its displacement or operand, so that mutations reach deep control
// flow quickly. Graphics stages get a zeroed 80-byte program header in front of the code.

#include "core/build/xlate/xlate/Accessor.h"
#include "core/build/xlate/xlate/JobValues.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/FunctionMatch.h"
#include "tests/Kovrin.Graphics.Shader/Decoders/GuestAssembler.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Kovrin::Graphics::Shader;
using namespace Kovrin::Graphics::Shader::Testing;
using Decoders::InstEmitterId;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "decoder fuzzer: %s\n", what);
    std::abort();
}

// A branch-like word of `form` leading up to 32 words forwards or backwards, as `operand` says.
uint64_t Relative(InstEmitterId form, uint8_t operand, uint64_t fields = 0, uint64_t guard = Always) {
    const int64_t words = static_cast<int8_t>(operand) / 4;
    return Word(form, fields | At(20, static_cast<uint64_t>(words * 8) & 0xFFFFFF), guard);
}

std::vector<uint64_t> Assemble(const uint8_t* data, size_t size) {
    std::vector<uint64_t> words;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t operand = data[i + 1];
        const uint64_t guard = operand & 1 ? Guard(operand >> 5 & 7, operand & 2) : Always;
        if (words.size() % 4 == 0) words.push_back(operand);  // the control word
        switch (data[i] % 20) {
            case 0: words.push_back(Relative(InstEmitterId::Bra, operand, CcAlways, guard)); break;
            case 1: words.push_back(Relative(InstEmitterId::Ssy, operand)); break;
            case 2: words.push_back(Relative(InstEmitterId::Pbk, operand)); break;
            case 3: words.push_back(Relative(InstEmitterId::Pcnt, operand)); break;
            case 4: words.push_back(Sync(guard)); break;
            case 5: words.push_back(Brk(guard)); break;
            case 6: words.push_back(Cont(guard)); break;
            case 7: words.push_back(Relative(InstEmitterId::Cal, operand, At(6, 1))); break;
            case 8: words.push_back(Ret(guard)); break;
            case 9: words.push_back(Exit(guard)); break;
            case 10: words.push_back(ImnmxI(1, 0, operand & 0x7F ? operand : 0xFFFFF)); break;
            case 11: words.push_back(ShlI(2, 1, 2)); break;
            case 12: words.push_back(Ldc(3, 2, 1, operand * 4u)); break;
            case 13: words.push_back(Brx(3, guard)); break;
            case 14: words.push_back(Word(InstEmitterId::Ald, At(0, 4) | At(8, operand) | At(20, operand * 4u) |
                                                                 At(31, operand >> 7) | At(32, operand >> 6 & 1) |
                                                                 At(47, operand & 3)));
                break;
            case 15: words.push_back(Word(InstEmitterId::Ast, At(8, operand) | At(20, operand * 4u) |
                                                                 At(31, operand >> 7) | At(47, operand & 3)));
                break;
            case 16: words.push_back(Word(InstEmitterId::Ipa, At(28, operand * 4u) | At(38, operand & 1))); break;
            case 17: words.push_back(Mov32i(operand & 3, operand)); break;
            default: words.push_back(Nop()); break;
        }
    }
    return words;
}

std::string Hex(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; i++) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    return text;
}

// Every function has blocks sorted by address and disjoint from the next one's start, every edge
// names a block, and every decoded op lies inside the code.
void CheckProgram(const Decoders::DecodedProgram& program, uint64_t codeSize) {
    for (const Decoders::DecodedFunction* function : program) {
        if (!function->HasBlocks() || function->Blocks().empty()) Fail("a function without blocks");
        uint64_t previous = 0;
        bool first = true;
        for (const Decoders::Block* block : function->Blocks()) {
            if (!first && block->Address <= previous) Fail("blocks out of order");
            first = false;
            previous = block->Address;
            for (const Decoders::Block* successor : block->Successors) {
                if (successor == nullptr) Fail("a null successor");
            }
            for (const Decoders::InstOp& op : block->Ops) {
                if (op.Address + 8 > codeSize || op.Address % 32 == 0) Fail("an op outside the code");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const ShaderStage stage = static_cast<ShaderStage>(data[0] % 6);
    const bool assembled = data[1] & 1;
    size_t cb1Size = data[2] | static_cast<size_t>(data[3]) << 8;
    if (cb1Size > size - 4) cb1Size = size - 4;
    const uint8_t* cb1 = data + 4;
    const uint8_t* code = cb1 + cb1Size;
    const size_t codeSize = size - 4 - cb1Size;

    const uint64_t start = stage == ShaderStage::Compute ? 0 : 80;
    std::vector<uint8_t> bytes(start, 0);
    if (assembled) {
        for (uint64_t word : Assemble(code, codeSize)) {
            for (int b = 0; b < 8; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
        }
    } else {
        bytes.insert(bytes.end(), code, code + codeSize);
    }
    const uint64_t decodedSize = bytes.size() - start;

    TvshXlate::Json job = TvshXlate::Json::object();
    job["c1"] = Hex(cb1, cb1Size);
    TvshXlate::Accessor accessor(std::move(bytes), job);
    Translation::ShaderDefinitions definitions(ShaderStage::Compute, 1, 1, 1);
    definitions.Stage = stage;

    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope scope(arena);
    try {
        Decoders::DecodedProgram program = Decoders::Decoder::Decode(definitions, accessor, start);
        CheckProgram(program, decodedSize);
        Translation::FunctionMatch::RunPass(program);
    } catch (const ShaderException&) {
        // A failure of the translator's own: the job would fail with its text.
    }
    // Each constant buffer 1 offset past its end is read once per decoding of its jump table.
    if (accessor.Notes().size() > 4 * decodedSize / 8 + 1) Fail("too many constant buffer notes");
    return 0;
}
