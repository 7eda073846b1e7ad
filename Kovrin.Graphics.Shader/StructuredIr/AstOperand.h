#pragma once

#include <cstdint>

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A value of the tree. A LocalVariable operand stands for one IR local (or a temporary of the
// builder) everywhere in its function and keeps the nodes that assign it (`Defs`) and read it
// (`Uses`); every other operand (Constant, Argument, Undefined) is a fresh object at each place
// of use and keeps no records.
class AstOperand : public AstNode {
public:
    // Type Argument, Value 0, VarType S32: the caller sets Type and Value.
    AstOperand();
    // Type and Value of `operand`.
    explicit AstOperand(const IntermediateRepresentation::Operand* operand);

    static AstOperand* New();
    static AstOperand* New(const IntermediateRepresentation::Operand* operand);
    static AstOperand* NewConstant(int32_t value);

    static bool Is(const IAstNode* node) { return node->Kind() == AstNodeKind::Operand; }

    Kovrin::Common::OrderedSet<IAstNode*> Defs;
    Kovrin::Common::OrderedSet<IAstNode*> Uses;
    IntermediateRepresentation::OperandType Type = IntermediateRepresentation::OperandType::Argument;
    Translation::AggregateType VarType = Translation::AggregateType::S32;
    int32_t Value = 0;

    bool IsLocal() const { return Type == IntermediateRepresentation::OperandType::LocalVariable; }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
