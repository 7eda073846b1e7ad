/*
 * Builds assignment nodes in the current arena and keeps the use and definition records of their
 * operands in step.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

AstAssignment::AstAssignment(IAstNode* destination, IAstNode* source)
    : AstNode(AstNodeKind::Assignment), Destination(destination) {
    SetSource(source);
    AstHelper::AddDef(destination, this);
}

AstAssignment* AstAssignment::New(IAstNode* destination, IAstNode* source) {
    return Kovrin::Common::Arena::Current().New<AstAssignment>(destination, source);
}

void AstAssignment::SetSource(IAstNode* source) {
    // Removing before adding keeps the record in place when the same node is set again.
    AstHelper::RemoveUse(source_, this);
    AstHelper::AddUse(source, this);
    source_ = source;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
