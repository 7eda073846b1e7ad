#pragma once

#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A Comment operation (no dests, no sources) carrying a text; the translation driver puts one
// before each guest instruction in debug mode.
class CommentNode : public Operation {
public:
    explicit CommentNode(std::string comment);

    static CommentNode* New(std::string comment);

    static bool Is(const INode* node) { return node->Kind() == NodeKind::Comment; }

    std::string Comment;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
