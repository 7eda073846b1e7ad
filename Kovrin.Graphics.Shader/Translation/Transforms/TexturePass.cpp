/*
 * Adapts texture operations to the host by inserting nodes around them, and in the last step by
 * replacing them. RunPass sends an operation through render scale correction first, then, for
 * samples, through coordinate normalisation and offset folding. Normalisation has to precede
 * folding, because folded offsets are fractions of the texture size and can only be added to
 * normalised coordinates. The steps find operands by position in the source list, so the order of
 * handle, coordinates, extras, offsets and bias is a contract they share. New nodes go in front of
 * the operation they serve, except the size corrections, which follow their query.
 */
#include "Kovrin.Graphics.Shader/Translation/Transforms/TexturePass.h"

#include <algorithm>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation::Transforms {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::TextureFlags;

namespace {

bool Has(TextureFlags flags, TextureFlags flag) { return (flags & flag) != TextureFlags::None; }
bool Has(SamplerType type, SamplerType flag) { return (type & flag) != SamplerType::None; }
// The mask strips the array, shadow and multisample bits, so a 2D array counts as 2D as well.
bool Is2D(SamplerType type) { return (type & SamplerType::Mask) == SamplerType::Texture2D; }

// In other stages the coordinates and sizes are left uncorrected.
bool SupportsRenderScale(ShaderStage stage) {
    return stage == ShaderStage::Compute || stage == ShaderStage::Vertex || stage == ShaderStage::Fragment;
}

// The texture (or image) operation's position among the descriptors whose scales the helpers read.
int GetScaleIndex(const ResourceManager& resourceManager, int binding, bool isImage) {
    if (!isImage) {
        return ResourceManager::FindDescriptorIndex(ResourceManager::GetDescriptors(resourceManager.UsedTextures, true),
                                                    binding);
    }
    // Images are numbered after the textures: with three textures counted, the image at index 1
    // gets scale index 4.
    const int textures = static_cast<int>(ResourceManager::GetDescriptors(resourceManager.UsedTextures, false).size());
    return textures +
           ResourceManager::FindDescriptorIndex(ResourceManager::GetDescriptors(resourceManager.UsedImages, true), binding);
}

// Whether the coordinates start after a handle or an array index (a bindless operation or an
// array of textures).
bool HasIndexSource(const ResourceManager& resourceManager, const IntermediateRepresentation::TextureOperation* texOp,
                    bool isImage) {
    return Has(texOp->Flags, TextureFlags::Bindless) || resourceManager.IsArrayOfTexturesOrImages(texOp->Binding, isImage);
}

// Gives back the inserted operation, so that a caller can use it as the next insertion point or as
// its result.
Operation* InsertBefore(IntermediateRepresentation::INode* node, Operation* operation) {
    node->List()->AddBefore(node, operation);
    return operation;
}

// Type, format, set and binding come from the original operation, so the new one addresses the
// same resource; the instruction, flags, index and operands are the caller's.
IntermediateRepresentation::TextureOperation* NewTexture(Instruction inst, const IntermediateRepresentation::TextureOperation* from,
                                                         TextureFlags flags, int index,
                                                         std::vector<IntermediateRepresentation::Operand*> dests,
                                                         const std::vector<IntermediateRepresentation::Operand*>& sources) {
    return IntermediateRepresentation::TextureOperation::New(inst, from->Type, from->Format, flags, from->Set,
                                                             from->Binding, index, dests, sources);
}

}  // namespace

IntermediateRepresentation::INode* TexturePass::RunPass(TransformContext context, INode* node) {
    if (IntermediateRepresentation::As<TextureOperation>(node) == nullptr) {
        return node;
    }
    // Without a function manager no helper can be called, so both scale corrections are skipped;
    // the steps below still run.
    if (context.HelperFunctionManager != nullptr) {
        node = InsertTexelFetchScale(*context.HelperFunctionManager, node, context.ResourceManager, context.Stage);
        node = InsertTextureSizeUnscale(*context.HelperFunctionManager, node, context.ResourceManager, context.Stage);
    }
    // The two steps above return the node they were given, so it still holds a TextureOperation
    // and the cast holds.
    if (static_cast<TextureOperation*>(node)->Inst == Instruction::TextureSample) {
        node = InsertCoordNormalization(context.HelperFunctionManager, node, context.ResourceManager,
                                        context.GpuAccessor, context.Stage);
        node = InsertCoordGatherBias(node, context.ResourceManager, context.GpuAccessor);
        node = InsertConstOffsets(node, context.ResourceManager, context.GpuAccessor, context.Stage);
    }
    return node;
}

// The conversion is placed before the node, so its result is ready for whatever is inserted there
// afterwards.
IntermediateRepresentation::Operand* TexturePass::GenerateI2f(INode* node, Operand* value) {
    Operand* result = OperandHelper::MakeLocal();
    InsertBefore(node, Operation::New(Instruction::ConvertS32ToFP32, result, {value}));
    return result;
}

IntermediateRepresentation::Operand* TexturePass::GenerateF2i(INode* node, Operand* value) {
    Operand* result = OperandHelper::MakeLocal();
    InsertBefore(node, Operation::New(Instruction::ConvertFP32ToS32, result, {value}));
    return result;
}

IntermediateRepresentation::INode* TexturePass::InsertTexelFetchScale(HelperFunctionManager& hfm, INode* node,
                                                                      ResourceManager& resourceManager,
                                                                      ShaderStage stage) {
    auto* texOp = static_cast<TextureOperation*>(node);
    const bool isImage = texOp->Inst == Instruction::ImageLoad;
    // Bindless operations and arrays of textures are excluded for two reasons: the scale index is
    // looked up by a single binding, and the loop below expects the coordinates to start at source
    // 0.
    if ((texOp->Inst != Instruction::TextureSample && !isImage) ||
        (!isImage && !Has(texOp->Flags, TextureFlags::IntCoords)) || Has(texOp->Flags, TextureFlags::Bindless) ||
        resourceManager.IsArrayOfTexturesOrImages(texOp->Binding, isImage) || !SupportsRenderScale(stage) ||
        !Is2D(texOp->Type)) {
        return node;
    }
    const int32_t helper = hfm.GetOrCreateFunctionId(HelperFunctionName::TexelFetchScale);
    const int scaleIndex = GetScaleIndex(resourceManager, texOp->Binding, isImage);
    const int coords = SamplerTypeExtensions::get_Dimensions(texOp->Type);
    // The loop covers the spatial coordinates alone. An array layer follows them in the source
    // list and must not be scaled.
    for (int i = 0; i < coords; i++) {
        Operand* scaled = OperandHelper::MakeLocal();
        std::vector<Operand*> sources{OperandHelper::MakeConstant(helper), texOp->GetSource(i),
                                      OperandHelper::MakeConstant(scaleIndex)};
        // In fragment shaders the helper takes one more argument, the number of the coordinate
        // component (0 for x, 1 for y).
        if (stage == ShaderStage::Fragment) {
            sources.push_back(OperandHelper::MakeConstant(i));
        }
        InsertBefore(node, Operation::New(Instruction::Call, 0, {scaled}, sources));
        texOp->SetSource(i, scaled);
    }
    return node;
}

IntermediateRepresentation::INode* TexturePass::InsertTextureSizeUnscale(HelperFunctionManager& hfm, INode* node,
                                                                         ResourceManager& resourceManager,
                                                                         ShaderStage stage) {
    auto* texOp = static_cast<TextureOperation*>(node);
    // Index 0 and 1 ask for width and height. Higher ones, such as the level count that
    // InsertNearestLevel asks for with 3, do not depend on the render scale.
    if (texOp->Inst != Instruction::TextureQuerySize || texOp->Index >= 2 ||
        Has(texOp->Flags, TextureFlags::Bindless) || resourceManager.IsArrayOfTexturesOrImages(texOp->Binding, false) ||
        !SupportsRenderScale(stage) || !Is2D(texOp->Type)) {
        return node;
    }
    const int32_t helper = hfm.GetOrCreateFunctionId(HelperFunctionName::TextureSizeUnscale);
    const int scaleIndex = GetScaleIndex(resourceManager, texOp->Binding, false);
    // Going backwards keeps the calls in destination order, because each one is inserted directly
    // behind the query and pushes the earlier ones further down.
    for (int d = texOp->DestsCount() - 1; d >= 0; d--) {
        Operand* size = texOp->GetDest(d);
        Operand* unscaled = OperandHelper::MakeLocal();
        // A copy is needed because SetSource changes the operand's uses, which would disturb a
        // loop running over them.
        const std::vector<INode*> readers(size->Uses.begin(), size->Uses.end());
        for (INode* reader : readers) {
            // A reader may use the size in several sources, so the search does not stop at the
            // first match.
            for (int i = 0; i < reader->SourcesCount(); i++) {
                if (reader->GetSource(i) == size) {
                    reader->SetSource(i, unscaled);
                }
            }
        }
        // The call is created after the readers were redirected. Were it among them, its own
        // source would become its own result.
        node->List()->AddAfter(node, Operation::New(Instruction::Call, 0, {unscaled},
                                                    {OperandHelper::MakeConstant(helper), size,
                                                     OperandHelper::MakeConstant(scaleIndex)}));
    }
    return node;
}

IntermediateRepresentation::INode* TexturePass::InsertCoordNormalization(HelperFunctionManager* hfm, INode* node,
                                                                         ResourceManager& resourceManager,
                                                                         IGpuAccessor& gpuAccessor, ShaderStage stage) {
    auto* texOp = static_cast<TextureOperation*>(node);
    // With a handle or array index in source 0, the coordinate positions used below would be off
    // by one.
    if (HasIndexSource(resourceManager, texOp, false)) {
        return node;
    }
    int cbufSlot = 0;
    int handle = 0;
    // The order of the tests matters: the lookup fills in the slot and handle that the last query
    // needs. Integer coordinates are texel positions already and must not be divided.
    if (!resourceManager.TryGetCbufSlotAndHandleForTexture(texOp->Binding, cbufSlot, handle) ||
        Has(texOp->Flags, TextureFlags::IntCoords) || gpuAccessor.QueryTextureCoordNormalized(handle, cbufSlot)) {
        return node;
    }
    // A cube has a width and a height to query but no third size, so the loop stops at two.
    const int count = (texOp->Type & SamplerType::Mask) == SamplerType::TextureCube
                          ? 2
                          : SamplerTypeExtensions::get_Dimensions(texOp->Type);
    for (int i = 0; i < count; i++) {
        Operand* size = OperandHelper::MakeLocal();
        // The constant source is the level: unnormalised coordinates are measured in texels of
        // level 0. For width 256, an x of 64 becomes 0.25.
        TextureOperation* query = NewTexture(Instruction::TextureQuerySize, texOp, texOp->Flags, i, {size},
                                             {OperandHelper::MakeConstant(0)});
        InsertBefore(node, query);
        // The added query is a new use of the texture, which the resource manager has to know
        // about.
        resourceManager.SetUsageFlagsForTextureQuery(texOp->Binding, texOp->Type);
        Operand* normalized = OperandHelper::MakeLocal();
        Operand* divisor = GenerateI2f(node, size);
        InsertBefore(node, Operation::New(Instruction::Divide | Instruction::FP32, normalized,
                                          {texOp->GetSource(i), divisor}));
        texOp->SetSource(i, normalized);
        // This must come after the conversion to float was inserted, since the step redirects the
        // readers that exist at that moment. Its call lands between the query and the conversion,
        // so the division uses the unscaled size.
        if (hfm != nullptr) {
            InsertTextureSizeUnscale(*hfm, query, resourceManager, stage);
        }
    }
    return node;
}

IntermediateRepresentation::INode* TexturePass::InsertCoordGatherBias(INode* node, ResourceManager&, IGpuAccessor&) {
    return node;
}

std::vector<IntermediateRepresentation::Operand*> TexturePass::InsertTextureBaseSize(INode* node,
                                                                                    const TextureOperation* texOp,
                                                                                    Operand* handle, int count) {
    std::vector<Operand*> sizes;
    for (int i = 0; i < count; i++) {
        Operand* size = OperandHelper::MakeLocal();
        std::vector<Operand*> sources;
        // A handle, where there is one, comes first in the source list, ahead of the level.
        if (handle != nullptr) sources.push_back(handle);
        sources.push_back(OperandHelper::MakeConstant(0));
        InsertBefore(node, NewTexture(Instruction::TextureQuerySize, texOp, texOp->Flags, i, {size}, sources));
        sizes.push_back(size);
    }
    return sizes;
}

IntermediateRepresentation::Operand* TexturePass::InsertDerivativesLod(INode* node, const TextureOperation* texOp,
                                                                        const std::vector<Operand*>& derivatives,
                                                                        Operand* handle, int count) {
    const std::vector<Operand*> sizes = InsertTextureBaseSize(node, texOp, handle, count);
    std::vector<Operand*> texels;
    // The sizes are integers, while the derivatives they multiply are floats.
    for (Operand* size : sizes) texels.push_back(GenerateI2f(node, size));
    auto fp32 = [node](Instruction inst, std::initializer_list<Operand*> sources) {
        Operand* result = OperandHelper::MakeLocal();
        InsertBefore(node, Operation::New(inst | Instruction::FP32, result, sources));
        return result;
    };
    // The squared length of each derivative in texels of level 0; the longer one sets the level.
    std::vector<Operand*> squares;
    // The derivatives lie in two runs of count values. For two coordinates, x uses entries 0 and 1
    // and y uses entries 2 and 3.
    for (int axis = 0; axis < 2; axis++) {
        Operand* sum = nullptr;
        for (int i = 0; i < count; i++) {
            Operand* texelsMoved = fp32(Instruction::Multiply,
                                        {derivatives[static_cast<size_t>(axis * count + i)], texels[static_cast<size_t>(i)]});
            Operand* square = fp32(Instruction::Multiply, {texelsMoved, texelsMoved});
            sum = sum == nullptr ? square : fp32(Instruction::Add, {sum, square});
        }
        squares.push_back(sum);
    }
    Operand* longest = fp32(Instruction::Maximum, {squares[0], squares[1]});
    // Halving the logarithm stands in for a square root, as log2(sqrt(v)) is log2(v) / 2. A
    // derivative of 1/64 along a width of 256 moves 4 texels: the square is 16, its log2 is 4, and
    // the level is 2.
    return fp32(Instruction::Multiply, {fp32(Instruction::LogarithmB2, {longest}), OperandHelper::MakeFloatConstant(0.5f)});
}

IntermediateRepresentation::Operand* TexturePass::InsertNearestLevel(INode* node, const TextureOperation* texOp,
                                                                      Operand* lod, Operand* handle) {
    Operand* levels = OperandHelper::MakeLocal();
    std::vector<Operand*> sources;
    if (handle != nullptr) sources.push_back(handle);
    sources.push_back(OperandHelper::MakeConstant(0));
    // Index 3 asks for the number of levels instead of a size.
    InsertBefore(node, NewTexture(Instruction::TextureQuerySize, texOp, texOp->Flags, 3, {levels}, sources));
    Operand* last = OperandHelper::MakeLocal();
    // Levels count from 0, so a texture with five levels has 4 as its last one.
    InsertBefore(node, Operation::New(Instruction::Add, last, {levels, OperandHelper::MakeConstant(-1)}));
    Operand* clamped = OperandHelper::MakeLocal();
    // Clamping comes before rounding, so the result cannot leave the range: with last level 4, a
    // lod of 7 becomes 4, then 3.5, then 4 again.
    InsertBefore(node, Operation::New(Instruction::Clamp | Instruction::FP32, clamped,
                                      {lod, OperandHelper::MakeFloatConstant(0.0f), GenerateI2f(node, last)}));
    // The nearest level, a half rounded down: ceil(lod - 0.5).
    Operand* lowered = OperandHelper::MakeLocal();
    // Examples: 1.5 is lowered to 1.0 and stays at level 1, 1.6 is lowered to 1.1 and goes up to
    // level 2, and 0 is lowered to -0.5 and gives level 0.
    InsertBefore(node, Operation::New(Instruction::Add | Instruction::FP32, lowered,
                                      {clamped, OperandHelper::MakeFloatConstant(-0.5f)}));
    Operand* nearest = OperandHelper::MakeLocal();
    InsertBefore(node, Operation::New(Instruction::Ceiling | Instruction::FP32, nearest, {lowered}));
    return GenerateF2i(node, nearest);
}

std::vector<IntermediateRepresentation::Operand*> TexturePass::InsertTextureLod(INode* node, const TextureOperation* texOp,
                                                                               const SampledLevel& sampled,
                                                                               Operand* handle, int count,
                                                                               ShaderStage stage) {
    // The sources of a level are tried in a fixed order: a named level, then derivatives, then the
    // fragment shader's own query. If none applies, lod stays null and level 0 is used.
    Operand* lod = sampled.Named;
    if (lod == nullptr && !sampled.Derivatives.empty()) {
        lod = InsertDerivativesLod(node, texOp, sampled.Derivatives, handle, count);
    } else if (lod == nullptr && stage == ShaderStage::Fragment) {
        // The query gives the level of detail within the texture's levels (x) and before any
        // clamping (y); a bias moves the latter.
        lod = OperandHelper::MakeLocal();
        InsertBefore(node, NewTexture(Instruction::Lod, texOp, texOp->Flags, sampled.Bias != nullptr ? 1 : 0, {lod},
                                      sampled.LevelSources));
        if (sampled.Bias != nullptr) {
            Operand* biased = OperandHelper::MakeLocal();
            InsertBefore(node, Operation::New(Instruction::Add | Instruction::FP32, biased, {lod, sampled.Bias}));
            lod = biased;
        }
    }
    std::vector<Operand*> sizes;
    // The level is worked out once and shared by the size queries below, so the sizes belong to
    // the same level.
    Operand* level = lod != nullptr ? InsertNearestLevel(node, texOp, lod, handle) : nullptr;
    for (int i = 0; i < count; i++) {
        Operand* size = OperandHelper::MakeLocal();
        std::vector<Operand*> sources;
        if (handle != nullptr) sources.push_back(handle);
        // Level 0 always exists: its number needs no rounding or clamping.
        sources.push_back(level != nullptr ? level : GenerateF2i(node, OperandHelper::MakeConstant(0)));
        InsertBefore(node, NewTexture(Instruction::TextureQuerySize, texOp, texOp->Flags, i, {size}, sources));
        sizes.push_back(size);
    }
    return sizes;
}

IntermediateRepresentation::INode* TexturePass::InsertConstOffsets(INode* node, ResourceManager& resourceManager,
                                                                   IGpuAccessor&, ShaderStage stage) {
    auto* texOp = static_cast<TextureOperation*>(node);
    const TextureFlags flags = texOp->Flags;
    const bool hasOffset = Has(flags, TextureFlags::Offset);
    const bool hasOffsets = Has(flags, TextureFlags::Offsets);
    if (!hasOffset && !hasOffsets) {
        return node;
    }

    // Step 2 and 3: the source groups.
    const int c = SamplerTypeExtensions::get_Dimensions(texOp->Type);
    // A single offset has one value for each coordinate and a set of four has four times that: 2
    // or 8 values for a 2D texture.
    const int o = hasOffset ? c : 4 * c;
    // A handle or array index shifts the positions of the later sources by one.
    const int h = HasIndexSource(resourceManager, texOp, false) ? 1 : 0;
    const bool isMultisample = Has(texOp->Type, SamplerType::Multisample);
    const bool isShadow = Has(texOp->Type, SamplerType::Shadow);
    const bool isGather = Has(flags, TextureFlags::Gather);
    // Counts the sources between coordinates and offsets: array layer, compare value, derivatives
    // for x and y, then a sample number or an explicit level, which share one slot.
    int a = (Has(texOp->Type, SamplerType::Array) ? 1 : 0) + (isShadow ? 1 : 0) +
            (Has(flags, TextureFlags::Derivatives) ? 2 * c : 0) +
            (isMultisample || Has(flags, TextureFlags::LodLevel) ? 1 : 0);
    // For a 2D array with depth compare and explicit level, without a handle, this is 0 + 2 + 3 =
    // 5: the offset takes sources 5 and 6, and a bias would be source 7.
    const int firstGroup = h + c + a;
    if (texOp->SourcesCount() < firstGroup + o) {
        return node;  // a layout this pass does not know: left to the back end
    }
    const auto sources = texOp->Sources();
    std::vector<Operand*> offsets(sources.begin() + firstGroup, sources.begin() + firstGroup + o);
    // The offsets lie behind the coordinates, so cutting them out leaves the positions of handle
    // and coordinates unchanged.
    std::vector<Operand*> kept(sources.begin(), sources.begin() + firstGroup);
    kept.insert(kept.end(), sources.begin() + firstGroup + o, sources.end());

    // Step 4: constant offsets stay.
    if (std::all_of(offsets.begin(), offsets.end(),
                    [](const Operand* offset) { return offset->Type == OperandType::Constant; })) {
        return node;
    }

    const std::vector<Operand*> dests(texOp->Dests().begin(), texOp->Dests().end());
    Operand* handle = h == 1 ? sources[0] : nullptr;
    // What picks the level the sample reads, whose texels the offsets move by: an explicit level,
    // or outside fragment shaders the bias, which the back end samples at there; the given
    // derivatives; in a fragment shader the pixel's own derivatives and the bias.
    SampledLevel sampled;
    // The level query gets the handle and the spatial coordinates, without array layer or compare
    // value.
    sampled.LevelSources.assign(sources.begin(), sources.begin() + h + c);
    // A bias directly follows the offsets. The count is checked so that a missing one gives null
    // instead of a read past the end.
    Operand* bias = Has(flags, TextureFlags::LodBias) && texOp->SourcesCount() > firstGroup + o
                        ? sources[firstGroup + o]
                        : nullptr;
    // In a multisample texture the slot before the offsets holds the sample number, which must not
    // be taken for a level.
    if (!isMultisample && Has(flags, TextureFlags::LodLevel)) {
        sampled.Named = sources[firstGroup - 1];
    } else if (Has(flags, TextureFlags::Derivatives)) {
        // Steps back from the offsets over the optional level slot and the derivatives. For plain
        // 2D with derivatives, firstGroup is 6 and first is 2, so sources 2 to 5 are taken.
        const int first = firstGroup - 2 * c - (isMultisample || Has(flags, TextureFlags::LodLevel) ? 1 : 0);
        sampled.Derivatives.assign(sources.begin() + first, sources.begin() + first + 2 * c);
    } else if (stage != ShaderStage::Fragment) {
        // May be null, in which case InsertTextureLod falls back to level 0.
        sampled.Named = bias;
    } else {
        sampled.Bias = bias;
    }
    // The offset flags must go together with the offset sources; otherwise the new operation would
    // announce sources it does not have.
    const TextureFlags newFlags = flags & ~(TextureFlags::Offset | TextureFlags::Offsets);
    INode* result;

    // Adds offset set number set to the coordinates as a fraction of the texture size: an offset
    // of 3 on a width of 64 adds 0.046875. The coordinate list is changed in place, starting
    // behind the handle.
    auto foldInto = [&](INode* position, std::vector<Operand*>& coords, int set, const std::vector<Operand*>& sizes) {
        for (int i = 0; i < c; i++) {
            Operand* fraction = OperandHelper::MakeLocal();
            Operand* moved = OperandHelper::MakeLocal();
            Operand* offset = GenerateI2f(position, offsets[static_cast<size_t>(set * c + i)]);
            Operand* size = GenerateI2f(position, sizes[static_cast<size_t>(i)]);
            InsertBefore(position, Operation::New(Instruction::Divide | Instruction::FP32, fraction, {offset, size}));
            InsertBefore(position, Operation::New(Instruction::Add | Instruction::FP32, moved,
                                                  {coords[static_cast<size_t>(h + i)], fraction}));
            coords[static_cast<size_t>(h + i)] = moved;
        }
    };

    if (isGather && hasOffsets && !hasOffset) {
        // Step 6: one gather per returned component, each taking the base texel of its offset set
        // (a depth-compare gather too: each compares its own texel).
        const std::vector<Operand*> sizes = InsertTextureBaseSize(node, texOp, handle, c);
        INode* position = node;
        size_t nextDest = 0;
        for (int k = 0; k < 4; k++) {
            // Index is a mask of the wanted components; an unwanted one needs no gather and has no
            // destination.
            if ((texOp->Index & (1 << k)) == 0) {
                continue;
            }
            // A fresh copy for each component keeps the offsets of one set from adding to those of
            // the set before.
            std::vector<Operand*> copy = kept;
            foldInto(position, copy, k, sizes);
            std::vector<Operand*> dest;
            // Destinations are packed without gaps: with mask 1010 in binary, component 1 takes
            // the first destination and component 3 the second.
            if (nextDest < dests.size()) dest.push_back(dests[nextDest++]);
            // Index 8 is the bit of component 3, the one in which a gather returns its base texel.
            position = InsertBefore(position, NewTexture(Instruction::TextureSample, texOp, newFlags, 8, dest, copy));
        }
        result = position;
    } else {
        // Step 7: the offsets move the coordinates.
        if (Has(flags, TextureFlags::IntCoords)) {
            for (int i = 0; i < c; i++) {
                Operand* moved = OperandHelper::MakeLocal();
                InsertBefore(node, Operation::New(Instruction::Add, moved,
                                                  {kept[static_cast<size_t>(h + i)], offsets[static_cast<size_t>(i)]}));
                kept[static_cast<size_t>(h + i)] = moved;
            }
        } else {
            // A gather takes its offsets in texels of level 0, while another sample needs the
            // sizes of the level it will read.
            const std::vector<Operand*> sizes = isGather ? InsertTextureBaseSize(node, texOp, handle, c)
                                                         : InsertTextureLod(node, texOp, sampled, handle, c, stage);
            foldInto(node, kept, 0, sizes);
        }
        // The replacement keeps Index and destinations, so readers of the results need no change.
        result = InsertBefore(node, NewTexture(Instruction::TextureSample, texOp, newFlags, texOp->Index, dests, kept));
    }

    // Step 8: the old operation goes, and stops counting as a reader of its sources.
    node->List()->Remove(node);
    for (int i = 0; i < texOp->SourcesCount(); i++) {
        texOp->SetSource(i, nullptr);
    }
    return result;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Transforms
