#pragma once

#include <cstdint>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/SetBindingPair.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// A texture or image operation. `Index` is the component (or write) mask. While Flags holds
// Bindless, source 0 is the bindless handle. SamplerSet and SamplerBinding name a separate
// sampler and are -1 while there is none.
class TextureOperation : public Operation {
public:
    TextureOperation(Instruction inst, SamplerType type, TextureFormat format, TextureFlags flags,
                     int32_t set, int32_t binding, int32_t index, OperandSpan dests,
                     OperandSpan sources);

    static TextureOperation* New(Instruction inst, SamplerType type, TextureFormat format,
                                 TextureFlags flags, int32_t set, int32_t binding, int32_t index,
                                 OperandSpan dests, OperandSpan sources);

    static bool Is(const INode* node) { return node->Kind() == NodeKind::TextureOperation; }

    SamplerType Type;
    TextureFormat Format;
    TextureFlags Flags;
    int32_t Set;
    int32_t Binding;
    int32_t SamplerSet = -1;
    int32_t SamplerBinding = -1;

    // Clears Bindless and takes the binding; the sources stay (the caller has already put the
    // array index in source 0, where the handle was).
    void TurnIntoArray(SetBindingPair setAndBinding);
    // As above, then the separate sampler's set and binding from `samplerSetAndBinding`.
    void TurnIntoArray(SetBindingPair setAndBinding, SetBindingPair samplerSetAndBinding);
    // When Bindless is set: clears it and removes source 0 (the handle). Then takes the binding.
    void SetBinding(SetBindingPair setAndBinding);
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
