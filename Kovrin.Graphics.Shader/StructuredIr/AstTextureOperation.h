/*
 * Extends AstOperation with what a texture or image access needs besides its sources: the sampler
 * type, format and flags, and two set and binding pairs, one for the texture and one for the
 * sampler.
 */
#pragma once

#include <cstdint>
#include <span>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A texture or image operation: storage None, not precise, every source an input; `Index` is the
// component mask of the result.
class AstTextureOperation : public AstOperation {
public:
    AstTextureOperation(IntermediateRepresentation::Instruction inst, SamplerType type, TextureFormat format,
                        IntermediateRepresentation::TextureFlags flags, int32_t set, int32_t binding,
                        int32_t samplerSet, int32_t samplerBinding, int32_t index,
                        std::span<IAstNode* const> sources);

    static AstTextureOperation* New(IntermediateRepresentation::Instruction inst, SamplerType type,
                                    TextureFormat format, IntermediateRepresentation::TextureFlags flags,
                                    int32_t set, int32_t binding, int32_t samplerSet, int32_t samplerBinding,
                                    int32_t index, std::span<IAstNode* const> sources);

    // Narrower than AstOperation::Is, which accepts this kind as well. Code that treats the two
    // differently has to test for the texture kind first, or the general test will take both.
    static bool Is(const IAstNode* node) { return node->Kind() == AstNodeKind::TextureOperation; }

    // These fields are public and not const, so they can be changed after the node is built.
    SamplerType Type;
    TextureFormat Format;
    IntermediateRepresentation::TextureFlags Flags;
    int32_t Set;
    int32_t Binding;
    int32_t SamplerSet;
    int32_t SamplerBinding;

    // Put together from the fields at each call, so a change to Set or Binding shows in the next
    // result. A pair returned earlier keeps its old values.
    SetBindingPair GetTextureSetAndBinding() const { return {Set, Binding}; }
    SetBindingPair GetSamplerSetAndBinding() const { return {SamplerSet, SamplerBinding}; }
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
