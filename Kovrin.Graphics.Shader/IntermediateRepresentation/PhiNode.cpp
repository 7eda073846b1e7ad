/*
 * Keeps a phi's destination and per-block sources linked to the operands' definition and use
 * records. Sources arrive through AddSource, which admits one per block, and can later be replaced
 * by index while their block stays the same. Only local variables have their uses tracked.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

#include <stdexcept>
#include <string>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

PhiNode::PhiNode(Operand* dest) : INode(NodeKind::Phi) {
    if (dest == nullptr) {
        throw std::invalid_argument("A phi destination must not be null.");
    }
    // Set here because AssignDest links only local variables, while the constructor must link a
    // dest of any type, such as a register.
    dest->DefiningNode = this;
    AssignDest(dest);
}

PhiNode* PhiNode::New(Operand* dest) { return Kovrin::Common::Arena::Current().New<PhiNode>(dest); }

Operand* PhiNode::AssignDest(Operand* dest) {
    if (dest != nullptr && dest->Type == OperandType::LocalVariable) {
        dest->DefiningNode = this;
    }
    Dest = dest;
    return dest;
}

void PhiNode::AddSource(BasicBlock* block, Operand* operand) {
    // Add reports whether the block was new, so this both records the block and rejects a
    // duplicate before any use is added. A null operand is still stored, without a use.
    if (!SourceBlocks.Add(block)) {
        return;
    }
    if (operand != nullptr && operand->Type == OperandType::LocalVariable) {
        operand->Uses.Add(this);
    }
    Sources.push_back({block, operand});
}

Operand* PhiNode::GetDest(int index) const {
    if (index != 0) {
        throw ArgumentOutOfRangeException("Specified argument was out of the range of valid values. "
                                "(Parameter 'index')");
    }
    return Dest;
}

Operand* PhiNode::GetSource(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= Sources.size()) {
        throw ArgumentOutOfRangeException("Index was out of range. Must be non-negative and less than the "
                                "size of the collection. (Parameter 'index')");
    }
    return Sources[index].Operand;
}

void PhiNode::SetSource(int index, Operand* source) {
    if (source == nullptr) {
        throw std::invalid_argument("A phi source must not be null.");
    }
    // GetSource throws on a bad index before any use entry changes. Removing the old use before
    // adding the new one keeps the link when both are the same operand.
    Operand* old = GetSource(index);
    if (old != nullptr && old->Type == OperandType::LocalVariable) {
        old->Uses.Remove(this);
    }
    if (source->Type == OperandType::LocalVariable) {
        source->Uses.Add(this);
    }
    Sources[index].Operand = source;
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
