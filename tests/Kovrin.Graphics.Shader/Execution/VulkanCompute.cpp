#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

#include <vulkan/vulkan.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>

#include "Kovrin.Graphics.Shader/SupportBuffer.h"

// For the leak checker of the sanitizer builds: what the CPU Vulkan driver allocates for the
// process's life is not a leak of the tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvulkan_lvp.so\n"; }

namespace Kovrin::Graphics::Shader::Testing {

void ComputeJob::SetDescriptor(int slot, int wordOffset, const GuestBuffer& buffer) {
    std::vector<std::uint32_t>& words = ConstantBufferWords[slot];
    if (words.size() < static_cast<std::size_t>(wordOffset) + 3) {
        words.resize(static_cast<std::size_t>(wordOffset) + 3);
    }
    words[wordOffset] = static_cast<std::uint32_t>(buffer.Address);
    words[wordOffset + 1] = static_cast<std::uint32_t>(buffer.Address >> 32);
    words[wordOffset + 2] = static_cast<std::uint32_t>(buffer.Words.size() * 4);
}

namespace {

// The parsed text of a resource report and the readers of its entries; each reader fills `Error`
// when it fails.
struct ReportReader {
    nlohmann::json Root;
    std::string& Error;

    ReportReader(const std::string& report, std::string& error)
        : Root(nlohmann::json::parse(report, nullptr, false)), Error(error) {
        Error.clear();
        if (!Root.is_object()) Error = "the report is no JSON object";
    }

    // Array member `name` of the report.
    const nlohmann::json* Entries(const char* name) {
        const auto found = Root.find(name);
        if (found == Root.end() || !found->is_array()) {
            Error = std::string("the report has no array \"") + name + "\"";
            return nullptr;
        }
        return &*found;
    }

    // Member `name` of `entry` (of report array `array`) as an integer in [low, high].
    bool Member(const char* array, const nlohmann::json& entry, const char* name, std::int64_t low, std::int64_t high,
                std::int64_t& value) {
        const auto found = entry.is_object() ? entry.find(name) : entry.end();
        if (found == entry.end() || !found->is_number_integer() || *found < low || *found > high) {
            Error = std::string("a \"") + array + "\" entry of the report has no \"" + name + "\" from " +
                    std::to_string(low) + " to " + std::to_string(high);
            return false;
        }
        value = found->get<std::int64_t>();
        return true;
    }
};

}  // namespace

bool ReadReportTextures(const std::string& report, bool images, std::vector<TextureDescriptor>& descriptors,
                        std::string& error) {
    ReportReader reader(report, error);
    if (!error.empty()) return false;
    const char* name = images ? "images" : "textures";
    const nlohmann::json* entries = reader.Entries(name);
    if (entries == nullptr) return false;
    std::vector<TextureDescriptor> read;
    for (const nlohmann::json& entry : *entries) {
        std::int64_t binding = 0, type = 0, cbufSlot = 0, handle = 0, array = 0, flags = 0;
        if (!reader.Member(name, entry, "binding", 0, INT32_MAX, binding) ||
            !reader.Member(name, entry, "type", 0, UINT32_MAX, type) ||
            !reader.Member(name, entry, "cbuf_slot", INT32_MIN, INT32_MAX, cbufSlot) ||
            !reader.Member(name, entry, "handle", INT32_MIN, INT32_MAX, handle) ||
            !reader.Member(name, entry, "array", 1, INT32_MAX, array) ||
            !reader.Member(name, entry, "flags", 0, UINT32_MAX, flags)) {
            return false;
        }
        const auto separate = entry.find("separate");
        if (separate == entry.end() || !separate->is_boolean()) {
            error = std::string("a \"") + name + "\" entry of the report has no boolean \"separate\"";
            return false;
        }
        TextureDescriptor descriptor;
        descriptor.Binding = static_cast<std::int32_t>(binding);
        descriptor.Type = static_cast<SamplerType>(type);
        descriptor.CbufSlot = static_cast<std::int32_t>(cbufSlot);
        descriptor.HandleIndex = static_cast<std::int32_t>(handle);
        descriptor.ArrayLength = static_cast<std::int32_t>(array);
        descriptor.Separate = separate->get<bool>();
        descriptor.Flags = static_cast<TextureUsageFlags>(flags);
        read.push_back(descriptor);
    }
    descriptors = std::move(read);
    return true;
}

bool ComputeJob::BindReportBuffers(const std::string& report, std::string& error) {
    ReportReader reader(report, error);
    if (!error.empty()) return false;
    const nlohmann::json* cbufs = reader.Entries("cbufs");
    const nlohmann::json* sbufs = reader.Entries("sbufs");
    if (cbufs == nullptr || sbufs == nullptr) return false;
    std::vector<BufferDescriptor> constantBuffers, storageBuffers;
    for (const nlohmann::json& entry : *cbufs) {
        std::int64_t binding = 0, slot = 0;
        if (!entry.is_object() || !reader.Member("cbufs", entry, "binding", 0, INT32_MAX, binding) ||
            !reader.Member("cbufs", entry, "slot", 0, 17, slot)) {
            if (error.empty()) error = "a \"cbufs\" entry of the report is no object";
            return false;
        }
        constantBuffers.push_back({0, static_cast<std::int32_t>(binding), static_cast<std::uint8_t>(slot), 0, 0, 0});
    }
    for (const nlohmann::json& entry : *sbufs) {
        std::int64_t binding = 0, slot = 0, cbSlot = 0, cbOffset = 0, flags = 0;
        auto member = [&](const char* name, std::int64_t low, std::int64_t high, std::int64_t& value) {
            return reader.Member("sbufs", entry, name, low, high, value);
        };
        if (!entry.is_object() || !member("binding", 0, INT32_MAX, binding) || !member("slot", 0, 15, slot) ||
            !member("cb_slot", 0, 17, cbSlot) || !member("cb_offset", 0, 0xFFFF, cbOffset) ||
            !member("flags", 0, UINT32_MAX, flags)) {
            if (error.empty()) error = "an \"sbufs\" entry of the report is no object";
            return false;
        }
        storageBuffers.push_back({0, static_cast<std::int32_t>(binding), static_cast<std::uint8_t>(slot),
                                  static_cast<std::uint8_t>(cbSlot), static_cast<std::uint16_t>(cbOffset),
                                  static_cast<std::uint32_t>(flags)});
    }
    ConstantBuffers = std::move(constantBuffers);
    StorageBuffers = std::move(storageBuffers);
    return true;
}

namespace {

struct FormatInfo {
    VkFormat Format;
    std::uint32_t Bytes;
};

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
        case F::R10G10B10A2Unorm: return {VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4};
        case F::R10G10B10A2Uint: return {VK_FORMAT_A2B10G10R10_UINT_PACK32, 4};
        case F::R11G11B10Float: return {VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4};
        default: return {VK_FORMAT_UNDEFINED, 0};
    }
}

bool IsLayered(SamplerType type) { return (type & SamplerType::Array) != SamplerType::None; }
SamplerType BaseOf(SamplerType type) { return type & SamplerType::Mask; }
bool IsMultisampled(const GuestTexture& texture) {
    return (texture.Type & SamplerType::Multisample) != SamplerType::None;
}
VkImageAspectFlags AspectOf(const GuestTexture& texture) {
    return texture.DepthCompare ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
}

}  // namespace

std::size_t GuestTexture::TexelBytes() const { return FormatOf(Format).Bytes; }

std::array<std::uint32_t, 3> GuestTexture::LevelSize(std::uint32_t level) const {
    auto at = [level](std::uint32_t size) { return std::max<std::uint32_t>(1, size >> level); };
    return {at(Width), at(Height), BaseOf(Type) == SamplerType::Texture3D ? at(Depth) : 1u};
}

std::size_t GuestTexture::TexelOffset(std::uint32_t level, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                                      std::uint32_t z) const {
    std::size_t offset = 0;
    for (std::uint32_t l = 0; l < level; l++) {
        const auto size = LevelSize(l);
        offset += std::size_t{size[0]} * size[1] * size[2] * Layers * TexelBytes();
    }
    const auto size = LevelSize(level);
    const std::size_t texel = ((std::size_t{layer} * size[2] + z) * size[1] + y) * size[0] + x;
    return offset + texel * TexelBytes();
}

std::size_t GuestTexture::TotalBytes() const {
    if (BaseOf(Type) == SamplerType::TextureBuffer) {
        return RawFormat != 0 ? Bytes.size() : std::size_t{Width} * TexelBytes();
    }
    return TexelOffset(Levels, 0, 0);
}

DescriptorKind KindOf(const TextureDescriptor& descriptor, bool image) {
    const bool buffer = BaseOf(descriptor.Type) == SamplerType::TextureBuffer;
    if (image) return buffer ? DescriptorKind::StorageTexelBuffer : DescriptorKind::StorageImage;
    if (descriptor.Separate) {
        return descriptor.Type == SamplerType::None ? DescriptorKind::Sampler : DescriptorKind::SampledImage;
    }
    return buffer ? DescriptorKind::UniformTexelBuffer : DescriptorKind::CombinedImageSampler;
}

std::vector<std::uint32_t> NeutralSupportBuffer() {
    std::vector<std::uint32_t> words(SupportBuffer::RequiredSize / 4);
    const float one = 1.0f;
    for (int i = 0; i < SupportBuffer::RenderScaleMaxCount; i++) {
        std::memcpy(&words[(SupportBuffer::RenderScaleOffset + i * SupportBuffer::FieldSize) / 4], &one, 4);
    }
    return words;
}

void ComputeJob::BindTexture(const TextureDescriptor& descriptor, bool image, int texture) {
    BindTextures(descriptor, image, {texture});
}

void ComputeJob::BindTextures(const TextureDescriptor& descriptor, bool image, std::vector<int> elements) {
    TextureBindings.push_back({descriptor.Set, descriptor.Binding, KindOf(descriptor, image), std::move(elements)});
}

struct VulkanCompute::Device {
    VkInstance Instance = VK_NULL_HANDLE;
    VkPhysicalDevice Physical = VK_NULL_HANDLE;
    VkDevice Handle = VK_NULL_HANDLE;
    VkQueue Queue = VK_NULL_HANDLE;
    std::uint32_t QueueFamily = 0;
    VkPhysicalDeviceLimits Limits{};
    VkPhysicalDeviceMemoryProperties Memory{};

    ~Device() {
        if (Handle != VK_NULL_HANDLE) vkDestroyDevice(Handle, nullptr);
        if (Instance != VK_NULL_HANDLE) vkDestroyInstance(Instance, nullptr);
    }
};

namespace {

std::string Failure(const char* call, VkResult result) {
    return std::string(call) + " failed with VkResult " + std::to_string(static_cast<int>(result));
}

// The first physical device with a compute queue, a CPU device before any other.
bool PickDevice(VkInstance instance, VkPhysicalDevice& picked, std::uint32_t& family, std::string& error) {
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    int bestRank = -1;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        std::uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(device, &families, nullptr);
        std::vector<VkQueueFamilyProperties> queues(families);
        vkGetPhysicalDeviceQueueFamilyProperties(device, &families, queues.data());
        for (std::uint32_t i = 0; i < families; i++) {
            if ((queues[i].queueFlags & VK_QUEUE_COMPUTE_BIT) == 0) continue;
            const int rank = properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? 1 : 0;
            if (rank > bestRank && properties.apiVersion >= VK_API_VERSION_1_1) {
                bestRank = rank;
                picked = device;
                family = i;
            }
            break;
        }
    }
    if (bestRank < 0) {
        error = count == 0 ? "the Vulkan loader found no device" : "no Vulkan 1.1 device has a compute queue";
        return false;
    }
    return true;
}

// Releases the Vulkan objects of one run in reverse order of creation.
class Cleanup {
public:
    ~Cleanup() {
        for (auto it = _steps.rbegin(); it != _steps.rend(); ++it) (*it)();
    }
    void Add(std::function<void()> step) { _steps.push_back(std::move(step)); }

private:
    std::vector<std::function<void()>> _steps;
};

struct HostBuffer {
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceMemory Memory = VK_NULL_HANDLE;
    void* Mapped = nullptr;
    VkDeviceSize Size = 0;
};

}  // namespace

VulkanCompute& VulkanCompute::Shared() {
    // Kept to the process's end: destroying the instance at exit unloads the driver, and the leak
    // checker of the sanitizer builds then counts the driver's own live allocations as leaks.
    static VulkanCompute* shared = new VulkanCompute();
    return *shared;
}

VulkanCompute::VulkanCompute() {
    auto device = std::make_unique<Device>();
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "fernwick-tests";
    application.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &application;
    VkResult result = vkCreateInstance(&instanceInfo, nullptr, &device->Instance);
    if (result != VK_SUCCESS) {
        _unavailable = Failure("vkCreateInstance", result);
        return;
    }
    if (!PickDevice(device->Instance, device->Physical, device->QueueFamily, _unavailable)) return;

    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    properties2.pNext = &subgroup;
    vkGetPhysicalDeviceProperties2(device->Physical, &properties2);
    const VkPhysicalDeviceProperties& properties = properties2.properties;
    device->Limits = properties.limits;
    _deviceName = properties.deviceName;
    _subgroupSize = static_cast<int>(subgroup.subgroupSize);
    vkGetPhysicalDeviceMemoryProperties(device->Physical, &device->Memory);

    // Every feature the device has is switched on: translated modules declare the capabilities
    // (64-bit integers and floats, 8- and 16-bit storage) their guest code needs.
    VkPhysicalDevice16BitStorageFeatures storage16{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_16BIT_STORAGE_FEATURES};
    VkPhysicalDevice8BitStorageFeatures storage8{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_8BIT_STORAGE_FEATURES};
    VkPhysicalDeviceShaderFloat16Int8Features float16Int8{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SHADER_FLOAT16_INT8_FEATURES};
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    features.pNext = &storage16;
    std::vector<const char*> extensions;
    std::uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(device->Physical, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> available(extensionCount);
    vkEnumerateDeviceExtensionProperties(device->Physical, nullptr, &extensionCount, available.data());
    auto has = [&](const char* name) {
        return std::any_of(available.begin(), available.end(),
                           [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
    };
    void** tail = &storage16.pNext;
    if (has(VK_KHR_8BIT_STORAGE_EXTENSION_NAME)) {
        extensions.push_back(VK_KHR_8BIT_STORAGE_EXTENSION_NAME);
        *tail = &storage8;
        tail = &storage8.pNext;
    }
    if (has(VK_KHR_SHADER_FLOAT16_INT8_EXTENSION_NAME)) {
        extensions.push_back(VK_KHR_SHADER_FLOAT16_INT8_EXTENSION_NAME);
        *tail = &float16Int8;
        tail = &float16Int8.pNext;
    }
    vkGetPhysicalDeviceFeatures2(device->Physical, &features);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = device->QueueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    deviceInfo.ppEnabledExtensionNames = extensions.data();
    result = vkCreateDevice(device->Physical, &deviceInfo, nullptr, &device->Handle);
    if (result != VK_SUCCESS) {
        _unavailable = Failure("vkCreateDevice", result);
        return;
    }
    vkGetDeviceQueue(device->Handle, device->QueueFamily, 0, &device->Queue);
    _float64 = features.features.shaderFloat64 == VK_TRUE;
    _device = std::move(device);
}

VulkanCompute::~VulkanCompute() = default;

bool VulkanCompute::Run(ComputeJob& job, std::string& error) {
    if (!_device) {
        error = "no Vulkan device: " + _unavailable;
        return false;
    }
    const VkDevice device = _device->Handle;
    Cleanup cleanup;
    VkResult result;
#define FW_VK_CHECK(call)                     \
    if ((result = (call)) != VK_SUCCESS) {    \
        error = Failure(#call, result);       \
        return false;                         \
    }

    // The first memory type of `bits` with the `wanted` properties.
    auto memoryType = [&](std::uint32_t bits, VkMemoryPropertyFlags wanted) {
        for (std::uint32_t i = 0; i < _device->Memory.memoryTypeCount; i++) {
            if ((bits & (1u << i)) != 0 && (_device->Memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
                return i;
            }
        }
        return UINT32_MAX;
    };

    // Memory of the first type that `needs` allows with the `wanted` properties, freed with the run.
    auto allocate = [&](const VkMemoryRequirements& needs, VkMemoryPropertyFlags wanted, VkDeviceMemory& out) -> bool {
        VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        info.allocationSize = needs.size;
        info.memoryTypeIndex = memoryType(needs.memoryTypeBits, wanted);
        if (info.memoryTypeIndex == UINT32_MAX) {
            error = "no memory type with properties " + std::to_string(wanted);
            return false;
        }
        FW_VK_CHECK(vkAllocateMemory(device, &info, nullptr, &out));
        VkDeviceMemory memory = out;
        cleanup.Add([device, memory] { vkFreeMemory(device, memory, nullptr); });
        return true;
    };

    // Host-visible, coherent buffers: the device runs on the CPU, and the tests read every buffer back.
    auto makeBuffer = [&](VkDeviceSize size, VkBufferUsageFlags usage, HostBuffer& out) -> bool {
        out.Size = std::max<VkDeviceSize>(size, 4);
        VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        info.size = out.Size;
        info.usage = usage;
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        FW_VK_CHECK(vkCreateBuffer(device, &info, nullptr, &out.Buffer));
        VkBuffer buffer = out.Buffer;
        cleanup.Add([device, buffer] { vkDestroyBuffer(device, buffer, nullptr); });
        VkMemoryRequirements needs;
        vkGetBufferMemoryRequirements(device, out.Buffer, &needs);
        if (!allocate(needs, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, out.Memory)) {
            return false;
        }
        FW_VK_CHECK(vkBindBufferMemory(device, out.Buffer, out.Memory, 0));
        FW_VK_CHECK(vkMapMemory(device, out.Memory, 0, VK_WHOLE_SIZE, 0, &out.Mapped));
        std::memset(out.Mapped, 0, static_cast<std::size_t>(out.Size));
        return true;
    };

    struct Binding {
        int Set;
        int Binding;
        VkDescriptorType Type;
        std::vector<VkDescriptorBufferInfo> Buffers;
        std::vector<VkDescriptorImageInfo> Images;
        std::vector<VkBufferView> Views;
        std::uint32_t Count() const {
            return static_cast<std::uint32_t>(std::max({Buffers.size(), Images.size(), Views.size()}));
        }
    };
    std::vector<Binding> bindings;
    auto bindBuffer = [&](int set, int binding, VkDescriptorType type, VkDescriptorBufferInfo info) {
        bindings.push_back({set, binding, type, {info}, {}, {}});
    };

    // Constant buffers: the guest's contents of the reported slot, zero-padded.
    for (const BufferDescriptor& cb : job.ConstantBuffers) {
        if (_device->Limits.maxUniformBufferRange < kConstantBufferBytes) {
            error = "the device's uniform buffer range is below 64 KiB";
            return false;
        }
        HostBuffer buffer;
        if (!makeBuffer(kConstantBufferBytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, buffer)) return false;
        const auto found = job.ConstantBufferWords.find(cb.Slot);
        if (found != job.ConstantBufferWords.end()) {
            const std::size_t bytes = std::min(found->second.size() * 4, kConstantBufferBytes);
            std::memcpy(buffer.Mapped, found->second.data(), bytes);
        }
        bindBuffer(cb.Set, cb.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.Buffer, 0, VK_WHOLE_SIZE});
    }

    // Storage buffers: one device buffer per guest buffer that a descriptor points into, so that two
    // descriptors of the same memory see each other's writes.
    std::vector<HostBuffer> guestBuffers(job.Memory.size());
    for (const BufferDescriptor& sb : job.StorageBuffers) {
        // `CbOffset` is the byte offset of the 64-bit address; the size in bytes follows it.
        const auto cb = job.ConstantBufferWords.find(sb.CbSlot);
        const std::size_t at = sb.CbOffset;
        if (cb == job.ConstantBufferWords.end() || cb->second.size() * 4 < at + 12) {
            error = "storage buffer binding " + std::to_string(sb.Binding) + ": constant buffer " +
                    std::to_string(sb.CbSlot) + " holds no descriptor at byte " + std::to_string(at);
            return false;
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(cb->second.data()) + at;
        std::uint64_t base = 0;
        std::uint32_t size = 0;
        std::memcpy(&base, bytes, sizeof base);
        std::memcpy(&size, bytes + 8, sizeof size);
        std::size_t index = 0;
        while (index < job.Memory.size() &&
               !(base >= job.Memory[index].Address &&
                 base + size <= job.Memory[index].Address + job.Memory[index].Words.size() * 4)) {
            index++;
        }
        if (index == job.Memory.size()) {
            error = "storage buffer binding " + std::to_string(sb.Binding) + ": no guest buffer holds the " +
                    std::to_string(size) + " bytes at address " + std::to_string(base);
            return false;
        }
        const VkDeviceSize offset = base - job.Memory[index].Address;
        if (offset % _device->Limits.minStorageBufferOffsetAlignment != 0) {
            error = "storage buffer binding " + std::to_string(sb.Binding) + ": offset " + std::to_string(offset) +
                    " inside its guest buffer breaks the device's alignment";
            return false;
        }
        HostBuffer& buffer = guestBuffers[index];
        if (buffer.Buffer == VK_NULL_HANDLE) {
            const GuestBuffer& guest = job.Memory[index];
            if (!makeBuffer(guest.Words.size() * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, buffer)) return false;
            std::memcpy(buffer.Mapped, guest.Words.data(), guest.Words.size() * 4);
        }
        bindBuffer(sb.Set, sb.Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                   {buffer.Buffer, offset, size == 0 ? VK_WHOLE_SIZE : size});
    }

    // The support buffer, where the host keeps it.
    const bool supportPlaceTaken = std::any_of(bindings.begin(), bindings.end(), [](const Binding& b) {
        return b.Set == 0 && b.Binding == 0;
    });
    if (!supportPlaceTaken && !job.SupportBufferWords.empty()) {
        HostBuffer buffer;
        const std::size_t bytes = job.SupportBufferWords.size() * 4;
        if (!makeBuffer(bytes, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, buffer)) return false;
        std::memcpy(buffer.Mapped, job.SupportBufferWords.data(), bytes);
        bindBuffer(0, 0, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.Buffer, 0, VK_WHOLE_SIZE});
    }

    // Textures: what each is bound as decides what is made of it.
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
    std::vector<MadeTexture> made(job.Textures.size());
    for (const TextureBinding& tb : job.TextureBindings) {
        if (tb.Elements.empty()) {
            error = "texture binding " + std::to_string(tb.Binding) + " has no element";
            return false;
        }
        for (int element : tb.Elements) {
            if (element < 0 || static_cast<std::size_t>(element) >= job.Textures.size()) {
                error = "texture binding " + std::to_string(tb.Binding) + " names texture " + std::to_string(element) +
                        " of " + std::to_string(job.Textures.size());
                return false;
            }
            const bool buffer = BaseOf(job.Textures[element].Type) == SamplerType::TextureBuffer;
            const bool wantsBuffer =
                tb.Kind == DescriptorKind::UniformTexelBuffer || tb.Kind == DescriptorKind::StorageTexelBuffer;
            if (tb.Kind != DescriptorKind::Sampler && buffer != wantsBuffer) {
                error = "texture binding " + std::to_string(tb.Binding) + ": texture " + std::to_string(element) +
                        (buffer ? " is a texel buffer bound as an image" : " is an image bound as a texel buffer");
                return false;
            }
            MadeTexture& texture = made[element];
            texture.Sampled |= tb.Kind == DescriptorKind::CombinedImageSampler ||
                               tb.Kind == DescriptorKind::SampledImage || tb.Kind == DescriptorKind::UniformTexelBuffer;
            texture.Storage |= tb.Kind == DescriptorKind::StorageImage || tb.Kind == DescriptorKind::StorageTexelBuffer;
            texture.Sampler |= tb.Kind == DescriptorKind::CombinedImageSampler || tb.Kind == DescriptorKind::Sampler;
        }
    }
    for (std::size_t i = 0; i < job.Textures.size(); i++) {
        const GuestTexture& guest = job.Textures[i];
        MadeTexture& texture = made[i];
        if (!texture.Sampled && !texture.Storage && !texture.Sampler) continue;
        const std::string name = "texture " + std::to_string(i);
        const SamplerType base = BaseOf(guest.Type);
        if (texture.Sampler) {
            VkSamplerCreateInfo info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
            info.magFilter = info.minFilter = guest.Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
            info.mipmapMode = guest.Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
            info.addressModeU = info.addressModeV = info.addressModeW =
                guest.Repeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
            info.maxLod = VK_LOD_CLAMP_NONE;
            info.compareEnable = guest.DepthCompare ? VK_TRUE : VK_FALSE;
            info.compareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
            FW_VK_CHECK(vkCreateSampler(device, &info, nullptr, &texture.SamplerHandle));
            VkSampler sampler = texture.SamplerHandle;
            cleanup.Add([device, sampler] { vkDestroySampler(device, sampler, nullptr); });
        }
        if (!texture.Sampled && !texture.Storage) continue;  // a sampler only
        const bool isBuffer = base == SamplerType::TextureBuffer;
        if (guest.DepthCompare && (isBuffer || texture.Storage || guest.Format != TextureFormat::R32Float)) {
            error = name + ": a depth texture is a sampled image of R32Float depths";
            return false;
        }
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
        if (!guest.Bytes.empty() && guest.Bytes.size() != texture.Bytes) {
            error = name + " holds " + std::to_string(guest.Bytes.size()) + " bytes instead of " +
                    std::to_string(texture.Bytes);
            return false;
        }
        VkFormatProperties properties;
        vkGetPhysicalDeviceFormatProperties(_device->Physical, format, &properties);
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
            if (!makeBuffer(texture.Bytes, usage, texture.Buffer)) return false;
            if (!guest.Bytes.empty()) std::memcpy(texture.Buffer.Mapped, guest.Bytes.data(), texture.Bytes);
            VkBufferViewCreateInfo view{VK_STRUCTURE_TYPE_BUFFER_VIEW_CREATE_INFO};
            view.buffer = texture.Buffer.Buffer;
            view.format = format;
            view.range = VK_WHOLE_SIZE;
            FW_VK_CHECK(vkCreateBufferView(device, &view, nullptr, &texture.BufferView));
            VkBufferView handle = texture.BufferView;
            cleanup.Add([device, handle] { vkDestroyBufferView(device, handle, nullptr); });
            continue;
        }
        const bool multisampled = IsMultisampled(guest);
        if (multisampled && (base != SamplerType::Texture2D || guest.Levels != 1 || texture.Storage ||
                             !TextureFormatExtensions::Name(guest.Format).starts_with("R32"))) {
            error = name + ": a multisampled image is a sampled 2D image of one level with 32-bit components";
            return false;
        }
        const bool layered = IsLayered(guest.Type);
        if (base == SamplerType::TextureCube && (guest.Layers % 6 != 0 || guest.Width != guest.Height)) {
            error = name + ": a cube needs square faces, six layers per cube";
            return false;
        }
        if (guest.Layers != 1 && !layered && base != SamplerType::TextureCube) {
            error = name + " has layers but is no array";
            return false;
        }
        const VkFormatFeatureFlags needed = (texture.Sampled ? VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT : 0) |
                                            (texture.Storage ? VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT : 0);
        if ((properties.optimalTilingFeatures & needed) != needed) {
            error = name + ": the device has no " + (texture.Storage ? "storage" : "sampled") +
                    " images of format " + TextureFormatExtensions::Name(guest.Format);
            return false;
        }
        VkImageType imageType = VK_IMAGE_TYPE_2D;
        VkImageViewType viewType = layered ? VK_IMAGE_VIEW_TYPE_2D_ARRAY : VK_IMAGE_VIEW_TYPE_2D;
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
        info.flags = base == SamplerType::TextureCube ? VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT : 0;
        info.imageType = imageType;
        info.format = format;
        info.extent = {guest.Width, base == SamplerType::Texture1D ? 1u : guest.Height,
                       base == SamplerType::Texture3D ? guest.Depth : 1u};
        info.mipLevels = guest.Levels;
        info.arrayLayers = guest.Layers;
        info.samples = multisampled ? static_cast<VkSampleCountFlagBits>(kMultisampleCount) : VK_SAMPLE_COUNT_1_BIT;
        if (multisampled) {
            VkImageFormatProperties limits;
            if (vkGetPhysicalDeviceImageFormatProperties(_device->Physical, format, imageType, info.tiling,
                                                         VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT,
                                                         0, &limits) != VK_SUCCESS ||
                (limits.sampleCounts & info.samples) == 0) {
                error = name + ": the device has no multisampled images of format " +
                        TextureFormatExtensions::Name(guest.Format);
                return false;
            }
        }
        info.tiling = VK_IMAGE_TILING_OPTIMAL;
        info.usage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                     (texture.Sampled ? VK_IMAGE_USAGE_SAMPLED_BIT : 0) |
                     (texture.Storage ? VK_IMAGE_USAGE_STORAGE_BIT : 0);
        info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
        info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        FW_VK_CHECK(vkCreateImage(device, &info, nullptr, &texture.Image));
        VkImage image = texture.Image;
        cleanup.Add([device, image] { vkDestroyImage(device, image, nullptr); });
        VkMemoryRequirements needs;
        vkGetImageMemoryRequirements(device, image, &needs);
        VkDeviceMemory memory;
        if (!allocate(needs, 0, memory)) return false;
        FW_VK_CHECK(vkBindImageMemory(device, image, memory, 0));
        VkImageViewCreateInfo view{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
        view.image = image;
        view.viewType = viewType;
        view.format = format;
        view.subresourceRange = {AspectOf(guest), 0, guest.Levels, 0, guest.Layers};
        FW_VK_CHECK(vkCreateImageView(device, &view, nullptr, &texture.View));
        VkImageView handle = texture.View;
        cleanup.Add([device, handle] { vkDestroyImageView(device, handle, nullptr); });
        if (!makeBuffer(texture.Bytes, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                        texture.Buffer)) {
            return false;
        }
        if (!guest.Bytes.empty()) std::memcpy(texture.Buffer.Mapped, guest.Bytes.data(), texture.Bytes);
    }
    for (const TextureBinding& tb : job.TextureBindings) {
        static const VkDescriptorType types[] = {
            VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE,
            VK_DESCRIPTOR_TYPE_SAMPLER,                VK_DESCRIPTOR_TYPE_STORAGE_IMAGE,
            VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER,   VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER};
        Binding binding{tb.Set, tb.Binding, types[static_cast<int>(tb.Kind)], {}, {}, {}};
        for (int element : tb.Elements) {
            const MadeTexture& texture = made[element];
            if (tb.Kind == DescriptorKind::UniformTexelBuffer || tb.Kind == DescriptorKind::StorageTexelBuffer) {
                binding.Views.push_back(texture.BufferView);
            } else {
                binding.Images.push_back({texture.SamplerHandle, texture.View, VK_IMAGE_LAYOUT_GENERAL});
            }
        }
        bindings.push_back(std::move(binding));
    }

    // One descriptor set layout per set number up to the highest one used.
    int setCount = 0;
    for (const Binding& b : bindings) setCount = std::max(setCount, b.Set + 1);
    std::vector<VkDescriptorSetLayout> layouts(setCount, VK_NULL_HANDLE);
    for (int set = 0; set < setCount; set++) {
        std::vector<VkDescriptorSetLayoutBinding> entries;
        for (const Binding& b : bindings) {
            if (b.Set != set) continue;
            VkDescriptorSetLayoutBinding entry{};
            entry.binding = static_cast<std::uint32_t>(b.Binding);
            entry.descriptorType = b.Type;
            entry.descriptorCount = b.Count();
            entry.stageFlags = VK_SHADER_STAGE_COMPUTE_BIT;
            entries.push_back(entry);
        }
        VkDescriptorSetLayoutCreateInfo info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        info.bindingCount = static_cast<std::uint32_t>(entries.size());
        info.pBindings = entries.data();
        FW_VK_CHECK(vkCreateDescriptorSetLayout(device, &info, nullptr, &layouts[set]));
        VkDescriptorSetLayout layout = layouts[set];
        cleanup.Add([device, layout] { vkDestroyDescriptorSetLayout(device, layout, nullptr); });
    }
    VkPipelineLayoutCreateInfo pipelineLayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    pipelineLayoutInfo.setLayoutCount = static_cast<std::uint32_t>(layouts.size());
    pipelineLayoutInfo.pSetLayouts = layouts.data();
    VkPipelineLayout pipelineLayout;
    FW_VK_CHECK(vkCreatePipelineLayout(device, &pipelineLayoutInfo, nullptr, &pipelineLayout));
    cleanup.Add([device, pipelineLayout] { vkDestroyPipelineLayout(device, pipelineLayout, nullptr); });

    if (job.Module.empty() || job.Module.size() % 4 != 0) {
        error = "the module is not a whole number of SPIR-V words";
        return false;
    }
    std::vector<std::uint32_t> code(job.Module.size() / 4);
    std::memcpy(code.data(), job.Module.data(), job.Module.size());
    VkShaderModuleCreateInfo moduleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
    moduleInfo.codeSize = job.Module.size();
    moduleInfo.pCode = code.data();
    VkShaderModule shader;
    FW_VK_CHECK(vkCreateShaderModule(device, &moduleInfo, nullptr, &shader));
    cleanup.Add([device, shader] { vkDestroyShaderModule(device, shader, nullptr); });
    VkComputePipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shader;
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = pipelineLayout;
    VkPipeline pipeline;
    FW_VK_CHECK(vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline));
    cleanup.Add([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    std::vector<VkDescriptorSet> sets(setCount, VK_NULL_HANDLE);
    if (setCount > 0) {
        std::map<VkDescriptorType, std::uint32_t> counts;
        for (const Binding& b : bindings) counts[b.Type] += b.Count();
        std::vector<VkDescriptorPoolSize> sizes;
        for (const auto& [type, count] : counts) sizes.push_back({type, count});
        VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        poolInfo.maxSets = static_cast<std::uint32_t>(setCount);
        poolInfo.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
        poolInfo.pPoolSizes = sizes.data();
        VkDescriptorPool pool;
        FW_VK_CHECK(vkCreateDescriptorPool(device, &poolInfo, nullptr, &pool));
        cleanup.Add([device, pool] { vkDestroyDescriptorPool(device, pool, nullptr); });
        VkDescriptorSetAllocateInfo allocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        allocate.descriptorPool = pool;
        allocate.descriptorSetCount = static_cast<std::uint32_t>(setCount);
        allocate.pSetLayouts = layouts.data();
        FW_VK_CHECK(vkAllocateDescriptorSets(device, &allocate, sets.data()));
        std::vector<VkWriteDescriptorSet> writes;
        for (const Binding& b : bindings) {
            VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            write.dstSet = sets[b.Set];
            write.dstBinding = static_cast<std::uint32_t>(b.Binding);
            write.descriptorCount = b.Count();
            write.descriptorType = b.Type;
            write.pBufferInfo = b.Buffers.empty() ? nullptr : b.Buffers.data();
            write.pImageInfo = b.Images.empty() ? nullptr : b.Images.data();
            write.pTexelBufferView = b.Views.empty() ? nullptr : b.Views.data();
            writes.push_back(write);
        }
        vkUpdateDescriptorSets(device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    }

    VkCommandPoolCreateInfo commandPoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    commandPoolInfo.queueFamilyIndex = _device->QueueFamily;
    VkCommandPool commandPool;
    FW_VK_CHECK(vkCreateCommandPool(device, &commandPoolInfo, nullptr, &commandPool));
    cleanup.Add([device, commandPool] { vkDestroyCommandPool(device, commandPool, nullptr); });
    VkCommandBufferAllocateInfo commandInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    commandInfo.commandPool = commandPool;
    commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    commandInfo.commandBufferCount = 1;
    VkCommandBuffer commands;
    FW_VK_CHECK(vkAllocateCommandBuffers(device, &commandInfo, &commands));
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    FW_VK_CHECK(vkBeginCommandBuffer(commands, &begin));

    // Every level of every image, tightly packed in its staging buffer.
    auto levelCopies = [&](std::size_t index) {
        const GuestTexture& guest = job.Textures[index];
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
    };
    auto imageBarrier = [&](VkImage image, std::size_t index, VkImageLayout from, VkImageLayout to,
                            VkAccessFlags src, VkAccessFlags dst, VkPipelineStageFlags srcStage,
                            VkPipelineStageFlags dstStage) {
        VkImageMemoryBarrier barrier{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = src;
        barrier.dstAccessMask = dst;
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = image;
        barrier.subresourceRange = {AspectOf(job.Textures[index]), 0, job.Textures[index].Levels, 0,
                                    job.Textures[index].Layers};
        vkCmdPipelineBarrier(commands, srcStage, dstStage, 0, 0, nullptr, 0, nullptr, 1, &barrier);
    };
    for (std::size_t i = 0; i < made.size(); i++) {
        if (made[i].Image == VK_NULL_HANDLE) continue;
        imageBarrier(made[i].Image, i, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT);
        const GuestTexture& guest = job.Textures[i];
        if (IsMultisampled(guest)) {
            // Each layer cleared to its first texel.
            for (std::uint32_t layer = 0; layer < guest.Layers; layer++) {
                VkClearColorValue colour{};
                if (!guest.Bytes.empty()) {
                    std::memcpy(colour.uint32, guest.Bytes.data() + guest.TexelOffset(0, layer, 0),
                                std::min<std::size_t>(guest.TexelBytes(), sizeof(colour.uint32)));
                }
                const VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, layer, 1};
                vkCmdClearColorImage(commands, made[i].Image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &colour, 1,
                                     &range);
            }
        } else {
            const std::vector<VkBufferImageCopy> copies = levelCopies(i);
            vkCmdCopyBufferToImage(commands, made[i].Buffer.Buffer, made[i].Image,
                                   VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, static_cast<std::uint32_t>(copies.size()),
                                   copies.data());
        }
        imageBarrier(made[i].Image, i, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_GENERAL,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    }
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    if (setCount > 0) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0,
                                static_cast<std::uint32_t>(setCount), sets.data(), 0, nullptr);
    }
    vkCmdDispatch(commands, job.Groups[0], job.Groups[1], job.Groups[2]);
    // Storage images go back to their staging buffers.
    for (std::size_t i = 0; i < made.size(); i++) {
        if (made[i].Image == VK_NULL_HANDLE || !made[i].Storage) continue;
        imageBarrier(made[i].Image, i, VK_IMAGE_LAYOUT_GENERAL, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     VK_ACCESS_SHADER_WRITE_BIT, VK_ACCESS_TRANSFER_READ_BIT, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT,
                     VK_PIPELINE_STAGE_TRANSFER_BIT);
        const std::vector<VkBufferImageCopy> copies = levelCopies(i);
        vkCmdCopyImageToBuffer(commands, made[i].Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, made[i].Buffer.Buffer,
                               static_cast<std::uint32_t>(copies.size()), copies.data());
    }
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT | VK_PIPELINE_STAGE_TRANSFER_BIT,
                         VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
    FW_VK_CHECK(vkEndCommandBuffer(commands));

    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkFence fence;
    FW_VK_CHECK(vkCreateFence(device, &fenceInfo, nullptr, &fence));
    cleanup.Add([device, fence] { vkDestroyFence(device, fence, nullptr); });
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    FW_VK_CHECK(vkQueueSubmit(_device->Queue, 1, &submit, fence));
    // Bounded: a guest loop that never ends fails the run instead of hanging the test.
    FW_VK_CHECK(vkWaitForFences(device, 1, &fence, VK_TRUE, 60ull * 1000 * 1000 * 1000));

    for (std::size_t i = 0; i < guestBuffers.size(); i++) {
        if (guestBuffers[i].Buffer != VK_NULL_HANDLE) {
            std::memcpy(job.Memory[i].Words.data(), guestBuffers[i].Mapped, job.Memory[i].Words.size() * 4);
        }
    }
    for (std::size_t i = 0; i < made.size(); i++) {
        if (!made[i].Storage) continue;
        const auto* bytes = static_cast<const std::uint8_t*>(made[i].Buffer.Mapped);
        job.Textures[i].Bytes.assign(bytes, bytes + made[i].Bytes);
    }
#undef FW_VK_CHECK
    return true;
}

bool VulkanCompute::RunBindings(const std::vector<std::uint8_t>& module, std::uint32_t groupsX,
                                std::map<int, std::vector<std::uint32_t>>& storageBuffers, std::string& error) {
    // Each buffer gets an address of its own and a descriptor in a constant buffer that is not bound.
    ComputeJob job;
    job.Module = module;
    job.Groups = {groupsX, 1, 1};
    int index = 0;
    for (auto& [binding, words] : storageBuffers) {
        job.Memory.push_back({static_cast<std::uint64_t>(index + 1) << 32, words});
        job.SetDescriptor(0, 4 * index, job.Memory.back());
        job.StorageBuffers.push_back({0, binding, 0, 0, static_cast<std::uint16_t>(16 * index), 1});
        index++;
    }
    if (!Run(job, error)) return false;
    index = 0;
    for (auto& [binding, words] : storageBuffers) words = job.Memory[index++].Words;
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Testing
