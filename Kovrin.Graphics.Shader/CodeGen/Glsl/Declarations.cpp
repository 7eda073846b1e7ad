/*
 * Writes the GLSL header: version, extensions, resources, stage layout, attributes, helper
 * functions and the globals that carry function arguments. A walk over the program's trees comes
 * first, because some instructions need an extension or a helper that must stand ahead of the code
 * using it. All text goes through the shared context in output order, so the order of calls in
 * Declare is the order of the shader. The local variables of a function are written by a separate
 * call, and every variable declared here takes its type name from GetVarTypeName.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Declarations.h"

#include <algorithm>

#include "Kovrin.Common/EmbeddedResources.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/Instructions/InstGenSpecials.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/NumberFormatter.h"
#include "Kovrin.Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/OutputTopology.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

using Kovrin::Common::HasFlag;
using StructuredIr::BufferDefinition;
using StructuredIr::MemoryDefinition;
using Translation::AggregateType;

namespace {

// Paired by index with the mask list in Declare: entry i is the source for mask i, so a helper
// must be added or moved in both lists alike.
const char* const kHelperPaths[] = {
    "Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighS32.glsl",
    "Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/MultiplyHighU32.glsl",
    "Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/SwizzleAdd.glsl",
};
const char* const kOrderedNotEqualPaths[] = {
    "Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/OrderedNotEqualFP32.glsl",
    "Kovrin.Graphics.Shader/CodeGen/Glsl/HelperFunctions/OrderedNotEqualFP64.glsl",
};

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty pattern matches at every position and the
// loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// "[n]" for a positive length, "[]" otherwise.
std::string ArraySuffix(int length) { return length > 0 ? "[" + std::to_string(length) + "]" : "[]"; }

// Instruction forms of the program's trees that need text of their own in the header.
enum UsedForm : int {
    // Xor shuffles and shuffles whose lane differs from lane to lane print as calls of the KHR
    // subgroup functions, and so do relative shuffles.
    UsedShuffle = 1,
    // AppendExtensions receives this bit and UsedShuffle and tests them as the literals 2 and 1,
    // so neither value can change on its own.
    UsedShuffleUpOrDown = 2,
    // Float "not equal" compares ordered (false when either side is NaN, as the SPIR-V form and
    // constant folding give it), which GLSL's != is not: it prints as a call of a helper.
    UsedOrderedNotEqualFP32 = 4,
    UsedOrderedNotEqualFP64 = 8,
};

// Walks the trees with a stack of its own instead of recursion, so deeply nested expressions do
// not use up the call stack. The visiting order does not matter, because the result only gathers
// bits.
int UsedForms(const StructuredIr::StructuredProgramInfo& info) {
    using IntermediateRepresentation::Instruction;
    int used = 0;
    std::vector<const StructuredIr::IAstNode*> pending;
    for (const StructuredIr::StructuredFunction* function : info.Functions) {
        pending.push_back(function->MainBlock);
    }
    while (!pending.empty()) {
        const StructuredIr::IAstNode* node = pending.back();
        pending.pop_back();
        if (const auto* block = StructuredIr::As<StructuredIr::AstBlock>(node)) {
            // The condition is held apart from the block's children, so without this step a
            // shuffle or comparison used only in a condition would go unnoticed and its extension
            // or helper would be left out.
            if (block->Condition() != nullptr) {
                pending.push_back(block->Condition());
            }
            for (const StructuredIr::IAstNode* child : *block) {
                pending.push_back(child);
            }
        } else if (const auto* assignment = StructuredIr::As<StructuredIr::AstAssignment>(node)) {
            // Only the assigned value is searched; the destination is not followed.
            pending.push_back(assignment->Source());
        } else if (const auto* operation = StructuredIr::As<StructuredIr::AstOperation>(node)) {
            // The opcode shares its value with type bits such as FP32. Masking them off makes a
            // shuffle count whatever type it carries.
            switch (operation->Inst & Instruction::Mask) {
                case Instruction::ShuffleXor: used |= UsedShuffle; break;
                case Instruction::Shuffle:
                    if (Instructions::InstGenShuffle::IsPerLane(operation)) used |= UsedShuffle;
                    break;
                case Instruction::ShuffleUp:
                case Instruction::ShuffleDown: used |= UsedShuffleUpOrDown; break;
                default: break;
            }
            // Here the whole value is compared, type included, because only the float forms need a
            // helper. An integer "not equal" matches neither line and adds no bit.
            if (operation->Inst == (Instruction::CompareNotEqual | Instruction::FP32)) used |= UsedOrderedNotEqualFP32;
            if (operation->Inst == (Instruction::CompareNotEqual | Instruction::FP64)) used |= UsedOrderedNotEqualFP64;
            // A source may itself be an operation, as in a comparison of a shuffle's result, so
            // the operands go back on the stack.
            for (int i = 0; i < operation->SourcesCount(); i++) {
                pending.push_back(operation->GetSource(i));
            }
        }
    }
    return used;
}

// The viewport mask extension is left out of a tessellation control shader that does not write
// the mask: with it, glslang gives the shader's gl_out block a viewport mask member without the
// capability that member needs, and its module fails validation.
//
// The relative, xor and per-lane shuffles print as KHR subgroup calls whatever the host: their
// extensions are added when the program uses them (the shuffle one only where the ballot forms
// left it out).
void AppendExtensions(CodeGenContext& context, bool writesViewportMask, int relativeShuffles) {
    const auto& host = context.HostCapabilities;
    const ShaderStage stage = context.Definitions.Stage;
    // The behaviour is "enable" and not "require": a GLSL compiler without the extension warns and
    // carries on, so the lines written for every host do not by themselves make compilation fail.
    auto extension = [&context](const char* name) {
        context.AppendLine(std::string("#extension ") + name + " : enable");
    };
    extension("GL_ARB_gpu_shader_int64");
    // The same capability picks the built-in names in AppendHelperFunction. The two choices must
    // agree, or a helper would use names whose extension is not enabled.
    if (host.SupportsShaderBallot) {
        extension("GL_ARB_shader_ballot");
    } else {
        extension("GL_KHR_shader_subgroup_basic");
        extension("GL_KHR_shader_subgroup_ballot");
        extension("GL_KHR_shader_subgroup_shuffle");
    }
    if (host.SupportsShaderBallot && (relativeShuffles & 1) != 0) {
        extension("GL_KHR_shader_subgroup_shuffle");
    }
    // Independent of the shuffle bit: on a ballot host, a value of 3 adds both shuffle extensions,
    // while 2 adds this one alone.
    if ((relativeShuffles & 2) != 0) {
        extension("GL_KHR_shader_subgroup_shuffle_relative");
    }
    extension("GL_ARB_shader_group_vote");
    extension("GL_EXT_shader_image_load_formatted");
    extension("GL_EXT_texture_shadow_lod");
    if (stage == ShaderStage::Compute) {
        extension("GL_ARB_compute_shader");
    } else if (stage == ShaderStage::Fragment) {
        // A host with both features gets the interlock extension only; a host with neither gets no
        // ordering extension at all.
        if (host.SupportsFragmentShaderInterlock) {
            extension("GL_ARB_fragment_shader_interlock");
        } else if (host.SupportsFragmentShaderOrdering) {
            extension("GL_INTEL_fragment_shader_ordering");
        }
    } else {
        // Every stage other than compute and fragment comes here. Draw parameters are for the
        // vertex stage alone, the viewport and layer extension for the whole group.
        if (stage == ShaderStage::Vertex) {
            extension("GL_ARB_shader_draw_parameters");
        }
        extension("GL_ARB_shader_viewport_layer_array");
    }
    if (context.Definitions.GpPassthrough && host.SupportsGeometryShaderPassthrough) {
        extension("GL_NV_geometry_shader_passthrough");
    }
    if (host.SupportsViewportMask && (stage != ShaderStage::TessellationControl || writesViewportMask)) {
        extension("GL_NV_viewport_array2");
    }
}

// `declaration` is the storage qualifier. The block takes the name with a leading underscore and
// the instance the plain name, since both live in the global scope and must differ. A buffer named
// "b" at set 0, binding 3 with layout 0 opens as "layout (set = 0, binding = 3, std140) uniform
// _b" and closes with "} b;", so its fields are reached as "b.field".
void DeclareBuffers(CodeGenContext& context, const Kovrin::Common::OrderedMap<int32_t, BufferDefinition>& buffers,
                    const char* declaration) {
    for (const auto& entry : buffers) {
        const BufferDefinition& buffer = entry.Value;
        std::string head = "layout (";
        if (context.HostApi == 1) {
            head += "set = " + std::to_string(buffer.Set) + ", ";
        }
        head += "binding = " + std::to_string(buffer.Binding) + ", " + (buffer.Layout == 0 ? "std140" : "std430") +
                ") " + declaration + " _" + buffer.Name;
        context.AppendLine(head);
        context.EnterScope();
        for (const auto& field : buffer.Type.Fields) {
            // The array flag is taken off first because GetVarTypeName throws on it; the length
            // follows the field name instead. A length of 0 gives "[]", an array sized at run
            // time, which GLSL allows only as the last member of a storage block.
            if (HasFlag(field.Type, AggregateType::Array)) {
                context.AppendLine(Declarations::GetVarTypeName(context, field.Type & ~AggregateType::Array) + " " +
                                   field.Name + ArraySuffix(field.ArrayLength) + ";");
            } else {
                context.AppendLine(Declarations::GetVarTypeName(context, field.Type) + " " + field.Name + ";");
            }
        }
        context.LeaveScope(" " + buffer.Name + ";");
        context.AppendLine();
    }
}

// Without `shared` each variable is a plain global, which GLSL keeps private to one invocation;
// with it the storage is common to the work group.
void DeclareMemories(CodeGenContext& context, const Kovrin::Common::OrderedMap<int32_t, MemoryDefinition>& memories,
                     bool shared) {
    for (const auto& entry : memories) {
        const MemoryDefinition& memory = entry.Value;
        std::string line = shared ? "shared " : "";
        line += Declarations::GetVarTypeName(context, memory.Type & ~AggregateType::Array) + " " + memory.Name;
        line += HasFlag(memory.Type, AggregateType::Array) ? ArraySuffix(memory.ArrayLength) + ";" : ";";
        context.AppendLine(line);
    }
}

// "[n]" above 1 (n through FormatInt), "[]" for 0, nothing otherwise.
std::string ResourceArraySuffix(int length) {
    if (length > 1) {
        return "[" + NumberFormatter::FormatInt(length) + "]";
    }
    return length == 0 ? "[]" : "";
}

void DeclareSamplers(CodeGenContext& context) {
    for (const auto& entry : context.Properties.Textures) {
        const TextureDefinition& texture = entry.Value;
        std::string line = "layout (binding = " + std::to_string(texture.Binding);
        if (context.HostApi == 1) {
            line += ", set = " + std::to_string(texture.Set);
        }
        line += ") uniform ";
        line += texture.Separate ? SamplerTypeExtensions::get_GlslTextureTypeName(texture.Type)
                                 : SamplerTypeExtensions::get_GlslSamplerTypeName(texture.Type);
        line += " " + texture.Name + ResourceArraySuffix(texture.ArrayLength) + ";";
        context.AppendLine(line);
    }
}

void DeclareImages(CodeGenContext& context) {
    for (const auto& entry : context.Properties.Images) {
        const TextureDefinition& image = entry.Value;
        std::string line = "layout (binding = " + std::to_string(image.Binding);
        if (context.HostApi == 1) {
            line += ", set = " + std::to_string(image.Set);
        }
        // A format without a GLSL name leaves the qualifier out together with its comma. Loads
        // from such an image rely on GL_EXT_shader_image_load_formatted, which AppendExtensions
        // enables in every stage.
        const std::string_view format = TextureFormatExtensions::ToGlslFormat(image.Format);
        if (!format.empty()) {
            line += ", " + std::string(format);
        }
        line += ") uniform ";
        if (HasFlag(image.Flags, TextureUsageFlags::ImageCoherent)) {
            line += "coherent ";
        }
        // The component type is taken from the format because GLSL has distinct image types for
        // float, signed and unsigned data, and the type must match the format qualifier.
        line += SamplerTypeExtensions::GetGlslImageTypeName(image.Type,
                                                            TextureFormatExtensions::GetComponentType(image.Format));
        line += " " + image.Name + ResourceArraySuffix(image.ArrayLength) + ";";
        context.AppendLine(line);
    }
}

// Vertex and fragment programs get nothing here; the fragment stage's own layout lines are written
// later by Declare.
void DeclareStageLayout(CodeGenContext& context) {
    const auto& definitions = context.Definitions;
    const auto& state = definitions.GraphicsState;
    switch (definitions.Stage) {
        case ShaderStage::Compute:
            context.AppendLine("layout (local_size_x = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeX) +
                               ", local_size_y = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeY) +
                               ", local_size_z = " + NumberFormatter::FormatInt(definitions.ComputeLocalSizeZ) +
                               ") in;");
            context.AppendLine();
            break;
        case ShaderStage::Geometry: {
            // At least 1: the definitions run one invocation for a header of none.
            context.AppendLine("layout (invocations = " + std::to_string(definitions.ThreadsPerInputPrimitive) + ", " +
                               InputTopologyExtensions::get_GlslString(definitions.InputTopology()) + ") in;");
            // With passthrough the input primitive is forwarded as it is, so no output topology or
            // vertex limit is declared. If the host lacks the extension, the program is declared
            // as an ordinary geometry shader, under the same test that enables the extension.
            if (definitions.GpPassthrough && context.HostCapabilities.SupportsGeometryShaderPassthrough) {
                context.AppendLine("layout (passthrough) in gl_PerVertex");
                context.EnterScope();
                context.AppendLine("vec4 gl_Position;");
                context.AppendLine("float gl_PointSize;");
                context.AppendLine("float gl_ClipDistance[];");
                context.LeaveScope(";");
            } else {
                context.AppendLine(std::string("layout (") +
                                   OutputTopologyExtensions::get_GlslString(definitions.OutputTopology) +
                                   ", max_vertices = " + std::to_string(definitions.MaxOutputVertices) + ") out;");
            }
            context.AppendLine();
            break;
        }
        case ShaderStage::TessellationControl:
            // A tessellation control shader runs once for each output vertex, so the thread count
            // is also the size of the output patch.
            context.AppendLine("layout (vertices = " + std::to_string(definitions.ThreadsPerInputPrimitive) + ") out;");
            context.AppendLine();
            break;
        case ShaderStage::TessellationEvaluation: {
            // Comparing two bools with != acts as exclusive or: for host API 1 a clockwise state
            // prints "ccw" and a counter-clockwise one "cw"; for other values the state is printed
            // unchanged.
            const bool clockwise = state.TessellationClockwise != (context.HostApi == 1);
            context.AppendLine(std::string("layout (") + TessPatchTypeExtensions::get_Glsl(state.TessellationPatchType) +
                               ", " + TessSpacingExtensions::get_Glsl(state.TessellationSpacing) + ", " +
                               (clockwise ? "cw" : "ccw") + ") in;");
            context.AppendLine();
            break;
        }
        default: break;
    }
}

// Returns copies in the program's own order, so a callee may sort its list without touching the
// program. DeclareOutputAttributesPerPatch does not sort, so its lines keep this order.
std::vector<StructuredIr::IoDefinition> Select(const StructuredIr::StructuredProgramInfo& info, auto predicate) {
    std::vector<StructuredIr::IoDefinition> selected;
    for (const auto& definition : info.IoDefinitions) {
        if (predicate(definition)) {
            selected.push_back(definition);
        }
    }
    return selected;
}

void DeclareAttributes(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    using IntermediateRepresentation::IoVariable;
    using IntermediateRepresentation::StorageKind;
    const ShaderStage stage = context.Definitions.Stage;
    // Builds a predicate for one storage kind. `kind` is captured by value because the returned
    // lambda is used after this call has ended and a reference would dangle.
    auto userDefined = [](StorageKind kind) {
        return [kind](const StructuredIr::IoDefinition& d) {
            return d.StorageKind == kind && d.IoVariable == IoVariable::UserDefined;
        };
    };
    // Fragment outputs are recorded as colours and not as user attributes, so selecting
    // UserDefined in that stage would miss them.
    const IoVariable outputVariable = stage == ShaderStage::Fragment ? IoVariable::FragmentOutputColor
                                                                     : IoVariable::UserDefined;
    Declarations::DeclareInputAttributes(context, Select(info, userDefined(StorageKind::Input)));
    Declarations::DeclareOutputAttributes(context, Select(info, [outputVariable](const StructuredIr::IoDefinition& d) {
                                              return d.StorageKind == StorageKind::Output &&
                                                     d.IoVariable == outputVariable;
                                          }));
    Declarations::DeclareInputAttributesPerPatch(context, Select(info, userDefined(StorageKind::InputPerPatch)));
    Declarations::DeclareOutputAttributesPerPatch(context, Select(info, userDefined(StorageKind::OutputPerPatch)));
    Declarations::DeclareTransformFeedbackBlock(context);
}

}  // namespace

void Declarations::Declare(CodeGenContext& context, const StructuredIr::StructuredProgramInfo& info) {
    // GLSL wants the version ahead of everything but blanks and comments, and the extension lines
    // ahead of any declaration, so nothing may be written before these two steps.
    context.AppendLine(context.HostApi == 1 ? "#version 460 core" : "#version 450 core");
    using IntermediateRepresentation::IoVariable;
    using IntermediateRepresentation::StorageKind;
    const int used = UsedForms(info);
    // Only the shuffle bits are passed on. A value of 6, relative shuffle and FP32 "not equal",
    // arrives as 2, while the comparison bit waits for the helper section below.
    AppendExtensions(context, info.IoDefinitions.Contains({StorageKind::Output, IoVariable::ViewportMask, 0, 0}),
                     used & (UsedShuffle | UsedShuffleUpOrDown));
    context.AppendLine("#pragma optionNV(fastmath off)");
    context.AppendLine();
    context.AppendLine("const int undef = 0;");
    context.AppendLine();

    DeclareBuffers(context, context.Properties.ConstantBuffers, "uniform");
    DeclareBuffers(context, context.Properties.StorageBuffers, "buffer");
    DeclareMemories(context, context.Properties.LocalMemories, false);
    DeclareMemories(context, context.Properties.SharedMemories, true);
    DeclareSamplers(context);
    DeclareImages(context);
    DeclareStageLayout(context);

    const auto& definitions = context.Definitions;
    // GLSL has no user-defined inputs or outputs in a compute shader, so the whole attribute
    // section is skipped there.
    if (definitions.Stage != ShaderStage::Compute) {
        DeclareAttributes(context, info);
    }
    if (definitions.Stage == ShaderStage::Fragment) {
        if (definitions.GraphicsState.ForceEarlyFragmentTests) {
            context.AppendLine("layout (early_fragment_tests) in;");
            context.AppendLine();
        }
        // GLSL requires a redeclaration of gl_FragCoord to come before its first use, so it has to
        // stand in the header, ahead of any function.
        if (definitions.GraphicsState.OriginUpperLeft) {
            context.AppendLine("layout (origin_upper_left) in vec4 gl_FragCoord;");
            context.AppendLine();
        }
    }

    using StructuredIr::ProgramHelperMask;
    // A GLSL function must be declared before it is called, so the helper sources are placed in
    // the header, and only those the program uses.
    const ProgramHelperMask masks[] = {ProgramHelperMask::MultiplyHighS32, ProgramHelperMask::MultiplyHighU32,
                                       ProgramHelperMask::SwizzleAdd};
    for (size_t i = 0; i < std::size(masks); i++) {
        if (HasFlag(info.HelperFunctionsMask, masks[i])) {
            AppendHelperFunction(context, kHelperPaths[i]);
        }
    }
    if ((used & UsedOrderedNotEqualFP32) != 0) AppendHelperFunction(context, kOrderedNotEqualPaths[0]);
    if ((used & UsedOrderedNotEqualFP64) != 0) AppendHelperFunction(context, kOrderedNotEqualPaths[1]);

    // Functions flagged this way pass their arguments through global variables, which both caller
    // and callee can reach. One index runs over inputs and outputs together: 2 inputs and 1 output
    // give indices 0 to 2.
    for (const StructuredIr::StructuredFunction* function : info.Functions) {
        if (!function->ArgumentsInVariables()) continue;
        const int count = static_cast<int>(function->InArguments.size() + function->OutArguments.size());
        for (int i = 0; i < count; i++) {
            context.AppendLine(GetVarTypeName(context, function->GetArgumentType(i)) + " " +
                               OperandManager::GetArgumentName(*function, i) + ";");
        }
        context.AppendLine();
    }
}

// Scalars are matched as whole values, vectors by splitting the type into element and count.
// "precise" is put only before 32-bit float types and is dropped altogether when the host runs
// with reduced precision; a type that fits neither form throws.
std::string Declarations::GetVarTypeName(const CodeGenContext& context, AggregateType type, bool precise) {
    if (context.HostCapabilities.ReducedPrecision) {
        precise = false;
    }
    const char* const prefix = precise ? "precise " : "";
    switch (type) {
        case AggregateType::Void: return "void";
        case AggregateType::Bool: return "bool";
        case AggregateType::FP32: return std::string(prefix) + "float";
        case AggregateType::FP64: return "double";
        case AggregateType::S32: return "int";
        case AggregateType::U32: return "uint";
        default: break;
    }
    const AggregateType element = type & AggregateType::ElementTypeMask;
    const AggregateType count = type & AggregateType::ElementCountMask;
    // Any bit besides element and count, such as Array, fails this test and ends in the exception,
    // so callers must remove it first.
    if ((type & ~(AggregateType::ElementTypeMask | AggregateType::ElementCountMask)) == AggregateType{} &&
        count != AggregateType::Scalar) {
        // The count field starts at bit 8 and holds the number of components less one: 0x200
        // shifted down is 2, plus 1 is 3, which gives "vec3" for FP32.
        const std::string size = std::to_string((static_cast<uint32_t>(count) >> 8) + 1);
        switch (element) {
            case AggregateType::Bool: return "bvec" + size;
            case AggregateType::FP32: return std::string(prefix) + "vec" + size;
            case AggregateType::FP64: return "dvec" + size;
            case AggregateType::S32: return "ivec" + size;
            case AggregateType::U32: return "uvec" + size;
            default: break;
        }
    }
    throw ArgumentException("Invalid variable type \"" + TypeName(type) + "\".");
}

// Writes at the current position and indentation, so the caller must already have opened the
// function's scope. Names come from the context's operand manager, not from the operand itself.
void Declarations::DeclareLocals(CodeGenContext& context, const StructuredIr::StructuredFunction& function) {
    for (const StructuredIr::AstOperand* local : function.Locals) {
        const std::string name = context.OperandManager.DeclareLocal(local);
        context.AppendLine(GetVarTypeName(context, local->VarType) + " " + name + ";");
    }
}

// Loads a helper's source and adapts a copy of it to the host, leaving the embedded text as it
// was. A path that is not embedded throws, so no shader is produced that calls an undefined
// helper.
void Declarations::AppendHelperFunction(CodeGenContext& context, std::string_view path) {
    std::optional<std::string> text = Kovrin::Common::EmbeddedResources::ReadAllText(path);
    if (!text) {
        throw InvalidOperationException("Helper source \"" + std::string(path) + "\" is not in the program.");
    }
    const bool arb = context.HostCapabilities.SupportsShaderBallot;
    ReplaceAll(*text, "\t", "    ");
    // The placeholders let one source serve both subgroup dialects: on a ballot host
    // "$SUBGROUP_BROADCAST$" becomes "readInvocationARB", otherwise "subgroupBroadcast".
    ReplaceAll(*text, "$SUBGROUP_INVOCATION$", arb ? "gl_SubGroupInvocationARB" : "gl_SubgroupInvocationID");
    ReplaceAll(*text, "$SUBGROUP_BROADCAST$", arb ? "readInvocationARB" : "subgroupBroadcast");
    // The source goes out as one multi-line text. Declare calls this with all its scopes closed,
    // so no indentation is added to the first line alone.
    context.AppendLine(*text);
    context.AppendLine();
}

// Borrows the SPIR-V generator's naming, so a type has the same name in the errors of both back
// ends.
std::string Declarations::TypeName(AggregateType type) { return Spirv::AggregateTypeName(type); }

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
