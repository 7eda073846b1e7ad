#pragma once

#include <vector>

#include "Kovrin.Common/OrderedSet.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

class BasicBlock;

// A phi: one destination and one source per block that supplies a value, in order of addition.
// A source's block is the block where the reaching definition was found (a predecessor or one
// of its dominators).
class PhiNode : public INode {
public:
    struct PhiSource {
        BasicBlock* Block;
        IntermediateRepresentation::Operand* Operand;
    };

    // Makes `dest` (non-null, of any type) defined by the phi.
    explicit PhiNode(Operand* dest);

    static PhiNode* New(Operand* dest);

    static bool Is(const INode* node) { return node->Kind() == NodeKind::Phi; }

    Operand* Dest = nullptr;
    Kovrin::Common::OrderedSet<BasicBlock*> SourceBlocks;
    std::vector<PhiSource> Sources;

    // A LocalVariable gets the phi as DefiningNode; gives `dest` back.
    Operand* AssignDest(Operand* dest);

    // Ignored when `block` already has a source (the first one wins).
    void AddSource(BasicBlock* block, Operand* operand);

    int DestsCount() const override { return Dest != nullptr ? 1 : 0; }
    int SourcesCount() const override { return static_cast<int>(Sources.size()); }
    // Any index but 0 (for GetSource: outside the sources) raises ArgumentOutOfRangeException
    // naming "index".
    Operand* GetDest(int index) const override;
    Operand* GetSource(int index) const override;
    // `source` must be non-null (std::invalid_argument otherwise).
    void SetSource(int index, Operand* source) override;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
