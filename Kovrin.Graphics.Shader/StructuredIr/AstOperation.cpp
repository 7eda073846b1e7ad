/*
 * Builds plain and texture operations and keeps their source list in step with the records on the
 * operands. The sources form one list: the first inputsCount_ are read by the operation, the rest
 * are written by it. Both node kinds pass through the same constructor, which registers the
 * sources. After that, SetSource replaces an input and moves its use record along with it.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

#include <bit>
#include <stdexcept>
#include <string>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using Translation::AggregateType;

AstOperation::AstOperation(Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                           bool forcePrecise, std::span<IAstNode* const> sources, int inputsCount)
    : AstOperation(AstNodeKind::Operation, inst, storageKind, forcePrecise, sources, inputsCount) {}

AstOperation::AstOperation(AstNodeKind kind, Instruction inst,
                           IntermediateRepresentation::StorageKind storageKind, bool forcePrecise,
                           std::span<IAstNode* const> sources, int inputsCount)
    : AstNode(kind),
      Inst(inst),
      StorageKind(storageKind),
      ForcePrecise(forcePrecise),
      sources_(sources.begin(), sources.end()),
      inputsCount_(inputsCount) {
    // With three sources and an inputsCount of 2, sources 0 and 1 record this node as a user and
    // source 2 records it as a definer. The list was copied above, so callers may pass an array
    // that lives only during the call.
    for (size_t i = 0; i < sources_.size(); i++) {
        if (static_cast<int>(i) < inputsCount) {
            AstHelper::AddUse(sources_[i], this);
        } else {
            AstHelper::AddDef(sources_[i], this);
        }
    }
}

AstOperation* AstOperation::New(Instruction inst, IntermediateRepresentation::StorageKind storageKind,
                                bool forcePrecise, std::span<IAstNode* const> sources, int inputsCount) {
    return Kovrin::Common::Arena::Current().New<AstOperation>(inst, storageKind, forcePrecise, sources,
                                                               inputsCount);
}

AstOperation* AstOperation::New(Instruction inst, std::span<IAstNode* const> sources) {
    // All sources count as inputs here, so none is recorded as a definition.
    return New(inst, StorageKind::None, false, sources, static_cast<int>(sources.size()));
}

IAstNode* AstOperation::GetSource(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= sources_.size()) {
        throw std::out_of_range("Index " + std::to_string(index) + " was outside the bounds of the array.");
    }
    return sources_[index];
}

void AstOperation::SetSource(int index, IAstNode* source) {
    // GetSource checks the range before anything changes, so a bad index throws with the records
    // and the list intact. Only Uses are updated, which suits input positions, those below
    // inputsCount_.
    AstHelper::RemoveUse(GetSource(index), this);
    AstHelper::AddUse(source, this);
    sources_[index] = source;
}

AggregateType AstOperation::GetVectorType(AggregateType type) const {
    // The number of set bits in Index gives the component count: 5 is binary 101, so its two bits
    // add Vector2. Zero, one or more than four bits leave `type` unchanged. The vector flag is
    // combined by OR, so `type` should not carry another vector size.
    switch (std::popcount(static_cast<uint32_t>(Index))) {
        case 2: return type | AggregateType::Vector2;
        case 3: return type | AggregateType::Vector3;
        case 4: return type | AggregateType::Vector4;
        default: return type;
    }
}

AstTextureOperation::AstTextureOperation(Instruction inst, SamplerType type, TextureFormat format,
                                         TextureFlags flags, int32_t set, int32_t binding, int32_t samplerSet,
                                         int32_t samplerBinding, int32_t index,
                                         std::span<IAstNode* const> sources)
    : AstOperation(AstNodeKind::TextureOperation, inst, StorageKind::None, false, sources,
                   static_cast<int>(sources.size())),
      Type(type),
      Format(format),
      Flags(flags),
      Set(set),
      Binding(binding),
      SamplerSet(samplerSet),
      SamplerBinding(samplerBinding) {
    // The base constructor takes no index, so Index is set once it has run.
    Index = index;
}

AstTextureOperation* AstTextureOperation::New(Instruction inst, SamplerType type, TextureFormat format,
                                              TextureFlags flags, int32_t set, int32_t binding,
                                              int32_t samplerSet, int32_t samplerBinding, int32_t index,
                                              std::span<IAstNode* const> sources) {
    return Kovrin::Common::Arena::Current().New<AstTextureOperation>(inst, type, format, flags, set, binding,
                                                                      samplerSet, samplerBinding, index, sources);
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
