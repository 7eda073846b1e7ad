/*
 * Translates guest attribute byte offsets into IR accesses to IO variables. Two tables, built on
 * first use, hold one entry per 32-bit word; a load or store looks up its word, checks that the
 * stage and the host allow the access, and then turns the distance from the start of the word's
 * range into location, vertex and component indices. A refused access is logged and translation
 * goes on, with a load giving 0 and a store appending nothing. Both paths share the same check and
 * the same index builder, so a change to either affects reads and writes alike.
 */
#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Kovrin.Common/EnumFlags.h"
#include "Kovrin.Common/OrderedMap.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using Kovrin::Common::HasFlag;
using Translation::AggregateType;
using E = Translation::EmitterContextInsts;

namespace {

using Map = Kovrin::Common::OrderedMap<int32_t, AttributeMap::AttributeEntry>;

// Stage masks: bit s for ShaderStage s.
constexpr uint8_t None = 0;
// Bit 0 would be the compute stage. No mask sets it, so every attribute access from a compute
// shader is refused.
constexpr uint8_t VertexBit = 1 << 1;
constexpr uint8_t TessControlBit = 1 << 2;
constexpr uint8_t TessEvalBit = 1 << 3;
constexpr uint8_t GeometryBit = 1 << 4;
constexpr uint8_t FragmentBit = 1 << 5;
constexpr uint8_t AllGraphics = VertexBit | TessControlBit | TessEvalBit | GeometryBit | FragmentBit;
// Stages that may write what a later stage reads. No output mask in the tables includes the
// fragment stage.
constexpr uint8_t PreFragment = VertexBit | TessControlBit | TessEvalBit | GeometryBit;
// Stages with an earlier stage to feed them. A vertex shader is absent because nothing before it
// could have written these words.
constexpr uint8_t AfterVertex = TessControlBit | TessEvalBit | GeometryBit | FragmentBit;

// Both limits are exclusive: the last ordinary word is at 0x3FC and the last per-patch word at
// 0x1FC.
constexpr int OrdinaryLimit = 0x400;
constexpr int PerPatchUserLimit = 0x200;

// Enters one range, giving each of its words the same entry. BaseOffset therefore stays the start
// of the range and not the word's own offset, which is what lets Indices work out the position
// inside the range. A vector of 4 with count 32 at 0x080 makes 128 words, 0x080 to 0x27C.
void Add(Map& map, int offset, AggregateType type, IoVariable ioVariable, uint8_t inputMask, uint8_t outputMask,
         int count = 1, int limit = OrdinaryLimit) {
    const int words = count * AttributeMap::GetElementCount(type);
    for (int word = 0; word < words; word++) {
        const int at = offset + word * 4;
        // Cuts a range that would run past the table. The per-patch user range is the case: 31
        // vectors from 0x018 would end at 0x207, so the words at 0x200 and 0x204 are dropped and
        // the last vector keeps two components.
        if (at >= limit) break;
        // Ranges must not overlap. A clash raises an exception when the table is first built,
        // instead of letting one variable silently hide another.
        if (!map.TryAdd(at, AttributeMap::AttributeEntry{offset, type, ioVariable, inputMask, outputMask})) {
            throw InvalidOperationException("The attribute offset " + std::to_string(at) + " is mapped twice.");
        }
    }
}

// Offsets that fall between the ranges, such as 0x310, get no entry and are refused as not valid.
// The first mask says who may read the word as an input, the second who may write it as an output.
Map CreateMap() {
    Map map;
    const AggregateType v2 = AggregateType::Vector2 | AggregateType::FP32;
    const AggregateType v4 = AggregateType::Vector4 | AggregateType::FP32;
    // Readable in the stages after the vertex stage, but writable in the geometry stage alone.
    Add(map, 0x060, AggregateType::S32, IoVariable::PrimitiveId, AfterVertex, GeometryBit);
    Add(map, 0x064, AggregateType::S32, IoVariable::Layer, FragmentBit, PreFragment);
    Add(map, 0x068, AggregateType::S32, IoVariable::ViewportIndex, FragmentBit, PreFragment);
    Add(map, 0x06C, AggregateType::FP32, IoVariable::PointSize, None, PreFragment);
    Add(map, 0x070, v4, IoVariable::Position, AfterVertex, PreFragment);
    // The one range that a vertex shader reads as general input. The vector type here serves to
    // count the words; for an access, Indices asks the shader definitions for the real type of the
    // location.
    Add(map, 0x080, v4, IoVariable::UserDefined, AllGraphics, PreFragment, 32);
    Add(map, 0x280, v4, IoVariable::FrontColorDiffuse, AfterVertex, PreFragment);
    Add(map, 0x290, v4, IoVariable::FrontColorSpecular, AfterVertex, PreFragment);
    Add(map, 0x2A0, v4, IoVariable::BackColorDiffuse, AfterVertex, PreFragment);
    Add(map, 0x2B0, v4, IoVariable::BackColorSpecular, AfterVertex, PreFragment);
    // Eight separate scalars, not two vectors: the Array flag leaves the element count at 1, so 8
    // words fill 0x2C0 to 0x2DC and the word number itself is the array index.
    Add(map, 0x2C0, AggregateType::Array | AggregateType::FP32, IoVariable::ClipDistance, AfterVertex, PreFragment, 8);
    Add(map, 0x2E0, v2, IoVariable::PointCoord, FragmentBit, None);
    Add(map, 0x2E8, AggregateType::FP32, IoVariable::FogCoord, AfterVertex, PreFragment);
    Add(map, 0x2F0, v2, IoVariable::TessellationCoord, TessEvalBit, None);
    Add(map, 0x2F8, AggregateType::S32, IoVariable::InstanceId, VertexBit, None);
    Add(map, 0x2FC, AggregateType::S32, IoVariable::VertexId, VertexBit, None);
    Add(map, 0x300, v4, IoVariable::TextureCoord, AfterVertex, PreFragment);
    // Fragment input is allowed by the mask but turned down by IsSupportedByHost, so such a read
    // is logged as a host limit and not as a wrong stage.
    Add(map, 0x3A0, AggregateType::Array | AggregateType::S32, IoVariable::ViewportMask, FragmentBit, PreFragment);
    Add(map, 0x3FC, AggregateType::Bool, IoVariable::FrontFacing, FragmentBit, None);
    return map;
}

// The control stage writes these words and the evaluation stage reads them. The control stage can
// still read back its own values, because a load with isOutput set is tested against the output
// mask. User data starts at 0x018, directly after the four outer and two inner levels.
Map CreatePerPatchMap() {
    Map map;
    Add(map, 0x000, AggregateType::Vector4 | AggregateType::FP32, IoVariable::TessellationLevelOuter, TessEvalBit,
        TessControlBit);
    Add(map, 0x010, AggregateType::Vector2 | AggregateType::FP32, IoVariable::TessellationLevelInner, TessEvalBit,
        TessControlBit);
    Add(map, 0x018, AggregateType::Vector4 | AggregateType::FP32, IoVariable::UserDefined, TessEvalBit,
        TessControlBit, 31, PerPatchUserLimit);
    return map;
}

// A function-local static is built once, on the first call, and C++ makes that safe when several
// threads arrive together. The map is const afterwards, so entries found in it stay valid for
// later callers.
const Map& OrdinaryMap() {
    static const Map map = CreateMap();
    return map;
}

const Map& PerPatchMap() {
    static const Map map = CreatePerPatchMap();
    return map;
}

// The name order follows the numeric values of ShaderStage, the same numbering the mask bits use.
// Values outside 0 to 5 give "Invalid" instead of reading past the array.
const char* StageName(ShaderStage stage) {
    static constexpr const char* kNames[] = {"Compute", "Vertex", "TessellationControl", "TessellationEvaluation",
                                             "Geometry", "Fragment"};
    const int index = static_cast<int>(stage);
    return index >= 0 && index < 6 ? kNames[index] : "Invalid";
}

// Sixteen characters hold the eight digits of a 32-bit value and the terminator. The cast makes a
// negative offset print as its two's complement, so -4 gives FFFFFFFC.
std::string HexOffset(int offset) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(offset));
    return text;
}

// The entry of an accessible word, or null after reporting why the word is refused.
const AttributeMap::AttributeEntry* Accessible(Translation::EmitterContext& context, int offset, bool isOutput,
                                              bool isPerPatch) {
    IGpuAccessor& accessor = context.TranslatorContext->GpuAccessor;
    const ShaderStage stage = context.Definitions().Stage;
    const AttributeMap::AttributeEntry* entry = AttributeMap::Find(offset, isPerPatch);
    if (entry == nullptr) {
        accessor.Log("Attribute offset 0x" + HexOffset(offset) + " is not valid.");
        return nullptr;
    }
    // The direction of the variable decides the mask, not the kind of access: reading back an
    // output needs the right to write it.
    const uint8_t mask = isOutput ? entry->OutputMask : entry->InputMask;
    const std::string what = "Attribute offset 0x" + HexOffset(offset) + " (" +
                             IntermediateRepresentation::GetName(entry->IoVariable) + ")";
    // The shift binds tighter than the AND, so this tests the stage's bit. For Layer as an input
    // the mask is 0x20, and shifting by 5 for the fragment stage leaves 1.
    if ((mask >> static_cast<int>(stage) & 1) == 0) {
        accessor.Log(what + " is not valid for stage " + StageName(stage) + ".");
        return nullptr;
    }
    // Comes after the mask test because the tables are fixed for all hosts, while this answer can
    // depend on the host in use.
    if (!AttributeMap::IsSupportedByHost(accessor, stage, entry->IoVariable)) {
        accessor.Log(what + " is not supported by the host for stage " + StageName(stage) + ".");
        return nullptr;
    }
    return entry;
}

// The sources after the variable's constant: the index table shared by loads and stores.
std::vector<Operand*> Indices(const Translation::ShaderDefinitions& definitions, const AttributeMap::AttributeEntry& entry,
                              IoVariable variable, int offset, bool isOutput, bool isPerPatch, Operand* vertex) {
    // Word number within the range. Offset 0x094 in the user range at 0x080 gives w = 5, which for
    // a four-component type becomes location 1, component 1.
    const int w = (offset - entry.BaseOffset) / 4;
    AggregateType type = entry.Type;
    // User locations are 16 bytes apart whatever their type, hence w / 4. The type must be
    // replaced before n is taken from it, since n splits w into location and component.
    if (variable == IoVariable::UserDefined) {
        type = definitions.GetUserDefinedType(w / 4, isOutput, isPerPatch);
    } else if (variable == IoVariable::FragmentOutputColor) {
        type = definitions.GetFragmentOutputColorType(w / 4);
    }
    const int n = AttributeMap::GetElementCount(type);
    const bool isArray = HasFlag(type, AggregateType::Array);
    // An array is indexed by location in any case; for the other types the shader definitions
    // decide whether this variable has locations in this direction.
    const bool perLocation = isArray || definitions.HasPerLocationInputOrOutput(variable, isOutput, isPerPatch);
    const int location = w / n;
    const int component = w % n;
    auto c = [](int value) { return OperandHelper::MakeConstant(value); };

    std::vector<Operand*> indices;
    // Sources are read by position, so the order matters. Without the Array flag the location goes
    // before the vertex: word 0x094 of vertex v gives location 1, v, component 1. With the flag,
    // the general path below puts the vertex first.
    if (n > 1 && perLocation && vertex != nullptr && !isArray) {
        return {c(location), vertex, c(component)};
    }
    if (n == 1 && perLocation && vertex != nullptr && !isArray) {
        return {c(w), vertex};
    }
    // The general order: vertex if there is one, then location and component. Word 0x078 of
    // Position, when it has no locations, gives the vertex and then component 2.
    if (vertex != nullptr) indices.push_back(vertex);
    if (n > 1 && perLocation) {
        indices.push_back(c(location));
        indices.push_back(c(component));
    } else if (n > 1 || perLocation) {
        // One number is enough here: the component of a vector without locations, or the element
        // of a scalar array, such as 2 for clip distance word 0x2C8. A plain scalar without
        // locations, such as PrimitiveId, gets no index after the vertex.
        indices.push_back(c(w));
    }
    return indices;
}

// The guest uses offset 0x070 for both meanings, so the table holds Position and the fragment
// stage is switched here. The result must be used for the index lookup too, since locations are
// asked for by variable.
IoVariable VariableInStage(IoVariable variable, ShaderStage stage) {
    return variable == IoVariable::Position && stage == ShaderStage::Fragment ? IoVariable::FragmentCoord : variable;
}

}  // namespace

// Matches the exact start of a word. All keys are multiples of 4, so an offset such as 0x072 finds
// nothing.
const AttributeMap::AttributeEntry* AttributeMap::Find(int offset, bool isPerPatch) {
    return (isPerPatch ? PerPatchMap() : OrdinaryMap()).Find(offset);
}

Operand* AttributeMap::GenerateAttributeLoad(Translation::EmitterContext& context, Operand* vertex, int offset,
                                             bool isOutput, bool isPerPatch) {
    const AttributeEntry* entry = Accessible(context, offset, isOutput, isPerPatch);
    // A constant gives the caller a usable operand, so the instruction can still be translated
    // after a refused read.
    if (entry == nullptr) return OperandHelper::MakeConstant(0);

    const Translation::ShaderDefinitions& definitions = context.Definitions();
    // A control shader's ordinary outputs form an array over the patch's vertices, and an
    // invocation owns the element of its own id. The caller's vertex is replaced by that id,
    // matching what GenerateAttributeStore writes. Per-patch outputs have no such element.
    if (isOutput && definitions.Stage == ShaderStage::TessellationControl && !isPerPatch) {
        vertex = E::Load(context, StorageKind::Input, IoVariable::InvocationId);
    }
    const IoVariable variable = VariableInStage(entry->IoVariable, definitions.Stage);
    // Four storage kinds from two flags. The kind must agree with the table used for the lookup,
    // because offset 0x080, for example, exists in both tables and means different data.
    const StorageKind kind = isPerPatch ? (isOutput ? StorageKind::OutputPerPatch : StorageKind::InputPerPatch)
                                        : (isOutput ? StorageKind::Output : StorageKind::Input);
    // The variable travels as an integer constant in the first source, and the indices follow in
    // the order Indices gave them.
    std::vector<Operand*> sources{OperandHelper::MakeConstant(static_cast<int>(variable))};
    for (Operand* index : Indices(definitions, *entry, variable, offset, isOutput, isPerPatch, vertex)) {
        sources.push_back(index);
    }

    // The result is a fresh local, defined by the Load appended next. Any InvocationId load has
    // already been appended by then, so its value exists before it is used as an index.
    Operand* result = OperandHelper::MakeLocal();
    context.Append(
        IntermediateRepresentation::Operation::New(IntermediateRepresentation::Instruction::Load, kind, result, sources));
    return result;
}

void AttributeMap::GenerateAttributeStore(Translation::EmitterContext& context, int offset, bool isPerPatch,
                                          Operand* value) {
    const AttributeEntry* entry = Accessible(context, offset, true, isPerPatch);
    if (entry == nullptr) return;

    const Translation::ShaderDefinitions& definitions = context.Definitions();
    // Outputs take no vertex index except in the control stage, where an invocation may write just
    // its own vertex. For that reason there is no vertex parameter.
    Operand* vertex = nullptr;
    if (definitions.Stage == ShaderStage::TessellationControl && !isPerPatch) {
        vertex = E::Load(context, StorageKind::Input, IoVariable::InvocationId);
    }
    const IoVariable variable = VariableInStage(entry->IoVariable, definitions.Stage);
    std::vector<Operand*> indices = Indices(definitions, *entry, variable, offset, true, isPerPatch, vertex);
    E::StoreIndexed(context, isPerPatch ? StorageKind::OutputPerPatch : StorageKind::Output,
                    static_cast<int>(variable), nullptr, indices, value);
}

// Adds host limits to the stage masks. The tests run from fixed refusals to questions put to the
// accessor, and a variable that no test names is accepted.
bool AttributeMap::IsSupportedByHost(IGpuAccessor& gpuAccessor, ShaderStage stage, IoVariable ioVariable) {
    // The host has no layer or viewport index in a tessellation control program, and a viewport
    // mask only as an output.
    if ((ioVariable == IoVariable::Layer || ioVariable == IoVariable::ViewportIndex) &&
        stage == ShaderStage::TessellationControl) {
        return false;
    }
    if (ioVariable == IoVariable::ViewportMask && stage == ShaderStage::Fragment) return false;
    // Geometry and fragment shaders skip the question, as they can use the viewport index on any
    // host. The control stage was already refused above, which leaves the other stages to ask.
    if (ioVariable == IoVariable::ViewportIndex && stage != ShaderStage::Geometry && stage != ShaderStage::Fragment) {
        return gpuAccessor.QueryHostSupportsViewportIndex();
    }
    if (ioVariable == IoVariable::ViewportMask) return gpuAccessor.QueryHostSupportsViewportMask();
    return true;
}

// Looks only at ordinary outputs and neither logs nor asks about host support, so a variable
// returned here may still be refused by a store. As no output mask holds the fragment stage, that
// stage gets Invalid for every offset.
IoVariable AttributeMap::GetIoVariable(const Translation::ShaderDefinitions& definitions, int offset, int& location) {
    // Set first so that the early return also leaves the caller a defined location.
    location = 0;
    const AttributeEntry* entry = Find(offset, false);
    if (entry == nullptr || (entry->OutputMask >> static_cast<int>(definitions.Stage) & 1) == 0) {
        return IoVariable::Invalid;
    }
    const IoVariable variable = VariableInStage(entry->IoVariable, definitions.Stage);
    // A location spans 16 bytes: offset 0x0A4 is 0x24 past 0x080, which gives location 2.
    // Variables without locations keep 0.
    if (definitions.HasPerLocationInputOrOutput(variable, true)) location = (offset - entry->BaseOffset) / 16;
    return variable;
}

// Tells a caller whether an input needs a vertex index. The index that control stage outputs need
// is not counted here, because the load and store routines supply it themselves.
bool AttributeMap::HasPrimitiveVertex(ShaderStage stage, bool isOutput) {
    if (isOutput) return false;
    return stage == ShaderStage::TessellationControl || stage == ShaderStage::TessellationEvaluation ||
           stage == ShaderStage::Geometry;
}

// The mask strips the scalar type and other flags before the comparison, so a Vector4 of FP32
// gives 4 and an Array of FP32 gives 1. Table building and index computation both use this count
// and would disagree about word positions if one of them counted differently.
int AttributeMap::GetElementCount(AggregateType type) {
    switch (static_cast<AggregateType>(static_cast<int32_t>(type) & static_cast<int32_t>(AggregateType::ElementCountMask))) {
        case AggregateType::Vector2: return 2;
        case AggregateType::Vector3: return 3;
        case AggregateType::Vector4: return 4;
        default: return 1;
    }
}

}  // namespace Kovrin::Graphics::Shader::Instructions
