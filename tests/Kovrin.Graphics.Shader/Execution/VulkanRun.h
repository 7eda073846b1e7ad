#pragma once

// What a dispatch and a draw of the execution harness share: the objects of one run, freed with
// it, and the binding of a module's guest resources (constant and storage buffers, the support
// buffer, textures and images) into descriptor sets, with their upload before the work and their
// read-back after it. Only VulkanCompute.cpp and VulkanDraw.cpp include this header.

#include <vulkan/vulkan.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

namespace Kovrin::Graphics::Shader::Testing {

// The device that VulkanCompute makes once per process.
struct VulkanCompute::Device {
    VkInstance Instance = VK_NULL_HANDLE;
    VkPhysicalDevice Physical = VK_NULL_HANDLE;
    VkDevice Handle = VK_NULL_HANDLE;
    VkQueue Queue = VK_NULL_HANDLE;
    std::uint32_t QueueFamily = 0;
    // The queue also draws; the device runs geometry and tessellation stages.
    bool Graphics = false;
    bool GeometryShaders = false;
    bool Tessellation = false;
    VkPhysicalDeviceLimits Limits{};
    VkPhysicalDeviceMemoryProperties Memory{};
    // The validation layer's messenger, on the validated device only.
    VkDebugUtilsMessengerEXT Messenger = VK_NULL_HANDLE;

    ~Device() {
        if (Handle != VK_NULL_HANDLE) vkDestroyDevice(Handle, nullptr);
        if (Messenger != VK_NULL_HANDLE) {
            const auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(Instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroy != nullptr) destroy(Instance, Messenger, nullptr);
        }
        if (Instance != VK_NULL_HANDLE) vkDestroyInstance(Instance, nullptr);
    }
};

namespace Vk {

// The Vulkan format of a texture format and its bytes per texel; VK_FORMAT_UNDEFINED and 0 for a
// format that has none here.
struct FormatInfo {
    VkFormat Format;
    std::uint32_t Bytes;
};
FormatInfo FormatOf(TextureFormat format);

// "CALL failed with VkResult N".
std::string Failure(const char* call, VkResult result);

// A host-visible, coherent buffer, mapped for its whole life and zeroed when made.
struct HostBuffer {
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceMemory Memory = VK_NULL_HANDLE;
    void* Mapped = nullptr;
    VkDeviceSize Size = 0;
};

// The objects of one dispatch or draw: whatever it makes is destroyed, in reverse order of
// creation, when the run ends. Every operation that can fail gives false with `Error` filled.
class Run {
public:
    Run(const VulkanCompute::Device& device, std::string& error) : Device(device), Handle(device.Handle), Error(error) {}
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Records `step` to run when the run ends.
    void Later(std::function<void()> step) { _steps.push_back(std::move(step)); }
    // False with `Error` set when `result` is a failure of `call`.
    bool Check(VkResult result, const char* call);

    // Memory of the first type that `needs` allows with the `wanted` properties.
    bool Allocate(const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted, VkDeviceMemory& out);
    // A host buffer of at least `size` bytes (4 at least) for `usage`.
    bool MakeBuffer(VkDeviceSize size, VkBufferUsageFlags usage, HostBuffer& out);
    // A device-local image with its view over every level and layer.
    bool MakeImage(const VkImageCreateInfo& info, VkImageViewType viewType, VkImageAspectFlags aspect, VkImage& image,
                   VkImageView& view);
    // A primary command buffer, begun for one submission.
    bool BeginCommands(VkCommandBuffer& commands);
    // Ends `commands`, submits them and waits (bounded, so that a guest loop that never ends fails
    // the run instead of hanging the test).
    bool SubmitAndWait(VkCommandBuffer commands);
    // A shader module of `code`, whose entry point is "main".
    bool MakeShader(const std::vector<std::uint8_t>& code, const char* what, VkShaderModule& shader);

    const VulkanCompute::Device& Device;
    const VkDevice Handle;
    std::string& Error;

private:
    std::vector<std::function<void()>> _steps;
};

// `FW_VK_CHECK(run, call)`: returns false from the enclosing function when `call` fails.
#define FW_VK_CHECK(run, call) \
    if (!(run).Check((call), #call)) return false

// The guest resources of one job bound in descriptor sets, seen by `Stages`.
class BoundResources {
public:
    // Makes the buffers, textures, set layouts, pipeline layout and sets that `resources` name.
    // False with the run's error when a reported descriptor names no guest buffer, a texture cannot
    // be made as described or a Vulkan call fails.
    bool Bind(Run& run, const GuestResources& resources, VkShaderStageFlags stages);

    // Copies the textures' contents into their images and leaves them in the general layout for
    // the shader stages `consumers`.
    void RecordUploads(VkCommandBuffer commands, VkPipelineStageFlags consumers) const;
    // Copies the storage images back into their staging buffers after the stages `producers`, and
    // makes every shader and transfer write visible to the host.
    void RecordReadbacks(VkCommandBuffer commands, VkPipelineStageFlags producers) const;
    // Binds the sets at `bindPoint`.
    void RecordBind(VkCommandBuffer commands, VkPipelineBindPoint bindPoint) const;
    // After the run: the storage buffers back into `resources.Memory`, the storage images and
    // texel buffers into `resources.Textures`.
    void CopyBack(GuestResources& resources) const;

    VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;

private:
    struct Binding {
        int Set;
        int Binding;
        VkDescriptorType Type;
        std::vector<VkDescriptorBufferInfo> Buffers;
        std::vector<VkDescriptorImageInfo> Images;
        std::vector<VkBufferView> Views;
        std::uint32_t Count() const;
    };
    // What each texture is bound as decides what is made of it.
    struct MadeTexture {
        bool Sampled = false, Storage = false, Sampler = false;
        VkImage Image = VK_NULL_HANDLE;
        VkImageView View = VK_NULL_HANDLE;
        VkSampler SamplerHandle = VK_NULL_HANDLE;
        // The texel buffer, or the image's staging buffer.
        HostBuffer Buffer;
        VkBufferView BufferView = VK_NULL_HANDLE;
        std::size_t Bytes = 0;
    };

    bool BindBuffers(Run& run, const GuestResources& resources);
    bool MakeTextures(Run& run, const GuestResources& resources);
    bool MakeSets(Run& run, VkShaderStageFlags stages);
    // Every level of texture `index`, tightly packed in its staging buffer.
    std::vector<VkBufferImageCopy> LevelCopies(std::size_t index) const;
    void ImageBarrier(VkCommandBuffer commands, std::size_t index, VkImageLayout from, VkImageLayout to,
                      VkAccessFlags src, VkAccessFlags dst, VkPipelineStageFlags srcStage,
                      VkPipelineStageFlags dstStage) const;

    const GuestResources* _resources = nullptr;
    std::vector<Binding> _bindings;
    std::vector<HostBuffer> _guestBuffers;
    std::vector<MadeTexture> _made;
    std::vector<VkDescriptorSet> _sets;
};

}  // namespace Vk
}  // namespace Kovrin::Graphics::Shader::Testing
