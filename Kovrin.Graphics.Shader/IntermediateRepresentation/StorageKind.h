#pragma once

#include <cstdint>
#include <string>

#include "Kovrin.Graphics.Shader/EnumNames.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// The memory space of Load, Store and the atomics; None for every other operation.
enum class StorageKind : int32_t {
    None = 0,
    Input = 1,
    InputPerPatch = 2,
    Output = 3,
    OutputPerPatch = 4,
    ConstantBuffer = 5,
    StorageBuffer = 6,
    LocalMemory = 7,
    SharedMemory = 8,
    SharedMemory8 = 9,
    SharedMemory16 = 10,
    GlobalMemory = 11,
    GlobalMemoryS8 = 12,
    GlobalMemoryS16 = 13,
    GlobalMemoryU8 = 14,
    GlobalMemoryU16 = 15,
};

namespace Detail {
inline constexpr EnumName kStorageKindNames[] = {
    {0, "None"},
    {1, "Input"},
    {2, "InputPerPatch"},
    {3, "Output"},
    {4, "OutputPerPatch"},
    {5, "ConstantBuffer"},
    {6, "StorageBuffer"},
    {7, "LocalMemory"},
    {8, "SharedMemory"},
    {9, "SharedMemory8"},
    {10, "SharedMemory16"},
    {11, "GlobalMemory"},
    {12, "GlobalMemoryS8"},
    {13, "GlobalMemoryS16"},
    {14, "GlobalMemoryU8"},
    {15, "GlobalMemoryU16"},
};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(StorageKind value) {
    return EnumValueName(static_cast<uint32_t>(value), Detail::kStorageKindNames);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
