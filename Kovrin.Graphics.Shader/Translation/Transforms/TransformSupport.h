#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

// Edits the transforms share. `node` is always a node of a block's list.
struct TransformSupport {
    using INode = IntermediateRepresentation::INode;
    using Operand = IntermediateRepresentation::Operand;
    using Operation = IntermediateRepresentation::Operation;

    // Links `operation` into the list right before `node` and gives it back.
    static Operation* InsertBefore(INode* node, Operation* operation) {
        node->List()->AddBefore(node, operation);
        return operation;
    }

    // Replaces `operation` (held by `node`) by a call of helper function `functionId` that writes
    // `dest` (null for none) from `arguments`: the call goes right before the node, the node is
    // deleted, and the call's node is given back for the walk to go on after it.
    static INode* ReplaceWithCall(INode* node, Operation* operation, int32_t functionId, Operand* dest,
                                  IntermediateRepresentation::OperandSpan arguments) {
        std::vector<Operand*> sources;
        sources.reserve(arguments.size() + 1);
        sources.push_back(IntermediateRepresentation::OperandHelper::MakeConstant(functionId));
        sources.insert(sources.end(), arguments.begin(), arguments.end());
        Operand* const dests[] = {dest};
        Operation* call = InsertBefore(
            node, Operation::New(IntermediateRepresentation::Instruction::Call, 0,
                                 std::span<Operand* const>(dests, dest != nullptr ? 1 : 0), sources));
        Optimizations::Utils::DeleteNode(node, operation);
        return call;
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
