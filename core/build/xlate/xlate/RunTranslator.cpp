#include "core/build/xlate/xlate/RunTranslator.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Translation/Translator.h"

namespace TvshXlate {

using namespace Kovrin::Graphics::Shader;

ShaderProgram RunTranslator(IGpuAccessor& accessor, const Translation::TranslationOptions& options) {
    // Everything one translation makes lives in this arena.
    Kovrin::Common::Arena arena;
    Kovrin::Common::ArenaScope arenaScope(arena);

    // A truncated or invalid header, or guest code that cannot be decoded, fails here.
    std::unique_ptr<Translation::TranslatorContext> context = Translation::Translator::DecodeShader(0, accessor, options);
    return context->Translate();
}

}  // namespace TvshXlate
