#pragma once

#include "Kovrin.Graphics.Shader/GpuGraphicsState.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/Translation/TransformFeedbackOutput.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace Kovrin::Graphics::Shader {

// Everything the translator needs to know about the guest shader and the host GPU, asked of its
// host. The translator never reads files or settings itself.
//
// The pure operations are answered by the host; the others have the fixed answers this program
// gives and that the translator may also use as constants.
class IGpuAccessor {
public:
    virtual ~IGpuAccessor() = default;

    // Guest code.

    // The code from byte `address` to the end, as little-endian 64-bit words (a trailing part of
    // fewer than 8 bytes is dropped). `minimumSize` is not used. An address past the end of the
    // code raises IndexOutOfRangeException.
    virtual std::vector<std::uint64_t> GetCode(std::uint64_t address, int minimumSize) = 0;
    // The whole code as bytes; the decoder reads its instruction words from here.
    virtual std::span<const std::uint8_t> GetCodeBytes() = 0;
    // The little-endian 32-bit word at `offset` of guest constant buffer 1 (0 when out of range).
    virtual std::uint32_t ConstantBuffer1Read(int offset) = 0;
    // Bytes of guest constant buffer 1 that the host holds, or -1 when it cannot tell.
    virtual int QueryConstantBuffer1Size() { return -1; }

    // Textures and images, named by handle and constant buffer slot (-1: by handle alone).

    virtual SamplerType QuerySamplerType(int handle, int cbufSlot) = 0;
    // The format of a texture's texels as the resource manager declares it.
    virtual TextureFormat QuerySamplerFormat(int handle, int cbufSlot) = 0;
    // The format of an image that atomic operations access.
    virtual TextureFormat QueryTextureFormat(int handle, int cbufSlot) = 0;
    // Whether a texture is sampled with normalised coordinates: always.
    virtual bool QueryTextureCoordNormalized(int handle, int cbufSlot) { return true; }

    // Graphics and compute state.

    virtual GpuGraphicsState QueryGraphicsState() = 0;
    // Compute local size along axis 0 (X), 1 (Y) or 2 (Z).
    virtual int Local(int axis) = 0;
    // Compute shared memory size in bytes.
    virtual int QueryComputeSharedMemorySize() = 0;
    // Compute local memory size in bytes.
    virtual int QueryComputeLocalMemorySize() { return 4096; }

    // Transform feedback: off, no output table, location mask 0, not emulated by storage buffers.
    virtual bool QueryTransformFeedbackEnabled() { return false; }
    virtual std::span<const Translation::TransformFeedbackOutput> QueryTransformFeedbackOutputs() { return {}; }
    virtual std::uint64_t QueryTransformFeedbackLocationMask() { return 0; }
    virtual bool QueryHostEmulatesTransformFeedback() { return false; }

    // Host capabilities.

    virtual bool QueryHostSupportsShaderFloat64() = 0;
    virtual bool QueryHostReducedPrecision() = 0;
    virtual bool QueryHasUnalignedStorageBuffer() = 0;
    virtual int QueryHostStorageBufferOffsetAlignment() = 0;
    virtual int QueryHostSubgroupSize() = 0;
    // Dynamic component selection of vector constant buffer fields needs rewriting: never.
    virtual bool QueryHostNeedsVectorComponentSelect() { return false; }
    // Texture offsets that are not constants are accepted: never.
    virtual bool QueryHostSupportsNonConstantTextureOffset() { return false; }
    // Viewport index and viewport mask outputs are supported in every stage: always.
    virtual bool QueryHostSupportsViewportIndex() { return true; }
    virtual bool QueryHostSupportsViewportMask() { return true; }

    // Bindings. One counter serves every kind of resource; it starts at 1 (binding 0 belongs to the
    // support buffer). Each call gives the counter's value and advances it by one, or by
    // `arrayLength` for an array of textures or images.

    virtual int CreateConstantBufferBinding() = 0;
    virtual int CreateStorageBufferBinding() = 0;
    virtual int CreateTextureBinding(int arrayLength) = 0;
    virtual int CreateImageBinding(int arrayLength) = 0;

    // A message for the host's log; this program discards every message.
    virtual void Log(std::string_view message) {}
};

}  // namespace Kovrin::Graphics::Shader
