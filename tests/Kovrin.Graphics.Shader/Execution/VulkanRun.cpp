/*
 * Builds the Vulkan objects a shader test needs, fills them from guest resources and brings the
 * results back to the guest side. A Run holds the device handle, the last error text and a list of
 * teardown steps that its destructor runs, while BoundResources turns buffers, textures and
 * samplers into descriptor sets and a pipeline layout. Bind comes first. Then, between
 * BeginCommands and SubmitAndWait, RecordUploads and RecordBind go before the shader work and
 * RecordReadbacks after it; CopyBack comes last, once the device has finished. Functions that can
 * fail return false and leave the reason in Run's Error.
 */
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanRun.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <utility>

namespace Kovrin::Graphics::Shader::Testing::Vk {

namespace {

// A SamplerType packs a base shape, which Mask keeps, together with flag bits such as Array and
// Multisample. Shapes must therefore be compared after BaseOf: a 2D array differs from Texture2D
// until its flags are masked off.
bool IsLayered(SamplerType type) { return (type & SamplerType::Array) != SamplerType::None; }
SamplerType BaseOf(SamplerType type) { return type & SamplerType::Mask; }
bool IsMultisampled(const GuestTexture& texture) {
    return (texture.Type & SamplerType::Multisample) != SamplerType::None;
}
// The aspect has to match the image format. MakeTextures gives DepthCompare textures a depth
// format, so their views, barriers and copies must name the depth aspect, and the other textures
// the colour aspect.
VkImageAspectFlags AspectOf(const GuestTexture& texture) {
    return texture.DepthCompare ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

}  // namespace

// Pairs a guest format with the Vulkan format of the same bit layout and with the size of one
// texel in bytes, so guest bytes can be copied without conversion. R16G16Float, for example, is
// two 2-byte components and gives 4.
FormatInfo FormatOf(TextureFormat format) {
    using F = TextureFormat;
    switch (format) {
        case F::R8Unorm: return {VK_FORMAT_R8_UNORM, 1};
        case F::R8Snorm: return {VK_FORMAT_R8_SNORM, 1};
        case F::R8Uint: return {VK_FORMAT_R8_UINT, 1};
        case F::R8Sint: return {VK_FORMAT_R8_SINT, 1};
        case F::R16Float: return {VK_FORMAT_R16_SFLOAT, 2};
        case F::R16Unorm: return {VK_FORMAT_R16_UNORM, 2};
        case F::R16Snorm: return {VK_FORMAT_R16_SNORM, 2};
        case F::R16Uint: return {VK_FORMAT_R16_UINT, 2};
        case F::R16Sint: return {VK_FORMAT_R16_SINT, 2};
        case F::R32Float: return {VK_FORMAT_R32_SFLOAT, 4};
        case F::R32Uint: return {VK_FORMAT_R32_UINT, 4};
        case F::R32Sint: return {VK_FORMAT_R32_SINT, 4};
        case F::R8G8Unorm: return {VK_FORMAT_R8G8_UNORM, 2};
        case F::R8G8Snorm: return {VK_FORMAT_R8G8_SNORM, 2};
        case F::R8G8Uint: return {VK_FORMAT_R8G8_UINT, 2};
        case F::R8G8Sint: return {VK_FORMAT_R8G8_SINT, 2};
        case F::R16G16Float: return {VK_FORMAT_R16G16_SFLOAT, 4};
        case F::R16G16Unorm: return {VK_FORMAT_R16G16_UNORM, 4};
        case F::R16G16Snorm: return {VK_FORMAT_R16G16_SNORM, 4};
        case F::R16G16Uint: return {VK_FORMAT_R16G16_UINT, 4};
        case F::R16G16Sint: return {VK_FORMAT_R16G16_SINT, 4};
        case F::R32G32Float: return {VK_FORMAT_R32G32_SFLOAT, 8};
        case F::R32G32Uint: return {VK_FORMAT_R32G32_UINT, 8};
        case F::R32G32Sint: return {VK_FORMAT_R32G32_SINT, 8};
        case F::R8G8B8A8Unorm: return {VK_FORMAT_R8G8B8A8_UNORM, 4};
        case F::R8G8B8A8Snorm: return {VK_FORMAT_R8G8B8A8_SNORM, 4};
        case F::R8G8B8A8Uint: return {VK_FORMAT_R8G8B8A8_UINT, 4};
        case F::R8G8B8A8Sint: return {VK_FORMAT_R8G8B8A8_SINT, 4};
        case F::R16G16B16A16Float: return {VK_FORMAT_R16G16B16A16_SFLOAT, 8};
        case F::R16G16B16A16Unorm: return {VK_FORMAT_R16G16B16A16_UNORM, 8};
        case F::R16G16B16A16Snorm: return {VK_FORMAT_R16G16B16A16_SNORM, 8};
        case F::R16G16B16A16Uint: return {VK_FORMAT_R16G16B16A16_UINT, 8};
        case F::R16G16B16A16Sint: return {VK_FORMAT_R16G16B16A16_SINT, 8};
        case F::R32G32B32A32Float: return {VK_FORMAT_R32G32B32A32_SFLOAT, 16};
        case F::R32G32B32A32Uint: return {VK_FORMAT_R32G32B32A32_UINT, 16};
        case F::R32G32B32A32Sint: return {VK_FORMAT_R32G32B32A32_SINT, 16};
        // Vulkan names packed formats from the highest bit down, so A2B10G10R10 keeps red in the
        // lowest ten bits. The same reversal applies to R11G11B10Float below.
        case F::R10G10B10A2Unorm: return {VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4};
        case F::R10G10B10A2Uint: return {VK_FORMAT_A2B10G10R10_UINT_PACK32, 4};
        case F::R11G11B10Float: return {VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4};
        // Formats outside the table come back as VK_FORMAT_UNDEFINED, which MakeTextures turns
        // into an error naming the texture.
        default: return {VK_FORMAT_UNDEFINED, 0};
    }
}

// The result is printed as its number, so running out of device memory in vkCreateBuffer reads
// "vkCreateBuffer failed with VkResult -2".
std::string Failure(const char* call, VkResult result) {
    return std::string(call) + " failed with VkResult " + std::to_string(static_cast<int>(result));
}

// --- The objects of one run ---

Run::~Run() {
    // Steps run newest first, because later objects are built on earlier ones: an image view has
    // to go before its image, for instance. The device must still exist at this point and must
    // have finished with the objects.
    for (auto it = _steps.rbegin(); it != _steps.rend(); ++it) (*it)();
}

// Only VK_SUCCESS passes. Positive status codes such as VK_TIMEOUT, which Vulkan does not class as
// errors, count as failures here too.
bool Run::Check(VkResult result, const char* call) {
    if (result == VK_SUCCESS) return true;
    Error = Failure(call, result);
    return false;
}

// Takes the first memory type that the resource accepts and that has at least the wanted
// properties. The memory belongs to the Run afterwards, so callers must not free it themselves.
bool Run::Allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted, VkDeviceMemory& out) {
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = needs.size;
    info.memoryTypeIndex = UINT32_MAX;
    for (std::uint32_t i = 0; i < Device.Memory.memoryTypeCount; i++) {
        // Bit i of memoryTypeBits says whether type i suits the resource: with bits 0b0110, types
        // 1 and 2 are considered and type 0 is passed over. Extra properties do no harm, and a
        // wanted value of 0 accepts the first permitted type.
        if ((needs.memoryTypeBits & (1u << i)) != 0 && (Device.Memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
            info.memoryTypeIndex = i;
            break;
        }
    }
    if (info.memoryTypeIndex == UINT32_MAX) {
        Error = "no memory type with properties " + std::to_string(wanted);
        return false;
    }
    FW_VK_CHECK(*this, vkAllocateMemory(Handle, &info, nullptr, &out));
    // The teardown step captures copies of the handles. Capturing the reference parameter instead
    // would leave the step reading a caller's variable that may be gone by the time the Run is
    // destroyed.
    const VkDevice device = Handle;
    const VkDeviceMemory memory = out;
    Later([device, memory] { vkFreeMemory(device, memory, nullptr); });
    return true;
}

// Host-visible and coherent: the device runs on the CPU, and the tests read every buffer back.
bool Run::MakeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, HostBuffer& out) {
    // Vulkan forbids buffers of size zero, so an empty guest buffer still gets 4 bytes. Code that
    // needs the guest's true length must take it from the guest data and not from Size.
    out.Size = std::max<VkDeviceSize>(size, 4);
    VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    info.size = out.Size;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    FW_VK_CHECK(*this, vkCreateBuffer(Handle, &info, nullptr, &out.Buffer));
    const VkDevice device = Handle;
    const VkBuffer buffer = out.Buffer;
    // This step is registered before the memory's, so teardown frees the memory first and destroys
    // the buffer next, which Vulkan permits once no pending work uses them. Freeing also ends the
    // mapping, so no unmap step is needed.
    Later([device, buffer] { vkDestroyBuffer(device, buffer, nullptr); });
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(Handle, out.Buffer, &needs);
    if (!Allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, out.Memory)) {
        return false;
    }
    FW_VK_CHECK(*this, vkBindBufferMemory(Handle, out.Buffer, out.Memory, 0));
    FW_VK_CHECK(*this, vkMapMemory(Handle, out.Memory, 0, VK_WHOLE_SIZE, 0, &out.Mapped));
    // Fresh device memory has undefined contents. Zeroing it gives short constant buffers their
    // padding and gives textures without bytes a defined value of zero.
    std::memset(out.Mapped, 0, static_cast<std::size_t>(out.Size));
    return true;
}

// Creates an image, its memory and one view over all its levels and layers. The view takes its
// format from the image, so a caller that needs a reinterpreted format cannot get it here.
bool Run::MakeImage(const VkImageCreateInfo& info, VkImageViewType viewType, VkImageAspectFlags aspect, VkImage& image,
                    VkImageView& view) {
    FW_VK_CHECK(*this, vkCreateImage(Handle, &info, nullptr, &image));
    const VkDevice device = Handle;
    const VkImage madeImage = image;
    Later([device, madeImage] { vkDestroyImage(device, madeImage, nullptr); });
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(Handle, image, &needs);
    VkDeviceMemory memory;
    // No property is asked for, since the CPU does not touch image memory directly: texels travel
    // through a separate host-visible buffer.
    if (!Allocate(needs, 0, memory)) return false;
    FW_VK_CHECK(*this, vkBindImageMemory(Handle, image, memory, 0));
    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = image;
    viewInfo.viewType = viewType;
    viewInfo.format = info.format;
    viewInfo.subresourceRange = {aspect, 0, info.mipLevels, 0, info.arrayLayers};
    FW_VK_CHECK(*this, vkCreateImageView(Handle, &viewInfo, nullptr, &view));
    const VkImageView madeView = view;
    Later([device, madeView] { vkDestroyImageView(device, madeView, nullptr); });
    return true;
}

// Each call makes a pool of its own with one primary buffer and leaves that buffer recording.
// Destroying the pool also frees the command buffer, so the pool's teardown step covers both.
bool Run::BeginCommands(VkCommandBuffer& commands) {
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.queueFamilyIndex = Device.QueueFamily;
    VkCommandPool pool;
    FW_VK_CHECK(*this, vkCreateCommandPool(Handle, &poolInfo, nullptr, &pool));
    const VkDevice device = Handle;
    Later([device, pool] { vkDestroyCommandPool(device, pool, nullptr); });
    VkCommandBufferAllocateInfo commandInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    commandInfo.commandPool = pool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    FW_VK_CHECK(*this, vkAllocateCommandBuffers(Handle, &commandInfo, &commands));
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    FW_VK_CHECK(*this, vkBeginCommandBuffer(commands, &begin));
    return true;
}

// Ends the recording started by BeginCommands, submits it and blocks until the fence signals.
// Mapped results may be read only after this has returned true.
bool Run::SubmitAndWait(VkCommandBuffer commands) {
    FW_VK_CHECK(*this, vkEndCommandBuffer(commands));
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence;
    FW_VK_CHECK(*this, vkCreateFence(Handle, &fenceInfo, nullptr, &fence));
    const VkDevice device = Handle;
    Later([device, fence] { vkDestroyFence(device, fence, nullptr); });
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    FW_VK_CHECK(*this, vkQueueSubmit(Device.Queue, 1, &submit, fence));
    // The timeout is in nanoseconds: 60 times 10^9 is one minute. A shader that does not finish in
    // that time is reported as an error and does not hang the test.
    FW_VK_CHECK(*this, vkWaitForFences(Handle, 1, &fence, VK_TRUE, 60ull * 1000 * 1000 * 1000));
    return true;
}

// Accepts SPIR-V as bytes and checks only that they form whole 4-byte words: 20 bytes pass as five
// words, while 0 or 22 bytes are refused. The text in what names the shader in the error message.
bool Run::MakeShader(const std::vector<std::uint8_t>& code, const char* what, VkShaderModule& shader) {
    if (code.empty() || code.size() % 4 != 0) {
        Error = std::string("the ") + what + " is not a whole number of SPIR-V words";
        return false;
    }
    // Vulkan reads the code through a pointer to 32-bit words, which a byte vector does not
    // promise to align. The aligned copy needs to live only until the create call returns;
    // codeSize stays in bytes.
    std::vector<std::uint32_t> words(code.size() / 4);
    std::memcpy(words.data(), code.data(), code.size());
    VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    info.codeSize = code.size();
    info.pCode = words.data();
    FW_VK_CHECK(*this, vkCreateShaderModule(Handle, &info, nullptr, &shader));
    const VkDevice device = Handle;
    const VkShaderModule made = shader;
    Later([device, made] { vkDestroyShaderModule(device, made, nullptr); });
    return true;
}

// --- Guest resources in descriptor sets ---

std::uint32_t BoundResources::Binding::Count() const {
    // A binding fills just one of its three lists, depending on its descriptor type, so the
    // largest size is that list's length. A result above 1 means an array of descriptors in one
    // binding.
    return static_cast<std::uint32_t>(std::max({Buffers.size(), Images.size(), Views.size()}));
}

// The order matters: the first two steps append to _bindings and MakeSets needs the complete list.
// The first failure stops the chain. The address of resources is kept for the recording methods,
// so the object must stay alive, with its textures unchanged, until recording is done.
bool BoundResources::Bind(Run& run, const GuestResources& resources, VkShaderStageFlags stages) {
    _resources = &resources;
    return BindBuffers(run, resources) && MakeTextures(run, resources) && MakeSets(run, stages);
}

bool BoundResources::BindBuffers(Run& run, const GuestResources& resources) {
    auto bindBuffer = [&](int set, int binding, VkDescriptorType type, VkDescriptorBufferInfo info) {
        _bindings.push_back({set, binding, type, {info}, {}, {}});
    };

    // Constant buffers: the guest's contents of the reported slot, zero-padded.
    for (const BufferDescriptor& cb : resources.ConstantBuffers) {
        // Every constant buffer is made at the full fixed size however few words the guest
        // supplies, so the device must allow a uniform range that large. A smaller limit is
        // reported here as an error.
        if (run.Device.Limits.maxUniformBufferRange < kConstantBufferBytes) {
            run.Error = "the device's uniform buffer range is below 64 KiB";
            return false;
        }
        HostBuffer buffer;
        if (!run.MakeBuffer(kConstantBufferBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, buffer)) return false;
        const auto found = resources.ConstantBufferWords.find(cb.Slot);
        if (found != resources.ConstantBufferWords.end()) {
            // Guest words beyond the fixed size are dropped and missing ones stay zero. Three
            // words copy 12 bytes and leave the rest as MakeBuffer cleared it; a slot without an
            // entry reads as all zeros.
            const std::size_t bytes = std::min(found->second.size() * 4, kConstantBufferBytes);
            std::memcpy(buffer.Mapped, found->second.data(), bytes);
        }
        bindBuffer(cb.Set, cb.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.Buffer, 0, VK_WHOLE_SIZE});
    }

    // Storage buffers: one device buffer per guest buffer that a descriptor points into, so that two
    // descriptors of the same memory see each other's writes.
    _guestBuffers.assign(resources.Memory.size(), HostBuffer{});
    for (const BufferDescriptor& sb : resources.StorageBuffers) {
        // `CbOffset` is the byte offset of the 64-bit address; the size in bytes follows it.
        const auto cb = resources.ConstantBufferWords.find(sb.CbSlot);
        const std::size_t at = sb.CbOffset;
        // A descriptor takes 12 bytes: 8 for the address and 4 for the size. With CbOffset 16 the
        // constant buffer must hold at least 28 bytes, which is seven words.
        if (cb == resources.ConstantBufferWords.end() || cb->second.size() * 4 < at + 12) {
            run.Error = "storage buffer binding " + std::to_string(sb.Binding) + ": constant buffer " +
                        std::to_string(sb.CbSlot) + " holds no descriptor at byte " + std::to_string(at);
            return false;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(cb->second.data()) + at;
        std::uint64_t base = 0;
        std::uint32_t size = 0;
        // The offset need not be a multiple of 8, so the address is copied out bytewise and not
        // read through a 64-bit pointer.
        std::memcpy(&base, bytes, sizeof base);
        std::memcpy(&size, bytes + 8, sizeof size);
        std::size_t index = 0;
        // Looks for the first guest buffer that contains the whole range. A buffer at 0x1000 with
        // 64 words ends at 0x1100, so base 0x1040 with size 0xC0 just fits, while one more byte
        // would not. A range spread over two guest buffers is not found.
        while (index < resources.Memory.size() &&
               !(base >= resources.Memory[index].Address &&
                 base + size <= resources.Memory[index].Address + resources.Memory[index].Words.size() * 4)) {
            index++;
        }
        if (index == resources.Memory.size()) {
            run.Error = "storage buffer binding " + std::to_string(sb.Binding) + ": no guest buffer holds the " +
                        std::to_string(size) + " bytes at address " + std::to_string(base);
            return false;
        }
        const VkDeviceSize offset = base - resources.Memory[index].Address;
        // Vulkan requires a storage descriptor's offset to be a multiple of this device limit. An
        // offset of 64 passes with a limit of 16 or 64 but fails with 256. Moving the data to an
        // aligned copy would break the sharing between descriptors.
        if (offset % run.Device.Limits.minStorageBufferOffsetAlignment != 0) {
            run.Error = "storage buffer binding " + std::to_string(sb.Binding) + ": offset " + std::to_string(offset) +
                        " inside its guest buffer breaks the device's alignment";
            return false;
        }
        HostBuffer& buffer = _guestBuffers[index];
        // The first descriptor into a guest buffer creates and fills the device buffer; later ones
        // reuse it. Guest buffers that no descriptor reaches keep a null handle, which CopyBack
        // uses to leave them alone.
        if (buffer.Buffer == VK_NULL_HANDLE) {
            const GuestBuffer& guest = resources.Memory[index];
            if (!run.MakeBuffer(guest.Words.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, buffer)) return false;
            std::memcpy(buffer.Mapped, guest.Words.data(), guest.Words.size() * 4);
        }
        // Vulkan does not allow a range of zero, so a guest size of 0 binds everything from the
        // offset to the end of the buffer.
        bindBuffer(sb.Set, sb.Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                   {buffer.Buffer, offset, size == 0 ? VK_WHOLE_SIZE : size});
    }

    // The support buffer, where the host keeps it.
    const bool supportPlaceTaken = std::any_of(_bindings.begin(), _bindings.end(), [](const Binding& b) {
        return b.Set == 0 && b.Binding == 0;
    });
    // A constant or storage buffer already placed at set 0, binding 0 takes precedence, because
    // MakeSets rejects two resources in one place. Textures are not in _bindings yet, so this test
    // does not see them.
    if (!supportPlaceTaken && !resources.SupportBufferWords.empty()) {
        HostBuffer buffer;
        const std::size_t bytes = resources.SupportBufferWords.size() * 4;
        if (!run.MakeBuffer(bytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, buffer)) return false;
        std::memcpy(buffer.Mapped, resources.SupportBufferWords.data(), bytes);
        bindBuffer(0, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.Buffer, 0, VK_WHOLE_SIZE});
    }
    return true;
}

// Works in three passes: collect how each texture is used, create its objects, then list the
// descriptors. The passes stay separate because several bindings may name one texture, and Vulkan
// fixes an image's usage flags when it is created.
bool BoundResources::MakeTextures(Run& run, const GuestResources& resources) {
    const VkDevice device = run.Handle;
    std::string& error = run.Error;
    _made.assign(resources.Textures.size(), MadeTexture{});
    // The flags add up over all bindings. A texture sampled through one binding and written
    // through another ends with both Sampled and Storage set, and becomes a single image that
    // serves both.
    for (const TextureBinding& tb : resources.TextureBindings) {
        if (tb.Elements.empty()) {
            error = "texture binding " + std::to_string(tb.Binding) + " has no element";
            return false;
        }
        for (int element : tb.Elements) {
            if (element < 0 || static_cast<std::size_t>(element) >= resources.Textures.size()) {
                error = "texture binding " + std::to_string(tb.Binding) + " names texture " + std::to_string(element) +
                        " of " + std::to_string(resources.Textures.size());
                return false;
            }
            const bool buffer = BaseOf(resources.Textures[element].Type) == SamplerType::TextureBuffer;
            const bool wantsBuffer =
                tb.Kind == DescriptorKind::UniformTexelBuffer || tb.Kind == DescriptorKind::StorageTexelBuffer;
            // Texel buffers and images need different Vulkan objects, so the guest type must agree
            // with the descriptor kind. A plain sampler binding is exempt, as it uses the
            // texture's filter settings and none of its texels.
            if (tb.Kind != DescriptorKind::Sampler && buffer != wantsBuffer) {
                error = "texture binding " + std::to_string(tb.Binding) + ": texture " + std::to_string(element) +
                        (buffer ? " is a texel buffer bound as an image" : " is an image bound as a texel buffer");
                return false;
            }
            MadeTexture& texture = _made[element];
            texture.Sampled |= tb.Kind == DescriptorKind::CombinedImageSampler ||
                               tb.Kind == DescriptorKind::SampledImage || tb.Kind == DescriptorKind::UniformTexelBuffer;
            texture.Storage |= tb.Kind == DescriptorKind::StorageImage || tb.Kind == DescriptorKind::StorageTexelBuffer;
            texture.Sampler |= tb.Kind == DescriptorKind::CombinedImageSampler || tb.Kind == DescriptorKind::Sampler;
        }
    }
    for (std::size_t i = 0; i < resources.Textures.size(); i++) {
        const GuestTexture& guest = resources.Textures[i];
        MadeTexture& texture = _made[i];
        // Textures that no binding names get no objects and are not validated either. Their entry
        // in _made stays empty, which the later loops test for.
        if (!texture.Sampled && !texture.Storage && !texture.Sampler) continue;
        const std::string name = "texture " + std::to_string(i);
        const SamplerType base = BaseOf(guest.Type);
        if (texture.Sampler) {
            VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
            info.magFilter = info.minFilter = guest.Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
            info.mipmapMode = guest.Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
            info.addressModeU = info.addressModeV = info.addressModeW =
                guest.Repeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
            // Leaves the upper level of detail unclamped, so shaders can reach every mip level.
            info.maxLod = VK_LOD_CLAMP_NONE;
            info.compareEnable = guest.DepthCompare ? VK_TRUE : VK_FALSE;
            // Takes effect only with compareEnable set. The comparison passes when the reference
            // is at most the stored depth: with nearest filtering, reference 0.5 against depth 0.7
            // gives 1, and 0.9 against 0.7 gives 0.
            info.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
            FW_VK_CHECK(run, vkCreateSampler(device, &info, nullptr, &texture.SamplerHandle));
            const VkSampler sampler = texture.SamplerHandle;
            run.Later([device, sampler] { vkDestroySampler(device, sampler, nullptr); });
        }
        if (!texture.Sampled && !texture.Storage) continue;  // a sampler only
        const bool isBuffer = base == SamplerType::TextureBuffer;
        // R32Float is demanded because its bytes are uploaded straight into a D32_SFLOAT image;
        // both hold one 32-bit float per texel, so no conversion is needed.
        if (guest.DepthCompare && (isBuffer || texture.Storage || guest.Format != TextureFormat::R32Float)) {
            error = name + ": a depth texture is a sampled image of R32Float depths";
            return false;
        }
        // Depth comparison decides first, then a raw format, which is a VkFormat number used as it
        // stands for texel buffers, and last the table in FormatOf. An image with a raw format is
        // turned away a few lines below.
        const VkFormat format = guest.DepthCompare                  ? VK_FORMAT_D32_SFLOAT
                                : isBuffer && guest.RawFormat != 0 ? static_cast<VkFormat>(guest.RawFormat)
                                                                    : FormatOf(guest.Format).Format;
        if (format == VK_FORMAT_UNDEFINED) {
            error = name + ": no Vulkan format for " + TextureFormatExtensions::Name(guest.Format);
            return false;
        }
        if (!isBuffer && guest.RawFormat != 0) {
            error = name + ": a raw format is for texel buffers only";
            return false;
        }
        texture.Bytes = guest.TotalBytes();
        // Empty Bytes are allowed and mean a texture of zeros, since MakeBuffer clears its memory.
        // Otherwise the length must match exactly, because the later copies read texture.Bytes
        // bytes from the guest vector.
        if (!guest.Bytes.empty() && guest.Bytes.size() != texture.Bytes) {
            error = name + " holds " + std::to_string(guest.Bytes.size()) + " bytes instead of " +
                    std::to_string(texture.Bytes);
            return false;
        }
        VkFormatProperties properties;
        vkGetPhysicalDeviceFormatProperties(run.Device.Physical, format, &properties);
        // A texel buffer is read and written by shaders directly in host-visible memory, so it
        // needs no staging copy. Its Image stays null, which makes the upload and readback loops
        // skip it.
        if (isBuffer) {
            const VkFormatFeatureFlags needed =
                (texture.Sampled ? VK_FORMAT_FEATURE_UNIFORM_TEXEL_BUFFER_BIT : 0) |
                (texture.Storage ? VK_FORMAT_FEATURE_STORAGE_TEXEL_BUFFER_BIT : 0);
            if ((properties.bufferFeatures & needed) != needed) {
                error = name + ": the device has no texel buffers of format " + std::to_string(format);
                return false;
            }
            const VkBufferUsageFlags usage = (texture.Sampled ? VK_BUFFER_USAGE_UNIFORM_TEXEL_BUFFER_BIT : 0) |
                                             (texture.Storage ? VK_BUFFER_USAGE_STORAGE_TEXEL_BUFFER_BIT : 0);
            if (!run.MakeBuffer(texture.Bytes, usage, texture.Buffer)) return false;
            if (!guest.Bytes.empty()) std::memcpy(texture.Buffer.Mapped, guest.Bytes.data(), texture.Bytes);
            VkBufferViewCreateInfo view{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
            view.buffer = texture.Buffer.Buffer;
            view.format = format;
            view.range = VK_WHOLE_SIZE;
            FW_VK_CHECK(run, vkCreateBufferView(device, &view, nullptr, &texture.BufferView));
            const VkBufferView handle = texture.BufferView;
            run.Later([device, handle] { vkDestroyBufferView(device, handle, nullptr); });
            continue;
        }
        const bool multisampled = IsMultisampled(guest);
        // These limits follow from how RecordUploads fills such images: by clearing them with raw
        // 32-bit words. With 32-bit components the guest bytes already are the clear values,
        // whereas a format like R8Unorm would first need decoding to floats.
        if (multisampled && (base != SamplerType::Texture2D || guest.Levels != 1 || texture.Storage ||
                             !TextureFormatExtensions::Name(guest.Format).starts_with("R32"))) {
            error = name + ": a multisampled image is a sampled 2D image of one level with 32-bit components";
            return false;
        }
        const bool layered = IsLayered(guest.Type);
        // Layers counts faces and not cubes, so an array of two cubes has 12 layers.
        if (base == SamplerType::TextureCube && (guest.Layers % 6 != 0 || guest.Width != guest.Height)) {
            error = name + ": a cube needs square faces, six layers per cube";
            return false;
        }
        // The view spans all the image's layers, and a non-array view type can show one layer
        // only, so extra layers are refused here.
        if (guest.Layers != 1 && !layered && base != SamplerType::TextureCube) {
            error = name + " has layers but is no array";
            return false;
        }
        const VkFormatFeatureFlags needed = (texture.Sampled ? VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT : 0) |
                                            (texture.Storage ? VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT : 0);
        // Format support differs between tilings; the optimal features are the ones that count, as
        // the images below use optimal tiling.
        if ((properties.optimalTilingFeatures & needed) != needed) {
            error = name + ": the device has no " + (texture.Storage ? "storage" : "sampled") +
                    " images of format " + TextureFormatExtensions::Name(guest.Format);
            return false;
        }
        VkImageType imageType = VK_IMAGE_TYPE_2D;
        VkImageViewType viewType = layered ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
        // The variables start out as the 2D case, and the branches change what differs. Cubes keep
        // the 2D image type, because Vulkan stores them as layered 2D images and only the view
        // makes them cubes.
        switch (base) {
            case SamplerType::Texture1D:
                imageType = VK_IMAGE_TYPE_1D;
                viewType = layered ? VK_IMAGE_VIEW_TYPE_1D_ARRAY : VK_IMAGE_VIEW_TYPE_1D;
                break;
            case SamplerType::Texture2D: break;
            case SamplerType::Texture3D:
                imageType = VK_IMAGE_TYPE_3D;
                viewType = VK_IMAGE_VIEW_TYPE_3D;
                break;
            case SamplerType::TextureCube:
                viewType = layered ? VK_IMAGE_VIEW_TYPE_CUBE_ARRAY : VK_IMAGE_VIEW_TYPE_CUBE;
                break;
            default:
                error = name + ": no image of type " + SamplerTypeExtensions::Name(guest.Type);
                return false;
        }
        VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
        // Without this flag Vulkan does not allow a cube view on the image.
        info.flags = base == SamplerType::TextureCube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
        info.imageType = imageType;
        info.format = format;
        // Vulkan wants height 1 for 1D images and depth 1 for all but 3D ones, so the guest's
        // values for unused dimensions are ignored.
        info.extent = {guest.Width, base == SamplerType::Texture1D ? 1u : guest.Height,
                       base == SamplerType::Texture3D ? guest.Depth : 1u};
        info.mipLevels = guest.Levels;
        info.arrayLayers = guest.Layers;
        // The cast works because each Vulkan sample count flag has the count itself as its value:
        // four samples is the bit with value 4. The same value can then be tested against the
        // sampleCounts mask below.
        info.samples = multisampled ? static_cast<VkSampleCountFlagBits>(kMultisampleCount) : VK_SAMPLE_COUNT_1_BIT;
        if (multisampled) {
            VkImageFormatProperties limits;
            if (vkGetPhysicalDeviceImageFormatProperties(run.Device.Physical, format, imageType, info.tiling,
                                                         VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                                         0, &limits) != VK_SUCCESS ||
                (limits.sampleCounts & info.samples) == 0) {
                error = name + ": the device has no multisampled images of format " +
                        TextureFormatExtensions::Name(guest.Format);
                return false;
            }
        }
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        // Transfer destination is needed for the upload and transfer source for the readback; the
        // shader usages follow the roles collected in the first pass.
        info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                     (texture.Sampled ? VK_IMAGE_USAGE_SAMPLED_BIT : 0) |
                     (texture.Storage ? VK_IMAGE_USAGE_STORAGE_BIT : 0);
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        if (!run.MakeImage(info, viewType, AspectOf(guest), texture.Image, texture.View)) return false;
        // One staging buffer serves both directions. It carries the guest's texels to the image,
        // and for storage images RecordReadbacks overwrites it with the results.
        if (!run.MakeBuffer(texture.Bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                            texture.Buffer)) {
            return false;
        }
        if (!guest.Bytes.empty()) std::memcpy(texture.Buffer.Mapped, guest.Bytes.data(), texture.Bytes);
    }
    for (const TextureBinding& tb : resources.TextureBindings) {
        // The table is indexed by the numeric value of Kind, so its entries must stay in the order
        // of DescriptorKind. A new kind needs an entry at the matching position.
        static const VkDescriptorType types[] = {
            VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
            VK_DESCRIPTOR_TYPE_SAMPLER,                VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
            VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,   VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER};
        Binding binding{tb.Set, tb.Binding, types[static_cast<int>(tb.Kind)], {}, {}, {}};
        for (int element : tb.Elements) {
            const MadeTexture& texture = _made[element];
            if (tb.Kind == DescriptorKind::UniformTexelBuffer || tb.Kind == DescriptorKind::StorageTexelBuffer) {
                binding.Views.push_back(texture.BufferView);
            } else {
                // GENERAL is the layout RecordUploads leaves the images in, and it permits both
                // sampling and storage access. A handle the texture lacks stays null, as with the
                // view of a sampler-only texture; Vulkan ignores the members that the descriptor
                // type does not use.
                binding.Images.push_back({texture.SamplerHandle, texture.View, VK_IMAGE_LAYOUT_GENERAL});
            }
        }
        _bindings.push_back(std::move(binding));
    }
    return true;
}

// One descriptor set layout per set number up to the highest one used.
bool BoundResources::MakeSets(Run& run, VkShaderStageFlags stages) {
    const VkDevice device = run.Handle;
    int setCount = 0;
    // Remembers each pair of set and binding number. Insertion fails on a repeat, so two resources
    // at set 1, binding 2 give an error, while binding 2 in sets 0 and 1 is fine.
    std::set<std::pair<int, int>> places;
    for (const Binding& b : _bindings) {
        setCount = std::max(setCount, b.Set + 1);
        if (!places.insert({b.Set, b.Binding}).second) {
            run.Error = "binding " + std::to_string(b.Binding) + " of set " + std::to_string(b.Set) +
                        " holds two resources";
            return false;
        }
    }
    // A pipeline layout identifies sets by position, so gaps must be filled. If set 3 is the only
    // one used, setCount is 4 and sets 0 to 2 get layouts without entries.
    std::vector<VkDescriptorSetLayout> layouts(setCount, VK_NULL_HANDLE);
    for (int set = 0; set < setCount; set++) {
        std::vector<VkDescriptorSetLayoutBinding> entries;
        for (const Binding& b : _bindings) {
            if (b.Set != set) continue;
            VkDescriptorSetLayoutBinding entry{};
            entry.binding = static_cast<std::uint32_t>(b.Binding);
            entry.descriptorType = b.Type;
            entry.descriptorCount = b.Count();
            entry.stageFlags = stages;
            entries.push_back(entry);
        }
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = static_cast<std::uint32_t>(entries.size());
        info.pBindings = entries.data();
        FW_VK_CHECK(run, vkCreateDescriptorSetLayout(device, &info, nullptr, &layouts[set]));
        const VkDescriptorSetLayout layout = layouts[set];
        run.Later([device, layout] { vkDestroyDescriptorSetLayout(device, layout, nullptr); });
    }
    // Made even when there are no sets, since a pipeline needs a layout whether or not its shaders
    // use resources.
    VkPipelineLayoutCreateInfo pipelineLayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayoutInfo.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
    pipelineLayoutInfo.pSetLayouts = layouts.data();
    FW_VK_CHECK(run, vkCreatePipelineLayout(device, &pipelineLayoutInfo, nullptr, &PipelineLayout));
    const VkPipelineLayout pipelineLayout = PipelineLayout;
    run.Later([device, pipelineLayout] { vkDestroyPipelineLayout(device, pipelineLayout, nullptr); });

    _sets.assign(setCount, VK_NULL_HANDLE);
    // Vulkan does not accept a pool for zero sets. Leaving _sets empty also tells RecordBind that
    // there is nothing to bind.
    if (setCount == 0) return true;
    // The pool must hold enough descriptors of each type over all sets, with array elements
    // counted singly. Two uniform buffers and one array of four combined image samplers ask for 2
    // and 4.
    std::map<VkDescriptorType, std::uint32_t> counts;
    for (const Binding& b : _bindings) counts[b.Type] += b.Count();
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : counts) sizes.push_back({type, count});
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    poolInfo.maxSets = static_cast<std::uint32_t>(setCount);
    poolInfo.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    poolInfo.pPoolSizes = sizes.data();
    VkDescriptorPool pool;
    FW_VK_CHECK(run, vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool));
    run.Later([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
    VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    allocate.descriptorPool = pool;
    allocate.descriptorSetCount = static_cast<std::uint32_t>(setCount);
    allocate.pSetLayouts = layouts.data();
    FW_VK_CHECK(run, vkAllocateDescriptorSets(device, &allocate, _sets.data()));
    // The writes point into the vectors inside _bindings, so that list must not change before
    // vkUpdateDescriptorSets has run. Vulkan reads just the pointer that belongs to the descriptor
    // type.
    std::vector<VkWriteDescriptorSet> writes;
    for (const Binding& b : _bindings) {
        VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
        write.dstSet = _sets[b.Set];
        write.dstBinding = static_cast<std::uint32_t>(b.Binding);
        write.descriptorCount = b.Count();
        write.descriptorType = b.Type;
        write.pBufferInfo = b.Buffers.empty() ? nullptr : b.Buffers.data();
        write.pImageInfo = b.Images.empty() ? nullptr : b.Images.data();
        write.pTexelBufferView = b.Views.empty() ? nullptr : b.Views.data();
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    return true;
}

// Makes one copy region per mip level, covering all layers at once. Row length and image height
// stay zero, which means tightly packed, so the layers of a level must follow one another in the
// guest's bytes. Upload and readback share these regions, and results therefore land at the
// offsets the input came from.
std::vector<VkBufferImageCopy> BoundResources::LevelCopies(std::size_t index) const {
    const GuestTexture& guest = _resources->Textures[index];
    std::vector<VkBufferImageCopy> copies;
    for (std::uint32_t level = 0; level < guest.Levels; level++) {
        const auto size = guest.LevelSize(level);
        VkBufferImageCopy copy{};
        copy.bufferOffset = guest.TexelOffset(level, 0, 0);
        copy.imageSubresource = {AspectOf(guest), level, 0, guest.Layers};
        copy.imageExtent = {size[0], size[1], size[2]};
        copies.push_back(copy);
    }
    return copies;
}

// Changes the layout of the whole image, all levels and layers together. The image thus has one
// layout at a time, and callers must pass the one it is really in as from, or UNDEFINED to discard
// its contents.
void BoundResources::ImageBarrier(VkCommandBuffer commands, std::size_t index, VkImageLayout from, VkImageLayout to,
                                  VkAccessFlags src, VkAccessFlags dst, VkPipelineStageFlags srcStage,
                                  VkPipelineStageFlags dstStage) const {
    const GuestTexture& guest = _resources->Textures[index];
    VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    barrier.srcAccessMask = src;
    barrier.dstAccessMask = dst;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = _made[index].Image;
    barrier.subresourceRange = {AspectOf(guest), 0, guest.Levels, 0, guest.Layers};
    vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
}

// Must be recorded before the shader work. The consumers argument names the pipeline stages that
// use the textures, so that they wait for the uploads; leaving out a stage would let it read too
// early.
void BoundResources::RecordUploads(VkCommandBuffer commands, VkPipelineStageFlags consumers) const {
    for (std::size_t i = 0; i < _made.size(); i++) {
        if (_made[i].Image == VK_NULL_HANDLE) continue;
        ImageBarrier(commands, i, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        const GuestTexture& guest = _resources->Textures[i];
        // Vulkan copies buffers only to images with one sample per texel, so multisampled images
        // are filled by a clear, which gives all samples of a layer the same value.
        if (IsMultisampled(guest)) {
            // Each layer cleared to its first texel.
            for (std::uint32_t layer = 0; layer < guest.Layers; layer++) {
                VkClearColorValue colour{};
                if (!guest.Bytes.empty()) {
                    // At most 16 bytes fit into the clear colour. A texel of two 32-bit components
                    // fills the first two words and leaves the other two at zero.
                    std::memcpy(colour.uint32, guest.Bytes.data() + guest.TexelOffset(0, layer, 0),
                                std::min<std::size_t>(guest.TexelBytes(), sizeof(colour.uint32)));
                }
                const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, layer, 1};
                vkCmdClearColorImage(commands, _made[i].Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1,
                                     &range);
            }
        } else {
            const std::vector<VkBufferImageCopy> copies = LevelCopies(i);
            vkCmdCopyBufferToImage(commands, _made[i].Buffer.Buffer, _made[i].Image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(copies.size()),
                                   copies.data());
        }
        // Allows both reads and writes afterwards, because a storage image may be used for either.
        ImageBarrier(commands, i, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, consumers);
    }
}

// Binds the sets from number 0 upwards. The pipeline in use has to be built with a layout
// compatible with PipelineLayout, or the sets do not apply to it.
void BoundResources::RecordBind(VkCommandBuffer commands, VkPipelineBindPoint bindPoint) const {
    if (_sets.empty()) return;
    vkCmdBindDescriptorSets(commands, bindPoint, PipelineLayout, 0, static_cast<std::uint32_t>(_sets.size()),
                            _sets.data(), 0, nullptr);
}

// Must be recorded after the shader work, with producers naming the stages that wrote. Images stay
// in the transfer source layout afterwards, so shaders cannot go on using them in the same
// recording without another barrier.
void BoundResources::RecordReadbacks(VkCommandBuffer commands, VkPipelineStageFlags producers) const {
    for (std::size_t i = 0; i < _made.size(); i++) {
        // Sampled images are left out because shaders cannot write to them, so the guest's bytes
        // still hold.
        if (_made[i].Image == VK_NULL_HANDLE || !_made[i].Storage) continue;
        ImageBarrier(commands, i, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, producers, VK_PIPELINE_STAGE_TRANSFER_BIT);
        const std::vector<VkBufferImageCopy> copies = LevelCopies(i);
        vkCmdCopyImageToBuffer(commands, _made[i].Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, _made[i].Buffer.Buffer,
                               static_cast<std::uint32_t>(copies.size()), copies.data());
    }
    // Recorded even when no image was copied, since storage buffers and texel buffers are written
    // by the shaders directly. Waiting on the fence alone does not make device writes visible to
    // the CPU; this barrier to the host stage does.
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, producers | VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// Call this after SubmitAndWait has succeeded, as the mapped memory holds no finished results
// before that. The argument must have the same buffers and textures, in the same order and sizes,
// as the resources given to Bind, because entries are matched by index.
void BoundResources::CopyBack(GuestResources& resources) const {
    for (std::size_t i = 0; i < _guestBuffers.size(); i++) {
        if (_guestBuffers[i].Buffer != VK_NULL_HANDLE) {
            std::memcpy(resources.Memory[i].Words.data(), _guestBuffers[i].Mapped, resources.Memory[i].Words.size() * 4);
        }
    }
    for (std::size_t i = 0; i < _made.size(); i++) {
        // For storage textures, Buffer holds the result in both cases: a texel buffer was written
        // in place and an image was copied there. Bytes that were empty on input come back at full
        // size.
        if (!_made[i].Storage) continue;
        const auto* bytes = static_cast<const std::uint8_t*>(_made[i].Buffer.Mapped);
        resources.Textures[i].Bytes.assign(bytes, bytes + _made[i].Bytes);
    }
}

}  // namespace Kovrin::Graphics::Shader::Testing::Vk
