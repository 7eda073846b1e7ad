#pragma once

#include "Kovrin.Graphics.Shader/OutputTopology.h"
#include "Kovrin.Graphics.Shader/ShaderStage.h"
#include "Kovrin.Graphics.Shader/Translation/ImapPixelType.h"

#include <array>
#include <cstdint>

namespace Kovrin::Graphics::Shader {
class IGpuAccessor;
}

namespace Kovrin::Graphics::Shader::Translation {

// The 80-byte program header at the start of a graphics shader: twenty little-endian 32-bit
// words. Fields marked "not used" are decoded for completeness only.
class ShaderHeader {
public:
    static constexpr int SizeInBytes = 80;

    // Reads the header at `address` of the accessor's code.
    //
    // Fails right after reading, before any field reaches a stage-indexed table:
    //   IndexOutOfRangeException     fewer than 80 bytes of code from `address`
    //   ArgumentOutOfRangeException  a stage field outside the five graphics stages (1-5; 0 is
    //                                read as Vertex)
    ShaderHeader(IGpuAccessor& gpuAccessor, std::uint64_t address);

    // Word 0.
    int HeaderType = 0;        // not used
    int HeaderVersion = 0;     // not used
    ShaderStage Stage = ShaderStage::Vertex;
    bool MrtEnable = false;    // not used
    bool KillsPixels = false;  // not used
    bool DoesGlobalStore = false;  // not used
    int SassVersion = 0;       // not used
    bool GpPassthrough = false;
    bool DoesLoadOrStore = false;  // not used
    bool DoesFp64 = false;     // not used
    int StreamOutMask = 0;     // not used

    // Words 1-4.
    int ShaderLocalMemoryLowSize = 0;
    int PerPatchAttributeCount = 0;  // not used
    int ShaderLocalMemoryHighSize = 0;
    int ThreadsPerInputPrimitive = 0;
    int ShaderLocalMemoryCrsSize = 0;
    Shader::OutputTopology OutputTopology = Shader::OutputTopology::PointList;
    int MaxOutputVertexCount = 0;
    int StoreReqStart = 0;  // not used
    int StoreReqEnd = 0;    // not used

    // Words 6-13: entry i is byte i mod 4 (lowest first) of word 6 + i / 4.
    std::array<ImapPixelType, 32> ImapTypes{};

    // Words 18-19.
    int OmapTargets = 0;  // 4 bits per colour target 0-7, one per component
    bool OmapSampleMask = false;
    bool OmapDepth = false;

    // Bytes of local memory the program needs: the low and high sizes plus one thirty-second
    // (integer division) of the CRS size.
    int LocalMemorySize() const {
        return ShaderLocalMemoryLowSize + ShaderLocalMemoryHighSize + ShaderLocalMemoryCrsSize / 32;
    }
};

}  // namespace Kovrin::Graphics::Shader::Translation
