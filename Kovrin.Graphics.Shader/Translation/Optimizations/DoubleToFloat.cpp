/*
 * Walks a block once and lowers its 64-bit float work to 32 bits. Packing two words into a double,
 * or unpacking one, becomes a call of a conversion helper put in the old operation's place; other
 * operations are offered to TurnDoubleIntoFloat and stay where they are.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

void DoubleToFloat::RunPass(HelperFunctionManager& hfm, BasicBlock* block) {
    for (INode* node = block->Nodes.First(); node != nullptr; node = node->ListNext()) {
        if (Operation::Is(node)) {
            // The visited node may have been deleted, so the walk goes on from the node that took
            // its place.
            node = InsertSoftFloat64(hfm, node);
        }
    }
}

INode* DoubleToFloat::InsertSoftFloat64(HelperFunctionManager& hfm, INode* node) {
    auto* operation = static_cast<Operation*>(node);
    NodeList& list = *node->List();
    if (operation->Inst == Instruction::PackDouble2x32) {
        const int32_t functionId = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertDoubleToFloat);
        Operand* dest = operation->Dest();
        // The destination is detached first, so that the call takes it over before the old
        // operation is deleted.
        operation->SetDest(nullptr);
        Operation* call = Operation::New(Instruction::Call, 0, {dest},
                                         {OperandHelper::MakeConstant(functionId), operation->GetSource(0),
                                          operation->GetSource(1)});
        list.AddBefore(node, call);
        Utils::DeleteNode(node, operation);
        return call;
    }
    if (operation->Inst == Instruction::UnpackDouble2x32) {
        const int32_t functionId = hfm.GetOrCreateFunctionId(HelperFunctionName::ConvertFloatToDouble);
        Operand* dest = operation->Dest();
        // One unpack asks for one word, picked by Index, but the helper yields both; the unwanted
        // word goes to a fresh local.
        Operand* low = operation->Index == 0 ? dest : OperandHelper::MakeLocal();
        Operand* high = operation->Index == 1 ? dest : OperandHelper::MakeLocal();
        operation->SetDest(nullptr);
        // The two words are the callee's out-arguments: they are sources of the call.
        Operation* call = Operation::New(Instruction::Call, 0, {},
                                         {OperandHelper::MakeConstant(functionId), operation->GetSource(0), low,
                                          high});
        list.AddBefore(node, call);
        Utils::DeleteNode(node, operation);
        return call;
    }
    operation->TurnDoubleIntoFloat();
    return node;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
