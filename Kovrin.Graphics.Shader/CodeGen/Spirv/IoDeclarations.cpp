// The shader's interface: one Input or Output variable per input and output the program uses, the
// gl_PerVertex blocks, and the private array of dynamically indexed fragment inputs.

#include <climits>
#include <stdexcept>
#include <vector>

#include "Kovrin.Graphics.Shader/CodeGen/Spirv/Declarations.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/IoMap.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"

namespace Kovrin::Graphics::Shader::CodeGen::Spirv {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::StorageKind;
using StructuredIr::IoDefinition;
using Translation::AggregateType;
using TransformFeedbackVariable = Translation::ShaderDefinitions::TransformFeedbackVariable;

namespace {

// Length of the outer array on per-vertex inputs. A geometry shader takes the vertex count of its
// input topology; the other stages that get this far, the two tessellation stages, use a fixed 32
// whatever the actual patch size.
int InputVertexCount(const CodeGenContext& context) {
    return context.Stage() == ShaderStage::Geometry
               ? InputTopologyExtensions::get_InputVertexCount(context.Definitions.InputTopology())
               : 32;
}

// The length goes in as a constant instruction because a SPIR-V array type refers to its length by
// the id of a constant, not by a literal number.
SpvInstruction* ArrayOf(CodeGenContext& context, SpvInstruction* element, int length) {
    return context.TypeArray(element, context.Constant(context.TypeU32(), LiteralInteger::From(length)));
}

// The program must ask for passthrough and the host must support it. If either is missing, the
// callers leave the PassthroughNV decorations off.
bool PassthroughEnabled(const CodeGenContext& context) {
    return context.Definitions.GpPassthrough && context.HostCapabilities.SupportsGeometryShaderPassthrough;
}

// Callers read null as "not captured" and then add no feedback decorations. The key is the exact
// triple of variable, location and component, so members of gl_PerVertex are looked up with
// location 0 and component 0.
const Translation::TransformFeedbackOutput* FindTransformFeedback(const CodeGenContext& context, IoVariable variable,
                                                                 int location, int component) {
    if (!context.Definitions.HasTransformFeedbackOutputs()) {
        return nullptr;
    }
    return context.Definitions.TransformFeedbackOutputsByVariable.Find(
        TransformFeedbackVariable{variable, location, component});
}

// Works in a fixed order: choose the value type, wrap it in arrays, create the variable, decorate
// it, then register it in the map for its storage kind. firstLocation matters just for fragment
// colours under dual source blending, and interpolation just for inputs.
void DeclareInputOrOutput(CodeGenContext& context, const IoDefinition& definition, bool isOutput, bool isPerPatch,
                          int interpolation, int firstLocation) {
    const auto& definitions = context.Definitions;
    const IoVariable variable = definition.IoVariable;
    const Spv::StorageClass storageClass = isOutput ? Spv::StorageClass::Output : Spv::StorageClass::Input;

    bool isBuiltIn = false;
    Spv::BuiltIn builtIn{};
    AggregateType type;
    // User attributes and fragment colours get their type from the shader definitions and are
    // matched by location. Any other variable needs an entry in IoMap, and one without an entry
    // ends generation with an exception.
    if (variable == IoVariable::UserDefined) {
        type = definitions.GetUserDefinedType(definition.Location, isOutput, isPerPatch);
    } else if (variable == IoVariable::FragmentOutputColor) {
        type = definitions.GetFragmentOutputColorType(definition.Location);
    } else {
        std::tie(builtIn, type) = IoMap::GetSpirvBuiltIn(variable);
        if (type == AggregateType::Invalid) {
            throw InvalidOperationException("Unknown variable " + IntermediateRepresentation::GetName(variable) + ".");
        }
        isBuiltIn = true;
    }

    bool singleComponent = false;
    // With transform feedback on this side, the vector width follows the component count reported
    // for this location and component instead of the user-defined type. Masking down to the
    // element type first removes the old width.
    if (variable == IoVariable::UserDefined && definitions.HasTransformFeedbackOutputs(isOutput)) {
        const int components = definitions.GetTransformFeedbackOutputComponents(definition.Location,
                                                                                 definition.Component);
        const AggregateType element = type & AggregateType::ElementTypeMask;
        if (components == 1) {
            type = element;
            singleComponent = true;
        } else if (components >= 2 && components <= 4) {
            // The width is stored from bit 8 upwards as the count minus one: 2 components add
            // 0x100 and 4 add 0x300. A count outside 1 to 4 leaves the bare element type and,
            // unlike a count of 1, sets no Component decoration.
            type = element | static_cast<AggregateType>((components - 1) << 8);
        } else {
            type = element;
        }
    }

    SpvInstruction* spvType =
        context.GetType(type, variable == IoVariable::UserDefined ? context.Info.IndexedUserAttributeCount(isOutput)
                                                                  : IoMap::GetSpirvBuiltInArrayLength(variable));
    bool passthrough = false;
    // Per-vertex inputs gain an outer dimension indexed by vertex: with three input vertices, a
    // vec4 attribute of a geometry shader becomes an array of three vec4. Per-patch values exist
    // once for the whole patch, so they stay unwrapped.
    if (!isPerPatch && IoMap::IsPerVertex(variable, context.Stage(), isOutput)) {
        spvType = ArrayOf(context, spvType, InputVertexCount(context));
        passthrough = PassthroughEnabled(context);
    }
    // Each control point writes its own copy of a tessellation control output, hence one element
    // per output control point. This cannot stack on the wrapping above, because IsPerVertex is
    // false for outputs.
    if (context.Stage() == ShaderStage::TessellationControl && isOutput && !isPerPatch) {
        spvType = ArrayOf(context, spvType, definitions.ThreadsPerInputPrimitive);
    }

    SpvInstruction* spvVariable = context.Variable(context.TypePointer(storageClass, spvType), storageClass);
    if (passthrough) {
        context.Decorate(spvVariable, Spv::Decoration::PassthroughNV);
    }

    if (isBuiltIn) {
        if (isPerPatch) {
            context.Decorate(spvVariable, Spv::Decoration::Patch);
        }
        // Invariant makes identical position expressions in different shaders give identical
        // results, which multi-pass rendering with equal-depth tests relies on.
        if (variable == IoVariable::Position) {
            context.Decorate(spvVariable, Spv::Decoration::Invariant);
        }
        context.Decorate(spvVariable, Spv::Decoration::BuiltIn, LiteralInteger::From(builtIn));
    } else if (isPerPatch) {
        // Per-patch attributes take their location from the attribute usage data rather than from
        // the definition, so the raw location must not be used for them when matching the two
        // tessellation stages.
        context.Decorate(spvVariable, Spv::Decoration::Patch);
        if (variable == IoVariable::UserDefined) {
            context.Decorate(spvVariable, Spv::Decoration::Location,
                             LiteralInteger::From(context.AttributeUsage.GetPerPatchAttributeLocation(
                                 definition.Location)));
        }
    } else if (variable == IoVariable::UserDefined) {
        context.Decorate(spvVariable, Spv::Decoration::Location, LiteralInteger::From(definition.Location));
        // Without Component, scalars that split one location would overlap. Two of them at
        // location 2, components 0 and 1, would both start at component 0.
        if (singleComponent) {
            context.Decorate(spvVariable, Spv::Decoration::Component, LiteralInteger::From(definition.Component));
        }
        // Each attribute has one bit, so location 5 tests bit 5. The mask with 31 keeps the shift
        // count below the width of the 32-bit operand.
        if (!isOutput && (context.AttributeUsage.PassthroughAttributes & (1u << (definition.Location & 31))) != 0 &&
            context.HostCapabilities.SupportsGeometryShaderPassthrough) {
            context.Decorate(spvVariable, Spv::Decoration::PassthroughNV);
        }
    } else if (variable == IoVariable::FragmentOutputColor) {
        // The two dual source colours feed one attachment, so they share a location and differ by
        // Index. With firstLocation 0, locations 0 and 1 become Location 0 Index 0 and Location 0
        // Index 1, while location 2 keeps its own number. Without dual source blending
        // firstLocation is INT_MAX and the offset is not used.
        const int offset = definition.Location - firstLocation;
        if (context.Stage() != ShaderStage::Fragment || !definitions.GraphicsState.DualSourceBlendEnable) {
            context.Decorate(spvVariable, Spv::Decoration::Location, LiteralInteger::From(definition.Location));
        } else if (offset == 0 || offset == 1) {
            context.Decorate(spvVariable, Spv::Decoration::Location, LiteralInteger::From(firstLocation));
            context.Decorate(spvVariable, Spv::Decoration::Index, LiteralInteger::From(offset));
        } else {
            context.Decorate(spvVariable, Spv::Decoration::Location, LiteralInteger::From(definition.Location));
        }
    }

    if (!isOutput) {
        // Values other than 1 and 3 add nothing, which leaves the default perspective-correct
        // interpolation. Stages other than fragment arrive here with 0.
        if (interpolation == 1) {
            context.Decorate(spvVariable, Spv::Decoration::Flat);
        } else if (interpolation == 3) {
            context.Decorate(spvVariable, Spv::Decoration::NoPerspective);
        }
    } else if (const auto* feedback =
                   FindTransformFeedback(context, variable, definition.Location, definition.Component)) {
        // These three belong together: the capture buffer, the byte distance between consecutive
        // vertices in it, and the byte position of this value within one vertex's record.
        context.Decorate(spvVariable, Spv::Decoration::XfbBuffer, LiteralInteger::From(feedback->Buffer));
        context.Decorate(spvVariable, Spv::Decoration::XfbStride, LiteralInteger::From(feedback->Stride));
        context.Decorate(spvVariable, Spv::Decoration::Offset, LiteralInteger::From(feedback->Offset));
    }

    context.AddGlobalVariable(spvVariable);
    // Per-patch and ordinary variables of each direction live in separate maps, so a lookup has to
    // choose the map by storage kind before it uses the definition as the key.
    IoVariableMap& map = isPerPatch ? (isOutput ? context.OutputsPerPatch : context.InputsPerPatch)
                                    : (isOutput ? context.Outputs : context.Inputs);
    map.Set(definition, spvVariable);
}

// A new gl_PerVertex struct (never shared with another block).
SpvInstruction* CreatePerVertexStructType(CodeGenContext& context) {
    // The member order is a contract. The name table, the built-in table and the feedback table
    // below index by it, and IoMap::GetPerVertexStructFieldIndex returns the same positions: 0
    // position, 1 point size, 2 clip distances.
    SpvInstruction* vec4 = context.TypeVector(context.TypeFP32(), LiteralInteger::From(4));
    SpvInstruction* pointSize = context.TypeFP32();
    SpvInstruction* clipDistance = ArrayOf(context, context.TypeFP32(), 8);
    SpvInstruction* cullDistance = ArrayOf(context, context.TypeFP32(), 1);
    SpvInstruction* structType = context.TypeStruct(true, {vec4, pointSize, clipDistance, cullDistance});
    context.Name(structType, "gl_PerVertex");
    static constexpr const char* kMemberNames[] = {"gl_Position", "gl_PointSize", "gl_ClipDistance",
                                                   "gl_CullDistance"};
    for (int32_t i = 0; i < 4; ++i) {
        context.MemberName(structType, LiteralInteger::From(i), kMemberNames[i]);
    }
    context.Decorate(structType, Spv::Decoration::Block);
    context.MemberDecorate(structType, LiteralInteger::From(0), Spv::Decoration::Invariant);
    static constexpr Spv::BuiltIn kMemberBuiltIns[] = {Spv::BuiltIn::Position, Spv::BuiltIn::PointSize,
                                                       Spv::BuiltIn::ClipDistance, Spv::BuiltIn::CullDistance};
    for (int32_t i = 0; i < 4; ++i) {
        context.MemberDecorate(structType, LiteralInteger::From(i), Spv::Decoration::BuiltIn,
                               LiteralInteger::From(kMemberBuiltIns[i]));
    }
    return structType;
}

// Fragment and compute have no block on either side, so the early return cannot skip an input
// block. For the remaining stages the output block is declared even if the program uses none of
// its members.
void DeclarePerVertexBlock(CodeGenContext& context) {
    const ShaderStage stage = context.Stage();
    if (!IoMap::HasPerVertexBlock(stage, true)) {
        return;
    }
    if (IoMap::HasPerVertexBlock(stage, false)) {
        // Member decorations belong to the struct type, not to the variable. Each side therefore
        // needs its own struct, or passthrough on the inputs and capture offsets on the outputs
        // would apply to both.
        SpvInstruction* structType = CreatePerVertexStructType(context);
        SpvInstruction* blockType = ArrayOf(context, structType, InputVertexCount(context));
        SpvInstruction* variable = context.Variable(context.TypePointer(Spv::StorageClass::Input, blockType),
                                                    Spv::StorageClass::Input);
        context.Name(variable, "gl_in");
        context.AddGlobalVariable(variable);
        // The whole block is registered under Position with location 0 and component 0. Point size
        // and clip distance get no map entry of their own here.
        context.Inputs.Set(IoDefinition{StorageKind::Input, IoVariable::Position, 0, 0}, variable);
        if (stage == ShaderStage::Geometry && PassthroughEnabled(context)) {
            for (int32_t i = 0; i < 4; ++i) {
                context.MemberDecorate(structType, LiteralInteger::From(i), Spv::Decoration::PassthroughNV);
            }
        }
    }

    SpvInstruction* structType = CreatePerVertexStructType(context);
    static constexpr std::pair<IoVariable, int32_t> kFeedbackMembers[] = {
        {IoVariable::Position, 0}, {IoVariable::PointSize, 1}, {IoVariable::ClipDistance, 2}};
    // The second value of each pair is the struct member index, so a captured PointSize gets its
    // buffer, stride and offset on member 1. Members without a feedback entry stay undecorated.
    for (const auto& [variable, member] : kFeedbackMembers) {
        if (const auto* feedback = FindTransformFeedback(context, variable, 0, 0)) {
            context.MemberDecorate(structType, LiteralInteger::From(member), Spv::Decoration::XfbBuffer,
                                   LiteralInteger::From(feedback->Buffer));
            context.MemberDecorate(structType, LiteralInteger::From(member), Spv::Decoration::XfbStride,
                                   LiteralInteger::From(feedback->Stride));
            context.MemberDecorate(structType, LiteralInteger::From(member), Spv::Decoration::Offset,
                                   LiteralInteger::From(feedback->Offset));
        }
    }
    // As with the loose outputs, tessellation control needs one block per output control point;
    // the other stages write a single block.
    SpvInstruction* blockType = stage == ShaderStage::TessellationControl
                                    ? ArrayOf(context, structType, context.Definitions.ThreadsPerInputPrimitive)
                                    : structType;
    SpvInstruction* variable = context.Variable(context.TypePointer(Spv::StorageClass::Output, blockType),
                                                Spv::StorageClass::Output);
    context.AddGlobalVariable(variable);
    context.Outputs.Set(IoDefinition{StorageKind::Output, IoVariable::Position, 0, 0}, variable);
}

// Declaring and filling the private array both take their element type from here, which keeps the
// stored values and the array elements in agreement.
SpvInstruction* Vec4Type(CodeGenContext& context) {
    return context.TypeVector(context.TypeFP32(), LiteralInteger::From(4));
}

// Called again for each user-defined fragment input, but the first call declares all locations at
// once and the null test makes later calls do nothing.
void DeclareIndexedFragmentInputs(CodeGenContext& context) {
    if (context.IndexedInputs != nullptr) {
        return;
    }
    SpvInstruction* vec4 = Vec4Type(context);
    const int count = context.Info.IndexedUserAttributeCount(false);
    SpvInstruction* arrayType = ArrayOf(context, vec4, count);
    // Separate Input variables cannot be selected by a runtime index, and each location may need
    // its own interpolation. The program therefore indexes this private copy, which
    // FillIndexedFragmentInputs loads from the real inputs.
    SpvInstruction* array = context.Variable(context.TypePointer(Spv::StorageClass::Private, arrayType),
                                             Spv::StorageClass::Private);
    context.AddGlobalVariable(array);
    context.IndexedInputs = array;
    for (int32_t location = 0; location < count; ++location) {
        const int qualifier = context.Definitions.ImapTypes[static_cast<size_t>(location)].GetFirstUsedType();
        // Beyond the first 16 the program reaches only what it names: the input map does not
        // describe a fixed-function attribute travelling there.
        const bool named = location >= 16 && (context.Info.IndexedInputLocations >> location & 1) != 0;
        // A skipped location still has its array element, which is later filled with zeros. For
        // example, location 3 with qualifier 0 gets no Input, while location 17 with qualifier 0
        // gets one if bit 17 of IndexedInputLocations is set.
        if (qualifier == 0 && !named) {
            continue;
        }
        SpvInstruction* input = context.Variable(context.TypePointer(Spv::StorageClass::Input, vec4),
                                                 Spv::StorageClass::Input);
        context.Decorate(input, Spv::Decoration::Location, LiteralInteger::From(location));
        if (qualifier == 1) {
            context.Decorate(input, Spv::Decoration::Flat);
        } else if (qualifier == 3) {
            context.Decorate(input, Spv::Decoration::NoPerspective);
        }
        context.AddGlobalVariable(input);
        // This list is how FillIndexedFragmentInputs learns which locations have a real input
        // behind them.
        context.IndexedInputLocations.emplace_back(input, location);
    }
}

}  // namespace

// Walks the program's definitions, sends each to a loose variable, the indexed input array or a
// gl_PerVertex block, and declares the blocks last. It must run before FillIndexedFragmentInputs,
// which uses the variables recorded here.
void Declarations::DeclareInputsAndOutputs(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    const auto& definitions = context.Definitions;
    const ShaderStage stage = context.Stage();
    int firstLocation = INT_MAX;
    // The lowest colour location has to be known before any colour is declared, since the
    // definitions need not be sorted; hence a separate pass.
    if (stage == ShaderStage::Fragment && definitions.GraphicsState.DualSourceBlendEnable) {
        for (const IoDefinition& definition : info.IoDefinitions) {
            if (definition.IoVariable == IoVariable::FragmentOutputColor && definition.Location < firstLocation) {
                firstLocation = definition.Location;
            }
        }
    }
    for (const IoDefinition& definition : info.IoDefinitions) {
        const bool isOutput =
            definition.StorageKind == StorageKind::Output || definition.StorageKind == StorageKind::OutputPerPatch;
        const bool isPerPatch = definition.StorageKind == StorageKind::OutputPerPatch ||
                                definition.StorageKind == StorageKind::InputPerPatch;
        // With dynamic indexing the array replaces the individual user inputs. Built-in inputs and
        // all outputs still take the ordinary path.
        if (stage == ShaderStage::Fragment && definitions.DynamicInputIndexing &&
            definition.IoVariable == IoVariable::UserDefined && definition.StorageKind == StorageKind::Input) {
            DeclareIndexedFragmentInputs(context);
            continue;
        }
        int interpolation = 0;
        if (stage == ShaderStage::Fragment) {
            if (definition.IoVariable == IoVariable::UserDefined) {
                interpolation = definitions.ImapTypes.at(static_cast<size_t>(definition.Location)).GetFirstUsedType();
            } else {
                // Integer values cannot be interpolated, so integer fragment inputs such as
                // PrimitiveId or Layer must be Flat. The result is also computed for outputs,
                // where it is ignored.
                const AggregateType element =
                    IoMap::GetSpirvBuiltIn(definition.IoVariable).second & AggregateType::ElementTypeMask;
                interpolation = element == AggregateType::S32 || element == AggregateType::U32 ? 1 : 0;
            }
        } else if (!isPerPatch && IoMap::IsPerVertexBlockMember(definition.IoVariable) &&
                   IoMap::HasPerVertexBlock(stage, isOutput)) {
            continue;  // a member of that side's gl_PerVertex block
        }
        DeclareInputOrOutput(context, definition, isOutput, isPerPatch, interpolation, firstLocation);
    }
    DeclarePerVertexBlock(context);
}

// Emits loads and stores, so it belongs inside a function body, ahead of the code that reads the
// array. It does nothing when no indexed inputs were declared.
void Declarations::FillIndexedFragmentInputs(CodeGenContext& context) {
    if (context.IndexedInputs == nullptr) {
        return;
    }
    SpvInstruction* vec4 = Vec4Type(context);
    SpvInstruction* pointerType = context.TypePointer(Spv::StorageClass::Private, vec4);
    const int count = context.Info.IndexedUserAttributeCount(false);
    // Indexed by location; a null entry marks a location that has no Input variable.
    std::vector<SpvInstruction*> loaded(static_cast<size_t>(count), nullptr);
    for (const auto& [variable, location] : context.IndexedInputLocations) {
        SpvInstruction* value = context.Load(vec4, variable);
        loaded.at(static_cast<size_t>(location)) = value;
    }
    for (int32_t location = 0; location < count; ++location) {
        SpvInstruction* value = loaded[static_cast<size_t>(location)];
        // A private variable without an initializer starts undefined, so locations with no input
        // are written as zero instead of being left out.
        if (value == nullptr) {
            value = context.ConstantNull(vec4);
        }
        SpvInstruction* element = context.AccessChain(pointerType, context.IndexedInputs, context.ConstantS32(location));
        context.Store(element, value);
    }
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Spirv
