#include "tests/Kovrin.Graphics.Shader/Execution/VulkanCompute.h"

#include <vulkan/vulkan.h>

#include <algorithm>
#include <cstring>
#include <functional>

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
    static VulkanCompute shared;
    return shared;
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

    VkPhysicalDeviceProperties properties;
    vkGetPhysicalDeviceProperties(device->Physical, &properties);
    device->Limits = properties.limits;
    _deviceName = properties.deviceName;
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
        const VkMemoryPropertyFlags wanted =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        std::uint32_t type = UINT32_MAX;
        for (std::uint32_t i = 0; i < _device->Memory.memoryTypeCount; i++) {
            if ((needs.memoryTypeBits & (1u << i)) != 0 &&
                (_device->Memory.memoryTypes[i].propertyFlags & wanted) == wanted) {
                type = i;
                break;
            }
        }
        if (type == UINT32_MAX) {
            error = "no host-visible coherent memory type";
            return false;
        }
        VkMemoryAllocateInfo allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        allocate.allocationSize = needs.size;
        allocate.memoryTypeIndex = type;
        FW_VK_CHECK(vkAllocateMemory(device, &allocate, nullptr, &out.Memory));
        VkDeviceMemory memory = out.Memory;
        cleanup.Add([device, memory] { vkFreeMemory(device, memory, nullptr); });
        FW_VK_CHECK(vkBindBufferMemory(device, out.Buffer, out.Memory, 0));
        FW_VK_CHECK(vkMapMemory(device, out.Memory, 0, VK_WHOLE_SIZE, 0, &out.Mapped));
        std::memset(out.Mapped, 0, static_cast<std::size_t>(out.Size));
        return true;
    };

    struct Binding {
        int Set;
        int Binding;
        VkDescriptorType Type;
        VkDescriptorBufferInfo Info;
    };
    std::vector<Binding> bindings;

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
        bindings.push_back({cb.Set, cb.Binding, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, {buffer.Buffer, 0, VK_WHOLE_SIZE}});
    }

    // Storage buffers: one device buffer per guest buffer that a descriptor points into, so that two
    // descriptors of the same memory see each other's writes.
    std::vector<HostBuffer> guestBuffers(job.Memory.size());
    for (const BufferDescriptor& sb : job.StorageBuffers) {
        const auto cb = job.ConstantBufferWords.find(sb.CbSlot);
        const std::size_t word = sb.CbOffset;
        if (cb == job.ConstantBufferWords.end() || cb->second.size() < word + 3) {
            error = "storage buffer binding " + std::to_string(sb.Binding) + ": constant buffer " +
                    std::to_string(sb.CbSlot) + " holds no descriptor at word " + std::to_string(word);
            return false;
        }
        const std::uint64_t base = cb->second[word] | static_cast<std::uint64_t>(cb->second[word + 1]) << 32;
        const std::uint64_t size = cb->second[word + 2];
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
        bindings.push_back({sb.Set, sb.Binding, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                            {buffer.Buffer, offset, size == 0 ? VK_WHOLE_SIZE : size}});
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
            entry.descriptorCount = 1;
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
        const VkDescriptorPoolSize sizes[] = {
            {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, static_cast<std::uint32_t>(bindings.size())},
            {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, static_cast<std::uint32_t>(bindings.size())}};
        VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        poolInfo.maxSets = static_cast<std::uint32_t>(setCount);
        poolInfo.poolSizeCount = 2;
        poolInfo.pPoolSizes = sizes;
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
            write.descriptorCount = 1;
            write.descriptorType = b.Type;
            write.pBufferInfo = &b.Info;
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
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    if (setCount > 0) {
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipelineLayout, 0,
                                static_cast<std::uint32_t>(setCount), sets.data(), 0, nullptr);
    }
    vkCmdDispatch(commands, job.Groups[0], job.Groups[1], job.Groups[2]);
    VkMemoryBarrier barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier,
                         0, nullptr, 0, nullptr);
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
        job.StorageBuffers.push_back({0, binding, 0, 0, static_cast<std::uint16_t>(4 * index), 1});
        index++;
    }
    if (!Run(job, error)) return false;
    index = 0;
    for (auto& [binding, words] : storageBuffers) words = job.Memory[index++].Words;
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Testing
