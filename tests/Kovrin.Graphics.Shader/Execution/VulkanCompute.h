#pragma once

// Runs a translated compute module, or draws a translated vertex and fragment module pair (with
// tessellation and geometry modules between them when a job has them), on a Vulkan device (Mesa's
// CPU driver in the tests) over a small model of the guest's memory, so that tests compare the
// buffers and targets with what the guest code means.
//
// The guest reaches buffer memory through 64-bit addresses that it reads from a constant buffer:
// a storage buffer descriptor is three words at an even word offset of a constant buffer (low and
// high half of the base address, size in bytes). The translated module reports which descriptors it
// uses (`BufferDescriptor`, or the "sbufs" of the resource report: constant buffer slot and the
// byte offset of the address there) and the binding each got. The harness reads each reported
// address and the size after it out of the test's constant buffer contents, as a host does, finds
// the guest buffer at that base address, binds it as the storage buffer, dispatches, and copies
// every bound buffer back into the guest buffer it came from.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/BufferDescriptor.h"
#include "Kovrin.Graphics.Shader/SamplerType.h"
#include "Kovrin.Graphics.Shader/TextureDescriptor.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader::Testing {

// One buffer of guest memory: its base address and its contents (32-bit words, little-endian).
struct GuestBuffer {
    std::uint64_t Address = 0;
    std::vector<std::uint32_t> Words;
};

// Size in bytes of a bound constant buffer (4096 four-word vectors, as the translator declares it).
inline constexpr std::size_t kConstantBufferBytes = 65536;

// The samples per texel of a multisampled texture.
inline constexpr std::uint32_t kMultisampleCount = 4;

// A texture, storage image or texel buffer.
struct GuestTexture {
    // The base type (Texture1D, Texture2D, Texture3D, TextureCube, TextureBuffer), with Array for
    // layered images. Texture2D with Multisample is a sampled image of `kMultisampleCount` samples
    // and one level; no copy can fill it, so each layer holds its first texel of `Bytes` (32-bit
    // components) in every texel and sample.
    SamplerType Type = SamplerType::Texture2D;
    TextureFormat Format = TextureFormat::R8G8B8A8Unorm;
    // For texel buffers only: a VkFormat number used instead of `Format` when not 0 (vertex data
    // formats that have no TextureFormat).
    int RawFormat = 0;
    // Level 0's size; `Layers` counts array layers, six per cube. A texel buffer has `Width` texels
    // (or, with `RawFormat`, `Bytes.size()` bytes).
    std::uint32_t Width = 1, Height = 1, Depth = 1, Layers = 1, Levels = 1;
    // Texels tightly packed: level 0 (each layer in turn, slice by slice, row by row), then level 1,
    // and so on. Empty reads as zeros.
    std::vector<std::uint8_t> Bytes;
    // The sampler of a combined image sampler or separate sampler: nearest or linear filtering (also
    // between levels), clamp to edge or repeat.
    bool Linear = false;
    bool Repeat = false;
    // A depth texture: a D32 float image (`Format` must be R32Float, the texels its depths) whose
    // sampler compares with "less or equal" (a reference at most the texel's depth passes, 1.0).
    bool DepthCompare = false;

    // An image without contents, and a texel buffer of `width` texels without contents.
    static GuestTexture Image(SamplerType type, TextureFormat format, std::uint32_t width, std::uint32_t height = 1,
                              std::uint32_t depth = 1, std::uint32_t layers = 1, std::uint32_t levels = 1) {
        GuestTexture texture;
        texture.Type = type;
        texture.Format = format;
        texture.Width = width;
        texture.Height = height;
        texture.Depth = depth;
        texture.Layers = layers;
        texture.Levels = levels;
        return texture;
    }
    static GuestTexture TexelBuffer(TextureFormat format, std::uint32_t width) {
        return Image(SamplerType::TextureBuffer, format, width);
    }

    // Bytes of one texel of `Format`.
    std::size_t TexelBytes() const;
    // Size of `level` along x, y and z (z is the depth of a 3D image, else 1).
    std::array<std::uint32_t, 3> LevelSize(std::uint32_t level) const;
    // Offset into `Bytes` of texel (x, y, z) of `layer` at `level`; `TotalBytes` is the whole size.
    std::size_t TexelOffset(std::uint32_t level, std::uint32_t layer, std::uint32_t x, std::uint32_t y = 0,
                            std::uint32_t z = 0) const;
    std::size_t TotalBytes() const;
};

// How a texture is bound.
enum class DescriptorKind {
    CombinedImageSampler,
    SampledImage,
    Sampler,
    StorageImage,
    UniformTexelBuffer,
    StorageTexelBuffer,
};

struct TextureBinding {
    int Set = 0;
    int Binding = 0;
    DescriptorKind Kind = DescriptorKind::CombinedImageSampler;
    // Indexes into `GuestResources::Textures`, one per array element; a Sampler binding takes each
    // texture's sampler settings.
    std::vector<int> Elements;
};

// The descriptor kind of a reported texture (`image` false) or image (`image` true): texel buffers
// for TextureBuffer, separate samplers and sampled images for separate entries, else combined image
// samplers and storage images.
DescriptorKind KindOf(const TextureDescriptor& descriptor, bool image);

// The support buffer with every render scale and the point size at 1.
std::vector<std::uint32_t> NeutralSupportBuffer();

// The guest memory and resources that a module reads through descriptors, and where each is
// bound: what a dispatch and a draw share.
struct GuestResources {
    // The module's constant buffers (`Slot` is the guest slot) and storage buffers (`CbSlot` and
    // `CbOffset`, the byte offset of the buffer's address, name the descriptor).
    std::vector<BufferDescriptor> ConstantBuffers;
    std::vector<BufferDescriptor> StorageBuffers;
    // The guest's constant buffers by slot; unlisted words read as 0.
    std::map<int, std::vector<std::uint32_t>> ConstantBufferWords;
    // The guest's buffer memory; after a run it holds what the run left in it.
    std::vector<GuestBuffer> Memory;
    // Textures and where they are bound; after a run storage images and storage texel buffers hold
    // what the run left in them.
    std::vector<GuestTexture> Textures;
    std::vector<TextureBinding> TextureBindings;
    // Bound at set 0, binding 0 unless a reported buffer has that place.
    std::vector<std::uint32_t> SupportBufferWords = NeutralSupportBuffer();

    // Binds texture `texture` (an index into `Textures`) where `descriptor` of the report says
    // (`image`: from the report's images), as `KindOf` gives; an array binding takes `elements`.
    void BindTexture(const TextureDescriptor& descriptor, bool image, int texture);
    void BindTextures(const TextureDescriptor& descriptor, bool image, std::vector<int> elements);

    // Writes the descriptor of `buffer` (address and size in bytes) at `wordOffset` of constant
    // buffer `slot`, growing the constant buffer as needed.
    void SetDescriptor(int slot, int wordOffset, const GuestBuffer& buffer);

    // Adds the constant and storage buffers of `report`, the text of a resource report that the
    // translator program writes beside a module: each "cbufs" entry binds the guest constant buffer
    // "slot" at "binding", each "sbufs" entry binds the guest buffer whose address is at byte
    // "cb_offset" of constant buffer "cb_slot" at "binding" (set 0, which the report leaves out).
    // The reports of the stages of one draw all bind into set 0: a binding that an earlier report
    // gave the same buffer is kept once, one it gave another resource fails. False with `error`
    // filled when the text is no such report or a binding is taken; nothing is added then.
    bool BindReportBuffers(const std::string& report, std::string& error);

    // The "textures" (`image` false) or "images" entries of `report` as descriptors of set 0.
    static bool ReadReportTextures(const std::string& report, bool image, std::vector<TextureDescriptor>& descriptors,
                                   std::string& error);
    // Binds every "textures" entry of `report` to the texture that `textures` gives for its
    // "handle", and every "images" entry to the one `images` gives (indexes into `Textures`). False
    // with `error` filled when a handle has no texture or an entry is an array (bind those with
    // `BindTextures`); nothing is bound then.
    bool BindReportTextures(const std::string& report, const std::map<int, int>& textures,
                            const std::map<int, int>& images, std::string& error);
};

struct ComputeJob : GuestResources {
    // The SPIR-V module; its entry point is "main".
    std::vector<std::uint8_t> Module;
    std::array<std::uint32_t, 3> Groups{1, 1, 1};
};

// The type of the four 32-bit components of a vertex attribute or a colour target.
enum class ComponentType { Float, Sint, Uint };

// A vertex attribute: four components per vertex (float bits or integers), fed as R32G32B32A32 of
// `Type` to the input at `Location`, the guest's user attribute number.
struct VertexAttribute {
    int Location = 0;
    ComponentType Type = ComponentType::Float;
    std::vector<std::array<std::uint32_t, 4>> Values;
};

// A colour target of R32G32B32A32 of `Type` at `Location`, the guest's render target number.
struct ColorTarget {
    int Location = 0;
    ComponentType Type = ComponentType::Float;
    // The words every texel holds before the draw.
    std::array<std::uint32_t, 4> Clear{};
    // After a draw: the texels row by row from the top (y = 0), `Width` per row.
    std::vector<std::array<std::uint32_t, 4>> Texels;
};

enum class Primitives { PointList, LineList, TriangleList, PatchList };

// A draw of translated modules into 32-bit colour targets and an optional depth target: a vertex
// and a fragment module, with optionally a tessellation control and evaluation pair and a geometry
// module between them. The viewport covers the targets (depth 0 to 1); nothing is culled, and
// triangles wound counter-clockwise in framebuffer coordinates (y down) face the front. Colours are
// written without blending.
struct DrawJob : GuestResources {
    // The SPIR-V modules; their entry points are "main". An empty tessellation or geometry module
    // leaves that stage out; the two tessellation modules come together, with `PatchList`.
    std::vector<std::uint8_t> VertexModule;
    std::vector<std::uint8_t> TessControlModule;
    std::vector<std::uint8_t> TessEvaluationModule;
    std::vector<std::uint8_t> GeometryModule;
    std::vector<std::uint8_t> FragmentModule;
    Primitives Topology = Primitives::PointList;
    // Control points per patch of a `PatchList`.
    std::uint32_t PatchControlPoints = 3;
    // Vertices per instance (the attributes need that many values) and instances.
    std::uint32_t VertexCount = 0;
    std::uint32_t InstanceCount = 1;
    std::uint32_t Width = 4, Height = 4;
    std::vector<VertexAttribute> Attributes;
    std::vector<ColorTarget> Targets;
    // The colour components the fragment program writes: bit 4t + c for component c of render
    // target t, as the report's "frag_out_map" gives it. Components it leaves out keep their clear
    // value.
    std::uint32_t FragmentOutputMap = 0xFFFFFFFFu;
    // A D32 float depth target cleared to `DepthClear`: a fragment passes when its depth is less
    // than the stored one, and then writes it. After the draw `Depths` holds it, row by row.
    bool Depth = false;
    float DepthClear = 1.0f;
    std::vector<float> Depths;

    // The position (x, y, 0, 1 as float bits) of the centre of pixel (x, y) of the targets.
    std::array<std::uint32_t, 4> PixelCentre(std::uint32_t x, std::uint32_t y) const;

    // Binds the buffers of every stage's report (`BindReportBuffers`), in stage order with the
    // fragment stage's last, and takes that one's "frag_out_map" as `FragmentOutputMap`. False with
    // `error` filled when one is no report or their bindings collide; nothing is bound then.
    bool BindReports(const std::vector<std::string>& reports, std::string& error);
};

class VulkanCompute {
public:
    // The process's device, made on first use. Making it fails only when no Vulkan instance or
    // device with a compute queue can be created.
    static VulkanCompute& Shared();
    // A second device like it, made on first use with the Khronos validation layer: what the layer
    // reports about the modules and pipelines of its runs and draws is kept (`TakeMessages`).
    // Unavailable, saying so, when the layer is not installed.
    static VulkanCompute& Validated();

    ~VulkanCompute();
    VulkanCompute(const VulkanCompute&) = delete;
    VulkanCompute& operator=(const VulkanCompute&) = delete;

    bool Available() const { return _device != nullptr; }
    // Why no device could be made (empty when one was).
    const std::string& Unavailable() const { return _unavailable; }
    // The device's name, for messages.
    const std::string& DeviceName() const { return _deviceName; }
    // The invocations of one subgroup of a compute dispatch (0 without a device).
    int SubgroupSize() const { return _subgroupSize; }
    // Whether modules may compute with 64-bit floats (false without a device).
    bool SupportsFloat64() const { return _float64; }

    // Binds the job's buffers and textures, dispatches `job.Groups` once and copies the storage
    // buffers back into `job.Memory` and the storage images and texel buffers into `job.Textures`.
    // Gives false with `error` filled when a reported descriptor names no guest buffer, a texture
    // cannot be made as described or a Vulkan call fails.
    bool Run(ComputeJob& job, std::string& error);

    // Binds the job's buffers and textures for both stages, clears the targets, draws
    // `job.VertexCount` vertices of `job.InstanceCount` instances once, and reads the targets back
    // into `job.Targets` and `job.Depths`, and the storage buffers and images as `Run` does.
    // Gives false with `error` filled as `Run` does, and when an attribute holds too few values,
    // two targets share a location, the stages do not fit the topology or the device cannot draw
    // them.
    bool Draw(DrawJob& job, std::string& error);

    // Runs `module` over `groupsX` workgroups with `storageBuffers` (binding to words) bound as the
    // storage buffers of set 0, for modules that read no descriptors; the buffers come back.
    bool RunBindings(const std::vector<std::uint8_t>& module, std::uint32_t groupsX,
                     std::map<int, std::vector<std::uint32_t>>& storageBuffers, std::string& error);

    // The validation layer's messages since the last call, oldest first (none on `Shared`).
    std::vector<std::string> TakeMessages();

    struct Device;

private:
    explicit VulkanCompute(bool validated);

    std::vector<std::string> _messages;

    std::unique_ptr<Device> _device;
    std::string _unavailable;
    std::string _deviceName;
    int _subgroupSize = 0;
    bool _float64 = false;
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
