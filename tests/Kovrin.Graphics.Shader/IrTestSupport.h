#pragma once

// A small builder of flat IR operation lists for tests, until the real IR builder is used.
// It owns the arena of the IR it makes and keeps it current while the builder lives.

#include <initializer_list>
#include <vector>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Testing {

namespace IR = Kovrin::Graphics::Shader::IntermediateRepresentation;
using Decoders::Register;
using Decoders::RegisterType;
using IR::Instruction;
using IR::Operand;
using IR::OperandHelper;
using IR::Operation;

class IrTestBuilder {
public:
    IrTestBuilder() : scope_(arena_) {}

    Kovrin::Common::Arena& Arena() { return arena_; }

    // Fresh register operands (each call a new object, as the emitters make them).
    Operand* R(int index) { return OperandHelper::Register(Register(index, RegisterType::Gpr)); }
    Operand* P(int index) {
        return OperandHelper::Register(Register(index, RegisterType::Predicate));
    }
    Operand* Flag(int index) { return OperandHelper::Register(Register(index, RegisterType::Flag)); }
    Operand* Const(int value) { return OperandHelper::MakeConstant(value); }
    Operand* Label() { return OperandHelper::MakeLabel(); }
    Operand* Local() { return OperandHelper::MakeLocal(); }

    // Appends `inst` writing `dest` (or nothing for null) from `sources`.
    Operation* Op(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources = {}) {
        Operation* op = Operation::New(inst, dest, sources);
        ops_.push_back(op);
        return op;
    }
    // Appends an operation made elsewhere (several destinations, a texture operation).
    Operation* Append(Operation* op) {
        ops_.push_back(op);
        return op;
    }
    Operation* Mark(Operand* label) { return Op(Instruction::MarkLabel, label); }
    Operation* Branch(Operand* label) { return Op(Instruction::Branch, label); }
    Operation* BranchIfTrue(Operand* label, Operand* cond) {
        return Op(Instruction::BranchIfTrue, label, {cond});
    }
    Operation* BranchIfFalse(Operand* label, Operand* cond) {
        return Op(Instruction::BranchIfFalse, label, {cond});
    }
    Operation* Return() { return Op(Instruction::Return, nullptr); }

    const std::vector<Operation*>& Ops() const { return ops_; }

private:
    Kovrin::Common::Arena arena_;
    Kovrin::Common::ArenaScope scope_;
    std::vector<Operation*> ops_;
};

}  // namespace Kovrin::Graphics::Shader::Testing
