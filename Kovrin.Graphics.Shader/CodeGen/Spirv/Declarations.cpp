// Resource declarations (buffers, memories, textures, images) and each function's parameters and
// locals.

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Declarations.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"
#include "Kovrin.Graphics.Shader/Translation/AggregateTypeExtensions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::Instruction;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using StructuredIr::BufferDefinition;
using StructuredIr::IAstNode;
using StructuredIr::MemoryDefinition;
using Translation::AggregateType;

namespace {

// Only when HostApi is 1 does a resource keep its own set number. For other values everything
// lands in set 0, so there the binding number alone has to tell resources apart.
int32_t DescriptorSet(const CodeGenContext& context, int32_t set) { return context.HostApi == 1 ? set : 0; }

// Only the emitted decoration goes through DescriptorSet; the sampler and image maps in the
// context stay keyed by the original set. With HostApi 0, a texture at set 2, binding 5 is
// decorated as set 0, binding 5, yet is still looked up under {2, 5}.
void DecorateBinding(CodeGenContext& context, SpvInstruction* variable, int32_t set, int32_t binding) {
    context.Decorate(variable, Spv::Decoration::DescriptorSet,
                     LiteralInteger::From(DescriptorSet(context, set)));
    context.Decorate(variable, Spv::Decoration::Binding, LiteralInteger::From(binding));
}

// The base alignment of a buffer member of `type`: its element size for a scalar, twice that for a
// two-component vector, four times that for three or four components (the same for an array of
// them).
int BaseAlignment(AggregateType type) {
    const int elementSize = Translation::AggregateTypeExtensions::GetSizeInBytes(type & AggregateType::ElementTypeMask);
    // With 4-byte elements this gives 4 for a scalar, 8 for two components and 16 for three or
    // four. A three-component vector therefore aligns like a four-component one although it holds
    // only 12 bytes of data.
    switch (type & AggregateType::ElementCountMask) {
        case AggregateType::Vector2: return elementSize * 2;
        case AggregateType::Vector3:
        case AggregateType::Vector4: return elementSize * 4;
        default: return elementSize;
    }
}

// Integer division drops the remainder after the value has been pushed up by alignment - 1:
// AlignUp(20, 16) is 35 / 16 * 16 = 32, and AlignUp(32, 16) stays 32. The alignment must be
// positive but need not be a power of two.
int AlignUp(int value, int alignment) { return (value + alignment - 1) / alignment * alignment; }

// Each member starts at the running offset rounded up to its alignment: its base alignment, and at
// least 16 bytes under std140 rules (which also round every member's size to 16); std430 members
// keep their size rounded to 4. An array's stride is its element's size rounded up to that
// alignment.
void DeclareBuffers(CodeGenContext& context, const Kovrin::Common::OrderedMap<int32_t, BufferDefinition>& buffers,
                    bool isStorage) {
    // Equal types share one id (a repeated request gives another object with that id).
    std::unordered_set<int32_t> decorated;
    // Offsets restart at 0 for each buffer. The member types and offsets are filled in step, so
    // index i in both lists is member i of the struct, which the Offset decorations further down
    // depend on.
    for (const auto& entry : buffers) {
        const BufferDefinition& buffer = entry.Value;
        const int sizeAlignment = buffer.Layout == 0 ? 16 : 4;
        std::vector<SpvInstruction*> memberTypes;
        std::vector<int> offsets;
        int offset = 0;
        // Take a 4-byte scalar, a 12-byte three-component vector and another 4-byte scalar. With a
        // size alignment of 4 they start at 0, 16 and 28, the last scalar filling the vector's
        // fourth slot. With 16 each member is padded to 16 bytes and they start at 0, 16 and 32.
        for (const auto& field : buffer.Type.Fields) {
            const int alignment = std::max(BaseAlignment(field.Type), sizeAlignment);
            const int size = AlignUp(Translation::AggregateTypeExtensions::GetSizeInBytes(field.Type), sizeAlignment);
            SpvInstruction* memberType = context.GetType(field.Type, field.ArrayLength);
            memberTypes.push_back(memberType);
            offset = AlignUp(offset, alignment);
            offsets.push_back(offset);
            if ((field.Type & AggregateType::Array) != AggregateType::Invalid) {
                // With 4-byte scalar elements the stride is 16 under the 16-byte rules and 4
                // otherwise; elements of 12 bytes aligned to 16 get a stride of 16 in both cases.
                // An array of length 0 adds nothing to the running offset, so a member placed
                // after it would overlap it.
                const int stride = AlignUp(size, alignment);
                if (decorated.insert(memberType->Id).second) {
                    context.Decorate(memberType, Spv::Decoration::ArrayStride, LiteralInteger::From(stride));
                }
                offset += stride * field.ArrayLength;
            } else {
                offset += size;
            }
        }
        SpvInstruction* structType = context.TypeStruct(false, memberTypes);
        if (decorated.insert(structType->Id).second) {
            // Both kinds of buffer use the Uniform storage class below, so this decoration on the
            // struct is what makes one a storage buffer and the other a uniform buffer.
            context.Decorate(structType, isStorage ? Spv::Decoration::BufferBlock : Spv::Decoration::Block);
            // SPIR-V derives no layout by itself: each member of a block struct needs an explicit
            // Offset, given by member index, and these must match the layout the host uses to fill
            // the buffer.
            for (size_t i = 0; i < offsets.size(); ++i) {
                context.MemberDecorate(structType, LiteralInteger::From(static_cast<int32_t>(i)),
                                       Spv::Decoration::Offset, LiteralInteger::From(offsets[i]));
            }
        }
        SpvInstruction* pointerType = context.TypePointer(Spv::StorageClass::Uniform, structType);
        SpvInstruction* variable = context.Variable(pointerType, Spv::StorageClass::Uniform);
        context.Name(variable, buffer.Name);
        DecorateBinding(context, variable, buffer.Set, buffer.Binding);
        context.AddGlobalVariable(variable);
        (isStorage ? context.StorageBuffers : context.ConstantBuffers).Set(buffer.Binding, variable);
    }
}

// Memories have no descriptor, so unlike the buffers they get neither a set nor a binding. The
// result is recorded under the same key as the definition, and the caller picks the storage class
// and the map that go together.
void DeclareMemories(CodeGenContext& context, const Kovrin::Common::OrderedMap<int32_t, MemoryDefinition>& memories,
                     Kovrin::Common::OrderedMap<int32_t, SpvInstruction*>& declared, Spv::StorageClass storageClass) {
    for (const auto& entry : memories) {
        SpvInstruction* type = context.GetType(entry.Value.Type, entry.Value.ArrayLength);
        // The storage class appears both in the pointer type and on the variable, and SPIR-V
        // requires the two to agree; passing the one parameter to both keeps them so.
        SpvInstruction* pointerType = context.TypePointer(storageClass, type);
        SpvInstruction* variable = context.Variable(pointerType, storageClass);
        context.AddGlobalVariable(variable);
        declared.Set(entry.Key, variable);
    }
}

// The pointer type of a resource variable: a runtime array for length 0, the element's own pointer
// for 1, a sized array otherwise.
SpvInstruction* ResourcePointerType(CodeGenContext& context, SpvInstruction* elementType,
                                    SpvInstruction* elementPointerType, int32_t arrayLength) {
    if (arrayLength == 0) {
        return context.TypePointer(Spv::StorageClass::UniformConstant, context.TypeRuntimeArray(elementType));
    }
    if (arrayLength == 1) {
        // A single resource is no array at all: its variable already points to the element, so no
        // index is needed to reach it. Callers record this as ArrayLength != 1 in the declaration.
        return elementPointerType;
    }
    // OpTypeArray takes its length as the id of a constant, not as a literal number, so the U32
    // constant has to exist before the array type.
    SpvInstruction* length = context.Constant(context.TypeU32(), LiteralInteger::From(arrayLength));
    return context.TypePointer(Spv::StorageClass::UniformConstant, context.TypeArray(elementType, length));
}

// Turns the flag bits of the sampler type into the 0 or 1 operands of OpTypeImage, in the order
// that instruction defines: depth, arrayed, multisampled. `sampled` follows them: 1 for an image
// used with a sampler, 2 for a storage image.
SpvInstruction* ImageType(CodeGenContext& context, SpvInstruction* sampledType, SamplerType type, Spv::Dim dim,
                          int32_t sampled, Spv::ImageFormat format) {
    return context.TypeImage(sampledType, dim, LiteralInteger::From((type & SamplerType::Shadow) != SamplerType::None),
                             LiteralInteger::From((type & SamplerType::Array) != SamplerType::None),
                             LiteralInteger::From((type & SamplerType::Multisample) != SamplerType::None),
                             LiteralInteger::From(sampled), format);
}

// One-dimensional textures need Sampled1D, added once after all textures.
void DeclareSamplers(CodeGenContext& context) {
    bool oneDimensional = false;
    for (const auto& entry : context.Properties.Textures) {
        const TextureDefinition& texture = entry.Value;
        // SamplerType::None marks a standalone sampler, which has no texel format to ask for a
        // component type; FP32 stands in for it.
        AggregateType componentType = texture.Type != SamplerType::None
                                          ? TextureFormatExtensions::GetComponentType(texture.Format)
                                          : AggregateType::FP32;
        SpvInstruction* sampledType;
        if (componentType == AggregateType::U32) {
            sampledType = context.TypeU32();
        } else if (componentType == AggregateType::S32) {
            sampledType = context.TypeS32();
        } else {
            // Component types other than U32 and S32 are sampled as FP32. The variable is
            // overwritten too, so that the declaration stored below names the type the image
            // really returns.
            sampledType = context.TypeFP32();
            componentType = AggregateType::FP32;
        }
        SpvInstruction* imageType;
        SpvInstruction* sampledImageType;
        if (texture.Type != SamplerType::None) {
            Spv::Dim dim;
            try {
                // An unusable base type surfaces here as InvalidOperationException with the
                // message unchanged, whereas DeclareImages lets the ArgumentException of the same
                // call through.
                dim = Declarations::GetDim(texture.Type);
            } catch (const ArgumentException& failure) {
                throw InvalidOperationException(failure.message());
            }
            oneDimensional |= dim == Spv::Dim::Dim1D;
            // The format stays Unknown because a sampled image does not need one in the shader;
            // only the component type of the texture's format matters, through the sampled type.
            imageType = ImageType(context, sampledType, texture.Type, dim, 1, Spv::ImageFormat::Unknown);
            sampledImageType = context.TypeSampledImage(imageType);
        } else {
            // For a standalone sampler both type pointers are the sampler type, so the choice on
            // Separate below gives the same result either way.
            imageType = context.TypeSampler();
            sampledImageType = imageType;
        }
        // A separate texture is declared as a bare image, to be joined with a sampler where it is
        // used; otherwise the variable holds image and sampler combined. Both types are stored in
        // the declaration whichever one the variable has.
        SpvInstruction* elementType = texture.Separate ? imageType : sampledImageType;
        SpvInstruction* elementPointerType = context.TypePointer(Spv::StorageClass::UniformConstant, elementType);
        SpvInstruction* pointerType = ResourcePointerType(context, elementType, elementPointerType, texture.ArrayLength);
        SpvInstruction* variable = context.Variable(pointerType, Spv::StorageClass::UniformConstant);
        const SetBindingPair key{texture.Set, texture.Binding};
        // The last field is true for length 0 as well as for lengths above 1, that is, whenever
        // the variable points to an array and an element must be selected first. The stored
        // element pointer type is the one such a selection yields.
        context.Samplers.Set(key, SamplerDeclaration{imageType, sampledImageType, elementPointerType, variable,
                                                     componentType, texture.ArrayLength != 1});
        context.SamplersTypes.Set(key, texture.Type);
        context.Name(variable, texture.Name);
        DecorateBinding(context, variable, texture.Set, texture.Binding);
        context.AddGlobalVariable(variable);
    }
    if (oneDimensional) {
        context.AddCapability(Spv::Capability::Sampled1D);
    }
}

// Adds to `read` the image of every image load below `node`.
void CollectImageReads(const IAstNode* node, std::unordered_set<SetBindingPair>& read) {
    // A null node ends the walk, so a block without a condition can be passed on unchecked.
    if (node == nullptr) {
        return;
    }
    if (const AstBlock* block = StructuredIr::As<AstBlock>(node)) {
        // The condition is not among the block's children, so it is walked separately; an image
        // load that appears only in a loop or branch condition would otherwise be missed.
        CollectImageReads(block->Condition(), read);
        for (const IAstNode* child : *block) {
            CollectImageReads(child, read);
        }
    } else if (const AstAssignment* assignment = StructuredIr::As<AstAssignment>(node)) {
        CollectImageReads(assignment->Source(), read);
    } else if (const AstOperation* operation = StructuredIr::As<AstOperation>(node)) {
        // A texture operation is an operation too, so this test sits inside the general case. Op
        // reduces the instruction to its plain opcode first, so that flag bits do not hide an
        // ImageLoad.
        if (const AstTextureOperation* texture = StructuredIr::As<AstTextureOperation>(node);
            texture != nullptr && IntermediateRepresentation::InstructionExtensions::Op(texture->Inst) ==
                                      Instruction::ImageLoad) {
            read.insert(texture->GetTextureSetAndBinding());
        }
        // The sources are walked even for an image load, since its coordinates may themselves
        // contain another load.
        for (int i = 0; i < operation->SourcesCount(); ++i) {
            CollectImageReads(operation->GetSource(i), read);
        }
    }
}

// The storage formats every shader may name; the others need StorageImageExtendedFormats.
bool IsBasicStorageFormat(Spv::ImageFormat format) {
    using F = Spv::ImageFormat;
    // Unknown counts as basic because it is covered by the two WithoutFormat capabilities instead,
    // which DeclareImages decides on separately.
    switch (format) {
        case F::Unknown: case F::Rgba32f: case F::Rgba16f: case F::R32f: case F::Rgba8: case F::Rgba8Snorm:
        case F::Rgba32i: case F::Rgba16i: case F::Rgba8i: case F::R32i: case F::Rgba32ui: case F::Rgba16ui:
        case F::Rgba8ui: case F::R32ui:
            return true;
        default:
            return false;
    }
}

// Storage images of unknown format need StorageImageWriteWithoutFormat when stored to and
// StorageImageReadWithoutFormat when read, one-dimensional images Image1D, extended formats
// StorageImageExtendedFormats; each capability is added once, after all images.
void DeclareImages(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    std::unordered_set<SetBindingPair> read;
    // Walking all function bodies is worthwhile only if there is an image to look up, so it is
    // skipped when none is declared. Every function is covered, because a load may sit in any of
    // them.
    if (!context.Properties.Images.Empty()) {
        for (const auto* function : info.Functions) {
            CollectImageReads(function->MainBlock, read);
        }
    }
    bool writeWithoutFormat = false;
    bool readWithoutFormat = false;
    bool oneDimensional = false;
    bool extendedFormat = false;
    for (const auto& entry : context.Properties.Images) {
        const TextureDefinition& image = entry.Value;
        const Spv::Dim dim = Declarations::GetDim(image.Type);
        oneDimensional |= dim == Spv::Dim::Dim1D;
        SpvInstruction* sampledType = context.GetType(TextureFormatExtensions::GetComponentType(image.Format));
        const Spv::ImageFormat format = Declarations::GetImageFormat(image.Format);
        // R8G8Unorm, for example, maps to Rg8, which is not in the basic list, so a single such
        // image turns the extended capability on for the module.
        extendedFormat |= !IsBasicStorageFormat(format);
        SpvInstruction* imageType = ImageType(context, sampledType, image.Type, dim, 2, format);
        const SetBindingPair key{image.Set, image.Binding};
        // Stores are recognised by the usage flag on the definition, reads by the loads actually
        // found in the code. Both matter only for Unknown, since a named format needs neither
        // capability.
        if (image.Format == TextureFormat::Unknown) {
            writeWithoutFormat |= (image.Flags & TextureUsageFlags::ImageStore) != TextureUsageFlags::None;
            readWithoutFormat |= read.contains(key);
        }
        SpvInstruction* elementPointerType = context.TypePointer(Spv::StorageClass::UniformConstant, imageType);
        SpvInstruction* pointerType = ResourcePointerType(context, imageType, elementPointerType, image.ArrayLength);
        SpvInstruction* variable = context.Variable(pointerType, Spv::StorageClass::UniformConstant);
        context.Images.Set(key, ImageDeclaration{imageType, elementPointerType, variable, image.ArrayLength != 1});
        context.Name(variable, image.Name);
        DecorateBinding(context, variable, image.Set, image.Binding);
        // Coherent belongs on the variable, not on the image type, so two images of one type can
        // differ in it.
        if ((image.Flags & TextureUsageFlags::ImageCoherent) != TextureUsageFlags::None) {
            context.Decorate(variable, Spv::Decoration::Coherent);
        }
        context.AddGlobalVariable(variable);
    }
    if (writeWithoutFormat) {
        context.AddCapability(Spv::Capability::StorageImageWriteWithoutFormat);
    }
    if (readWithoutFormat) {
        context.AddCapability(Spv::Capability::StorageImageReadWithoutFormat);
    }
    if (oneDimensional) {
        context.AddCapability(Spv::Capability::Image1D);
    }
    if (extendedFormat) {
        context.AddCapability(Spv::Capability::StorageImageExtendedFormats);
    }
}

}  // namespace

// The paired calls share their code and differ only in arguments. Local memories become Private
// variables, one copy per invocation; shared ones become Workgroup variables, seen by the whole
// workgroup. DeclareImages also takes the program because it searches the function bodies for
// loads.
void Declarations::DeclareAll(CodeGenContext& context, StructuredIr::StructuredProgramInfo& info) {
    DeclareBuffers(context, context.Properties.ConstantBuffers, false);
    DeclareBuffers(context, context.Properties.StorageBuffers, true);
    DeclareMemories(context, context.Properties.LocalMemories, context.LocalMemories, Spv::StorageClass::Private);
    DeclareMemories(context, context.Properties.SharedMemories, context.SharedMemories, Spv::StorageClass::Workgroup);
    DeclareSamplers(context);
    DeclareImages(context, info);
    DeclareInputsAndOutputs(context, info);
}

void Declarations::DeclareArgumentVariables(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    // The lookup creates an entry even for a function without arguments, which the `at` in
    // DeclareParameters relies on. This must run once per function and before DeclareParameters; a
    // second call would append further variables. The key is the function's address.
    std::vector<SpvInstruction*>& variables = context.ArgumentVariables[&function];
    const int count = static_cast<int>(function.InArguments.size() + function.OutArguments.size());
    for (int index = 0; index < count; ++index) {
        SpvInstruction* type = context.GetType(function.GetArgumentType(index));
        SpvInstruction* variable =
            context.Variable(context.TypePointer(Spv::StorageClass::Private, type), Spv::StorageClass::Private);
        context.AddGlobalVariable(variable);
        variables.push_back(variable);
    }
}

void Declarations::DeclareParameters(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    const int count = static_cast<int>(function.InArguments.size() + function.OutArguments.size());
    if (function.ArgumentsInVariables()) {
        // `at` throws if DeclareArgumentVariables has not run for this function. No
        // OpFunctionParameter is emitted on this path.
        const std::vector<SpvInstruction*>& variables = context.ArgumentVariables.at(&function);
        for (int index = 0; index < count; ++index) {
            context.Arguments[index] = variables[static_cast<size_t>(index)];
        }
        return;
    }
    // With two in-arguments and one out-argument, indices 0 and 1 are the inputs and 2 is the
    // output. Parameters must be emitted right after the function's opening instruction and before
    // its first label, in the order of the function type.
    for (int index = 0; index < count; ++index) {
        SpvInstruction* type = context.GetType(function.GetArgumentType(index));
        SpvInstruction* pointerType = context.TypePointer(Spv::StorageClass::Function, type);
        context.Arguments[index] = context.FunctionParameter(pointerType);
    }
}

void Declarations::DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    for (const StructuredIr::AstOperand* local : function.Locals) {
        SpvInstruction* pointerType = context.TypePointer(Spv::StorageClass::Function, context.GetType(local->VarType));
        SpvInstruction* variable = context.Variable(pointerType, Spv::StorageClass::Function);
        context.AddLocalVariable(variable);
        // Locals are found by the address of their operand, so two operand objects with equal
        // contents would still be two variables.
        context.Locals[local] = variable;
    }
}

Spv::Dim Declarations::GetDim(SamplerType type) {
    // The mask removes the array, shadow and multisample flags, which ImageType handles on its
    // own: an arrayed shadow Texture2D still yields Dim2D.
    switch (type & SamplerType::Mask) {
        case SamplerType::Texture1D: return Spv::Dim::Dim1D;
        case SamplerType::TextureBuffer: return Spv::Dim::Buffer;
        case SamplerType::Texture2D: return Spv::Dim::Dim2D;
        case SamplerType::Texture3D: return Spv::Dim::Dim3D;
        case SamplerType::TextureCube: return Spv::Dim::Cube;
        default:
            throw ArgumentException("Invalid sampler type \"" + SamplerTypeExtensions::Name(type & SamplerType::Mask) +
                                    "\".");
    }
}

Spv::ImageFormat Declarations::GetImageFormat(TextureFormat format) {
    using F = TextureFormat;
    using I = Spv::ImageFormat;
    // There is no default case; a format without an entry drops out of the switch and reaches the
    // throw at the end.
    switch (format) {
        case F::Unknown: return I::Unknown;
        case F::R8Unorm: return I::R8;
        case F::R8Snorm: return I::R8Snorm;
        case F::R8Uint: return I::R8ui;
        case F::R8Sint: return I::R8i;
        case F::R16Float: return I::R16f;
        case F::R16Unorm: return I::R16;
        case F::R16Snorm: return I::R16Snorm;
        case F::R16Uint: return I::R16ui;
        case F::R16Sint: return I::R16i;
        case F::R32Float: return I::R32f;
        case F::R32Uint: return I::R32ui;
        case F::R32Sint: return I::R32i;
        case F::R8G8Unorm: return I::Rg8;
        case F::R8G8Snorm: return I::Rg8Snorm;
        case F::R8G8Uint: return I::Rg8ui;
        case F::R8G8Sint: return I::Rg8i;
        case F::R16G16Float: return I::Rg16f;
        case F::R16G16Unorm: return I::Rg16;
        case F::R16G16Snorm: return I::Rg16Snorm;
        case F::R16G16Uint: return I::Rg16ui;
        case F::R16G16Sint: return I::Rg16i;
        case F::R32G32Float: return I::Rg32f;
        case F::R32G32Uint: return I::Rg32ui;
        case F::R32G32Sint: return I::Rg32i;
        case F::R8G8B8A8Unorm: return I::Rgba8;
        case F::R8G8B8A8Snorm: return I::Rgba8Snorm;
        case F::R8G8B8A8Uint: return I::Rgba8ui;
        case F::R8G8B8A8Sint: return I::Rgba8i;
        case F::R16G16B16A16Float: return I::Rgba16f;
        case F::R16G16B16A16Unorm: return I::Rgba16;
        case F::R16G16B16A16Snorm: return I::Rgba16Snorm;
        case F::R16G16B16A16Uint: return I::Rgba16ui;
        case F::R16G16B16A16Sint: return I::Rgba16i;
        case F::R32G32B32A32Float: return I::Rgba32f;
        case F::R32G32B32A32Uint: return I::Rgba32ui;
        case F::R32G32B32A32Sint: return I::Rgba32i;
        case F::R10G10B10A2Unorm: return I::Rgb10A2;
        case F::R10G10B10A2Uint: return I::Rgb10a2ui;
        case F::R11G11B10Float: return I::R11fG11fB10f;
    }
    throw ArgumentException("Invalid texture format \"" + TextureFormatExtensions::Name(format) + "\".");
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
