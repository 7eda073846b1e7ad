#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateType.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// An operation of the tree. The first `inputsCount` sources are its inputs and are registered as
// uses; the rest are outputs it writes (the extra destinations of the IR operation), registered
// as definitions. `Index` is the component mask of ImageLoad and TextureSample results.
class AstOperation : public AstNode {
public:
    AstOperation(IntermediateRepresentation::Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                 bool forcePrecise, std::span<IAstNode* const> sources, int inputsCount);

    static AstOperation* New(IntermediateRepresentation::Instruction inst,
                             IntermediateRepresentation::StorageKind storageKind, bool forcePrecise,
                             std::span<IAstNode* const> sources, int inputsCount);
    // All sources are inputs; storage None, not precise.
    static AstOperation* New(IntermediateRepresentation::Instruction inst, std::span<IAstNode* const> sources);

    // Texture operations too.
    static bool Is(const IAstNode* node) {
        return node->Kind() == AstNodeKind::Operation || node->Kind() == AstNodeKind::TextureOperation;
    }

    IntermediateRepresentation::Instruction Inst;
    IntermediateRepresentation::StorageKind StorageKind;
    int32_t Index = 0;
    bool ForcePrecise;

    int SourcesCount() const { return static_cast<int>(sources_.size()); }
    int InputsCount() const { return inputsCount_; }
    // An index outside the sources raises std::out_of_range.
    IAstNode* GetSource(int index) const;
    // Moves the use record from the old source to `source`.
    void SetSource(int index, IAstNode* source);

    // `type` widened to a vector by the number of bits set in Index (2, 3 or 4); any other count
    // gives `type` unchanged.
    Translation::AggregateType GetVectorType(Translation::AggregateType type) const;

protected:
    AstOperation(AstNodeKind kind, IntermediateRepresentation::Instruction inst,
                 IntermediateRepresentation::StorageKind storageKind, bool forcePrecise,
                 std::span<IAstNode* const> sources, int inputsCount);

private:
    std::vector<IAstNode*> sources_;
    int inputsCount_;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
