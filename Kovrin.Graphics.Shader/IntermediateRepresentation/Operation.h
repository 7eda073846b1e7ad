#pragma once

#include <cstdint>
#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/StorageKind.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// One IR operation: an instruction (operation and type bits), a storage kind, a per-operation
// index, destinations and sources.
//
// Branch, BranchIfFalse, BranchIfTrue and MarkLabel keep their Label in the destination slot;
// the two conditional branches have the condition as their only source.
//
// The operand arrays live in the current arena and are replaced as a whole by every member that
// changes their length (a span obtained earlier stays valid and unchanged). Use and definition
// bookkeeping:
// - every constructor copies the sources and adds the operation to the Uses of each
//   LocalVariable source; a null source raises std::invalid_argument;
// - the dest-array constructor, SetDest (both forms) and AppendDests make the operation the
//   DefiningNode of LocalVariable dests; the two single-dest constructors do so for any non-null
//   dest (a label in a branch's slot, a register before SSA); only SetDest(index, ...) clears it;
// - SetSource, InsertSource, RemoveSource, AppendSources and TurnInto move use entries.
class Operation : public INode {
public:
    // Sources only; the caller sets Inst (and StorageKind) afterwards; no dests.
    explicit Operation(OperandSpan sources);
    Operation(Instruction inst, int32_t index, OperandSpan dests, OperandSpan sources);
    Operation(Instruction inst, Operand* dest, OperandSpan sources);
    Operation(Instruction inst, IntermediateRepresentation::StorageKind storageKind, Operand* dest,
              OperandSpan sources);

    // The same forms, made in the current arena.
    static Operation* New(OperandSpan sources);
    static Operation* New(Instruction inst, int32_t index, OperandSpan dests, OperandSpan sources);
    static Operation* New(Instruction inst, Operand* dest, OperandSpan sources);
    static Operation* New(Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, OperandSpan sources);

    static bool Is(const INode* node) { return node->Kind() != NodeKind::Phi; }

    Instruction Inst = static_cast<Instruction>(0);
    IntermediateRepresentation::StorageKind StorageKind = IntermediateRepresentation::StorageKind::None;
    int32_t Index = 0;
    bool ForcePrecise = false;

    std::span<Operand* const> Dests() const { return dests_; }
    std::span<Operand* const> Sources() const { return sources_; }

    // The first dest, or null when there is none.
    Operand* Dest() const { return dests_.empty() ? nullptr : dests_[0]; }
    // Dests becomes [dest] (a LocalVariable gets this as DefiningNode), or empty for null; the
    // old dest is left as it was.
    void SetDest(Operand* dest);

    int DestsCount() const override { return static_cast<int>(dests_.size()); }
    int SourcesCount() const override { return static_cast<int>(sources_.size()); }
    Operand* GetDest(int index) const override;
    Operand* GetSource(int index) const override;

    void SetDest(int index, Operand* dest);
    // Null is allowed (the slot then reads nothing).
    void SetSource(int index, Operand* source) override;

    void AppendDests(OperandSpan dests);
    void AppendSources(OperandSpan sources);
    // `index` may equal SourcesCount (append).
    void InsertSource(int index, Operand* source);
    void RemoveSource(int index);

    // Rewrites the operation in place into `inst` (taken whole) with the single `source`;
    // dests, storage kind, index and texture fields stay.
    void TurnInto(Instruction inst, Operand* source);
    // FP64 type bit -> FP32; FP64 conversions -> their FP32 form or Copy; operands untouched.
    void TurnDoubleIntoFloat();

protected:
    Operation(NodeKind kind, Instruction inst, int32_t index, OperandSpan dests,
              OperandSpan sources);

private:
    void CopySources(OperandSpan sources);

    std::span<Operand*> dests_;
    std::span<Operand*> sources_;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
