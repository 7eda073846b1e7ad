// Texture and image rows of the instruction table: samples, fetches, gathers, level-of-detail and
// size queries, storage image loads, stores and atomics.
//
// Every row reads its sources through one running cursor, so the order of the reads below is the
// order in which the IR lays the sources out (array indices first, then coordinates, then the
// operands of the flags).
//
// Validity: the image operands a flag asks for are kept only where the chosen instruction and the
// image's dimension accept them (see SampleOperands), and queries an image's type does not have
// (sample counts of single-sampled images, level counts of multisampled or buffer images) give
// their fixed value instead of an invalid instruction.

#include <array>
#include <bit>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/InstructionRows.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::TextureFlags;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using Translation::AggregateType;

namespace {

// The running source cursor of one texture operation.
struct SourceCursor {
    CodeGenContext& Context;
    AstTextureOperation* Operation;
    int Next = 0;

    SpvInstruction* Src(AggregateType type) {
        if (Next >= Operation->SourcesCount()) {
            throw IndexOutOfRangeException("Index was outside the bounds of the array.");
        }
        return Context.Get(type, Operation->GetSource(Next++));
    }
    // Whether the next source is a constant operand (read without advancing).
    bool NextIsConstant() const {
        if (Next >= Operation->SourcesCount()) {
            return false;
        }
        const AstOperand* operand = StructuredIr::As<AstOperand>(Operation->GetSource(Next));
        return operand != nullptr && operand->Type == IntermediateRepresentation::OperandType::Constant;
    }
};

AstTextureOperation* AsTexture(AstOperation* operation) {
    AstTextureOperation* texture = StructuredIr::As<AstTextureOperation>(operation);
    if (texture == nullptr) {
        throw ArgumentException("Unable to cast object of type \"AstOperation\" to type \"AstTextureOperation\".");
    }
    return texture;
}

bool Has(TextureFlags flags, TextureFlags flag) { return (flags & flag) != TextureFlags::None; }
bool Has(SamplerType type, SamplerType flag) { return (type & flag) != SamplerType::None; }

SpvInstruction* FloatVector(CodeGenContext& context, int count) {
    return context.TypeVector(context.TypeFP32(), LiteralInteger::From(count));
}
SpvInstruction* Vector(CodeGenContext& context, SpvInstruction* component, int count) {
    return context.TypeVector(component, LiteralInteger::From(count));
}
SpvInstruction* FloatConstant(CodeGenContext& context, float value) {
    return context.Constant(context.TypeFP32(), LiteralInteger::From(value));
}

// `count` sources read as `type` and combined into a vector of `vectorType`; a single source for
// a count of 1.
SpvInstruction* ReadVector(CodeGenContext& context, SourceCursor& cursor, AggregateType type,
                           SpvInstruction* componentType, int count) {
    if (count == 1) {
        return cursor.Src(type);
    }
    std::vector<SpvInstruction*> elements;
    for (int i = 0; i < count; i++) {
        elements.push_back(cursor.Src(type));
    }
    return context.CompositeConstruct(Vector(context, componentType, count), elements);
}

// The integer coordinates of a storage image: its dimensions plus the layer for arrays.
SpvInstruction* ReadImageCoordinates(CodeGenContext& context, SourceCursor& cursor, SamplerType type) {
    int count = SamplerTypeExtensions::get_Dimensions(type) + (Has(type, SamplerType::Array) ? 1 : 0);
    return ReadVector(context, cursor, AggregateType::S32, context.TypeS32(), count);
}

void MarkNonUniform(CodeGenContext& context, SpvInstruction* instruction) {
    if (!context.HostCapabilities.SupportsNonUniformDecoration) {
        return;
    }
    if (!context.NonUniformDeclared) {
        context.AddExtension("SPV_EXT_descriptor_indexing");
        context.AddCapability(Spv::Capability::ShaderNonUniform);
        context.AddCapability(Spv::Capability::SampledImageArrayNonUniformIndexing);
        context.AddCapability(Spv::Capability::StorageImageArrayNonUniformIndexing);
        context.NonUniformDeclared = true;
    }
    context.Decorate(instruction, Spv::Decoration::NonUniform);
}

// The sampled image of `declaration` (combined, or joined with its separate sampler), reading the
// texture's array index and then the sampler's.
SpvInstruction* GenerateSampledImageLoad(CodeGenContext& context, AstTextureOperation* texop,
                                         const SamplerDeclaration& declaration, SourceCursor& cursor) {
    SpvInstruction* image = declaration.Image;
    if (declaration.IsIndexed) {
        image = context.AccessChain(declaration.SampledImagePointerType, image, cursor.Src(AggregateType::S32));
        MarkNonUniform(context, image);
    }
    if (texop->SamplerBinding < 0) {
        SpvInstruction* result = context.Load(declaration.SampledImageType, image);
        if (declaration.IsIndexed) {
            MarkNonUniform(context, result);
        }
        return result;
    }
    SpvInstruction* texture = context.Load(declaration.ImageType, image);
    if (declaration.IsIndexed) {
        MarkNonUniform(context, texture);
    }
    const SamplerDeclaration& sampler = context.Samplers.At(texop->GetSamplerSetAndBinding());
    SpvInstruction* samplerPointer = sampler.Image;
    if (sampler.IsIndexed) {
        samplerPointer =
            context.AccessChain(sampler.SampledImagePointerType, samplerPointer, cursor.Src(AggregateType::S32));
        MarkNonUniform(context, samplerPointer);
    }
    SpvInstruction* samplerValue = context.Load(sampler.ImageType, samplerPointer);
    if (sampler.IsIndexed) {
        MarkNonUniform(context, samplerValue);
    }
    SpvInstruction* result = context.SampledImage(declaration.SampledImageType, texture, samplerValue);
    if (declaration.IsIndexed || sampler.IsIndexed) {
        MarkNonUniform(context, result);
    }
    return result;
}

// The plain image of a sampler declaration (the sampled image's image).
SpvInstruction* LoadPlainImage(CodeGenContext& context, AstTextureOperation* texop, SourceCursor& cursor,
                               const SamplerDeclaration*& declaration) {
    declaration = &context.Samplers.At(texop->GetTextureSetAndBinding());
    return context.Image(declaration->ImageType, GenerateSampledImageLoad(context, texop, *declaration, cursor));
}

// The components of `value` that `mask` selects: a shuffle for a vector `type`, else the lowest
// selected component.
SpvInstruction* GetSwizzledResult(CodeGenContext& context, SpvInstruction* value, AggregateType type, int32_t mask) {
    if ((type & AggregateType::ElementCountMask) != AggregateType::Invalid) {
        std::vector<LiteralInteger*> components;
        for (int i = 0; i < 4; i++) {
            if ((mask & (1 << i)) != 0) {
                components.push_back(LiteralInteger::From(i));
            }
        }
        return context.VectorShuffle(context.GetType(type), value, value, components);
    }
    const int component = std::countr_zero(static_cast<uint32_t>(mask)) & 3;
    return context.CompositeExtract(context.GetType(type), value, {LiteralInteger::From(component)});
}

// The image-operand words of a sample, a fetch or a gather, in mask bit order.
struct SampleOperands {
    SpvInstruction* Bias = nullptr;
    SpvInstruction* Lod = nullptr;
    SpvInstruction* Dx = nullptr;
    SpvInstruction* Dy = nullptr;
    SpvInstruction* Offset = nullptr;  // a constant vector (ConstOffset) or a computed one (Offset)
    bool OffsetIsConstant = true;
    SpvInstruction* Offsets = nullptr;  // the constant array of four offsets
    SpvInstruction* Sample = nullptr;

    enum class Kind { Implicit, Explicit, Fetch, Gather };

    // Drops what `kind` of instruction on an image of `dim` does not accept: bias only on implicit
    // samples; level and gradients only on explicit samples and fetches (one of them, gradients
    // first), and a fetch's level not on buffers or multisampled images; four offsets only on
    // gathers; offsets never on cubes; a sample index only on fetches.
    void KeepValidFor(Kind kind, Spv::Dim dim, bool multisample) {
        if (kind != Kind::Implicit) {
            Bias = nullptr;
        }
        if (kind == Kind::Implicit || kind == Kind::Gather) {
            Lod = nullptr;
            Dx = Dy = nullptr;
        }
        if (kind == Kind::Fetch) {
            Dx = Dy = nullptr;
            if (dim == Spv::Dim::Buffer || multisample) {
                Lod = nullptr;
            }
        } else {
            Sample = nullptr;
        }
        if (Dx != nullptr) {
            Lod = nullptr;
        }
        if (kind != Kind::Gather) {
            Offsets = nullptr;
        }
        if (dim == Spv::Dim::Cube) {
            Offset = nullptr;
            Offsets = nullptr;
        }
    }

    Spv::ImageOperandsMask Assemble(std::vector<SpvInstruction*>& words) const {
        uint32_t mask = 0;
        auto add = [&](uint32_t bit, SpvInstruction* value) {
            mask |= bit;
            words.push_back(value);
        };
        if (Bias != nullptr) add(0x1, Bias);
        if (Lod != nullptr) add(0x2, Lod);
        if (Dx != nullptr) {
            add(0x4, Dx);
            words.push_back(Dy);
        }
        if (Offset != nullptr) add(OffsetIsConstant ? 0x8 : 0x10, Offset);
        if (Offsets != nullptr) add(0x20, Offsets);
        if (Sample != nullptr) add(0x40, Sample);
        return static_cast<Spv::ImageOperandsMask>(mask);
    }
};

// An offset of `count` S32 components: constant sources make a constant (ConstOffset), any other
// source a computed vector (Offset), which the declared ImageGatherExtended capability allows.
SpvInstruction* AssembleOffsetVector(CodeGenContext& context, SourceCursor& cursor, int count, bool& isConstant) {
    std::vector<SpvInstruction*> elements;
    for (int i = 0; i < count; i++) {
        isConstant &= cursor.NextIsConstant();
        elements.push_back(cursor.Src(AggregateType::S32));
    }
    if (count == 1) {
        return elements[0];
    }
    SpvInstruction* type = Vector(context, context.TypeS32(), count);
    return isConstant ? context.ConstantComposite(type, elements) : context.CompositeConstruct(type, elements);
}

}  // namespace

OperationResult GenerateTextureSample(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};

    // Step 1: the flags.
    const TextureFlags flags = texop->Flags;
    const bool isGather = Has(flags, TextureFlags::Gather);
    const bool hasDerivatives = Has(flags, TextureFlags::Derivatives);
    const bool intCoords = Has(flags, TextureFlags::IntCoords);
    bool hasLodBias = Has(flags, TextureFlags::LodBias);
    bool hasLodLevel = Has(flags, TextureFlags::LodLevel);
    const bool hasOffset = Has(flags, TextureFlags::Offset);
    const bool hasOffsets = Has(flags, TextureFlags::Offsets);
    const bool isArray = Has(texop->Type, SamplerType::Array);
    const bool isMultisample = Has(texop->Type, SamplerType::Multisample);
    const bool isShadow = Has(texop->Type, SamplerType::Shadow);

    // Step 2: the sampled image.
    const SamplerDeclaration& declaration = context.Samplers.At(texop->GetTextureSetAndBinding());
    SpvInstruction* image = GenerateSampledImageLoad(context, texop, declaration, cursor);

    // Steps 3 to 5: the coordinates, the layer converted to float for float coordinates, and NaN
    // coordinates made 0.
    const int dims = SamplerTypeExtensions::get_Dimensions(texop->Type);
    const int pCount = isArray ? dims + 1 : dims;
    const AggregateType coordType = intCoords ? AggregateType::S32 : AggregateType::FP32;
    SpvInstruction* coords;
    if (pCount == 1) {
        coords = cursor.Src(coordType);
    } else {
        std::vector<SpvInstruction*> elements;
        for (int i = 0; i < pCount; i++) {
            if (isArray && i == dims) {
                SpvInstruction* layer = cursor.Src(AggregateType::S32);
                elements.push_back(intCoords ? layer : context.ConvertSToF(context.TypeFP32(), layer));
            } else {
                elements.push_back(cursor.Src(coordType));
            }
        }
        SpvInstruction* componentType = intCoords ? context.TypeS32() : context.TypeFP32();
        coords = context.CompositeConstruct(Vector(context, componentType, pCount), elements);
    }
    if (!intCoords) {
        SpvInstruction* floatType = pCount == 1 ? context.TypeFP32() : FloatVector(context, pCount);
        SpvInstruction* boolType = pCount == 1 ? context.TypeBool() : Vector(context, context.TypeBool(), pCount);
        SpvInstruction* zero = FloatConstant(context, 0.0f);
        if (pCount != 1) {
            std::vector<SpvInstruction*> zeros(static_cast<size_t>(pCount), zero);
            zero = context.ConstantComposite(floatType, zeros);
        }
        SpvInstruction* isNan = context.IsNan(boolType, coords);
        coords = context.Select(floatType, isNan, zero, coords);
    }

    // Step 6: the depth reference, quantised to 16 bits for array textures.
    SpvInstruction* dref = nullptr;
    if (isShadow) {
        dref = cursor.Src(AggregateType::FP32);
        if (isArray) {
            SpvInstruction* f = context.TypeFP32();
            dref = context.GlslFClamp(f, dref, FloatConstant(context, 0.0f), FloatConstant(context, 1.0f));
            dref = context.FMul(f, dref, FloatConstant(context, 65535.0f));
            dref = context.FAdd(f, dref, FloatConstant(context, 0.5f));
            dref = context.GlslFloor(f, dref);
            dref = context.FMul(f, dref, FloatConstant(context, std::bit_cast<float>(0x37800080u)));
        }
    }

    // Steps 7 to 10: gradients, sample or level, offsets, bias.
    SampleOperands operands;
    if (hasDerivatives) {
        operands.Dx = ReadVector(context, cursor, AggregateType::FP32, context.TypeFP32(), dims);
        operands.Dy = ReadVector(context, cursor, AggregateType::FP32, context.TypeFP32(), dims);
    }
    if (isMultisample) {
        operands.Sample = cursor.Src(AggregateType::S32);
    } else if (hasLodLevel) {
        operands.Lod = cursor.Src(coordType);
    }
    if (hasOffset) {
        operands.Offset = AssembleOffsetVector(context, cursor, dims, operands.OffsetIsConstant);
    } else if (hasOffsets) {
        std::array<SpvInstruction*, 4> offsets{};
        bool allConstant = true;
        for (auto& offset : offsets) {
            offset = AssembleOffsetVector(context, cursor, dims, allConstant);
        }
        // Four offsets are always constant 2D vectors; anything else cannot be expressed.
        if (allConstant && dims == 2) {
            SpvInstruction* arrayType =
                context.TypeArray(Vector(context, context.TypeS32(), 2), context.ConstantU32(4));
            operands.Offsets = context.ConstantComposite(arrayType, offsets);
        }
    }
    if (hasLodBias) {
        operands.Bias = cursor.Src(AggregateType::FP32);
    }

    // Step 11: implicit levels exist only in fragment shaders; elsewhere the sample is explicit.
    if (!isGather && !intCoords && !hasLodLevel && !isMultisample && !hasDerivatives &&
        context.Stage() != ShaderStage::Fragment) {
        operands.Lod = operands.Bias != nullptr ? operands.Bias : FloatConstant(context, 0.0f);
        operands.Bias = nullptr;
        hasLodBias = false;
        hasLodLevel = true;
    }

    // Step 12: the gathered component.
    SpvInstruction* component = nullptr;
    if (isGather && !isShadow) {
        component = cursor.Src(AggregateType::S32);
    }

    // Step 14: the texel type.
    const bool colorIsVector = isGather || !isShadow;
    SpvInstruction* texelComponent = declaration.ComponentType == AggregateType::U32   ? context.TypeU32()
                                     : declaration.ComponentType == AggregateType::S32 ? context.TypeS32()
                                                                                        : context.TypeFP32();
    SpvInstruction* texelType = colorIsVector ? Vector(context, texelComponent, 4) : texelComponent;

    // Steps 13, 15 and 16: the instruction and the operands it accepts.
    using Kind = SampleOperands::Kind;
    const Kind kind = intCoords                                               ? Kind::Fetch
                      : isGather                                              ? Kind::Gather
                      : hasDerivatives || hasLodLevel || operands.Lod != nullptr ? Kind::Explicit
                                                                              : Kind::Implicit;
    operands.KeepValidFor(kind, Declarations::GetDim(texop->Type), isMultisample);
    if (kind == Kind::Explicit && operands.Lod == nullptr && operands.Dx == nullptr) {
        operands.Lod = FloatConstant(context, 0.0f);
    }
    std::vector<SpvInstruction*> words;
    const Spv::ImageOperandsMask mask = operands.Assemble(words);

    SpvInstruction* texel;
    if (kind == Kind::Fetch) {
        // A fetch always gives four components, also from a depth texture.
        image = context.Image(declaration.ImageType, image);
        texel = context.ImageFetch(Vector(context, texelComponent, 4), image, coords, mask, words);
        if (!colorIsVector) {
            texel = context.CompositeExtract(texelComponent, texel, {LiteralInteger::From(0)});
        }
    } else if (kind == Kind::Gather) {
        texel = isShadow ? context.ImageDrefGather(texelType, image, coords, dref, mask, words)
                         : context.ImageGather(texelType, image, coords, component, mask, words);
    } else if (isShadow) {
        texel = kind == Kind::Explicit ? context.ImageSampleDrefExplicitLod(texelType, image, coords, dref, mask, words)
                                       : context.ImageSampleDrefImplicitLod(texelType, image, coords, dref, mask, words);
    } else {
        texel = kind == Kind::Explicit ? context.ImageSampleExplicitLod(texelType, image, coords, mask, words)
                                       : context.ImageSampleImplicitLod(texelType, image, coords, mask, words);
    }

    // Steps 17 and 18: integer texels as float bits, and the selected components.
    if (declaration.ComponentType == AggregateType::U32 || declaration.ComponentType == AggregateType::S32) {
        texel = context.Bitcast(colorIsVector ? FloatVector(context, 4) : context.TypeFP32(), texel);
    }
    const AggregateType resultType = texop->GetVectorType(AggregateType::FP32);
    if (!colorIsVector) {
        // A depth comparison gives one value, which every component the operation asks for
        // receives (a single component is the value itself, whichever it is).
        if (resultType == AggregateType::FP32) {
            return {texel, AggregateType::FP32};
        }
        const auto count = static_cast<size_t>(std::popcount(static_cast<uint32_t>(texop->Index)));
        return {context.CompositeConstruct(context.GetType(resultType), std::vector<SpvInstruction*>(count, texel)),
                resultType};
    }
    return {GetSwizzledResult(context, texel, resultType, texop->Index), resultType};
}

OperationResult GenerateLod(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    const SamplerDeclaration& declaration = context.Samplers.At(texop->GetTextureSetAndBinding());
    SpvInstruction* image = GenerateSampledImageLoad(context, texop, declaration, cursor);
    const int dims = SamplerTypeExtensions::get_Dimensions(texop->Type);
    SpvInstruction* coords = ReadVector(context, cursor, AggregateType::FP32, context.TypeFP32(), dims);
    // Level-of-detail queries need derivatives, which only fragment shaders have; elsewhere every
    // sample uses level 0, and so does the answer.
    if (context.Stage() != ShaderStage::Fragment) {
        return {FloatConstant(context, 0.0f), AggregateType::FP32};
    }
    SpvInstruction* lod = context.ImageQueryLod(FloatVector(context, 2), image, coords);
    SpvInstruction* result =
        context.CompositeExtract(context.TypeFP32(), lod, {LiteralInteger::From(texop->Index & 1)});
    return {result, AggregateType::FP32};
}

OperationResult GenerateTextureQuerySamples(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    const SamplerDeclaration* declaration = nullptr;
    SpvInstruction* image = LoadPlainImage(context, texop, cursor, declaration);
    // Only multisampled 2D images have a sample count; every other image holds one sample.
    if (!Has(texop->Type, SamplerType::Multisample) || Declarations::GetDim(texop->Type) != Spv::Dim::Dim2D) {
        return {context.ConstantS32(1), AggregateType::S32};
    }
    return {context.ImageQuerySamples(context.TypeS32(), image), AggregateType::S32};
}

OperationResult GenerateTextureQuerySize(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    const SamplerDeclaration* declaration = nullptr;
    SpvInstruction* image = LoadPlainImage(context, texop, cursor, declaration);

    const SamplerType type = context.SamplersTypes.At(texop->GetTextureSetAndBinding());
    const bool isBuffer = (type & SamplerType::Mask) == SamplerType::TextureBuffer;
    const bool isMultisample = Has(type, SamplerType::Multisample);

    // Level counts exist for images with mipmaps; multisampled and buffer images have one level.
    if (texop->Index == 3) {
        if (isBuffer || isMultisample) {
            return {context.ConstantS32(1), AggregateType::S32};
        }
        return {context.ImageQueryLevels(context.TypeS32(), image), AggregateType::S32};
    }

    const int dims = (type & SamplerType::Mask) == SamplerType::TextureCube ? 2 : SamplerTypeExtensions::get_Dimensions(type);
    // A buffer has a single size component, array or not.
    const int components = !isBuffer && Has(type, SamplerType::Array) ? dims + 1 : dims;
    SpvInstruction* sizeType = components == 1 ? context.TypeS32() : Vector(context, context.TypeS32(), components);
    SpvInstruction* size;
    if (isMultisample || isBuffer) {
        size = context.ImageQuerySize(sizeType, image);
    } else {
        if (cursor.Next >= texop->SourcesCount()) {
            throw IndexOutOfRangeException("Index was outside the bounds of the array.");
        }
        SpvInstruction* lod = context.Get(AggregateType::S32, texop->GetSource(cursor.Next));
        size = context.ImageQuerySizeLod(sizeType, image, lod);
    }
    if (components > 1) {
        if (texop->Index >= components) {
            return {context.ConstantS32(0), AggregateType::S32};
        }
        size = context.CompositeExtract(context.TypeS32(), size, {LiteralInteger::From(texop->Index)});
    }
    return {size, AggregateType::S32};
}

namespace {

// The storage image of an image operation: its variable (array element for indexed arrays) and
// the declaration.
SpvInstruction* ImagePointer(CodeGenContext& context, AstTextureOperation* texop, SourceCursor& cursor,
                             const ImageDeclaration*& declaration) {
    declaration = &context.Images.At(texop->GetTextureSetAndBinding());
    SpvInstruction* image = declaration->Image;
    if (declaration->IsIndexed) {
        image = context.AccessChain(declaration->ImagePointerType, image, cursor.Src(AggregateType::S32));
        MarkNonUniform(context, image);
    }
    return image;
}

SpvInstruction* LoadImage(CodeGenContext& context, AstTextureOperation* texop, SourceCursor& cursor) {
    const ImageDeclaration* declaration = nullptr;
    SpvInstruction* pointer = ImagePointer(context, texop, cursor, declaration);
    SpvInstruction* loaded = context.Load(declaration->ImageType, pointer);
    if (declaration->IsIndexed) {
        MarkNonUniform(context, loaded);
    }
    return loaded;
}

SpvInstruction* ZeroOf(CodeGenContext& context, AggregateType type) {
    switch (type) {
        case AggregateType::S32: return context.ConstantS32(0);
        case AggregateType::U32: return context.ConstantU32(0);
        default: return FloatConstant(context, 0.0f);
    }
}

}  // namespace

OperationResult GenerateImageLoad(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    const AggregateType componentType = TextureFormatExtensions::GetComponentType(texop->Format);
    SpvInstruction* image = LoadImage(context, texop, cursor);
    SpvInstruction* coords = ReadImageCoordinates(context, cursor, texop->Type);
    SpvInstruction* texel = context.ImageRead(Vector(context, context.GetType(componentType), 4), image, coords);
    const AggregateType resultType = texop->GetVectorType(componentType);
    return {GetSwizzledResult(context, texel, resultType, texop->Index), resultType};
}

OperationResult GenerateImageStore(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    SpvInstruction* image = LoadImage(context, texop, cursor);
    SpvInstruction* coords = ReadImageCoordinates(context, cursor, texop->Type);
    const AggregateType componentType = TextureFormatExtensions::GetComponentType(texop->Format);
    std::array<SpvInstruction*, 4> components{};
    for (auto& component : components) {
        component = cursor.Next < texop->SourcesCount() ? cursor.Src(componentType) : ZeroOf(context, componentType);
    }
    SpvInstruction* texel =
        context.CompositeConstruct(Vector(context, context.GetType(componentType), 4), components);
    context.ImageWrite(image, coords, texel);
    return OperationResult::Invalid();
}

OperationResult GenerateImageAtomic(CodeGenContext& context, AstOperation* operation) {
    AstTextureOperation* texop = AsTexture(operation);
    SourceCursor cursor{context, texop};
    const AggregateType componentType = TextureFormatExtensions::GetComponentType(texop->Format);
    SpvInstruction* valueType = context.GetType(componentType);
    SpvInstruction* pointerType = context.TypePointer(Spv::StorageClass::Image, valueType);
    const ImageDeclaration* declaration = nullptr;
    SpvInstruction* image = ImagePointer(context, texop, cursor, declaration);
    SpvInstruction* coords = ReadImageCoordinates(context, cursor, texop->Type);
    SpvInstruction* value = cursor.Src(componentType);
    SpvInstruction* pointer = context.ImageTexelPointer(pointerType, image, coords, context.ConstantU32(0));
    SpvInstruction* scope = context.ConstantU32(1);
    SpvInstruction* semantics = context.ConstantU32(0);
    const bool isSigned = componentType == AggregateType::S32;

    SpvInstruction* result;
    switch (texop->Flags & TextureFlags::AtomicMask) {
        case TextureFlags::Minimum:
            result = isSigned ? context.AtomicSMin(valueType, pointer, scope, semantics, value)
                              : context.AtomicUMin(valueType, pointer, scope, semantics, value);
            break;
        case TextureFlags::Maximum:
            result = isSigned ? context.AtomicSMax(valueType, pointer, scope, semantics, value)
                              : context.AtomicUMax(valueType, pointer, scope, semantics, value);
            break;
        case TextureFlags::Increment: result = context.AtomicIIncrement(valueType, pointer, scope, semantics); break;
        case TextureFlags::Decrement: result = context.AtomicIDecrement(valueType, pointer, scope, semantics); break;
        case TextureFlags::BitwiseAnd: result = context.AtomicAnd(valueType, pointer, scope, semantics, value); break;
        case TextureFlags::BitwiseOr: result = context.AtomicOr(valueType, pointer, scope, semantics, value); break;
        case TextureFlags::BitwiseXor: result = context.AtomicXor(valueType, pointer, scope, semantics, value); break;
        case TextureFlags::Swap: result = context.AtomicExchange(valueType, pointer, scope, semantics, value); break;
        case TextureFlags::CAS: {
            SpvInstruction* replacement = cursor.Src(componentType);
            result = context.AtomicCompareExchange(valueType, pointer, scope, semantics, semantics, replacement, value);
            break;
        }
        default: result = context.AtomicIAdd(valueType, pointer, scope, semantics, value); break;
    }
    return {result, componentType};
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv::Rows
