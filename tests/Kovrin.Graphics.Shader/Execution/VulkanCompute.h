#pragma once

// Runs a translated compute module on a Vulkan device (Mesa's CPU driver in the tests) over a small
// model of the guest's memory, so that tests compare the buffers with what the guest code means.
//
// The guest reaches buffer memory through 64-bit addresses that it reads from a constant buffer:
// a storage buffer descriptor is three words at an even word offset of a constant buffer (low and
// high half of the base address, size in bytes). The translated module reports which descriptors it
// uses (`BufferDescriptor`: constant buffer slot and word offset) and the binding each got. The
// harness reads each reported descriptor out of the test's constant buffer contents, finds the guest
// buffer at that base address, binds it as the storage buffer, dispatches, and copies every bound
// buffer back into the guest buffer it came from.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/BufferDescriptor.h"

namespace Kovrin::Graphics::Shader::Testing {

// One buffer of guest memory: its base address and its contents (32-bit words, little-endian).
struct GuestBuffer {
    std::uint64_t Address = 0;
    std::vector<std::uint32_t> Words;
};

// Size in bytes of a bound constant buffer (4096 four-word vectors, as the translator declares it).
inline constexpr std::size_t kConstantBufferBytes = 65536;

struct ComputeJob {
    // The SPIR-V module; its entry point is "main".
    std::vector<std::uint8_t> Module;
    // The module's resource report: constant buffers (`Slot` is the guest slot) and storage buffers
    // (`CbSlot` and `CbOffset`, a word offset, name the descriptor).
    std::vector<BufferDescriptor> ConstantBuffers;
    std::vector<BufferDescriptor> StorageBuffers;
    // The guest's constant buffers by slot; unlisted words read as 0.
    std::map<int, std::vector<std::uint32_t>> ConstantBufferWords;
    // The guest's buffer memory; after `Run` it holds what the dispatch left in it.
    std::vector<GuestBuffer> Memory;
    std::array<std::uint32_t, 3> Groups{1, 1, 1};

    // Writes the descriptor of `buffer` (address and size in bytes) at `wordOffset` of constant
    // buffer `slot`, growing the constant buffer as needed.
    void SetDescriptor(int slot, int wordOffset, const GuestBuffer& buffer);
};

class VulkanCompute {
public:
    // The process's device, made on first use. Making it fails only when no Vulkan instance or
    // device with a compute queue can be created.
    static VulkanCompute& Shared();

    ~VulkanCompute();
    VulkanCompute(const VulkanCompute&) = delete;
    VulkanCompute& operator=(const VulkanCompute&) = delete;

    bool Available() const { return _device != nullptr; }
    // Why no device could be made (empty when one was).
    const std::string& Unavailable() const { return _unavailable; }
    // The device's name, for messages.
    const std::string& DeviceName() const { return _deviceName; }

    // Binds the job's buffers, dispatches `job.Groups` once and copies the storage buffers back into
    // `job.Memory`. Gives false with `error` filled when a reported descriptor names no guest buffer
    // or a Vulkan call fails.
    bool Run(ComputeJob& job, std::string& error);

    // Runs `module` over `groupsX` workgroups with `storageBuffers` (binding to words) bound as the
    // storage buffers of set 0, for modules that read no descriptors; the buffers come back.
    bool RunBindings(const std::vector<std::uint8_t>& module, std::uint32_t groupsX,
                     std::map<int, std::vector<std::uint32_t>>& storageBuffers, std::string& error);

private:
    VulkanCompute();

    struct Device;
    std::unique_ptr<Device> _device;
    std::string _unavailable;
    std::string _deviceName;
};

}  // namespace Kovrin::Graphics::Shader::Testing

// Skips the current test, with the reason, when no Vulkan device can be created.
#define FW_REQUIRE_VULKAN()                                                                           \
    do {                                                                                              \
        if (!::Kovrin::Graphics::Shader::Testing::VulkanCompute::Shared().Available()) {              \
            GTEST_SKIP() << "no Vulkan device: "                                                      \
                         << ::Kovrin::Graphics::Shader::Testing::VulkanCompute::Shared().Unavailable(); \
        }                                                                                             \
    } while (false)
