#include "core/build/xlate/xlate/RunTranslator.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderHeader.h"

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;
using Translation::ShaderDefinitions;
using Translation::ShaderHeader;
using Translation::TranslationFlags;

ShaderProgram RunTranslator(IGpuAccessor& accessor, const Translation::TranslationOptions& options) {
    // The shader's definitions: a compute shader's local sizes, or a graphics shader's program header
    // with the host's graphics state. A truncated or invalid header fails here.
    if (Kovrin::Common::HasFlag(options.Flags, TranslationFlags::Compute)) {
        ShaderDefinitions definitions(ShaderStage::Compute, accessor.Local(0), accessor.Local(1), accessor.Local(2));
    } else {
        ShaderHeader header(accessor, 0);
        ShaderDefinitions definitions(header.Stage, accessor.QueryGraphicsState(),
                                      header.Stage == ShaderStage::Geometry && header.GpPassthrough,
                                      header.ThreadsPerInputPrimitive, header.OutputTopology, header.MaxOutputVertexCount,
                                      header.ImapTypes, header.OmapTargets, header.OmapSampleMask, header.OmapDepth,
                                      true, 0, {});
    }
    // The guest code decoder and the SPIR-V back end are not part of this program yet.
    throw NotImplementedException("The guest code decoder is not part of this program yet.");
}

}  // namespace TvshXlate
