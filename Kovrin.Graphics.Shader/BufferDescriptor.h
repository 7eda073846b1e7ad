#pragma once

#include <cstdint>

namespace Kovrin::Graphics::Shader {

// A constant or storage buffer of a translated program.
struct BufferDescriptor {
    std::int32_t Set = 0;
    std::int32_t Binding = 0;
    // Constant buffer slot 0-17, or storage buffer slot 0-15.
    std::uint8_t Slot = 0;
    // For a storage buffer: the constant buffer slot holding its address, and the byte offset there.
    std::uint8_t CbSlot = 0;
    std::uint16_t CbOffset = 0;
    // Bit 0 set when the shader writes the buffer.
    std::uint32_t Flags = 0;
};

}  // namespace Kovrin::Graphics::Shader
