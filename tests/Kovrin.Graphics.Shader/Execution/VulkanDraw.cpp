// Draws of the execution harness: a vertex and fragment module pair, with optional tessellation and
// geometry stages between them, over the job's guest resources into 32-bit colour targets and an
// optional depth target, which are read back after the draw.

#include "tests/Kovrin.Graphics.Shader/Execution/VulkanRun.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace Kovrin::Graphics::Shader::Testing {

namespace {

// Turns one DrawJob into a single submitted draw and brings the results back into the job.
// CheckJob refuses jobs that cannot be drawn; then Draw makes the targets, the render pass, the
// framebuffer, the pipeline and the vertex buffers through one Vk::Run, which also takes their
// clean-up, records everything into one command buffer and waits for it. StagesOf decides which
// stages take part, both for the resource bindings and for the pipeline. Image views, render pass
// attachments and clear values are three separate lists that must keep one order: the job's
// targets as listed, then depth.
constexpr int kMaxColorTargets = 8;
// One mask for both ends of the draw: Draw hands it to RecordUploads before the render pass and to
// RecordReadbacks after it. It names the stages whether or not the job has them, unlike the
// narrower mask that Draw builds from StagesOf for the bindings.
constexpr VkPipelineStageFlags kShaderStages =
    VK_PIPELINE_STAGE_VERTEX_SHADER_BIT | VK_PIPELINE_STAGE_TESSELLATION_CONTROL_SHADER_BIT |
    VK_PIPELINE_STAGE_TESSELLATION_EVALUATION_SHADER_BIT | VK_PIPELINE_STAGE_GEOMETRY_SHADER_BIT |
    VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT;

// One shader stage of the draw: its module and what to call it in messages.
struct Stage {
    // Points into the DrawJob, so a Stage must not outlive the job or a change to its modules.
    const std::vector<std::uint8_t>* Module;
    VkShaderStageFlagBits Bit;
    const char* Name;
};

// The job's stages in pipeline order, those without a module left out (the vertex and fragment
// stages are always in).
std::vector<Stage> StagesOf(const DrawJob& job) {
    // The vertex module goes in unchecked, even when it is empty, so that a missing one is refused
    // later by MakeShader under its name instead of silently dropping the stage. The same holds
    // for the fragment module at the end.
    std::vector<Stage> stages{{&job.VertexModule, VK_SHADER_STAGE_VERTEX_BIT, "vertex module"}};
    if (!job.TessControlModule.empty()) {
        stages.push_back({&job.TessControlModule, VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, "tessellation control module"});
    }
    if (!job.TessEvaluationModule.empty()) {
        stages.push_back(
            {&job.TessEvaluationModule, VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, "tessellation evaluation module"});
    }
    if (!job.GeometryModule.empty()) {
        stages.push_back({&job.GeometryModule, VK_SHADER_STAGE_GEOMETRY_BIT, "geometry module"});
    }
    stages.push_back({&job.FragmentModule, VK_SHADER_STAGE_FRAGMENT_BIT, "fragment module"});
    return stages;
}

// Point lists come from the default branch, so a new Primitives value without a case of its own
// would be drawn as points.
VkPrimitiveTopology TopologyOf(Primitives primitives) {
    switch (primitives) {
        case Primitives::LineList: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case Primitives::TriangleList: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        case Primitives::PatchList: return VK_PRIMITIVE_TOPOLOGY_PATCH_LIST;
        default: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
    }
}

// Each result has four 32-bit components, thus 16 bytes. The vertex stride, the colour read-back
// size and the copies in Draw are written as 16 on the strength of that, so a format of another
// size here would break them all. Vertex attributes take their format from here too.
VkFormat TargetFormat(ComponentType type) {
    switch (type) {
        case ComponentType::Sint: return VK_FORMAT_R32G32B32A32_SINT;
        case ComponentType::Uint: return VK_FORMAT_R32G32B32A32_UINT;
        default: return VK_FORMAT_R32G32B32A32_SFLOAT;
    }
}

// An image the draw renders into, and the buffer it is read back into.
struct Target {
    // Both handles stay null until MakeTarget fills them; for a job without depth, Draw's depth
    // Target keeps them null and is never copied from.
    VkImage Image = VK_NULL_HANDLE;
    VkImageView View = VK_NULL_HANDLE;
    Vk::HostBuffer Readback;
};

// What the draw's inputs must hold before anything is made.
bool CheckJob(const VulkanCompute::Device& device, const DrawJob& job, std::string& error) {
    // Vulkan allows no image or framebuffer with a zero extent.
    if (job.Width == 0 || job.Height == 0) {
        error = "the targets have no pixels";
        return false;
    }
    // Either module makes the job count as tessellated. The comparison with the topology then
    // catches a patch list with no module and modules without a patch list, and the second half
    // catches one module alone. A patch list with only a control module, for example, gives true
    // on both sides of the comparison and is refused for its empty evaluation module.
    const bool tessellated = !job.TessControlModule.empty() || !job.TessEvaluationModule.empty();
    if (tessellated != (job.Topology == Primitives::PatchList) ||
        (tessellated && (job.TessControlModule.empty() || job.TessEvaluationModule.empty()))) {
        error = "a patch list needs both tessellation modules, and they need a patch list";
        return false;
    }
    // PatchControlPoints is checked only here, for tessellated jobs; for other topologies its
    // value does not matter, since MakePipeline then leaves the tessellation state out.
    if (tessellated && (job.PatchControlPoints == 0 || job.PatchControlPoints > device.Limits.maxTessellationPatchSize)) {
        error = "the device takes patches of 1 to " + std::to_string(device.Limits.maxTessellationPatchSize) +
                " control points, not " + std::to_string(job.PatchControlPoints);
        return false;
    }
    // When both stages are wanted and the device has neither, the message names tessellation.
    if ((tessellated && !device.Tessellation) || (!job.GeometryModule.empty() && !device.GeometryShaders)) {
        error = std::string("the Vulkan device has no ") + (tessellated && !device.Tessellation ? "tessellation" : "geometry") +
                " stage";
        return false;
    }
    // insert reports false for a location already in the set, so one condition covers both range
    // and repetition. The range matters beyond the device: MakePipeline shifts the output map by
    // four bits per location, at most 28 for location 7, and MakeRenderPass indexes its references
    // by location.
    std::set<int> locations;
    for (const ColorTarget& target : job.Targets) {
        if (target.Location < 0 || target.Location >= kMaxColorTargets || !locations.insert(target.Location).second) {
            error = "colour target location " + std::to_string(target.Location) + " is outside 0-7 or taken twice";
            return false;
        }
    }
    // Attribute locations are numbered apart from target locations, so the set starts afresh:
    // attribute 0 and target 0 may both exist.
    locations.clear();
    for (const VertexAttribute& attribute : job.Attributes) {
        if (attribute.Location < 0 || attribute.Location >= 32 || !locations.insert(attribute.Location).second) {
            error = "vertex attribute location " + std::to_string(attribute.Location) + " is outside 0-31 or taken twice";
            return false;
        }
        // The draw fetches VertexCount values from each attribute's buffer, so a shorter list
        // would be read past its end. A longer list is allowed; the surplus is uploaded but not
        // fetched.
        if (attribute.Values.size() < job.VertexCount) {
            error = "vertex attribute " + std::to_string(attribute.Location) + " holds " +
                    std::to_string(attribute.Values.size()) + " values for " + std::to_string(job.VertexCount) +
                    " vertices";
            return false;
        }
    }
    return true;
}

// A render pass clearing every target and leaving it ready to be copied: the colour targets by
// location (gaps unused), then the depth target.
bool MakeRenderPass(Vk::Run& run, const DrawJob& job, VkRenderPass& renderPass) {
    // Filled in the order of job.Targets with depth last, which is the order Draw uses for the
    // framebuffer's views and for the clear values.
    std::vector<VkAttachmentDescription> attachments;
    int locations = 0;
    // One more than the highest location, or 0 without colour targets. Targets at locations 0 and
    // 2 give three references, of which number 1 stays unused. The references are indexed by
    // location but hold attachment numbers, here 0 and 1.
    for (const ColorTarget& target : job.Targets) locations = std::max(locations, target.Location + 1);
    std::vector<VkAttachmentReference> colours(locations, {VK_ATTACHMENT_UNUSED, VK_IMAGE_LAYOUT_UNDEFINED});
    // Appends one attachment and returns the reference to it; the index is taken after the push,
    // hence the minus one.
    auto attachment = [&](VkFormat format, VkImageLayout layout) {
        VkAttachmentDescription description{};
        description.format = format;
        description.samples = VK_SAMPLE_COUNT_1_BIT;
        description.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        description.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        description.stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        description.stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        // The old contents may be discarded because the load operation clears them.
        description.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // The pass itself moves the image to the layout that copyOut names in its copy command, so
        // no barrier is recorded between the two. The two layouts must change together.
        description.finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        attachments.push_back(description);
        return VkAttachmentReference{static_cast<std::uint32_t>(attachments.size() - 1), layout};
    };
    for (const ColorTarget& target : job.Targets) {
        colours[target.Location] = attachment(TargetFormat(target.Type), VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    }
    // Declared outside the condition because the subpass keeps a pointer to it until
    // vkCreateRenderPass has run.
    VkAttachmentReference depth{};
    if (job.Depth) depth = attachment(VK_FORMAT_D32_SFLOAT, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL);
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = static_cast<std::uint32_t>(colours.size());
    subpass.pColorAttachments = colours.data();
    subpass.pDepthStencilAttachment = job.Depth ? &depth : nullptr;
    // The copies after the pass wait for the targets' writes.
    VkSubpassDependency after{};
    after.srcSubpass = 0;
    after.dstSubpass = VK_SUBPASS_EXTERNAL;
    // Colour is written at the colour output stage, while depth is written and stored as late as
    // the late fragment tests, so both stages have to be waited for before the transfer reads.
    after.srcStageMask = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT | VK_PIPELINE_STAGE_LATE_FRAGMENT_TESTS_BIT;
    after.dstStageMask = VK_PIPELINE_STAGE_TRANSFER_BIT;
    after.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT | VK_ACCESS_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT;
    after.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
    info.attachmentCount = static_cast<std::uint32_t>(attachments.size());
    info.pAttachments = attachments.data();
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    info.dependencyCount = 1;
    info.pDependencies = &after;
    const VkDevice device = run.Handle;
    FW_VK_CHECK(run, vkCreateRenderPass(device, &info, nullptr, &renderPass));
    // The clean-up captures the handle by value, so it does not depend on the caller's variable
    // still being there.
    const VkRenderPass made = renderPass;
    run.Later([device, made] { vkDestroyRenderPass(device, made, nullptr); });
    return true;
}

// The image of one target and its read-back buffer of `texelBytes` per pixel.
bool MakeTarget(Vk::Run& run, const DrawJob& job, VkFormat format, VkImageUsageFlags usage, VkImageAspectFlags aspect,
                std::uint32_t texelBytes, Target& target) {
    // The transfer source usage is added here for both kinds of target, because each is copied to
    // a buffer after the pass. texelBytes has to match the format: Draw passes 16 for the colour
    // formats and 4 for the 32-bit depth format.
    VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = format;
    info.extent = {job.Width, job.Height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = usage | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    // No buffer is made if the image fails. The braces widen the width first, so the byte count is
    // multiplied out in 64 bits.
    return run.MakeImage(info, VK_IMAGE_VIEW_TYPE_2D, aspect, target.Image, target.View) &&
           run.MakeBuffer(VkDeviceSize{job.Width} * job.Height * texelBytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                          target.Readback);
}

// The pipeline of both stages: one vertex buffer per attribute, the viewport over the targets, no
// culling, depth "less" with writes when there is a depth target, and each colour target writing
// the components that the fragment program writes.
bool MakePipeline(Vk::Run& run, const DrawJob& job, VkPipelineLayout layout, VkRenderPass renderPass,
                  VkPipeline& pipeline) {
    std::vector<VkPipelineShaderStageCreateInfo> stages;
    for (const Stage& stage : StagesOf(job)) {
        VkPipelineShaderStageCreateInfo info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        // The stage's name is there for the failure message: an empty fragment module is reported
        // as "the fragment module is not a whole number of SPIR-V words".
        if (!run.MakeShader(*stage.Module, stage.Name, info.module)) return false;
        info.stage = stage.Bit;
        info.pName = "main";
        stages.push_back(info);
    }

    std::vector<VkVertexInputBindingDescription> buffers;
    std::vector<VkVertexInputAttributeDescription> attributes;
    // The binding number is the attribute's place in the list, while the location is the one the
    // shader declares. A second attribute with location 3 is read from binding 1 into location 3.
    // Draw binds the vertex buffers in the same list order. The stride of 16 bytes is one
    // four-component value with nothing between vertices.
    for (std::uint32_t i = 0; i < job.Attributes.size(); i++) {
        buffers.push_back({i, 16, VK_VERTEX_INPUT_RATE_VERTEX});
        attributes.push_back({static_cast<std::uint32_t>(job.Attributes[i].Location), i,
                              TargetFormat(job.Attributes[i].Type), 0});
    }
    VkPipelineVertexInputStateCreateInfo vertexInput{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertexInput.vertexBindingDescriptionCount = static_cast<std::uint32_t>(buffers.size());
    vertexInput.pVertexBindingDescriptions = buffers.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    vertexInput.pVertexAttributeDescriptions = attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = TopologyOf(job.Topology);
    VkPipelineTessellationStateCreateInfo tessellation{VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO};
    tessellation.patchControlPoints = job.PatchControlPoints;
    // With a positive height, clip-space y of -1 is the top row, and depth runs from 0 to 1
    // unchanged. The scissor spans the same pixels, so it cuts nothing off within the targets.
    const VkViewport viewport{0, 0, static_cast<float>(job.Width), static_cast<float>(job.Height), 0, 1};
    const VkRect2D scissor{{0, 0}, {job.Width, job.Height}};
    VkPipelineViewportStateCreateInfo viewportState{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewportState.viewportCount = 1;
    viewportState.pViewports = &viewport;
    viewportState.scissorCount = 1;
    viewportState.pScissors = &scissor;
    VkPipelineRasterizationStateCreateInfo raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    // Must be set although most draws have no lines: a zero-filled width is invalid, and any value
    // but 1.0 needs a device feature.
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // Without a depth target both switches are off and the comparison has no effect. With one, a
    // fragment has to be nearer than DepthClear to be kept, so a fragment exactly at the clear
    // value is dropped along with its colour.
    depth.depthTestEnable = job.Depth ? VK_TRUE : VK_FALSE;
    depth.depthWriteEnable = job.Depth ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = VK_COMPARE_OP_LESS;
    // The same count as in MakeRenderPass: Vulkan wants as many blend states as the subpass has
    // colour references, gaps included.
    int locations = 0;
    for (const ColorTarget& target : job.Targets) locations = std::max(locations, target.Location + 1);
    std::vector<VkPipelineColorBlendAttachmentState> blends(locations);
    for (int location = 0; location < locations; location++) {
        // Four bits per location, lowest first, in the order red, green, blue, alpha, which
        // matches Vulkan's write mask bits. For a map of 0xF07, location 0 gets 7 and keeps its
        // cleared alpha, location 1 gets 0, and location 2 gets 0xF. Blending stays off because
        // the states are zero-filled.
        blends[location].colorWriteMask = (job.FragmentOutputMap >> (4 * location)) & 0xF;
    }
    VkPipelineColorBlendStateCreateInfo blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = static_cast<std::uint32_t>(blends.size());
    blend.pAttachments = blends.data();

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = static_cast<std::uint32_t>(stages.size());
    info.pStages = stages.data();
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    // Linked only for patch lists, the one topology for which CheckJob has checked the control
    // point count.
    info.pTessellationState = job.Topology == Primitives::PatchList ? &tessellation : nullptr;
    info.pViewportState = &viewportState;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.layout = layout;
    info.renderPass = renderPass;
    const VkDevice device = run.Handle;
    FW_VK_CHECK(run, vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline));
    const VkPipeline made = pipeline;
    run.Later([device, made] { vkDestroyPipeline(device, made, nullptr); });
    return true;
}

}  // namespace

// Returns false with a sentence in `error` on failure. The texels and depths of the job are
// written only after the submitted work has finished, so a failed draw leaves them as they were.
bool VulkanCompute::Draw(DrawJob& job, std::string& error) {
    if (!_device) {
        error = "no Vulkan device: " + _unavailable;
        return false;
    }
    if (!_device->Graphics) {
        error = "the Vulkan device's queue does not draw";
        return false;
    }
    // Comes before the first Vulkan object is made, because the steps below rely on what it has
    // established: distinct locations, enough vertex values and stages that the device has.
    if (!CheckJob(*_device, job, error)) return false;
    Vk::Run run(*_device, error);
    const VkDevice device = run.Handle;
    Vk::BoundResources bound;
    VkShaderStageFlags stageBits = 0;
    // Covers only the stages this job really has, so the resources are made visible to exactly
    // those.
    for (const Stage& stage : StagesOf(job)) stageBits |= stage.Bit;
    if (!bound.Bind(run, job, stageBits)) return false;

    // Runs parallel to job.Targets: element i belongs to the i-th listed target, whatever its
    // location. The copy back at the end relies on the same index.
    std::vector<Target> colours(job.Targets.size());
    std::vector<VkImageView> views;
    for (std::size_t i = 0; i < job.Targets.size(); i++) {
        if (!MakeTarget(run, job, TargetFormat(job.Targets[i].Type), VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                        VK_IMAGE_ASPECT_COLOR_BIT, 16, colours[i])) {
            return false;
        }
        views.push_back(colours[i].View);
    }
    Target depth;
    if (job.Depth) {
        if (!MakeTarget(run, job, VK_FORMAT_D32_SFLOAT, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT,
                        VK_IMAGE_ASPECT_DEPTH_BIT, 4, depth)) {
            return false;
        }
        // Pushed after the colour views because the depth attachment is the last one in the render
        // pass.
        views.push_back(depth.View);
    }
    VkRenderPass renderPass;
    if (!MakeRenderPass(run, job, renderPass)) return false;
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = renderPass;
    framebufferInfo.attachmentCount = static_cast<std::uint32_t>(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = job.Width;
    framebufferInfo.height = job.Height;
    framebufferInfo.layers = 1;
    VkFramebuffer framebuffer;
    FW_VK_CHECK(run, vkCreateFramebuffer(device, &framebufferInfo, nullptr, &framebuffer));
    run.Later([device, framebuffer] { vkDestroyFramebuffer(device, framebuffer, nullptr); });
    VkPipeline pipeline;
    // The pipeline takes its layout from the bound resources and is made for this render pass, so
    // both have to exist by now.
    if (!MakePipeline(run, job, bound.PipelineLayout, renderPass, pipeline)) return false;

    std::vector<Vk::HostBuffer> vertexBuffers(job.Attributes.size());
    std::vector<VkBuffer> vertexHandles;
    for (std::size_t i = 0; i < job.Attributes.size(); i++) {
        const auto& values = job.Attributes[i].Values;
        if (!run.MakeBuffer(values.size() * 16, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT, vertexBuffers[i])) return false;
        // An attribute may be empty when VertexCount is 0, and memcpy must not be given a null
        // source even for zero bytes.
        if (!values.empty()) std::memcpy(vertexBuffers[i].Mapped, values.data(), values.size() * 16);
        vertexHandles.push_back(vertexBuffers[i].Buffer);
    }

    VkCommandBuffer commands;
    if (!run.BeginCommands(commands)) return false;
    // Has to stay ahead of the render pass, inside which Vulkan allows no copy commands.
    bound.RecordUploads(commands, kShaderStages);
    std::vector<VkClearValue> clears;
    for (const ColorTarget& target : job.Targets) {
        VkClearValue clear{};
        // The clear value is moved as four raw words, not converted, so one path serves float,
        // signed and unsigned targets. A float target therefore needs the bit patterns of its
        // floats.
        std::memcpy(clear.color.uint32, target.Clear.data(), sizeof clear.color.uint32);
        clears.push_back(clear);
    }
    if (job.Depth) {
        VkClearValue clear{};
        // The depth format has no stencil part, so the 0 is only a filler.
        clear.depthStencil = {job.DepthClear, 0};
        clears.push_back(clear);
    }
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = renderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {job.Width, job.Height}};
    // Clear values are matched to attachments by number, not by location.
    begin.clearValueCount = static_cast<std::uint32_t>(clears.size());
    begin.pClearValues = clears.data();
    vkCmdBeginRenderPass(commands, &begin, VK_SUBPASS_CONTENTS_INLINE);
    vkCmdBindPipeline(commands, VK_PIPELINE_BIND_POINT_GRAPHICS, pipeline);
    bound.RecordBind(commands, VK_PIPELINE_BIND_POINT_GRAPHICS);
    // Vulkan refuses a bind of zero vertex buffers, and a job may draw without attributes.
    if (!vertexHandles.empty()) {
        const std::vector<VkDeviceSize> offsets(vertexHandles.size(), 0);
        vkCmdBindVertexBuffers(commands, 0, static_cast<std::uint32_t>(vertexHandles.size()), vertexHandles.data(),
                               offsets.data());
    }
    vkCmdDraw(commands, job.VertexCount, job.InstanceCount, 0, 0);
    vkCmdEndRenderPass(commands);
    // The zero row length and image height in the copy mean tightly packed rows, so pixel (x, y)
    // lands at texel y * Width + x of the buffer.
    auto copyOut = [&](const Target& target, VkImageAspectFlags aspect) {
        VkBufferImageCopy copy{};
        copy.imageSubresource = {aspect, 0, 0, 1};
        copy.imageExtent = {job.Width, job.Height, 1};
        vkCmdCopyImageToBuffer(commands, target.Image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.Readback.Buffer, 1,
                               &copy);
    };
    for (const Target& target : colours) copyOut(target, VK_IMAGE_ASPECT_COLOR_BIT);
    if (job.Depth) copyOut(depth, VK_IMAGE_ASPECT_DEPTH_BIT);
    bound.RecordReadbacks(commands, kShaderStages);
    // The mapped read-back memory holds the results only once this has returned true, so no copy
    // into the job may move above it.
    if (!run.SubmitAndWait(commands)) return false;

    // One factor is widened first so that the product is not cut to 32 bits.
    const std::size_t pixels = std::size_t{job.Width} * job.Height;
    for (std::size_t i = 0; i < job.Targets.size(); i++) {
        // Texels is resized to one element of four words per pixel, the 16 bytes per texel that
        // the read-back buffer was made with.
        job.Targets[i].Texels.resize(pixels);
        std::memcpy(job.Targets[i].Texels.data(), colours[i].Readback.Mapped, pixels * 16);
    }
    if (job.Depth) {
        // One 32-bit float per pixel, as the depth format stores it.
        job.Depths.resize(pixels);
        std::memcpy(job.Depths.data(), depth.Readback.Mapped, pixels * 4);
    }
    bound.CopyBack(job);
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Testing
