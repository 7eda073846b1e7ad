#pragma once

#include "Kovrin.Graphics.Shader/BufferDescriptor.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/TextureDescriptor.h"

#include <cstdint>
#include <vector>

namespace Kovrin::Graphics::Shader {

// What a translated program uses, for its host.
struct ShaderProgramInfo {
    std::vector<BufferDescriptor> CBuffers;
    std::vector<BufferDescriptor> SBuffers;
    // Textures and samplers.
    std::vector<TextureDescriptor> Textures;
    std::vector<TextureDescriptor> Images;
    // 2 for a LineStrip output topology, 3 for TriangleStrip, else 1.
    std::int32_t GeometryVerticesPerPrimitive = 1;
    std::int32_t GeometryMaxOutputVertices = 0;
    std::int32_t ThreadsPerInputPrimitive = 0;
    // The program header's output map word.
    std::int32_t FragmentOutputMap = 0;
    ShaderStage Stage = ShaderStage::Compute;
    bool UsesFragCoord = false;
    bool UsesInstanceId = false;
    bool UsesDrawParameters = false;
    bool UsesRtLayer = false;
    // Bit n set when clip distance n is written.
    std::uint8_t ClipDistancesWritten = 0;
};

}  // namespace Kovrin::Graphics::Shader
