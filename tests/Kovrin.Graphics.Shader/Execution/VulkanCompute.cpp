/*
 * Runs compute shaders on a Vulkan device for tests and hands the memory they wrote back to the
 * caller. Construction goes from instance to physical device to logical device; a failure on the
 * way leaves `_device` null and its reason in `_unavailable`, which `Run` then reports instead of
 * running. Two objects live for the whole process, one plain and one with the validation layer,
 * whose messages pile up in `_messages` until `TakeMessages` empties it. `RunBindings` turns plain
 * word buffers into a `ComputeJob` and passes it through `Run`, so both entry points share one
 * path of bind, record, submit, wait and copy back.
 */
#include "tests/Kovrin.Graphics.Shader/Execution/VulkanRun.h"

#include <algorithm>
#include <cstring>
#include <utility>

// For the leak checker of the sanitizer builds: what the CPU Vulkan driver allocates for the
// process's life is not a leak of the tests.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvulkan_lvp.so\n"; }

namespace Kovrin::Graphics::Shader::Testing {

namespace {

// The first physical device with a compute queue, a CPU device before any other, and on it a
// queue that also draws before one that only computes.
bool PickDevice(VkInstance instance, VulkanCompute::Device& picked, std::string& error) {
    // Vulkan enumerates in two calls: the first, with a null array, gives the count, and the
    // second fills an array of that size. With no device the loop is skipped and `bestRank` stays
    // -1.
    std::uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    int bestRank = -1;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties;
        vkGetPhysicalDeviceProperties(device, &properties);
        // The constructor later calls vkGetPhysicalDeviceProperties2 and
        // vkGetPhysicalDeviceFeatures2 without an extension, which needs a 1.1 device.
        if (properties.apiVersion < VK_API_VERSION_1_1) continue;
        std::uint32_t families = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(device, &families, nullptr);
        std::vector<VkQueueFamilyProperties> queues(families);
        vkGetPhysicalDeviceQueueFamilyProperties(device, &families, queues.data());
        for (std::uint32_t i = 0; i < families; i++) {
            if ((queues[i].queueFlags & VK_QUEUE_COMPUTE_BIT) == 0) continue;
            const bool graphics = (queues[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0;
            // Ranks run from 3 for a CPU queue that also draws, through 2 for a CPU queue that
            // only computes and 1 for another device's drawing queue, to 0 for its compute-only
            // queue. Starting at -1 lets rank 0 win when nothing better exists, and the strict
            // comparison keeps the first of equals.
            const int rank = (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? 2 : 0) + (graphics ? 1 : 0);
            if (rank > bestRank) {
                bestRank = rank;
                picked.Physical = device;
                picked.QueueFamily = i;
                picked.Graphics = graphics;
            }
        }
    }
    if (bestRank < 0) {
        error = count == 0 ? "the Vulkan loader found no device" : "no Vulkan 1.1 device has a compute queue";
        return false;
    }
    return true;
}

constexpr const char* kValidationLayer = "VK_LAYER_KHRONOS_validation";

// Asked before the instance is created, so that a missing layer gives a message saying how to
// install it rather than a bare result code from vkCreateInstance.
bool HasValidationLayer() {
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    return std::any_of(layers.begin(), layers.end(),
                       [](const VkLayerProperties& l) { return std::strcmp(l.layerName, kValidationLayer) == 0; });
}

// Keeps every warning and error of the validation layer in the vector `messages` points at.
VKAPI_ATTR VkBool32 VKAPI_CALL CollectMessage(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                              VkDebugUtilsMessageTypeFlagsEXT,
                                              const VkDebugUtilsMessengerCallbackDataEXT* data, void* messages) {
    // `messages` is the `pUserData` set in the constructor. A std::string must not be built from a
    // null pointer, so a message without text is kept as an empty string and still counts.
    static_cast<std::vector<std::string>*>(messages)->push_back(data->pMessage != nullptr ? data->pMessage : "");
    // VK_FALSE lets the Vulkan call that raised the message carry on; VK_TRUE would make it abort.
    return VK_FALSE;
}

}  // namespace

VulkanCompute& VulkanCompute::Shared() {
    // Kept to the process's end: destroying the instance at exit unloads the driver, and the leak
    // checker of the sanitizer builds then counts the driver's own live allocations as leaks.
    static VulkanCompute* shared = new VulkanCompute(false);
    return *shared;
}

// A separate object with its own instance and messages, built on the first call, so tests that use
// `Shared` alone never need the layer installed.
VulkanCompute& VulkanCompute::Validated() {
    static VulkanCompute* validated = new VulkanCompute(true);
    return *validated;
}

// The exchange leaves an empty vector behind, so a caller gets just what was reported since the
// previous call.
std::vector<std::string> VulkanCompute::TakeMessages() { return std::exchange(_messages, {}); }

// `_device` is assigned in the last statement, so it is either null or completely set up. The name
// and subgroup size are stored earlier and can be filled in even when vkCreateDevice then fails.
VulkanCompute::VulkanCompute(bool validated) {
    auto device = std::make_unique<Device>();
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = "fernwick-tests";
    application.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &application;
    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    // A named variable because the create info takes the address of an array of names; it has to
    // live until vkCreateInstance returns.
    const char* debugUtils = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
    if (validated) {
        if (!HasValidationLayer()) {
            _unavailable = std::string("the Khronos validation layer (") + kValidationLayer +
                           ") is not installed: scripts/setup.sh installs it";
            return;
        }
        messengerInfo.messageSeverity =
            VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
        messengerInfo.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT |
                                    VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
        messengerInfo.pfnUserCallback = CollectMessage;
        // The layer holds this address for as long as the messenger exists, so the object must
        // stay where it was built.
        messengerInfo.pUserData = &_messages;
        instanceInfo.enabledLayerCount = 1;
        instanceInfo.ppEnabledLayerNames = &kValidationLayer;
        instanceInfo.enabledExtensionCount = 1;
        instanceInfo.ppEnabledExtensionNames = &debugUtils;
        // A messenger can't exist before its instance does. Chaining its create info here also
        // catches messages raised inside vkCreateInstance itself.
        instanceInfo.pNext = &messengerInfo;
    }
    VkResult result = vkCreateInstance(&instanceInfo, nullptr, &device->Instance);
    if (result != VK_SUCCESS) {
        _unavailable = Vk::Failure("vkCreateInstance", result);
        return;
    }
    if (validated) {
        // This function belongs to an extension, so its address is looked up through the instance
        // that enabled it.
        const auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(device->Instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create == nullptr) {
            _unavailable = "the validation layer's instance has no vkCreateDebugUtilsMessengerEXT";
            return;
        }
        result = create(device->Instance, &messengerInfo, nullptr, &device->Messenger);
        if (result != VK_SUCCESS) {
            _unavailable = Vk::Failure("vkCreateDebugUtilsMessengerEXT", result);
            return;
        }
    }
    if (!PickDevice(device->Instance, *device, _unavailable)) return;

    VkPhysicalDeviceSubgroupProperties subgroup{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SUBGROUP_PROPERTIES};
    VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
    // The chained structure is filled by the same query, which yields the subgroup size along with
    // the ordinary properties.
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
    // Chained without an extension check because 16-bit storage is core in Vulkan 1.1. The 8-bit
    // storage and float16/int8 structures became core later, so each is added below just when its
    // extension is present.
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
    // `tail` points at the last empty `pNext` of the chain. With both extensions the chain is
    // features, storage16, storage8, float16Int8; with the second alone, float16Int8 hangs
    // directly on storage16.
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
    // Fills the whole chain with what the device supports. The same chain then goes to
    // vkCreateDevice, where those values mean what to enable, so the query has to come first.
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
        _unavailable = Vk::Failure("vkCreateDevice", result);
        return;
    }
    vkGetDeviceQueue(device->Handle, device->QueueFamily, 0, &device->Queue);
    // What the device supports is also what was enabled, so these flags can be read straight from
    // the query.
    _float64 = features.features.shaderFloat64 == VK_TRUE;
    device->GeometryShaders = features.features.geometryShader == VK_TRUE;
    device->Tessellation = features.features.tessellationShader == VK_TRUE;
    _device = std::move(device);
}

VulkanCompute::~VulkanCompute() = default;

// `job` is both input and output: its memory is overwritten with the results after a successful
// run, while a failed step returns before the copy back.
bool VulkanCompute::Run(ComputeJob& job, std::string& error) {
    if (!_device) {
        error = "no Vulkan device: " + _unavailable;
        return false;
    }
    Vk::Run run(*_device, error);
    Vk::BoundResources bound;
    // Has to precede the pipeline, which is created with the layout that `bound` holds.
    if (!bound.Bind(run, job, VK_SHADER_STAGE_COMPUTE_BIT)) return false;
    VkShaderModule shader;
    if (!run.MakeShader(job.Module, "module", shader)) return false;
    VkComputePipelineCreateInfo pipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
    pipelineInfo.stage.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    pipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    pipelineInfo.stage.module = shader;
    // The module's entry point must carry this name.
    pipelineInfo.stage.pName = "main";
    pipelineInfo.layout = bound.PipelineLayout;
    const VkDevice device = run.Handle;
    VkPipeline pipeline;
    FW_VK_CHECK(run, vkCreateComputePipelines(device, VK_NULL_HANDLE, 1, &pipelineInfo, nullptr, &pipeline));
    // The handles are captured by value, so the cleanup doesn't depend on these locals still
    // existing.
    run.Later([device, pipeline] { vkDestroyPipeline(device, pipeline, nullptr); });

    VkCommandBuffer commands;
    if (!run.BeginCommands(commands)) return false;
    // Recording order is execution intent: uploads before the dispatch that reads them, readbacks
    // after the dispatch that writes. Both are given the compute stage as the one to synchronise
    // with.
    bound.RecordUploads(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline);
    bound.RecordBind(commands, VK_PIPELINE_BIND_POINT_COMPUTE);
    // These are workgroup counts, not invocations: groups of 4, 1, 1 with a local size of 64 run
    // 256 invocations. A zero in any of them runs none.
    vkCmdDispatch(commands, job.Groups[0], job.Groups[1], job.Groups[2]);
    bound.RecordReadbacks(commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT);
    if (!run.SubmitAndWait(commands)) return false;
    // Must follow the wait, since the results aren't there until the device has finished.
    bound.CopyBack(job);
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
        // Addresses start at 0x100000000 and step by 4 GiB, so none is zero and buffers smaller
        // than that can't overlap.
        job.Memory.push_back({static_cast<std::uint64_t>(index + 1) << 32, words});
        // The offset here and the one in the `StorageBuffers` entry move together: index 2 gives 8
        // and 32, four 32-bit words or 16 bytes per descriptor. Change one and the other must
        // follow. The 16-bit cast holds up to index 4095, which gives 65520.
        job.SetDescriptor(0, 4 * index, job.Memory.back());
        job.StorageBuffers.push_back({0, binding, 0, 0, static_cast<std::uint16_t>(16 * index), 1});
        index++;
    }
    // On failure the caller's buffers keep their old contents.
    if (!Run(job, error)) return false;
    index = 0;
    // A std::map iterates in key order and its keys haven't changed, so counting from zero again
    // pairs each binding with the memory entry made for it above.
    for (auto& [binding, words] : storageBuffers) words = job.Memory[index++].Words;
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Testing
