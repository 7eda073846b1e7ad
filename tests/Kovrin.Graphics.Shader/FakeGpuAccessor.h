/*
 * Lets a test play the host of a shader translation: it fills the public fields, hands the object
 * to the code under test, and can read LogLines and NextBinding afterwards to see what was asked
 * of it. Queries backed by a field read it at the moment of the call, so a change between two
 * calls shows in the second, and the tables are searched without being added to. Constant buffers,
 * storage buffers, textures and images share a counter, so a binding number depends on the order
 * in which all four kinds are created.
 */
#pragma once

// A host for translator tests: guest code from a byte vector (GetCode as the job accessor answers
// it), the one binding counter starting at 1, sampler and image formats from small tables, and a
// record of the log.

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IGpuAccessor.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kovrin::Graphics::Shader {

class FakeGpuAccessor : public IGpuAccessor {
public:
    std::vector<std::uint8_t> Code;
    GpuGraphicsState GraphicsState{};
    // By (handle, cbufSlot); Unknown when absent.
    std::map<std::pair<int, int>, TextureFormat> SamplerFormats;
    std::map<std::pair<int, int>, TextureFormat> ImageFormats;
    // By (handle, cbufSlot); Texture2D when absent.
    std::map<std::pair<int, int>, SamplerType> SamplerTypes;
    std::vector<std::string> LogLines;
    int NextBinding = 1;
    bool ReducedPrecision = false;
    bool NeedsVectorComponentSelect = false;
    int HostSubgroupSize = 32;
    int SharedMemorySize = 0;

    std::vector<std::uint64_t> GetCode(std::uint64_t address, int) override {
        // The end itself is allowed and gives an empty vector. The check also keeps the unsigned
        // subtraction below from wrapping. Bytes after the last whole word are dropped: with 20
        // bytes of code, address 8 leaves 12 bytes and gives 12 / 8 = 1 word.
        if (address > Code.size()) throw IndexOutOfRangeException("past the end");
        std::vector<std::uint64_t> words((Code.size() - address) / 8);
        // Empty code has no data pointer to copy from.
        if (!words.empty()) std::memcpy(words.data(), Code.data() + address, words.size() * 8);
        return words;
    }
    // A view into Code, not a copy, so resizing Code afterwards can leave it dangling.
    std::span<const std::uint8_t> GetCodeBytes() override { return Code; }
    std::uint32_t ConstantBuffer1Read(int) override { return 0; }

    SamplerType QuerySamplerType(int handle, int cbufSlot) override {
        auto it = SamplerTypes.find({handle, cbufSlot});
        return it == SamplerTypes.end() ? SamplerType::Texture2D : it->second;
    }
    TextureFormat QuerySamplerFormat(int handle, int cbufSlot) override { return Lookup(SamplerFormats, handle, cbufSlot); }
    TextureFormat QueryTextureFormat(int handle, int cbufSlot) override { return Lookup(ImageFormats, handle, cbufSlot); }

    GpuGraphicsState QueryGraphicsState() override { return GraphicsState; }
    // Gives a local size of 64 by 1 by 1.
    int Local(int axis) override { return axis == 0 ? 64 : 1; }
    int QueryComputeSharedMemorySize() override { return SharedMemorySize; }

    bool QueryHostSupportsShaderFloat64() override { return true; }
    bool QueryHostReducedPrecision() override { return ReducedPrecision; }
    bool QueryHostNeedsVectorComponentSelect() override { return NeedsVectorComponentSelect; }
    bool QueryHasUnalignedStorageBuffer() override { return false; }
    int QueryHostStorageBufferOffsetAlignment() override { return 16; }
    int QueryHostSubgroupSize() override { return HostSubgroupSize; }

    int CreateConstantBufferBinding() override { return Take(1); }
    int CreateStorageBufferBinding() override { return Take(1); }
    int CreateTextureBinding(int arrayLength) override { return Take(arrayLength); }
    int CreateImageBinding(int arrayLength) override { return Take(arrayLength); }

    void Log(std::string_view message) override { LogLines.emplace_back(message); }

private:
    static TextureFormat Lookup(const std::map<std::pair<int, int>, TextureFormat>& table, int handle, int cbufSlot) {
        auto it = table.find({handle, cbufSlot});
        return it == table.end() ? TextureFormat::Unknown : it->second;
    }
    // Reserves count consecutive numbers and returns the first: an array of 4 taken at 1 gets 1 to
    // 4, and the next binding is 5.
    int Take(int count) {
        int binding = NextBinding;
        NextBinding += count;
        return binding;
    }
};

}  // namespace Kovrin::Graphics::Shader
