#pragma once

#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A branch the builder could not express as an if or a do-while: `Goto` stands for the branch
// (an operation without sources), `Label` is the assignment that clears the goto's flag at the
// branch target, `IsLoop` is true while the label precedes the goto.
struct GotoStatement {
    AstOperation* Goto;
    AstAssignment* Label;
    bool IsLoop;

    // The goto's flag variable, a Bool local.
    IAstNode* Condition() const { return Label->Destination; }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
