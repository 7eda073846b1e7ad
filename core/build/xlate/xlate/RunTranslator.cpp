#include "core/build/xlate/xlate/RunTranslator.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;

ShaderProgram RunTranslator(IGpuAccessor& accessor, const Translation::TranslationOptions& options) {
    // The decoder and the SPIR-V back end are not part of this program yet.
    throw NotImplementedException("The shader translator is not available in this build.");
}

}  // namespace TvshXlate
