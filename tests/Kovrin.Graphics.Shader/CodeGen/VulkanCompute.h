/*
 * Keeps one Vulkan instance, CPU device and queue for the object's lifetime and builds everything
 * else anew for each run. Construction stops at the first failure and leaves the device null, so
 * callers must ask Ready before Run, which uses the handles without testing them. Run creates the
 * pipeline, the filled buffers, the descriptors and the commands in turn, then waits and copies
 * back. A failed step passes through Check, which writes the error text, and Run returns early
 * while Resources releases what exists so far.
 */
#pragma once

// Runs a compute module on Mesa's CPU Vulkan driver (lavapipe) in tests: storage buffers of 32-bit
// words at given bindings of set 0 go in, one dispatch runs, the buffers come back. Only the CPU
// driver is loaded, so the result does not depend on the machine's GPU.

#include <vulkan/vulkan.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Kovrin::Graphics::Shader::Testing {

// Vulkan requires the application to serialise use of a queue, and nothing here locks it, so one
// object must serve one run at a time.
class VulkanCompute {
public:
    VulkanCompute() {
        // The loader reads this before the first instance: lavapipe only.
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 1);
        // Asking for 1.1 lets modules use core subgroup operations and SPIR-V up to 1.3.
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        instanceInfo.pApplicationInfo = &app;
        if (vkCreateInstance(&instanceInfo, nullptr, &_instance) != VK_SUCCESS) {
            // A failed call does not promise a usable handle, so it is reset to null, which the
            // destructor tests.
            _instance = VK_NULL_HANDLE;
            return;
        }
        uint32_t count = 0;
        // The first call only fetches the count and the second fills the array. With no devices
        // the loop below does nothing and _physical stays null.
        vkEnumeratePhysicalDevices(_instance, &count, nullptr);
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(_instance, &count, devices.data());
        for (VkPhysicalDevice device : devices) {
            VkPhysicalDeviceProperties properties;
            vkGetPhysicalDeviceProperties(device, &properties);
            // A device of another type is passed over, so without a CPU device the object stays
            // not ready.
            if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
                _physical = device;
                break;
            }
        }
        if (_physical == VK_NULL_HANDLE) {
            return;
        }
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueFamilyIndex = 0;  // lavapipe's one family does everything
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        VkPhysicalDeviceFeatures features{};
        // Modules that use 64-bit floats need this feature enabled. On a device without it
        // vkCreateDevice fails, and Ready is then false.
        features.shaderFloat64 = VK_TRUE;
        VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        deviceInfo.pEnabledFeatures = &features;
        if (vkCreateDevice(_physical, &deviceInfo, nullptr, &_device) != VK_SUCCESS) {
            _device = VK_NULL_HANDLE;
            return;
        }
        vkGetDeviceQueue(_device, 0, 0, &_queue);
    }

    // The device goes before the instance it came from. The null tests cover a constructor that
    // stopped partway.
    ~VulkanCompute() {
        if (_device != VK_NULL_HANDLE) {
            vkDestroyDevice(_device, nullptr);
        }
        if (_instance != VK_NULL_HANDLE) {
            vkDestroyInstance(_instance, nullptr);
        }
    }

    // A copy would hold the same handles and destroy them a second time.
    VulkanCompute(const VulkanCompute&) = delete;
    VulkanCompute& operator=(const VulkanCompute&) = delete;

    // The device is the last object the constructor creates, so a non-null one implies the
    // instance and the physical device too.
    bool Ready() const { return _device != VK_NULL_HANDLE; }

    // Runs `module`'s "main" over `groupsX` workgroups with `buffers` (binding to words) bound as
    // storage buffers of set 0, and writes the buffers back. False, with `error`, on any failure.
    bool Run(const std::vector<uint8_t>& module, uint32_t groupsX, std::map<int, std::vector<uint32_t>>& buffers,
             std::string& error) {
        // Declared first so that it is destroyed last, on each return path from here on.
        Resources r{_device};
        std::vector<VkDescriptorSetLayoutBinding> layoutBindings;
        for (const auto& [binding, words] : buffers) {
            layoutBindings.push_back({static_cast<uint32_t>(binding), VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1,
                                      VK_SHADER_STAGE_COMPUTE_BIT, nullptr});
        }
        VkShaderModuleCreateInfo moduleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        // The size is in bytes while pCode points at 32-bit words, so `module` must hold a whole
        // number of words.
        moduleInfo.codeSize = module.size();
        moduleInfo.pCode = reinterpret_cast<const uint32_t*>(module.data());
        VkDescriptorSetLayoutCreateInfo setLayoutInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        setLayoutInfo.bindingCount = static_cast<uint32_t>(layoutBindings.size());
        setLayoutInfo.pBindings = layoutBindings.data();
        // The || stops at the first failure, so `error` names the step that failed and the later
        // call is not made.
        if (!Check(vkCreateShaderModule(_device, &moduleInfo, nullptr, &r.Module), "shader module", error) ||
            !Check(vkCreateDescriptorSetLayout(_device, &setLayoutInfo, nullptr, &r.SetLayout), "set layout", error)) {
            return false;
        }
        VkPipelineLayoutCreateInfo pipelineLayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        pipelineLayoutInfo.setLayoutCount = 1;
        pipelineLayoutInfo.pSetLayouts = &r.SetLayout;
        if (!Check(vkCreatePipelineLayout(_device, &pipelineLayoutInfo, nullptr, &r.PipelineLayout), "layout", error)) {
            return false;
        }
        VkComputePipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        pipelineInfo.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        pipelineInfo.stage.module = r.Module;
        pipelineInfo.stage.pName = "main";
        pipelineInfo.layout = r.PipelineLayout;
        if (!Check(vkCreateComputePipelines(_device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &r.Pipeline),
                   "pipeline", error)) {
            return false;
        }

        // One host-visible buffer per binding (lavapipe's memory is all host-visible and coherent).
        std::vector<VkDescriptorBufferInfo> bufferInfos;
        for (auto& [binding, words] : buffers) {
            VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
            // A buffer of 192 words takes 768 bytes. Vulkan does not allow a size of 0, so each
            // word vector must be non-empty.
            bufferInfo.size = words.size() * sizeof(uint32_t);
            bufferInfo.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
            VkBuffer buffer;
            if (!Check(vkCreateBuffer(_device, &bufferInfo, nullptr, &buffer), "buffer", error)) {
                return false;
            }
            // Recorded before its memory is allocated, so a failed allocation still releases the
            // buffer.
            r.Buffers.push_back(buffer);
            VkMemoryRequirements requirements;
            vkGetBufferMemoryRequirements(_device, buffer, &requirements);
            VkMemoryAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
            // The required size can exceed the buffer's own size, so the allocation uses the
            // former and the copies the latter.
            allocateInfo.allocationSize = requirements.size;
            allocateInfo.memoryTypeIndex = HostVisibleType(requirements.memoryTypeBits);
            VkDeviceMemory memory;
            if (!Check(vkAllocateMemory(_device, &allocateInfo, nullptr, &memory), "memory", error)) {
                return false;
            }
            r.Memories.push_back(memory);
            vkBindBufferMemory(_device, buffer, memory, 0);
            void* mapped = nullptr;
            vkMapMemory(_device, memory, 0, bufferInfo.size, 0, &mapped);
            // The memory type is host-coherent, so the write needs no explicit flush before the
            // submit.
            std::memcpy(mapped, words.data(), bufferInfo.size);
            vkUnmapMemory(_device, memory);
            bufferInfos.push_back({buffer, 0, bufferInfo.size});
        }

        // A descriptor count of 0 is not valid, so an empty buffer map still asks for one.
        const VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER,
                                            static_cast<uint32_t>(std::max<size_t>(buffers.size(), 1))};
        VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        poolInfo.maxSets = 1;
        poolInfo.poolSizeCount = 1;
        poolInfo.pPoolSizes = &poolSize;
        if (!Check(vkCreateDescriptorPool(_device, &poolInfo, nullptr, &r.Pool), "descriptor pool", error)) {
            return false;
        }
        VkDescriptorSetAllocateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        setInfo.descriptorPool = r.Pool;
        setInfo.descriptorSetCount = 1;
        setInfo.pSetLayouts = &r.SetLayout;
        // Not kept in Resources, because destroying the pool frees the set. The same holds for the
        // command buffer and its pool.
        VkDescriptorSet set;
        if (!Check(vkAllocateDescriptorSets(_device, &setInfo, &set), "descriptor set", error)) {
            return false;
        }
        std::vector<VkWriteDescriptorSet> writes;
        size_t index = 0;
        for (const auto& [binding, words] : buffers) {
            VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            write.dstSet = set;
            write.dstBinding = static_cast<uint32_t>(binding);
            write.descriptorCount = 1;
            write.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            // bufferInfos was filled in the same sorted map order, so the running index pairs each
            // binding with its own buffer. It no longer grows at this point, so the stored
            // pointers stay valid through the update call.
            write.pBufferInfo = &bufferInfos[index++];
            writes.push_back(write);
        }
        vkUpdateDescriptorSets(_device, static_cast<uint32_t>(writes.size()), writes.data(), 0, nullptr);

        VkCommandPoolCreateInfo commandPoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        commandPoolInfo.queueFamilyIndex = 0;
        if (!Check(vkCreateCommandPool(_device, &commandPoolInfo, nullptr, &r.CommandPool), "command pool", error)) {
            return false;
        }
        VkCommandBufferAllocateInfo commandInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        commandInfo.commandPool = r.CommandPool;
        commandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        commandInfo.commandBufferCount = 1;
        VkCommandBuffer commands;
        if (!Check(vkAllocateCommandBuffers(_device, &commandInfo, &commands), "command buffer", error)) {
            return false;
        }
        VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        vkBeginCommandBuffer(commands, &beginInfo);
        vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, r.Pipeline);
        vkCmdBindDescriptorSets(commands, VK_PIPELINE_BIND_POINT_COMPUTE, r.PipelineLayout, 0, 1, &set, 0, nullptr);
        // The count is in workgroups; the module's local size multiplies it, so 1 group of 64
        // makes 64 invocations.
        vkCmdDispatch(commands, groupsX, 1, 1);
        vkEndCommandBuffer(commands);
        VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &commands;
        // Without a fence, waiting for the idle queue is what guarantees that the dispatch has
        // finished before the results are read and Resources destroys what it uses.
        if (!Check(vkQueueSubmit(_queue, 1, &submit, VK_NULL_HANDLE), "submit", error) ||
            !Check(vkQueueWaitIdle(_queue), "wait", error)) {
            return false;
        }

        index = 0;
        for (auto& [binding, words] : buffers) {
            void* mapped = nullptr;
            // Memories follows the map order too, so the index restarts at 0. It advances here,
            // which is why the unmap uses index - 1. Words the shader did not write come back as
            // they went in.
            vkMapMemory(_device, r.Memories[index++], 0, words.size() * sizeof(uint32_t), 0, &mapped);
            std::memcpy(words.data(), mapped, words.size() * sizeof(uint32_t));
            vkUnmapMemory(_device, r.Memories[index - 1]);
        }
        return true;
    }

private:
    // Every object one run makes, destroyed with it.
    struct Resources {
        // Borrowed from the VulkanCompute object and not destroyed here. It must stay the first
        // member, because Run initialises the struct with `{_device}`.
        VkDevice Device;
        // The handles start null, and Vulkan's destroy calls ignore null handles, so the
        // destructor can run after any step.
        VkShaderModule Module = VK_NULL_HANDLE;
        VkDescriptorSetLayout SetLayout = VK_NULL_HANDLE;
        VkPipelineLayout PipelineLayout = VK_NULL_HANDLE;
        VkPipeline Pipeline = VK_NULL_HANDLE;
        VkDescriptorPool Pool = VK_NULL_HANDLE;
        VkCommandPool CommandPool = VK_NULL_HANDLE;
        std::vector<VkBuffer> Buffers;
        std::vector<VkDeviceMemory> Memories;

        // The command pool goes first because its command buffer refers to the pipeline and the
        // descriptor set. Buffers go before the memory bound to them.
        ~Resources() {
            vkDestroyCommandPool(Device, CommandPool, nullptr);
            vkDestroyDescriptorPool(Device, Pool, nullptr);
            for (VkBuffer buffer : Buffers) vkDestroyBuffer(Device, buffer, nullptr);
            for (VkDeviceMemory memory : Memories) vkFreeMemory(Device, memory, nullptr);
            vkDestroyPipeline(Device, Pipeline, nullptr);
            vkDestroyPipelineLayout(Device, PipelineLayout, nullptr);
            vkDestroyDescriptorSetLayout(Device, SetLayout, nullptr);
            vkDestroyShaderModule(Device, Module, nullptr);
        }
    };

    // On success `error` is left untouched. An out-of-device-memory result from buffer creation
    // reads "buffer failed: VkResult -2".
    static bool Check(VkResult result, const char* what, std::string& error) {
        if (result == VK_SUCCESS) {
            return true;
        }
        error = std::string(what) + " failed: VkResult " + std::to_string(static_cast<int>(result));
        return false;
    }

    uint32_t HostVisibleType(uint32_t allowed) const {
        VkPhysicalDeviceMemoryProperties properties;
        vkGetPhysicalDeviceMemoryProperties(_physical, &properties);
        const VkMemoryPropertyFlags wanted =
            VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        for (uint32_t i = 0; i < properties.memoryTypeCount; ++i) {
            // Bit i of `allowed` says whether the buffer may live in type i. With `allowed` 0b110,
            // type 0 is skipped whatever its flags, and type 1 is returned if it is both
            // host-visible and coherent.
            if ((allowed & (1u << i)) != 0 && (properties.memoryTypes[i].propertyFlags & wanted) == wanted) {
                return i;
            }
        }
        return 0;
    }

    VkInstance _instance = VK_NULL_HANDLE;
    // This handle belongs to the instance and the queue to the device, so the destructor releases
    // neither by itself.
    VkPhysicalDevice _physical = VK_NULL_HANDLE;
    VkDevice _device = VK_NULL_HANDLE;
    VkQueue _queue = VK_NULL_HANDLE;
};

}  // namespace Kovrin::Graphics::Shader::Testing
