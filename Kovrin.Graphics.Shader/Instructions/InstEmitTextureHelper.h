#pragma once

#include <cstdint>
#include <span>

#include "Kovrin.Graphics.Shader/Decoders/InstFieldEnums.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/TextureFlags.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

// What the texture, compact texture and surface emitters share.
struct InstEmitTextureHelper {
    using Context = Translation::EmitterContext;
    using Operand = IntermediateRepresentation::Operand;
    using TextureFlags = IntermediateRepresentation::TextureFlags;

    static constexpr uint32_t RegisterZero = 255;

    // Consecutive guest registers read from a start register. Each Read appends a Copy of the next
    // register into a fresh local and advances; RZ copies the constant 0 and moves the cursor past
    // it, after which every Read is a plain constant 0 with nothing appended.
    class RegisterCursor {
    public:
        RegisterCursor(Context& context, uint32_t start) : context_(context), index_(start) {}
        Operand* Read();

    private:
        Context& context_;
        uint32_t index_;
    };

    // The sampler type of a texture dimension; ArgumentException for a value outside 0-7.
    static SamplerType ConvertSamplerType(Decoders::TexDim dimensions);

    // The (sampling) texture operation: bound textures take their binding from the resource
    // manager by `handle`; a bindless one (flags hold Bindless) gets set and binding 0.
    // `componentMask` becomes the operation's index.
    static void EmitTextureSample(Context& context, SamplerType type, TextureFlags flags, int handle,
                                  int componentMask, std::span<Operand* const> dests,
                                  std::span<Operand* const> sources);

    // A 1D sampler type (with or without Array) becomes 2D, its flags kept; true when it was
    // widened, and the caller then appends the constant 0 of the second coordinate.
    static bool WidenTexture1D(SamplerType& type);

    static bool Has(SamplerType type, SamplerType flag) { return (type & flag) != SamplerType::None; }
    static bool Has(TextureFlags flags, TextureFlags flag) { return (flags & flag) != TextureFlags::None; }
};

}  // namespace Kovrin::Graphics::Shader::Instructions
