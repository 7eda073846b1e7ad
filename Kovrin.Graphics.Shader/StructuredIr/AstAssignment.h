#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// `Destination` (always an AstOperand) = `Source` (an expression). The assignment is a use of its
// source and a definition of its destination.
class AstAssignment : public AstNode {
public:
    AstAssignment(IAstNode* destination, IAstNode* source);

    static AstAssignment* New(IAstNode* destination, IAstNode* source);

    static bool Is(const IAstNode* node) { return node->Kind() == AstNodeKind::Assignment; }

    IAstNode* Destination;

    IAstNode* Source() const { return source_; }
    // Moves the use record from the old source to `source`.
    void SetSource(IAstNode* source);

private:
    IAstNode* source_ = nullptr;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
