/*
 * Holds a comment text as a tree node that enters no use or definition records; New takes the
 * string by value and moves it into a node in the current arena.
 */
#pragma once

#include <string>
#include <utility>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A comment line of the guest code (debug mode).
class AstComment : public AstNode {
public:
    explicit AstComment(std::string comment) : AstNode(AstNodeKind::Comment), Comment(std::move(comment)) {}

    static AstComment* New(std::string comment) {
        return Kovrin::Common::Arena::Current().New<AstComment>(std::move(comment));
    }

    static bool Is(const IAstNode* node) { return node->Kind() == AstNodeKind::Comment; }

    std::string Comment;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
