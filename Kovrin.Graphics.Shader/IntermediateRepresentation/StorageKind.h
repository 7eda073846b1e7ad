#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
inline constexpr std::string_view kStorageKindNames[] = {
        "None", "Input", "InputPerPatch", "Output", "OutputPerPatch", "ConstantBuffer",
        "StorageBuffer", "LocalMemory", "SharedMemory", "SharedMemory8", "SharedMemory16", "GlobalMemory",
        "GlobalMemoryS8", "GlobalMemoryS16", "GlobalMemoryU8", "GlobalMemoryU16"};
}  // namespace Detail

// The member name of `value`, or its decimal number when no member has that value.
inline std::string GetName(StorageKind value) {
    auto v = static_cast<int32_t>(value);
    if (v >= 0 && v < static_cast<int32_t>(std::size(Detail::kStorageKindNames)) &&
        !Detail::kStorageKindNames[v].empty()) {
        return std::string(Detail::kStorageKindNames[v]);
    }
    return std::to_string(v);
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
