/*
 * Replaces each phi by copies through a fresh local, written at the end of every source block and
 * read back where the phi stood, so that the structured program needs no phis.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/PhiFunctions.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;

void PhiFunctions::Remove(std::span<BasicBlock* const> blocks) {
    for (BasicBlock* block : blocks) {
        INode* node = block->Nodes.First();
        while (node != nullptr) {
            PhiNode* phi = As<PhiNode>(node);
            if (phi == nullptr) {
                node = node->ListNext();
                continue;
            }
            // Writing phi->Dest directly in the source blocks could destroy a value that another
            // phi of this block still needs. With a = Phi(b) and b = Phi(a) around a loop, the
            // temporaries take both old values before either destination changes.
            Operand* temp = OperandHelper::MakeLocal();
            for (const PhiNode::PhiSource& source : phi->Sources) {
                source.Block->Append(Operation::New(Instruction::Copy, temp, {source.Operand}));
            }
            Operation* copy = Operation::New(Instruction::Copy, phi->Dest, {temp});
            // The copy is inserted while the phi is still linked, as the phi is its anchor; the
            // walk then goes on from the copy.
            block->Nodes.AddAfter(phi, copy);
            block->Nodes.Remove(phi);
            node = copy->ListNext();
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
