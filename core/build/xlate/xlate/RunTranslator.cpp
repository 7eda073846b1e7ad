#include "core/build/xlate/xlate/RunTranslator.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Decoders/Decoder.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderHeader.h"

#include <optional>

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;
using Translation::ShaderDefinitions;
using Translation::ShaderHeader;
using Translation::TranslationFlags;

ShaderProgram RunTranslator(IGpuAccessor& accessor, const Translation::TranslationOptions& options) {
    // Everything one translation makes lives in this arena.
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope arenaScope(arena);

    // The shader's definitions: a compute shader's local sizes, or a graphics shader's program header
    // with the host's graphics state. A truncated or invalid header fails here.
    std::optional<ShaderDefinitions> definitions;
    uint64_t codeStart = 0;
    if (Kovrin::Common::HasFlag(options.Flags, TranslationFlags::Compute)) {
        definitions.emplace(ShaderStage::Compute, accessor.Local(0), accessor.Local(1), accessor.Local(2));
    } else {
        ShaderHeader header(accessor, 0);
        definitions.emplace(header.Stage, accessor.QueryGraphicsState(),
                            header.Stage == ShaderStage::Geometry && header.GpPassthrough,
                            header.ThreadsPerInputPrimitive, header.OutputTopology, header.MaxOutputVertexCount,
                            header.ImapTypes, header.OmapTargets, header.OmapSampleMask, header.OmapDepth, true, 0,
                            std::span<const Translation::TransformFeedbackOutput>{});
        codeStart = ShaderHeader::SizeInBytes;
    }

    // Guest code that cannot be decoded fails here.
    Decoders::Decoder::Decode(*definitions, accessor, codeStart);

    // The instruction emitters and the SPIR-V back end are not part of this program yet.
    throw NotImplementedException("The guest instruction emitters are not part of this program yet.");
}

}  // namespace TvshXlate
