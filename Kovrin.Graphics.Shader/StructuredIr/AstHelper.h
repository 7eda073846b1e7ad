#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

class AstOperation;

// Use and definition records, and sibling navigation.
struct AstHelper {
    // When `node` is a LocalVariable AstOperand: adds `user` to its Uses; otherwise nothing.
    static void AddUse(IAstNode* node, IAstNode* user);
    // The same for Defs.
    static void AddDef(IAstNode* node, IAstNode* definer);
    // When `node` is a LocalVariable AstOperand: removes `user` from its Uses; otherwise nothing.
    static void RemoveUse(IAstNode* node, IAstNode* user);

    // A new LogicalNot operation over `condition`.
    static AstOperation* InverseCond(IAstNode* condition);

    // The next (previous) sibling of an attached node, null for the last (first).
    static IAstNode* Next(const IAstNode* node) { return node->next_; }
    static IAstNode* Previous(const IAstNode* node) { return node->previous_; }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
