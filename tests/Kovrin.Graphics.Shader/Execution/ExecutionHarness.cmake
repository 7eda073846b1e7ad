# The sources of the execution harness (dispatches and draws on the CPU Vulkan driver), for the test
# programs of other folders that run or draw translated modules: the main build's and the sanitizer
# build's. `fw_add_execution_harness(target)` adds them to `target` and links Vulkan.
function(fw_add_execution_harness target)
  foreach(_file GuestResources VulkanCompute VulkanDraw VulkanRun)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${_file}.cpp)
  endforeach()
  target_link_libraries(${target} PRIVATE Vulkan::Vulkan)
  # Vulkan's create-info structures are written `VkX info{VK_STRUCTURE_TYPE_X}`, the rest zero.
  target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
endfunction()
