/*
 * Adds texture state to an operation and moves it from a bindless handle to a fixed set and
 * binding. Operand handling stays with the base class. The conversions differ in what happens to
 * source 0: TurnIntoArray keeps it, whereas SetBinding removes it.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include "Kovrin.Common/Arena.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

TextureOperation::TextureOperation(Instruction inst, SamplerType type, TextureFormat format,
                                   TextureFlags flags, int32_t set, int32_t binding, int32_t index,
                                   OperandSpan dests, OperandSpan sources)
    : Operation(NodeKind::TextureOperation, inst, index, dests, sources),
      Type(type),
      Format(format),
      Flags(flags),
      Set(set),
      Binding(binding) {}

TextureOperation* TextureOperation::New(Instruction inst, SamplerType type, TextureFormat format,
                                        TextureFlags flags, int32_t set, int32_t binding,
                                        int32_t index, OperandSpan dests, OperandSpan sources) {
    return Kovrin::Common::Arena::Current().New<TextureOperation>(inst, type, format, flags, set,
                                                                  binding, index, dests, sources);
}

void TextureOperation::TurnIntoArray(SetBindingPair setAndBinding) {
    Flags = Flags & ~TextureFlags::Bindless;
    Set = setAndBinding.SetIndex;
    Binding = setAndBinding.Binding;
}

void TextureOperation::TurnIntoArray(SetBindingPair setAndBinding,
                                     SetBindingPair samplerSetAndBinding) {
    TurnIntoArray(setAndBinding);
    SamplerSet = samplerSetAndBinding.SetIndex;
    SamplerBinding = samplerSetAndBinding.Binding;
}

void TextureOperation::SetBinding(SetBindingPair setAndBinding) {
    // The flag guards the removal, so a repeated call only rebinds and can't remove a real
    // operand. For [handle, x, y] the first call leaves [x, y], shifting later source indices down
    // by one.
    if ((Flags & TextureFlags::Bindless) != TextureFlags::None) {
        Flags = Flags & ~TextureFlags::Bindless;
        RemoveSource(0);
    }
    Set = setAndBinding.SetIndex;
    Binding = setAndBinding.Binding;
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
