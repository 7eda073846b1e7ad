#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"

namespace Kovrin::Graphics::Shader::Decoders {

DecodedFunction* DecodedProgram::GetFunctionByAddress(uint64_t address) const {
    DecodedFunction* const* function = FunctionsByAddress.Find(address);
    return function ? *function : nullptr;
}

Translation::IoUsage DecodedProgram::GetIoUsage() const {
    return {UsedFeatures, ClipDistancesWritten, AttributeUsage.UsedOutputAttributes};
}

}  // namespace Kovrin::Graphics::Shader::Decoders
