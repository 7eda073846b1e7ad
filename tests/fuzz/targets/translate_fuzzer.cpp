// Translates random but well-formed guest programs: a program header of a random graphics stage
// (or none, for compute) with random outputs and inputs, then instructions drawn from the opcode
// table's rows with random operand fields, ended by EXIT. Branch-like rows are left out, so that
// nearly every program decodes and reaches emission and the back end. A translation may fail with
// a named error; a crash, a hang or a sanitizer report is a failure, and so is a module that the
// Khronos validator rejects for Vulkan 1.1 (a job would report it as a success).

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Graphics.Shader/Decoders/InstTableRows.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"

#include <spirv-tools/libspirv.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace Kovrin::Graphics::Shader;
using Decoders::InstProps;
using Decoders::InstTableRow;

// Reads the input front to back; zeros once it is used up.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | static_cast<uint32_t>(Byte()) << 24; }
    uint64_t Long() { return Word() | static_cast<uint64_t>(Word()) << 32; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Rows a program may use: no branch-like row and no push of the branch stack.
const std::vector<const InstTableRow*>& UsableRows() {
    static const std::vector<const InstTableRow*> rows = [] {
        std::vector<const InstTableRow*> usable;
        for (const InstTableRow& row : Decoders::InstTableRows) {
            if (Kovrin::Common::HasFlag(row.Props, InstProps::Bra)) continue;
            if (row.Name == Decoders::InstName::Cal || row.Name == Decoders::InstName::Ssy ||
                row.Name == Decoders::InstName::Pbk || row.Name == Decoders::InstName::Pcnt) {
                continue;
            }
            usable.push_back(&row);
        }
        return usable;
    }();
    return rows;
}

// The fixed bits of `row` with random bits wherever its pattern leaves a field.
uint64_t RandomWord(const InstTableRow& row, uint64_t random) {
    uint64_t word = 0;
    for (size_t k = 0; k < 64; k++) {
        const uint64_t bit = uint64_t{1} << (63 - k);
        const char c = k < row.Pattern.size() ? row.Pattern[k] : 'x';
        if (c == '1' || (c == 'x' && (random & bit) != 0)) word |= bit;
    }
    return word;
}

uint64_t ExitWord() {
    for (const InstTableRow& row : Decoders::InstTableRows) {
        if (row.Name == Decoders::InstName::Exit) return RandomWord(row, 0) | 0xF | 7 << 16;
    }
    std::abort();
}

void PutWord(std::vector<uint8_t>& bytes, uint64_t word) {
    for (int b = 0; b < 8; b++) bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
}

// Aborts with the validator's first message and the module's disassembly when `module` is not a
// valid Vulkan 1.1 module.
void RequireValidModule(const std::vector<uint8_t>& module, int stage) {
    static spvtools::SpirvTools validator(SPV_ENV_VULKAN_1_1);
    std::string message;
    validator.SetMessageConsumer([&message](spv_message_level_t, const char*, const spv_position_t&,
                                            const char* text) {
        if (message.empty()) message = text;
    });
    std::vector<uint32_t> words(module.size() / 4);
    std::memcpy(words.data(), module.data(), words.size() * 4);
    if (validator.Validate(words)) return;
    std::string text;
    validator.Disassemble(words, &text, SPV_BINARY_TO_TEXT_OPTION_FRIENDLY_NAMES | SPV_BINARY_TO_TEXT_OPTION_INDENT);
    std::fprintf(stderr, "stage %d: a translation reported as ok gave an invalid module: %s\n%s\n", stage,
                 message.c_str(), text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    FakeGpuAccessor host;
    const uint8_t stage = in.Byte() % 6;  // 0: compute
    const uint8_t topology = in.Byte();
    host.GraphicsState.Topology = static_cast<InputTopology>(topology % 5);
    host.GraphicsState.OriginUpperLeft = true;
    host.GraphicsState.AlphaTestCompare = static_cast<AlphaTestOp>(1 + (topology >> 3) % 8);
    host.GraphicsState.ViewportTransformDisable = (topology & 0x80) != 0;

    if (stage != 0) {
        // Header words 0-19: the stage, passthrough, local memory (kept small), output topology and
        // vertices, input and output maps.
        uint32_t words[20] = {};
        words[0] = static_cast<uint32_t>(stage) << 10 | (in.Byte() & 1) << 24;
        words[1] = in.Byte();
        words[2] = static_cast<uint32_t>(in.Byte() % 4) << 24;
        const uint8_t outputs[] = {1, 6, 7};
        words[3] = static_cast<uint32_t>(outputs[in.Byte() % 3]) << 24;
        words[4] = 1 + in.Byte() % 16;
        for (int i = 6; i < 14; i++) words[i] = in.Word();
        words[18] = in.Word();
        words[19] = in.Byte() & 3;
        for (uint32_t word : words) {
            for (int b = 0; b < 4; b++) host.Code.push_back(static_cast<uint8_t>(word >> (8 * b)));
        }
    }

    const std::vector<const InstTableRow*>& rows = UsableRows();
    std::vector<uint8_t> code;
    for (int count = 0; !in.Empty() && count < 64; count++) {
        if (code.size() % 32 == 0) PutWord(code, 0);  // control word
        const InstTableRow& row = *rows[in.Byte() % rows.size()];
        PutWord(code, RandomWord(row, in.Long()));
    }
    if (code.size() % 32 == 0) PutWord(code, 0);
    PutWord(code, ExitWord());
    host.Code.insert(host.Code.end(), code.begin(), code.end());

    Translation::TranslationOptions options;
    options.Flags = Translation::TranslationFlags::DebugMode;
    if (stage == 0) options.Flags |= Translation::TranslationFlags::Compute;
    try {
        Kovrin::Common::Arena arena;
        Kovrin::Common::ArenaScope scope(arena);
        auto context = Translation::Translator::DecodeShader(0, host, options);
        ShaderProgram program = context->Translate();
        if (program.ModuleBytes.empty() || program.ModuleBytes.size() % 4 != 0) {
            std::fprintf(stderr, "a translation gave a module of %zu bytes\n", program.ModuleBytes.size());
            std::abort();
        }
        RequireValidModule(program.ModuleBytes, stage);
    } catch (const std::exception&) {
        // A named failure of the translation: the job would fail with its text.
    }
    return 0;
}
