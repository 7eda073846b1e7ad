#pragma once

namespace Kovrin::Graphics::Shader::Translation {
class EmitterContext;
}

namespace Kovrin::Graphics::Shader::Decoders {

// Translates the context's current op into IR, appending through the context.
using InstEmitter = void (*)(Translation::EmitterContext& context);

}  // namespace Kovrin::Graphics::Shader::Decoders
