/*
 * Builds a comment node with index 0 and empty operand lists, moving the text through `New` into
 * an object allocated from the current arena.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/CommentNode.h"

#include <utility>

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

CommentNode::CommentNode(std::string comment)
    : Operation(NodeKind::Comment, Instruction::Comment, 0, {}, {}), Comment(std::move(comment)) {}

CommentNode* CommentNode::New(std::string comment) {
    return Kovrin::Common::Arena::Current().New<CommentNode>(std::move(comment));
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
