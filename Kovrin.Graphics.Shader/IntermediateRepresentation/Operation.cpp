/*
 * Builds and edits shader operations while keeping two links in step with the operand arrays: a
 * local variable's DefiningNode and its Uses. Constructors copy the caller's operands into arena
 * arrays and register the operation as they go. Later edits either overwrite one slot or build an
 * array of the new length, copy the kept operands across and swap it in last. Slot edits unlink
 * the old operand before linking the new one, so putting the same operand back leaves it linked.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

#include <stdexcept>
#include <string>

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

using Kovrin::Common::Arena;

namespace {

// Accepts null, so callers can pass empty slots straight in; only local variables get use tracking
// here.
bool IsLocal(const Operand* operand) {
    return operand != nullptr && operand->Type == OperandType::LocalVariable;
}

std::span<Operand*> NewArray(size_t count) { return Arena::Current().NewArray<Operand*>(count); }

[[noreturn]] void ThrowIndex(int index) {
    throw std::out_of_range("Index " + std::to_string(index) +
                            " was outside the bounds of the array.");
}

}  // namespace

Operation::Operation(OperandSpan sources) : INode(NodeKind::Operation) { CopySources(sources); }

Operation::Operation(Instruction inst, int32_t index, OperandSpan dests, OperandSpan sources)
    : Operation(NodeKind::Operation, inst, index, dests, sources) {}

Operation::Operation(NodeKind kind, Instruction inst, int32_t index, OperandSpan dests,
                     OperandSpan sources)
    : INode(kind), Inst(inst), Index(index) {
    dests_ = NewArray(dests.size());
    for (size_t i = 0; i < dests.size(); i++) {
        dests_[i] = dests[i];
        if (IsLocal(dests[i])) {
            dests[i]->DefiningNode = this;
        }
    }
    CopySources(sources);
}

// A null dest leaves the dest array empty rather than holding a null entry, so DestsCount is 0 and
// Dest() returns null.
Operation::Operation(Instruction inst, Operand* dest, OperandSpan sources)
    : INode(NodeKind::Operation), Inst(inst) {
    if (dest != nullptr) {
        dests_ = NewArray(1);
        dests_[0] = dest;
        dest->DefiningNode = this;
    }
    CopySources(sources);
}

Operation::Operation(Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                     Operand* dest, OperandSpan sources)
    : Operation(inst, dest, sources) {
    // Assigned in the body because a delegating constructor can't initialize members itself. The
    // member hides the enum's name inside the class, hence the qualified parameter type.
    StorageKind = storageKind;
}

Operation* Operation::New(OperandSpan sources) { return Arena::Current().New<Operation>(sources); }

Operation* Operation::New(Instruction inst, int32_t index, OperandSpan dests, OperandSpan sources) {
    return Arena::Current().New<Operation>(inst, index, dests, sources);
}

Operation* Operation::New(Instruction inst, Operand* dest, OperandSpan sources) {
    return Arena::Current().New<Operation>(inst, dest, sources);
}

Operation* Operation::New(Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                          Operand* dest, OperandSpan sources) {
    return Arena::Current().New<Operation>(inst, storageKind, dest, sources);
}

void Operation::CopySources(OperandSpan sources) {
    // The operands are copied into an array the operation owns, so the caller's span may be a
    // temporary.
    sources_ = NewArray(sources.size());
    for (size_t i = 0; i < sources.size(); i++) {
        Operand* source = sources[i];
        if (source == nullptr) {
            throw std::invalid_argument("An operation source must not be null.");
        }
        sources_[i] = source;
        if (IsLocal(source)) {
            source->Uses.Add(this);
        }
    }
}

void Operation::SetDest(Operand* dest) {
    if (dest == nullptr) {
        dests_ = {};
        return;
    }
    if (IsLocal(dest)) {
        dest->DefiningNode = this;
    }
    // A new array is made even when the length stays 1, so a span taken from Dests() earlier still
    // shows the old dest. The indexed overload writes in place, and its change shows through such
    // a span.
    dests_ = NewArray(1);
    dests_[0] = dest;
}

Operand* Operation::GetDest(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= dests_.size()) {
        ThrowIndex(index);
    }
    return dests_[index];
}

Operand* Operation::GetSource(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= sources_.size()) {
        ThrowIndex(index);
    }
    return sources_[index];
}

void Operation::SetDest(int index, Operand* dest) {
    // GetDest doubles as the bounds check, so a bad index throws before any link changes.
    Operand* old = GetDest(index);
    if (IsLocal(old)) {
        old->DefiningNode = nullptr;
    }
    if (IsLocal(dest)) {
        dest->DefiningNode = this;
    }
    dests_[index] = dest;
}

void Operation::SetSource(int index, Operand* source) {
    Operand* old = GetSource(index);
    // The old use goes before the new one is added; in the reverse order, setting a slot to the
    // operand it already holds would end with the use removed.
    if (IsLocal(old)) {
        old->Uses.Remove(this);
    }
    if (IsLocal(source)) {
        source->Uses.Add(this);
    }
    sources_[index] = source;
}

void Operation::AppendDests(OperandSpan dests) {
    // Existing dests keep their indices and the new ones follow: two dests plus three appended
    // fill slots 2 to 4. Null entries are stored without any link.
    std::span<Operand*> grown = NewArray(dests_.size() + dests.size());
    for (size_t i = 0; i < dests_.size(); i++) {
        grown[i] = dests_[i];
    }
    for (size_t i = 0; i < dests.size(); i++) {
        grown[dests_.size() + i] = dests[i];
        if (IsLocal(dests[i])) {
            dests[i]->DefiningNode = this;
        }
    }
    dests_ = grown;
}

void Operation::AppendSources(OperandSpan sources) {
    std::span<Operand*> grown = NewArray(sources_.size() + sources.size());
    for (size_t i = 0; i < sources_.size(); i++) {
        grown[i] = sources_[i];
    }
    for (size_t i = 0; i < sources.size(); i++) {
        if (sources[i] == nullptr) {
            throw std::invalid_argument("An appended source must not be null.");
        }
        grown[sources_.size() + i] = sources[i];
        if (IsLocal(sources[i])) {
            sources[i]->Uses.Add(this);
        }
    }
    sources_ = grown;
}

void Operation::InsertSource(int index, Operand* source) {
    // The upper bound is inclusive, unlike in GetSource, because index equal to the size means
    // append. Inserting x at 1 into [a, b] gives [a, x, b].
    if (index < 0 || static_cast<size_t>(index) > sources_.size()) {
        ThrowIndex(index);
    }
    std::span<Operand*> grown = NewArray(sources_.size() + 1);
    for (int i = 0; i < index; i++) {
        grown[i] = sources_[i];
    }
    grown[index] = source;
    for (size_t i = index; i < sources_.size(); i++) {
        grown[i + 1] = sources_[i];
    }
    if (IsLocal(source)) {
        source->Uses.Add(this);
    }
    sources_ = grown;
}

void Operation::RemoveSource(int index) {
    // Clearing the slot first drops the use entry and checks the index. With no sources it throws
    // here, before the size minus one below could wrap around.
    SetSource(index, nullptr);
    std::span<Operand*> shrunk = NewArray(sources_.size() - 1);
    for (int i = 0; i < index; i++) {
        shrunk[i] = sources_[i];
    }
    // Later sources move down one slot: removing index 1 from [a, b, c] leaves [a, c]. Code
    // holding source indices past the removed one must adjust them.
    for (size_t i = index + 1; i < sources_.size(); i++) {
        shrunk[i - 1] = sources_[i];
    }
    sources_ = shrunk;
}

void Operation::TurnInto(Instruction inst, Operand* source) {
    // Checked before anything is modified, so a rejected call leaves the operation as it was.
    if (source == nullptr) {
        throw std::invalid_argument("The new source must not be null.");
    }
    Inst = inst;
    for (Operand* old : sources_) {
        if (IsLocal(old)) {
            old->Uses.Remove(this);
        }
    }
    // Added after the old uses are removed, since the new source is often one of the old ones.
    // Turning an operation on [a, b] into a copy of a removes both uses, then gives a its use
    // back.
    if (IsLocal(source)) {
        source->Uses.Add(this);
    }
    sources_ = NewArray(1);
    sources_[0] = source;
}

void Operation::TurnDoubleIntoFloat() {
    // Covers instructions that carry their type in the bits outside Mask; the operation bits are
    // kept and only the type is swapped.
    if ((Inst & ~Instruction::Mask) == Instruction::FP64) {
        Inst = (Inst & Instruction::Mask) | Instruction::FP32;
        return;
    }
    // Conversions name their types in the operation itself, so they are matched by whole value.
    // Between FP32 and FP64 both sides become FP32, leaving nothing to convert but a Copy. Other
    // instructions stay unchanged.
    switch (Inst) {
        case Instruction::ConvertFP32ToFP64:
        case Instruction::ConvertFP64ToFP32: Inst = Instruction::Copy; break;
        case Instruction::ConvertFP64ToS32: Inst = Instruction::ConvertFP32ToS32; break;
        case Instruction::ConvertFP64ToU32: Inst = Instruction::ConvertFP32ToU32; break;
        case Instruction::ConvertS32ToFP64: Inst = Instruction::ConvertS32ToFP32; break;
        case Instruction::ConvertU32ToFP64: Inst = Instruction::ConvertU32ToFP32; break;
        default: break;
    }
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
