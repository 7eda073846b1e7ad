#include "Kovrin.Graphics.Shader/Decoders/DecodedProgram.h"

namespace Kovrin::Graphics::Shader::Decoders {

DecodedFunction* DecodedProgram::GetFunctionByAddress(uint64_t address) const {
    DecodedFunction* const* function = FunctionsByAddress.Find(address);
    return function ? *function : nullptr;
}

Translation::IoUsage DecodedProgram::GetIoUsage() const {
    // A fixed-function output is written to the user attribute it travels in.
    return {UsedFeatures, ClipDistancesWritten,
            AttributeUsage.UsedOutputAttributes | AttributeUsage.FixedFuncOutputAttributes};
}

}  // namespace Kovrin::Graphics::Shader::Decoders
