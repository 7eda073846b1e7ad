/*
 * Builds GLSL expression text for memory, image and texture operations of the structured IR.
 * Sources are taken from an operation in ascending order through an integer cursor that helpers
 * advance, so the order of the calls that consume sources must match the operation's source
 * layout, and a skipped or extra read shifts every later argument. Loads and stores share one
 * routine that builds an access path and appends an assignment for stores. Texture and image
 * operations first resolve a resource name, which may itself use up index sources, then add
 * coordinates and the remaining arguments. Declarations come from the context's properties, while
 * the shader stage and host capabilities choose between GLSL forms.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenMemory.h"

#include <bit>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGen.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/IoMap.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/InstructionInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using IntermediateRepresentation::TextureFlags;
using Kovrin::Common::HasFlag;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstTextureOperation;
using Translation::AggregateType;

namespace {

// Turns a failed downcast into an exception, so callers can dereference the result without a null
// check.
const AstTextureOperation* AsTexture(const AstOperation* operation) {
    const AstTextureOperation* texture = StructuredIr::As<AstTextureOperation>(operation);
    if (texture == nullptr) {
        throw std::bad_cast();
    }
    return texture;
}

// The source at the cursor as `type`; the cursor moves on.
std::string Next(CodeGenContext& context, const AstOperation* operation, int& cursor, AggregateType type) {
    // The call gets the old index and the cursor then points at the next source. Because of this
    // side effect, two calls must not share one expression with unspecified evaluation order, such
    // as the two sides of a "+".
    return InstGen::GetSourceExpr(context, operation, cursor++, type);
}

// An empty list gives an empty string. The separator is added once the text is non-empty, so a
// leading empty part would get none.
std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += text.empty() ? part : ", " + part;
    }
    return text;
}

// `count` sources from the cursor as `type`: the bare value for one, else "<prefix>vecN(...)".
std::string NextVector(CodeGenContext& context, const AstOperation* operation, int& cursor, int count,
                       AggregateType type, const char* prefix) {
    // GLSL has no one-element vector type, so a single source stays a scalar.
    if (count <= 1) {
        return Next(context, operation, cursor, type);
    }
    // Reading in a loop of separate statements keeps the elements in source order. With a count of
    // 3 and prefix "i", sources a, b, c become "ivec3(a, b, c)".
    std::vector<std::string> elements;
    for (int i = 0; i < count; i++) {
        elements.push_back(Next(context, operation, cursor, type));
    }
    return std::string(prefix) + "vec" + std::to_string(count) + "(" + Join(elements) + ")";
}

// A resource name, indexed by the source at the cursor when it is an array.
std::string IndexedName(CodeGenContext& context, const AstOperation* operation, int& cursor,
                        const TextureDefinition& definition) {
    // A length of 1 consumes no source, while any other length consumes exactly one. The operation
    // must therefore carry an index source exactly when the definition's length is not 1, or the
    // arguments after it are misread.
    if (definition.ArrayLength == 1) {
        return definition.Name;
    }
    return definition.Name + "[" + Next(context, operation, cursor, AggregateType::S32) + "]";
}

// A node that is not an operand at all, such as a nested operation, counts as non-constant.
bool IsConstant(const StructuredIr::IAstNode* node) {
    const AstOperand* operand = StructuredIr::As<AstOperand>(node);
    return operand != nullptr && operand->Type == OperandType::Constant;
}

}  // namespace

// Fetches a source whose value must be known while the text is generated, because it picks a
// declaration or a member by name. A computed value cannot do that, so it throws with the
// instruction and storage kind in the message.
const AstOperand* InstGenMemory::GetConstantInput(const AstOperation* operation, int index) {
    const StructuredIr::IAstNode* source = operation->GetSource(index);
    if (!IsConstant(source)) {
        throw InvalidOperationException(std::string(index == 0 ? "First" : "Second") + " input of " +
                                        IntermediateRepresentation::GetName(operation->Inst) + " with " +
                                        IntermediateRepresentation::GetName(operation->StorageKind) +
                                        " storage must be a constant operand.");
    }
    return StructuredIr::As<AstOperand>(source);
}

// Builds the access path from left to right: the declared name first, then one subscript or
// swizzle per index source. The path alone is the result, unless isStore is set, in which case it
// becomes the left side of an assignment. Leading sources name the storage, the middle ones are
// indices, and stores and atomics end with their value operands.
std::string InstGenMemory::GenerateLoadOrStore(CodeGenContext& context, const AstOperation* operation,
                                               bool isStore) {
    const Instruction inst = operation->Inst;
    int indices = operation->SourcesCount();
    // After these adjustments, indices is the exclusive end of the index sources. A store with 4
    // sources gets 3, so source 3 is the value and is not taken for a subscript.
    if (inst == Instruction::Store || InstructionExtensions::IsAtomic(inst)) {
        indices--;
    }
    // Compare-and-swap carries both a comparand and a new value, so one more trailing source is
    // excluded.
    if (inst == Instruction::AtomicCompareAndSwap) {
        indices--;
    }

    const auto& properties = context.Properties;
    std::string text;
    AggregateType type;
    int cursor;
    // Each case has to set the base text, the declared type and the cursor of the first source not
    // yet used, as the subscript loop below relies on all three.
    switch (operation->StorageKind) {
        case StorageKind::ConstantBuffer:
        case StorageKind::StorageBuffer: {
            // Sources 0 and 1 name the buffer and the structure member, so subscripts start at
            // source 2.
            const int binding = GetConstantInput(operation, 0)->Value;
            const int field = GetConstantInput(operation, 1)->Value;
            const auto& buffer = (operation->StorageKind == StorageKind::ConstantBuffer ? properties.ConstantBuffers
                                                                                        : properties.StorageBuffers)
                                     .At(binding);
            // The bounds-checked access throws for a field outside the structure. A negative field
            // becomes a huge unsigned index and throws as well.
            const auto& structureField = buffer.Type.Fields.at(static_cast<size_t>(field));
            text = buffer.Name + "." + structureField.Name;
            type = structureField.Type;
            cursor = 2;
            break;
        }
        case StorageKind::LocalMemory:
        case StorageKind::SharedMemory: {
            // This memory is a single variable without members, so one constant identifies it and
            // subscripts start at source 1.
            const int id = GetConstantInput(operation, 0)->Value;
            const auto& memory = (operation->StorageKind == StorageKind::LocalMemory ? properties.LocalMemories
                                                                                     : properties.SharedMemories)
                                     .At(id);
            text = memory.Name;
            type = memory.Type;
            cursor = 1;
            break;
        }
        case StorageKind::Input:
        case StorageKind::InputPerPatch:
        case StorageKind::Output:
        case StorageKind::OutputPerPatch: {
            const auto variable = static_cast<IoVariable>(GetConstantInput(operation, 0)->Value);
            // The location lookup may use up more leading sources than the variable itself. Its
            // Cursor tells where the remaining indices begin.
            const IoLocation location = IoMap::GetLocation(context, operation, variable);
            auto [name, variableType] =
                IoMap::GetGlslVariable(context.Definitions, context.HostCapabilities, variable, location.Location,
                                       location.Component, location.IsOutput, location.IsPerPatch);
            cursor = location.Cursor;
            text = name;
            type = variableType;
            // Per-vertex built-ins are members of the gl_in and gl_out arrays, so the vertex index
            // belongs before the member name, as in "gl_in[i].gl_Position". It is consumed here so
            // that the loop below does not append it after the name. Per-patch storage kinds keep
            // the plain name.
            if (IoMap::IsPerVertexBuiltIn(context.Definitions.Stage, variable, location.IsOutput)) {
                if (operation->StorageKind == StorageKind::Input) {
                    text = "gl_in[" + Next(context, operation, cursor, AggregateType::S32) + "]." + name;
                } else if (operation->StorageKind == StorageKind::Output) {
                    // A tessellation control shader writes only its own vertex's outputs, and
                    // compilers accept no other index than gl_InvocationID there, however the
                    // IR computed it.
                    const std::string vertex = isStore && context.Definitions.Stage == ShaderStage::TessellationControl
                                                   ? "gl_InvocationID"
                                                   : InstGen::GetSourceExpr(context, operation, cursor, AggregateType::S32);
                    // The vertex source is skipped even when gl_InvocationID replaces its text.
                    // Otherwise the loop below would treat it as another index.
                    cursor++;
                    text = "gl_out[" + vertex + "]." + name;
                }
            }
            break;
        }
        default:
            throw InvalidOperationException("Invalid storage kind " +
                                            IntermediateRepresentation::GetName(operation->StorageKind) + ".");
    }

    // Remembers the first remaining index, which the loop below treats specially for tessellation
    // control outputs.
    const int first = cursor;
    const bool isVector = (type & AggregateType::ElementCountMask) != AggregateType{};
    for (; cursor < indices; cursor++) {
        const StructuredIr::IAstNode* source = operation->GetSource(cursor);
        // A constant last index into a vector is a component and prints as a swizzle: 2 gives
        // ".z". This test comes first, so such a component is not mistaken for an array index. The
        // mask keeps the lookup inside the four letters, so 5 gives ".y". A computed component
        // falls through to brackets.
        if (isVector && cursor == indices - 1 && IsConstant(source)) {
            text += ".";
            text += "xyzw"[StructuredIr::As<AstOperand>(source)->Value & 3];
        } else if (cursor == first && context.Definitions.Stage == ShaderStage::TessellationControl &&
                   operation->StorageKind == StorageKind::Output) {
            text += "[gl_InvocationID]";
        } else {
            text += "[" + InstGen::GetSourceExpr(context, operation, cursor, AggregateType::S32) + "]";
        }
    }
    // The loop stopped at indices, so the cursor now stands on the value source. Masking off the
    // element count asks for that value as the scalar element type, even if the variable is
    // declared as a vector.
    if (isStore) {
        text += " = " + InstGen::GetSourceExpr(context, operation, cursor, type & AggregateType::ElementTypeMask);
    }
    return text;
}

// Consumes the texture's array index first and the sampler's second, when they are arrays. This
// must run before the coordinates are read.
std::string InstGenMemory::GetSamplerName(CodeGenContext& context, const AstTextureOperation* texture, int& cursor) {
    const auto& textures = context.Properties.Textures;
    std::string name = IndexedName(context, texture, cursor, textures.At(texture->GetTextureSetAndBinding()));
    // A negative sampler binding means there is no separate sampler, so the texture's name serves
    // as the sampler argument by itself. Otherwise the two are combined in a constructor, such as
    // "sampler2D(t, s)".
    if (texture->SamplerBinding < 0) {
        return name;
    }
    const std::string sampler =
        IndexedName(context, texture, cursor, textures.At(texture->GetSamplerSetAndBinding()));
    return SamplerTypeExtensions::get_GlslSamplerTypeName(texture->Type) + "(" + name + ", " + sampler + ")";
}

// Images have their own definition table and take no sampler, so at most one index source is
// consumed.
std::string InstGenMemory::GetImageName(CodeGenContext& context, const AstTextureOperation* texture, int& cursor) {
    return IndexedName(context, texture, cursor, context.Properties.Images.At(texture->GetTextureSetAndBinding()));
}

// The sources run in this order: image array index, coordinates with the layer last, then the
// stored values or the atomic operands. The three operations share the first part and differ in
// what follows the coordinates.
std::string InstGenMemory::ImageLoadOrStore(CodeGenContext& context, const AstOperation* operation) {
    const AstTextureOperation* texture = AsTexture(operation);
    const Instruction inst = InstructionExtensions::Op(texture->Inst);
    const TextureFlags atomic = texture->Flags & TextureFlags::AtomicMask;
    std::string name;
    if (inst == Instruction::ImageAtomic) {
        // The atomic kind is a masked field of the flags and is compared as a whole value.
        // Increment and decrement land in the default branch, since both are printed as an
        // addition of a constant.
        switch (atomic) {
            case TextureFlags::Minimum: name = "imageAtomicMin"; break;
            case TextureFlags::Maximum: name = "imageAtomicMax"; break;
            case TextureFlags::BitwiseAnd: name = "imageAtomicAnd"; break;
            case TextureFlags::BitwiseOr: name = "imageAtomicOr"; break;
            case TextureFlags::BitwiseXor: name = "imageAtomicXor"; break;
            case TextureFlags::Swap: name = "imageAtomicExchange"; break;
            case TextureFlags::CAS: name = "imageAtomicCompSwap"; break;
            default: name = "imageAtomicAdd"; break;
        }
    } else {
        name = inst == Instruction::ImageLoad ? "imageLoad" : "imageStore";
    }

    int cursor = 0;
    std::string text = name + "(" + GetImageName(context, texture, cursor);
    int dimensions = SamplerTypeExtensions::get_Dimensions(texture->Type);
    // The layer is one more integer coordinate: a 2D array image takes an "ivec3".
    if (HasFlag(texture->Type, SamplerType::Array)) {
        dimensions++;
    }
    text += ", " + NextVector(context, texture, cursor, dimensions, AggregateType::S32, "i");

    // The format, not the instruction, decides how stored values and atomic operands are typed,
    // because GLSL requires them to match the image's component type.
    const AggregateType component = TextureFormatExtensions::GetComponentType(texture->Format);
    if (inst == Instruction::ImageStore) {
        std::vector<std::string> values;
        // imageStore takes a four-component vector, so components without a source are filled with
        // a zero literal of the matching type. Two float sources a and b give "vec4(a, b, 0.0,
        // 0.0)".
        for (int i = 0; i < 4; i++) {
            if (cursor < texture->SourcesCount()) {
                values.push_back(Next(context, texture, cursor, component));
            } else {
                values.push_back(component == AggregateType::S32   ? "0"
                                 : component == AggregateType::U32 ? "0u"
                                                                   : "0.0");
            }
        }
        const char* prefix = component == AggregateType::S32 ? "i" : component == AggregateType::U32 ? "u" : "";
        text += std::string(", ") + prefix + "vec4(" + Join(values) + ")";
    } else if (inst == Instruction::ImageAtomic) {
        // The comparand comes before the new value, both among the sources and in
        // imageAtomicCompSwap's argument list.
        if (atomic == TextureFlags::CAS) {
            text += ", " + Next(context, texture, cursor, component);
        }
        text += ", ";
        // Increment and decrement have their operand supplied here and read no source for it.
        if (atomic == TextureFlags::Increment) {
            text += NumberFormatter::FormatInt(1, component);
        } else if (atomic == TextureFlags::Decrement) {
            text += NumberFormatter::FormatInt(-1, component);
        } else {
            text += Next(context, texture, cursor, component);
        }
        text += ")";
        // A uint's old value keeps its bit pattern through int(). A float's stays a float, as the
        // operation's value type says, so that its readers reinterpret its bits: int() would
        // convert its value (2.5 would come back as the bits of 2.0).
        if (component == AggregateType::U32) {
            text = "int(" + text + ")";
        }
        return text;
    }
    text += ")";
    // imageLoad returns four components whatever the format, and here Index is a bit mask of those
    // wanted.
    if (inst == Instruction::ImageLoad) {
        text += GetMaskMultiDest(texture->Index);
    }
    return text;
}

// Picks the GLSL function name from the flags, then appends arguments while reading the sources in
// this order: resource indices, coordinates, separate depth reference, derivatives, sample index
// or level, offsets, bias, gather component. Whenever a flag adds an argument, its read must stay
// at its place in this sequence.
std::string InstGenMemory::TextureSample(CodeGenContext& context, const AstOperation* operation) {
    const AstTextureOperation* texture = AsTexture(operation);
    const SamplerType type = texture->Type;
    const TextureFlags flags = texture->Flags;
    const bool isArray = HasFlag(type, SamplerType::Array);
    const bool isMultisample = HasFlag(type, SamplerType::Multisample);
    const bool isShadow = HasFlag(type, SamplerType::Shadow);
    const bool intCoords = HasFlag(flags, TextureFlags::IntCoords);
    const bool isGather = HasFlag(flags, TextureFlags::Gather);
    const bool hasDerivatives = HasFlag(flags, TextureFlags::Derivatives);
    bool hasLodBias = HasFlag(flags, TextureFlags::LodBias);
    bool hasLodLevel = HasFlag(flags, TextureFlags::LodLevel);
    const bool hasOffset = HasFlag(flags, TextureFlags::Offset);
    const bool hasOffsets = HasFlag(flags, TextureFlags::Offsets);
    const SamplerType base = type & SamplerType::Mask;

    // Without the host capability these shadow samplers have no overloads taking the argument, so
    // clearing the flags keeps it out of both the name and the argument list. A plain cube shadow
    // loses only its level and keeps its bias.
    if (!context.HostCapabilities.SupportsTextureShadowLod) {
        if (isShadow && isArray && (base == SamplerType::Texture2D || base == SamplerType::TextureCube)) {
            hasLodBias = false;
            hasLodLevel = false;
        }
        if (isShadow && base == SamplerType::TextureCube) {
            hasLodLevel = false;
        }
    }
    // Outside fragment shaders there are no derivatives to bias: the bias is the level, as in the
    // SPIR-V back end (where the type has an explicit-level form).
    const bool cubeShadowWithoutLod =
        isShadow && base == SamplerType::TextureCube && !context.HostCapabilities.SupportsTextureShadowLod;
    const bool biasIsLevel = hasLodBias && context.Definitions.Stage != ShaderStage::Fragment && !isGather &&
                             !intCoords && !hasLodLevel && !isMultisample && !hasDerivatives && !cubeShadowWithoutLod;

    // The suffixes must be joined in this order to form real GLSL names, such as
    // "textureLodOffset" or "textureGatherOffsets". texelFetch gets no "Lod" suffix because its
    // level is an ordinary argument.
    std::string name = intCoords ? "texelFetch" : "texture";
    if (isGather) {
        name += "Gather";
    } else if (hasDerivatives) {
        name += "Grad";
    } else if ((hasLodLevel && !intCoords) || biasIsLevel) {
        name += "Lod";
    }
    if (hasOffset) {
        name += "Offset";
    } else if (hasOffsets) {
        name += "Offsets";
    }

    int cursor = 0;
    std::string text = name + "(" + GetSamplerName(context, texture, cursor);

    const int dimensions = SamplerTypeExtensions::get_Dimensions(type);
    // Works out the layout of the coordinate vector: the dimensions, then the layer, a filler and
    // the depth reference where they apply. A 2D array shadow counts 2 + 1 + 1 = 4 and prints as
    // "vec4(x, y, float(layer), reference)".
    int count = dimensions;
    int arrayIndex = -1;
    int fillerIndex = -1;
    if (isArray) {
        arrayIndex = count++;
    }
    // GLSL's sampler1DShadow takes a three-component coordinate whose second component is unused,
    // hence "vec3(x, 0.0, reference)".
    if (type == (SamplerType::Texture1D | SamplerType::Shadow)) {
        fillerIndex = count++;
    }
    if (isShadow && !isGather) {
        count++;
    }
    // Gather functions take the depth reference as an argument of its own instead of packing it
    // into the coordinates.
    bool separateReference = isShadow && isGather;
    // A cube array shadow needs 3 + 1 + 1 = 5 values, which no GLSL vector can hold, so its
    // reference moves out to a separate argument.
    if (count == 5) {
        separateReference = true;
        count = 4;
    }
    const AggregateType coordType = intCoords ? AggregateType::S32 : AggregateType::FP32;
    if (count <= 1) {
        text += ", " + Next(context, texture, cursor, coordType);
    } else {
        std::vector<std::string> elements;
        for (int i = 0; i < count; i++) {
            if (i == arrayIndex) {
                // The layer source is an integer. Sampling functions want it inside a float
                // vector, so it is converted there, while texelFetch takes it as it is.
                const std::string layer = Next(context, texture, cursor, AggregateType::S32);
                elements.push_back(intCoords ? layer : "float(" + layer + ")");
            } else if (i == fillerIndex) {
                // The filler is a literal and must not advance the cursor.
                elements.push_back("0.0");
            } else {
                elements.push_back(Next(context, texture, cursor, coordType));
            }
        }
        text += std::string(", ") + (intCoords ? "i" : "") + "vec" + std::to_string(count) + "(" + Join(elements) + ")";
    }
    if (separateReference) {
        text += ", " + Next(context, texture, cursor, AggregateType::FP32);
    }
    // The gradients for x and for y cover the dimensions without the array layer: a 2D array takes
    // two "vec2" values. Separate statements keep the two in source order.
    if (hasDerivatives) {
        text += ", " + NextVector(context, texture, cursor, dimensions, AggregateType::FP32, "");
        text += ", " + NextVector(context, texture, cursor, dimensions, AggregateType::FP32, "");
    }
    // A multisampled fetch takes a sample index where other fetches take a level. The level shares
    // the coordinates' type, an integer for texelFetch and a float otherwise.
    if (isMultisample) {
        text += ", " + Next(context, texture, cursor, AggregateType::S32);
    } else if (hasLodLevel) {
        text += ", " + Next(context, texture, cursor, coordType);
    }
    // The offset sources have to be read now to keep the cursor in order, but their place in the
    // call depends on the bias, so the text is held back.
    std::string offsetText;
    if (hasOffset) {
        offsetText = ", " + NextVector(context, texture, cursor, dimensions, AggregateType::S32, "i");
    } else if (hasOffsets) {
        std::vector<std::string> offsets;
        for (int i = 0; i < 4; i++) {
            offsets.push_back(NextVector(context, texture, cursor, dimensions, AggregateType::S32, "i"));
        }
        offsetText = ", ivec" + std::to_string(dimensions) + "[4](" + Join(offsets) + ")";
    }
    // The bias follows the offsets among the sources; as the level it comes before them.
    const std::string biasText = hasLodBias ? ", " + Next(context, texture, cursor, AggregateType::FP32) : "";
    // As a level the bias gives "textureLodOffset(s, p, bias, offset)", and as a true bias
    // "textureOffset(s, p, offset, bias)".
    text += biasIsLevel ? biasText + offsetText : offsetText + biasText;
    // The component to gather is the last argument. Shadow gathers have no such argument, since
    // they return comparison results.
    if (isGather && !isShadow) {
        text += ", " + Next(context, texture, cursor, AggregateType::S32);
    }
    text += ")";
    // Gathers return four values even for shadow samplers, so they can take a swizzle. An ordinary
    // shadow sample is a scalar and is widened by a constructor instead: mask 5 has two bits set
    // and gives "vec2(...)".
    if (!isShadow || isGather) {
        text += GetMaskMultiDest(texture->Index);
    } else if (const int components = std::popcount(static_cast<unsigned>(texture->Index) & 15u); components > 1) {
        // A depth comparison gives one value, which every component the operation asks for receives.
        text = "vec" + std::to_string(components) + "(" + text + ")";
    }
    return text;
}

// Index is a single component number here, not a bit mask, hence GetMask.
std::string InstGenMemory::Lod(CodeGenContext& context, const AstOperation* operation) {
    const AstTextureOperation* texture = AsTexture(operation);
    int cursor = 0;
    const std::string sampler = GetSamplerName(context, texture, cursor);
    // The query takes coordinates without the layer, so a 2D array passes a "vec2".
    const int dimensions = SamplerTypeExtensions::get_Dimensions(texture->Type);
    const std::string coordinates = NextVector(context, texture, cursor, dimensions, AggregateType::FP32, "");
    // Level-of-detail queries need derivatives, which only fragment shaders have (GLSL has
    // textureQueryLod nowhere else); elsewhere every sample uses level 0, and so does the answer.
    if (context.Definitions.Stage != ShaderStage::Fragment) {
        return NumberFormatter::FormatFloat(0.0f);
    }
    return "textureQueryLod(" + sampler + ", " + coordinates + ")" + GetMask(texture->Index);
}

std::string InstGenMemory::TextureQuerySamples(CodeGenContext& context, const AstOperation* operation) {
    const AstTextureOperation* texture = AsTexture(operation);
    // Only multisampled 2D textures have a sample count; every other texture holds one sample.
    if (!HasFlag(texture->Type, SamplerType::Multisample) ||
        (texture->Type & SamplerType::Mask) != SamplerType::Texture2D) {
        return "1";
    }
    // The query takes just the sampler, so the resource indices are the only sources read.
    int cursor = 0;
    return "textureSamples(" + GetSamplerName(context, texture, cursor) + ")";
}

std::string InstGenMemory::TextureQuerySize(CodeGenContext& context, const AstOperation* operation) {
    const AstTextureOperation* texture = AsTexture(operation);
    int cursor = 0;
    const std::string sampler = GetSamplerName(context, texture, cursor);
    const TextureDefinition* definition = context.Properties.Textures.Find(texture->GetTextureSetAndBinding());
    // The type comes from the declared texture rather than from the operation, so the component
    // count fits the sampler that textureSize receives.
    const SamplerType type = definition != nullptr ? definition->Type : SamplerType::None;
    const bool isBuffer = (type & SamplerType::Mask) == SamplerType::TextureBuffer;
    const bool isMultisample = HasFlag(type, SamplerType::Multisample);
    // As in the SPIR-V back end: buffers and multisampled textures have one level, a size has as many
    // components as the type (the size of a one-component type answers every component), and a
    // component the size does not have reads 0.
    if (texture->Index == 3) {
        return isBuffer || isMultisample ? "1" : "textureQueryLevels(" + sampler + ")";
    }
    // A cube's size is the width and height of a face, although its coordinates have three
    // components. With no known type, four components let every index through to the mask.
    const int dimensions = (type & SamplerType::Mask) == SamplerType::TextureCube
                               ? 2
                               : (type & SamplerType::Mask) == SamplerType::None ? 4
                                                                               : SamplerTypeExtensions::get_Dimensions(type);
    // An array's layer count follows its dimensions: a 2D array has 3 components, and index 2
    // reads the layers.
    const int components = !isBuffer && HasFlag(type, SamplerType::Array) ? dimensions + 1 : dimensions;
    // For a plain 2D texture, index 2 gives "0". One-component sizes skip this test, and they get
    // no mask because textureSize then returns a bare int, which cannot be swizzled.
    if (components > 1 && texture->Index >= components) {
        return "0";
    }
    const std::string mask = components > 1 ? GetMask(texture->Index) : "";
    // GLSL's textureSize has no level parameter for these types, so the level source is left
    // unread.
    if (isMultisample || isBuffer) {
        return "textureSize(" + sampler + ")" + mask;
    }
    const std::string level = InstGen::GetSourceExpr(context, texture, cursor);
    return "textureSize(" + sampler + ", " + level + ")" + mask;
}

// Selects one component by number, so 2 gives ".b". An index outside 0 to 3 throws before it can
// read past the letters.
std::string InstGenMemory::GetMask(int index) {
    if (index < 0 || index > 3) {
        throw ArgumentOutOfRangeException("Component index " + std::to_string(index) + " is outside 0 to 3.");
    }
    return std::string(".") + "rgba"[index];
}

// Selects components by bit mask, with bit 0 for x. The chosen letters are packed in ascending
// order: mask 11 has bits 0, 1 and 3 set and gives ".xyw". At least one of the low four bits must
// be set, as a zero mask leaves a lone dot.
std::string InstGenMemory::GetMaskMultiDest(int mask) {
    std::string text = ".";
    for (int i = 0; i < 4; i++) {
        if ((mask & (1 << i)) != 0) {
            text += "xyzw"[i];
        }
    }
    return text;
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl::Instructions
