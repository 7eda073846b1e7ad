#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Spv.Generator/DeterministicHashCode.h"
#include "Spv.Generator/Instruction.h"

namespace Spv::Generator {

// Keys of the module's de-duplication maps. A key wraps a declaration that is already complete
// (every operand added); none of them looks at the wrapped instruction's own id, so a key keeps
// its hash when the instruction is given its id afterwards.

// A type declaration: equal by opcode and operands.
struct TypeDeclarationKey {
    const Instruction* Type;

    bool operator==(const TypeDeclarationKey& other) const {
        return Type->Opcode == other.Type->Opcode && Type->EqualsContent(*other.Type);
    }
    struct Hash {
        uint32_t operator()(const TypeDeclarationKey& key) const {
            return DeterministicHashCode::Combine(static_cast<uint32_t>(key.Type->Opcode),
                                                  key.Type->GetHashCodeContent());
        }
    };
};

// A constant: equal by opcode, operands and result type, the result types compared by opcode
// and operands (not by identity).
struct ConstantKey {
    const Instruction* Constant;

    bool operator==(const ConstantKey& other) const {
        return Constant->Opcode == other.Constant->Opcode && Constant->EqualsContent(*other.Constant) &&
               Constant->EqualsResultType(*other.Constant);
    }
    struct Hash {
        uint32_t operator()(const ConstantKey& key) const {
            return DeterministicHashCode::Combine(static_cast<uint32_t>(key.Constant->Opcode),
                                                  key.Constant->GetHashCodeContent(), nullptr,
                                                  key.Constant->GetHashCodeResultType());
        }
    };
};

// An extended instruction set name: equal character for character.
struct DeterministicStringKey {
    std::string Value;

    bool operator==(const DeterministicStringKey& other) const = default;
    struct Hash {
        uint32_t operator()(const DeterministicStringKey& key) const {
            return DeterministicHashCode::GetHashCode(key.Value);
        }
    };
};

}  // namespace Spv::Generator
