#include <cstdint>
#include <string>

#include "Spv.Generator/Instruction.h"

namespace Spv::Generator {

namespace {

struct OpcodeNameEntry {
    uint32_t value;
    const char* name;
};

// Generated from the Khronos header's Op enumeration; aliases follow the first name of a value.
constexpr OpcodeNameEntry kOpcodeNames[] = {
#include "Spv.Generator/OpcodeNames.inc"
};

}  // namespace

std::string OpcodeName(Spv::Op opcode) {
    const auto value = static_cast<uint32_t>(opcode);
    for (const OpcodeNameEntry& entry : kOpcodeNames) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return std::to_string(value);
}

}  // namespace Spv::Generator
