#include <bit>
#include <cstdio>
#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/InputTopology.h"
#include "Kovrin.Graphics.Shader/Instructions/AttributeMap.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmitStageRules.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/IndexedAttributes.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::StorageKind;
using E = Translation::EmitterContextInsts;
using H = InstEmitHelper;

namespace {

constexpr int PrimitiveIdOffset = 0x060;
constexpr int PositionXOffset = 0x070;
constexpr int PositionYOffset = 0x074;
constexpr int UserAttributeBase = 0x080;
constexpr int UserAttributeEnd = 0x280;
constexpr int TessCoordXOffset = 0x2F0;
constexpr int TessCoordYOffset = 0x2F4;
constexpr int InstanceIdOffset = 0x2F8;
constexpr int VertexIdOffset = 0x2FC;

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

// The user attribute that a register address names: Load(kind, UserDefined, [vertex,] location,
// component) with a = address - 0x80, location = a >> 4, component = (a >> 2) & 3. Word i of a
// multi-word access lies 4 * i bytes on, as with an immediate address; `offset` is the address
// less 0x80, read once before any word is written, so that a load into the address register
// leaves the later words' addresses alone.
//
// Such accesses reach one array of that side's user attributes from location 0. An address whose
// location lies past it (one below 0x80 or past the user attributes among them) reaches none:
// `InRange` is false, and the access must then store nothing and read what an attribute never
// written reads (`Unreached`). `Location` is the array's last element then, so that no access in
// the module falls outside the array either way. In a graphics program the array's length is
// known only once the program is folded (IndexedAttributes): the access is emitted with its open
// bound and handed to Opened once its load or store is appended.
struct RegisterAddress {
    Operand* Location;
    Operand* Component;
    Operand* InRange;
    IntermediateRepresentation::Operation* InRangeOperation = nullptr;  // open bounds, in a graphics program
    IntermediateRepresentation::Operation* LastOperation = nullptr;
};

Operand* RegisterAddressOffset(InstEmit::Context& context, uint32_t srcA) {
    return E::ISubtract(context, H::GetRegisterSource(srcA), Const(UserAttributeBase));
}

RegisterAddress UserAttributeAt(InstEmit::Context& context, Operand* offset, uint32_t word) {
    if (word != 0) offset = E::IAdd(context, offset, Const(static_cast<int32_t>(4 * word)));
    Operand* location = E::ShiftRightU32(context, offset, Const(4));
    Operand* component = E::BitwiseAnd(context, E::ShiftRightU32(context, offset, Const(2)), Const(3));
    // Run as compute, the attributes live in the vertex data, a storage buffer with no location
    // limit: every user attribute has its words there (or reads as never written when the stage
    // before holds none for it), so an address reaches all 32.
    constexpr int count = Translation::AttributeUsage::kUserAttributeCount;
    static_assert(Translation::IndexedAttributes::kOpenBound == count);
    Operand* inRange = E::ICompareLessUnsigned(context, location, Const(count));
    IntermediateRepresentation::Operation* inRangeOperation = context.Operations.back();
    // A minimum rather than a choice between the location and a constant: a host compiler may
    // turn an access through a chosen index into a choice between two accesses, one of them
    // outside the array. Open, the minimum keeps a folded location past the user attributes apart
    // from the last of them.
    Operand* last = E::IMinimumU32(context, location, Const(context.VertexAsCompute ? count - 1 : count));
    if (context.VertexAsCompute) return {last, component, inRange};
    return {last, component, inRange, inRangeOperation, context.Operations.back()};
}

// Hands the access just appended (its load or store, whose location is source `locationSource`)
// through `address` to the bounds settled after folding.
void Opened(InstEmit::Context& context, const RegisterAddress& address, int locationSource, bool isOutput) {
    if (address.LastOperation == nullptr) return;
    context.TranslatorContext->OpenAttributeBounds.Accesses.push_back(
        {address.InRangeOperation, address.LastOperation, context.Operations.back(), locationSource, isOutput});
}

// What a load through `address` reads when it reaches no attribute: what an attribute never written
// reads, 1.0 in its fourth component and 0 in the others, as outputs start and as a program run as
// compute reads a user attribute that the vertex data holds no words for.
Operand* Unreached(InstEmit::Context& context, const RegisterAddress& address) {
    Operand* fourth = E::ICompareEqual(context, address.Component, Const(3));
    return E::ConditionalSelect(context, fourth, Const(0x3F800000), Const(0));
}

Operand* ReadOrUnreached(InstEmit::Context& context, const RegisterAddress& address, Operand* value) {
    return E::ConditionalSelect(context, address.InRange, value, Unreached(context, address));
}

// The vertex attribute type of a scaled input converts the loaded integer to float.
Operand* ConvertScaledVertexInput(InstEmit::Context& context, Operand* value, int offset) {
    const AttributeType type =
        context.Definitions().GraphicsState.AttributeTypes.at(static_cast<size_t>((offset - UserAttributeBase) >> 4));
    switch (static_cast<int>(type)) {
        case 3: return E::IConvertS32ToFP32(context, value);
        case 4: return E::IConvertU32ToFP32(context, value);
        default: return value;
    }
}

// A fragment's perspective input arrives interpolated with perspective, where the guest reads it
// still divided by the vertices' w (and multiplies by w itself): such a read is multiplied by the
// fragment's 1 / w. Flat and screen-linear inputs are read as they arrive.
constexpr uint8_t PerspectivePixelType = 2;

// Bit n: the program header interpolates user attribute n with perspective.
uint32_t PerspectiveLocations(const Translation::ShaderDefinitions& definitions) {
    uint32_t mask = 0;
    for (size_t location = 0; location < definitions.ImapTypes.size(); location++) {
        if (definitions.ImapTypes[location].GetFirstUsedType() == PerspectivePixelType) mask |= 1u << location;
    }
    return mask;
}

Operand* DivideByW(InstEmit::Context& context, Operand* value) {
    Operand* w = E::Load(context, StorageKind::Input, IoVariable::FragmentCoord, Const(3));
    return E::FPMultiply(context, value, w, Instruction::FP32);
}

// `value`, read from the user attribute that `location` names at run time, as a read at that
// location's constant address gives it: divided by w when the header makes that location a
// perspective input. Where the header's locations differ, the choice is made at run time from
// the location, which UserAttributeAt keeps within the user attributes.
Operand* ApplyInterpolationAt(InstEmit::Context& context, Operand* value, Operand* location) {
    const uint32_t perspective = PerspectiveLocations(context.Definitions());
    if (perspective == 0) return value;
    Operand* divided = DivideByW(context, value);
    if (perspective == ~0u) return divided;
    Operand* shift = E::BitwiseAnd(context, location, Const(31));
    Operand* bit = E::BitwiseAnd(context, E::ShiftRightU32(context, Const(static_cast<int32_t>(perspective)), shift),
                                 Const(1));
    return E::ConditionalSelect(context, E::ICompareNotEqual(context, bit, Const(0)), divided, value);
}

}  // namespace

void InstEmit::Al2p(Context& context) {
    const Decoders::InstAl2p op = context.GetOp<Decoders::InstAl2p>();
    Operand* sum = E::IAdd(context, H::GetRegisterSource(op.SrcA()), Const(static_cast<int32_t>(op.Imm11())));
    E::Copy(context, H::GetRegisterSource(op.Dest()), sum);
}

void InstEmit::Ald(Context& context) {
    const Decoders::InstAld op = context.GetOp<Decoders::InstAld>();
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const bool hasImmediate = op.P() || op.Imm11() != 0 || op.SrcA() == 255;
    const int imm = static_cast<int>(op.Imm11());

    Operand* vertex = nullptr;
    if (AttributeMap::HasPrimitiveVertex(definitions.Stage, op.O()) && !op.P() &&
        (!hasImmediate || HasPrimitiveVertex(imm))) {
        vertex = E::Copy(context, H::GetRegisterSource(op.SrcB()));
    }

    Operand* inRange = nullptr;
    if (definitions.Stage == ShaderStage::Geometry && vertex != nullptr) {
        const int count = InputTopologyExtensions::get_InputVertexCount(definitions.InputTopology());
        inRange = E::ICompareLessUnsigned(context, vertex, Const(count));
        const int mask = static_cast<int>(std::bit_ceil(static_cast<uint32_t>(count))) - 1;
        vertex = E::BitwiseAnd(context, vertex, Const(mask));
    }

    Operand* registerOffset = nullptr;  // the register address less 0x80, read before the first word
    for (uint32_t i = 0; i <= op.Size(); i++) {
        const uint32_t rd = op.Dest() + i;
        if (rd == 255) break;
        Operand* value = nullptr;
        bool rebasedId = false;
        if (hasImmediate) {
            const int offset = FixedFuncToUserAttribute(*context.TranslatorContext, imm + 4 * static_cast<int>(i), op.O());
            const bool isOutput = op.O() && offset != TessCoordXOffset && offset != TessCoordYOffset;
            // Each word has its own answer to whether it is read per vertex (a load from the fog
            // coordinate on reaches the tessellation coordinate, which is not).
            Operand* wordVertex = HasPrimitiveVertex(offset) ? vertex : nullptr;
            if (op.SrcB() == 255 || op.P()) {
                if (!isOutput && !op.P() && TryConvertIdToIndexForVulkan(context, offset, value)) {
                    rebasedId = true;
                } else {
                    value = AttributeMap::GenerateAttributeLoad(context, wordVertex, offset, isOutput, op.P());
                    if ((!definitions.SupportsScaledVertexFormats || context.VertexAsCompute) &&
                        definitions.Stage == ShaderStage::Vertex && !op.O() && offset >= UserAttributeBase &&
                        offset < UserAttributeEnd) {
                        value = ConvertScaledVertexInput(context, value, offset);
                    }
                    if (offset == PrimitiveIdOffset && definitions.GraphicsState.HalvePrimitiveId) {
                        value = E::ShiftRightS32(context, value, Const(1));
                    }
                }
            } else {
                value = AttributeMap::GenerateAttributeLoad(context, wordVertex, offset, isOutput, false);
            }
        } else {
            if (definitions.Stage == ShaderStage::Compute ||
                (op.O() && definitions.Stage == ShaderStage::Fragment)) {
                ThrowOutsideItsStage(context, "ALD",
                                     op.O() ? "only vertex, tessellation and geometry programs read outputs back through a register."
                                            : "a compute program has no attributes to read.");
            }
            if (registerOffset == nullptr) registerOffset = RegisterAddressOffset(context, op.SrcA());
            const RegisterAddress address = UserAttributeAt(context, registerOffset, i);
            const StorageKind kind = op.O() ? StorageKind::Output : StorageKind::Input;
            if (op.O() && definitions.Stage == ShaderStage::TessellationControl) {
                // A control program reads back its own invocation's outputs, as through the map.
                vertex = E::Load(context, StorageKind::Input, IoVariable::InvocationId);
            }
            value = vertex != nullptr
                        ? E::Load(context, kind, IoVariable::UserDefined, vertex, address.Location, address.Component)
                        : E::Load(context, kind, IoVariable::UserDefined, address.Location, address.Component);
            Opened(context, address, vertex != nullptr ? 2 : 1, op.O());
            value = ReadOrUnreached(context, address, value);
        }
        if (inRange != nullptr && !rebasedId) value = E::ConditionalSelect(context, inRange, value, Const(0));
        E::Copy(context, H::GetRegisterSource(rd), value);
    }
}

void InstEmit::Ast(Context& context) {
    const Decoders::InstAst op = context.GetOp<Decoders::InstAst>();
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const bool hasImmediate = op.P() || op.Imm11() != 0 || op.SrcA() == 255;
    const Translation::AttributeUsage& usage = context.Program->AttributeUsage;

    Operand* registerOffset = nullptr;  // the register address less 0x80
    for (uint32_t i = 0; i <= op.Size(); i++) {
        const uint32_t rs = op.Dest() + i;
        if (rs > 255) break;
        Operand* value = H::GetRegisterSource(rs);
        if (hasImmediate) {
            const int offset = static_cast<int>(op.Imm11()) + 4 * static_cast<int>(i);
            if (!usage.IsUsedOutputAttribute(offset)) return;
            AttributeMap::GenerateAttributeStore(context, FixedFuncToUserAttribute(*context.TranslatorContext, offset, true),
                                                 op.P(), value);
        } else {
            // Compute programs have no outputs, and a fragment program's outputs are its colours,
            // which no attribute address reaches.
            if (definitions.Stage == ShaderStage::Compute || definitions.Stage == ShaderStage::Fragment) {
                ThrowOutsideItsStage(context, "AST",
                                     "only vertex, tessellation and geometry programs store outputs through a register.");
            }
            if (registerOffset == nullptr) registerOffset = RegisterAddressOffset(context, op.SrcA());
            const RegisterAddress address = UserAttributeAt(context, registerOffset, i);
            // Outside the array its last element is stored back as it is: a store that
            // is always made keeps its index within the array wherever the host computes it,
            // which a store skipped by a branch does not on every host.
            Operand* invocation = definitions.Stage == ShaderStage::TessellationControl
                                      ? E::Load(context, StorageKind::Input, IoVariable::InvocationId)
                                      : nullptr;
            Operand* old = invocation != nullptr
                               ? E::Load(context, StorageKind::Output, IoVariable::UserDefined, invocation,
                                         address.Location, address.Component)
                               : E::Load(context, StorageKind::Output, IoVariable::UserDefined, address.Location,
                                         address.Component);
            value = E::ConditionalSelect(context, address.InRange, value, old);
            if (invocation != nullptr) {
                E::Store(context, StorageKind::Output, IoVariable::UserDefined, invocation, address.Location,
                         address.Component, value);
            } else {
                E::Store(context, StorageKind::Output, IoVariable::UserDefined, address.Location, address.Component,
                         value);
            }
            Opened(context, address, invocation != nullptr ? 2 : 1, true);
            if (context.StoredAttributesMemoryKey >= 0) {
                // A passthrough program no longer hands this attribute on.
                const int key = context.StoredAttributesMemoryKey;
                Operand* bit = E::ConditionalSelect(context, address.InRange,
                                                    E::ShiftLeft(context, Const(1), address.Location), Const(0));
                Operand* stored = E::Load(context, StorageKind::LocalMemory, key);
                E::Store(context, StorageKind::LocalMemory, key, E::BitwiseOr(context, stored, bit));
            }
        }
    }
}

void InstEmit::Ipa(Context& context) {
    const Decoders::InstIpa op = context.GetOp<Decoders::InstIpa>();
    const Translation::ShaderDefinitions& definitions = context.Definitions();
    const int imm = static_cast<int>(op.Imm10());
    Operand* value = nullptr;
    bool fixed = false;

    // These stages read their inputs per vertex (all but the primitive id and the tessellation
    // coordinate): such an input has nothing to interpolate, and no load without a vertex.
    if (AttributeMap::HasPrimitiveVertex(definitions.Stage, false) && (op.Idx() || HasPrimitiveVertex(imm))) {
        ThrowOutsideItsStage(context, "IPA", "tessellation and geometry programs read this input per vertex.");
    }
    if (definitions.Stage == ShaderStage::Compute) {
        ThrowOutsideItsStage(context, "IPA", "a compute program has no attributes to read.");
    }
    // Only a fragment's inputs are interpolated; elsewhere a perspective input is read as it is.
    const bool fragment = definitions.Stage == ShaderStage::Fragment;

    if (op.Idx()) {
        const RegisterAddress address = UserAttributeAt(context, RegisterAddressOffset(context, op.SrcA()), 0);
        value = E::Load(context, StorageKind::Input, IoVariable::UserDefined, address.Location, address.Component);
        Opened(context, address, 1, false);
        if (fragment) value = ApplyInterpolationAt(context, value, address.Location);
        value = ReadOrUnreached(context, address, value);
    } else if (TryConvertIdToIndexForVulkan(context, imm, value)) {
        // A vertex program's instance and vertex ids, rebased as ALD rebases them.
    } else {
        fixed = TryFixedFuncToUserAttributeIpa(context, imm, value);
        if (imm >= UserAttributeBase && imm < UserAttributeEnd) {
            const auto type = definitions.ImapTypes.at(static_cast<size_t>((imm - UserAttributeBase) / 16));
            if (fragment && type.GetFirstUsedType() == PerspectivePixelType) value = DivideByW(context, value);
        } else if (imm == PrimitiveIdOffset) {
            if (definitions.GraphicsState.HalvePrimitiveId) value = E::ShiftRightS32(context, value, Const(1));
        } else if (imm == PositionXOffset || imm == PositionYOffset) {
            Operand* scale = E::Load(context, StorageKind::ConstantBuffer, 0, Const(5), Const(0));
            value = E::FPDivide(context, value, scale, Instruction::FP32);
            if (imm == PositionYOffset && context.TranslatorContext->Options.HostApi != Translation::HostApi::OpenGl &&
                definitions.GraphicsState.YNegateEnabled) {
                Operand* height = E::Load(context, StorageKind::ConstantBuffer, 0, Const(3), Const(1));
                value = E::FPSubtract(context, height, value, Instruction::FP32);
            }
        }
    }

    if (op.IpaOp() == 1 && !fixed) {
        value = E::FPMultiply(context, value, H::GetRegisterSource(op.SrcB()), Instruction::FP32);
    }
    if (op.Sat()) value = E::FPSaturate(context, value, Instruction::FP32);
    E::Copy(context, H::GetRegisterSource(op.Dest()), value);
}

void InstEmit::Isberd(Context& context) {
    const Decoders::InstIsberd op = context.GetOp<Decoders::InstIsberd>();
    E::Copy(context, H::GetRegisterSource(op.Dest()), H::GetRegisterSource(op.SrcA()));
}

void InstEmit::OutR(Context& context) {
    const int type = static_cast<int>(context.GetOp<Decoders::InstOutR>().OutType());
    EmitOut(context, (type & 1) != 0, (type & 2) != 0);
}

void InstEmit::OutI(Context& context) {
    const int type = static_cast<int>(context.GetOp<Decoders::InstOutI>().OutType());
    EmitOut(context, (type & 1) != 0, (type & 2) != 0);
}

void InstEmit::OutC(Context& context) {
    const int type = static_cast<int>(context.GetOp<Decoders::InstOutC>().OutType());
    EmitOut(context, (type & 1) != 0, (type & 2) != 0);
}

bool InstEmit::HasPrimitiveVertex(int attr) {
    return attr != PrimitiveIdOffset && attr != TessCoordXOffset && attr != TessCoordYOffset;
}

int InstEmit::FixedFuncToUserAttribute(const Translation::TranslatorContext& translatorContext, int attr,
                                       bool isOutput) {
    const int userAttribute = Translation::AttributeUsage::FixedFuncUserAttribute(attr);
    return userAttribute < 0 ? attr : FixedFuncToUserAttribute(translatorContext, attr, userAttribute, isOutput);
}

// The fixed-function attributes have no host variables: each travels in the user attribute that
// AttributeUsage::FixedFuncUserAttribute gives, found from its fixed index alone on both sides of
// a stage boundary, which is all they share; a program that uses that user attribute itself
// cannot hold both and is refused.
int InstEmit::FixedFuncToUserAttribute(const Translation::TranslatorContext& translatorContext, int attr,
                                       int userAttribute, bool isOutput) {
    const Translation::AttributeUsage& usage = translatorContext.Program.AttributeUsage;
    const uint32_t own = isOutput ? usage.UsedOutputAttributes : usage.UsedInputAttributes;
    if ((own >> userAttribute & 1) != 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(attr));
        throw InvalidOperationException("The fixed-function attribute at offset 0x" + std::string(text) +
                                        " travels in user attribute " + std::to_string(userAttribute) +
                                        ", which the program " + (isOutput ? "writes" : "reads") + " itself.");
    }
    return UserAttributeBase + userAttribute * 16 + (attr & 0xF);
}

bool InstEmit::TryFixedFuncToUserAttributeIpa(Context& context, int attr, Operand*& selectedAttr) {
    if ((attr >= 0x280 && attr < 0x2A0) || attr == 0x2E8 || (attr >= 0x300 && attr < 0x3A0)) {
        const int offset = FixedFuncToUserAttribute(*context.TranslatorContext, attr, false);
        selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, offset, false, false);
        return true;
    }
    if (attr >= 0x2A0 && attr < 0x2C0) {
        // The back colours are not interpolated on the host: opaque black.
        selectedAttr = OperandHelper::MakeFloatConstant((attr & 0xC) == 0xC ? 1.0f : 0.0f);
        return true;
    }
    selectedAttr = AttributeMap::GenerateAttributeLoad(context, nullptr, attr, false, false);
    return false;
}

bool InstEmit::TryConvertIdToIndexForVulkan(Context& context, int attr, Operand*& value) {
    if (context.TranslatorContext->Options.HostApi != Translation::HostApi::Vulkan) return false;
    // The host's index variables exist in the vertex stage only; elsewhere the attribute map
    // refuses the word, as it does for every other vertex-only input.
    if (context.Definitions().Stage != ShaderStage::Vertex) return false;
    if (attr == InstanceIdOffset) {
        Operand* index = E::Load(context, StorageKind::Input, IoVariable::InstanceIndex);
        Operand* base = E::Load(context, StorageKind::Input, IoVariable::BaseInstance);
        value = E::ISubtract(context, index, base);
        return true;
    }
    if (attr == VertexIdOffset) {
        value = E::Load(context, StorageKind::Input, IoVariable::VertexIndex);
        return true;
    }
    return false;
}

void InstEmit::EmitOut(Context& context, bool emit, bool cut) {
    // Vertices are emitted and primitives ended in geometry programs only; a module of another
    // stage that did either would be refused by the host.
    if ((emit || cut) && context.Definitions().Stage != ShaderStage::Geometry) {
        ThrowOutsideItsStage(context, "OUT", "only a geometry program can emit vertices or end primitives.");
    }
    if (emit) {
        if (context.Definitions().PreFragmentStage) {
            Operand* oldX = nullptr;
            Operand* oldY = nullptr;
            Operand* oldZ = nullptr;
            context.PrepareForVertexReturn(oldX, oldY, oldZ);
            context.AppendBare(Instruction::EmitVertex);
            Operand* saved[] = {oldX, oldY, oldZ};
            for (int component = 0; component < 3; component++) {
                if (saved[component] == nullptr) continue;
                E::Store(context, StorageKind::Output, IoVariable::Position, Const(component), saved[component]);
            }
        } else {
            context.AppendBare(Instruction::EmitVertex);
        }
    }
    if (cut) context.AppendBare(Instruction::EndPrimitive);
}

}  // namespace Kovrin::Graphics::Shader::Instructions
