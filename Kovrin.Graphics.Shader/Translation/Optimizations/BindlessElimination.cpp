/*
 * Rewrites the texture and image operations of a block that carry the Bindless flag, walking its
 * nodes once in order. TryConvertBindless runs first and tries to trace the handle to
 * constant-buffer words; when it succeeds it ends in SetHandle, which settles the sampler type and
 * then asks the resource manager for a binding. Otherwise GenerateBindlessAccess turns the
 * handle's two halves into clamped array indices. If both return false, RunPass logs the type,
 * zeroes the results and deletes the operation. A false return from either method must leave the
 * operation and the block unchanged, because the next step starts from the same source 0.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"

#include <cstdint>
#include <string>
#include <utility>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ShaderProperties.h"
#include "Kovrin.Graphics.Shader/TextureFormat.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::INode;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::InstructionExtensions;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandHelper;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::PhiNode;
using IntermediateRepresentation::TextureFlags;
using IntermediateRepresentation::TextureOperation;

namespace {

// Cannot equal the identity of a traced handle: a whole word has an offset below 2^27, and a
// joined handle has a nonzero upper half in its slot, while the run-time arrays use slot 0.
constexpr int32_t kRuntimeArrayHandle = 0x40000000;
constexpr int kRuntimeArrayLength = 32;

// A constant-buffer operand packs the slot into the top 5 bits of Value and the word offset into
// the low 27, so 0x10000008 is slot 2, offset 8. The shift is done unsigned because slots from 16
// up set the sign bit, which a signed shift would smear into the result.
int32_t CbSlot(const Operand* operand) { return static_cast<int32_t>(static_cast<uint32_t>(operand->Value) >> 27); }
int32_t CbOffset(const Operand* operand) { return operand->Value & 0x7FFFFFF; }
bool IsCb(const Operand* operand) { return operand != nullptr && operand->Type == OperandType::ConstantBuffer; }
bool IsConstant(const Operand* operand) { return operand != nullptr && operand->Type == OperandType::Constant; }

// The operation that assigns `operand` (not a phi), or null.
Operation* AssigningOperation(const Operand* operand) {
    if (operand == nullptr || operand->DefiningNode == nullptr || !Operation::Is(operand->DefiningNode)) {
        return nullptr;
    }
    return static_cast<Operation*>(operand->DefiningNode);
}

// Inserts `inst` (dest; sources) before `node` into a new local and gives the local.
Operand* InsertBefore(INode* node, Instruction inst, std::initializer_list<Operand*> sources) {
    Operand* dest = OperandHelper::MakeLocal();
    // Placing the operation ahead of `node` makes its result available to `node`, and RunPass,
    // which only moves forward, does not visit it again.
    node->List()->AddBefore(node, Operation::New(inst, dest, sources));
    return dest;
}

}  // namespace

void BindlessElimination::RunPass(BasicBlock* block, ResourceManager& resourceManager, IGpuAccessor& gpuAccessor) {
    for (INode* node = block->Nodes.First(); node != nullptr;) {
        // Read before any rewriting, since a failed operation is deleted from the list and could
        // no longer lead to its successor.
        INode* next = node->ListNext();
        TextureOperation* texOp = IntermediateRepresentation::As<TextureOperation>(node);
        if (texOp == nullptr || (texOp->Flags & TextureFlags::Bindless) == TextureFlags::None) {
            node = next;
            continue;
        }
        // The order matters: a traced handle gets a binding for its own texture, and the shared
        // run-time arrays are used only when tracing fails.
        if (!TryConvertBindless(block, resourceManager, gpuAccessor, texOp) &&
            !GenerateBindlessAccess(block, resourceManager, gpuAccessor, texOp, node)) {
            const bool isImage = InstructionExtensions::IsImage(texOp->Inst);
            const std::string typeName =
                isImage ? SamplerTypeExtensions::GetGlslImageTypeName(
                              texOp->Type, TextureFormatExtensions::GetComponentType(texOp->Format))
                        : SamplerTypeExtensions::get_GlslTextureTypeName(texOp->Type);
            gpuAccessor.Log("Failed to find handle source for bindless access of type \"" + typeName + "\".");
            // The copies write to the original destination operands, so readers of the results
            // need no change. They go in before the deletion because `node` marks the insertion
            // point.
            for (Operand* dest : texOp->Dests()) {
                node->List()->AddBefore(node, Operation::New(Instruction::Copy, dest, {OperandHelper::MakeConstant(0)}));
            }
            Utils::DeleteNode(node, texOp);
        }
        node = next;
    }
}

bool BindlessElimination::TryConvertBindless(BasicBlock* block, ResourceManager& resourceManager,
                                             IGpuAccessor& gpuAccessor, TextureOperation* texOp) {
    const Instruction inst = InstructionExtensions::Op(texOp->Inst);
    // Images have no sampler half, so just one form is accepted: a handle that is a single
    // constant-buffer word.
    if (InstructionExtensions::IsImage(inst)) {
        Operand* handle = Utils::FindLastOperation(texOp->GetSource(0), block);
        if (!IsCb(handle)) {
            return false;
        }
        const int32_t slot = CbSlot(handle);
        const int32_t offset = CbOffset(handle);
        // An unknown format is filled in before SetHandle because the format is part of the
        // binding request. Atomics have their own lookup.
        if (texOp->Format == TextureFormat::Unknown) {
            texOp->Format = inst == Instruction::ImageAtomic
                                ? StructuredIr::ShaderProperties::GetTextureFormatAtomic(gpuAccessor, offset, slot)
                                : StructuredIr::ShaderProperties::GetTextureFormat(gpuAccessor, offset, slot);
        }
        SetHandle(resourceManager, gpuAccessor, texOp, offset, slot, texOp->Type == SamplerType::TextureBuffer, true);
        return true;
    }
    if (inst != Instruction::TextureSample && !InstructionExtensions::IsTextureQuery(inst)) {
        return false;
    }

    // Step 1: the handle, through a shuffle that only moved it between lanes.
    Operand* handle = texOp->GetSource(0);
    // Has to come before the trace below, which then starts from the shuffled value rather than
    // from the shuffle.
    if (Operation* shuffle = AssigningOperation(handle); shuffle != nullptr && shuffle->Inst == Instruction::Shuffle) {
        handle = shuffle->GetSource(0);
    }
    handle = Utils::FindLastOperation(handle, block);
    // The real sampler type is asked for only where SetHandle can act on it: a buffer access may
    // turn out to be a one-dimensional texture, and size and sample-count queries take over the
    // reported type.
    const bool query = texOp->Type == SamplerType::TextureBuffer || inst == Instruction::TextureQuerySamples ||
                       inst == Instruction::TextureQuerySize;
    // One word holds both halves, so its slot and offset identify the texture and the sampler
    // together.
    if (IsCb(handle)) {
        SetHandle(resourceManager, gpuAccessor, texOp, CbOffset(handle), CbSlot(handle), query, false);
        return true;
    }

    // Steps 4 and 5: a texture half and a sampler half joined by an or.
    Operation* orOp = nullptr;
    // TryGetOperation also sees through a phi whose inputs are all the same or, so a handle built
    // identically on several paths still counts as one.
    if (handle->DefiningNode == nullptr || !TryGetOperation(handle->DefiningNode, orOp) ||
        orOp->Inst != Instruction::BitwiseOr) {
        return false;
    }
    Operand* x = Utils::FindLastOperation(orOp->GetSource(0), block);
    Operand* y = Utils::FindLastOperation(orOp->GetSource(1), block);
    // The or is commutative. Moving a lone constant to y means that the constant sampler index
    // below has to be looked for on one side only.
    if (IsConstant(x) && !IsConstant(y)) {
        std::swap(x, y);
    }
    Operation* xOp = AssigningOperation(x);
    Operation* yOp = AssigningOperation(y);
    Operand* texture = nullptr;
    Operand* sampler = nullptr;
    int kind = 1;
    // Both halves masked: (a & 0xFFFFF) | (b & 0xFFF00000) takes the texture from a and the
    // sampler from b. Either side of the or may hold the texture, so the roles are swapped if the
    // first reading fails; both variables are overwritten then, so no half of the failed reading
    // survives.
    if (xOp != nullptr && yOp != nullptr && xOp->Inst == Instruction::BitwiseAnd &&
        yOp->Inst == Instruction::BitwiseAnd) {
        texture = GetSourceForMaskedHandle(xOp, 0xFFFFF);
        sampler = GetSourceForMaskedHandle(yOp, static_cast<int32_t>(0xFFF00000u));
        if (texture == nullptr || sampler == nullptr) {
            texture = GetSourceForMaskedHandle(yOp, 0xFFFFF);
            sampler = GetSourceForMaskedHandle(xOp, static_cast<int32_t>(0xFFF00000u));
        }
        if (texture == nullptr || sampler == nullptr) {
            return false;
        }
    } else if (xOp != nullptr) {
        // The sampler index sits in the low bits of its own word and is shifted into the top 12
        // bits of the handle. The shift's input is therefore the sampler word, and the other side
        // of the or is the texture word.
        if (xOp->Inst == Instruction::ShiftLeft && IsConstant(xOp->GetSource(1)) && xOp->GetSource(1)->Value == 20) {
            texture = y;
            sampler = xOp->GetSource(0);
            kind = 2;
        } else {
            texture = x;  // not a constant-buffer word: fails below
        }
    } else if (yOp != nullptr && yOp->Inst == Instruction::ShiftLeft) {
        texture = x;
        if (IsConstant(yOp->GetSource(1)) && yOp->GetSource(1)->Value == 20) {
            sampler = yOp->GetSource(0);
            kind = 2;
        } else {
            // With any other shift amount the sampler stays a computed value, which the
            // constant-buffer test below rejects.
            sampler = y;
        }
    } else {
        texture = x;
        sampler = y;
        // A constant with its low 20 bits clear leaves the texture bits of the or untouched, so it
        // is purely a sampler index. With other low bits the kind stays 1 and the constant fails
        // the sampler test below.
        kind = IsConstant(y) && (y->Value & 0xFFFFF) == 0 ? 3 : 1;
    }

    // Step 6: both halves must be fixed words (or the sampler a constant index).
    if (!IsCb(texture)) {
        return false;
    }
    const uint32_t textureSlot = static_cast<uint32_t>(CbSlot(texture));
    const uint32_t textureOffset = static_cast<uint32_t>(CbOffset(texture));
    if (kind == 3) {
        // For a texture at slot 2, offset 8 and the constant 0x00300000, the index is 3, the
        // handle is 8 | 3 << 14 | 3 << 28 = 0x3000C008 and the slot is 0x10002.
        const uint32_t samplerIndex = (static_cast<uint32_t>(sampler->Value) >> 20) & 0xFFF;
        SetHandle(resourceManager, gpuAccessor, texOp, static_cast<int32_t>(textureOffset | samplerIndex << 14 | 3u << 28),
                  static_cast<int32_t>(textureSlot | 1u << 16), query, false);
        return true;
    }
    if (!IsCb(sampler)) {
        return false;
    }
    const uint32_t samplerSlot = static_cast<uint32_t>(CbSlot(sampler));
    const uint32_t samplerOffset = static_cast<uint32_t>(CbOffset(sampler));
    // The sampler slot is stored plus one, so that slot 0 still differs from an identity without a
    // sampler word. Texture (2, 8) and sampler (2, 9) with kind 1 give the handle 0x10024008 and
    // the slot 0x30002.
    SetHandle(resourceManager, gpuAccessor, texOp,
              static_cast<int32_t>(textureOffset | samplerOffset << 14 | static_cast<uint32_t>(kind) << 28),
              static_cast<int32_t>(textureSlot | (samplerSlot + 1) << 16), query, false);
    return true;
}

bool BindlessElimination::GenerateBindlessAccess(BasicBlock* block, ResourceManager& resourceManager,
                                                 IGpuAccessor& gpuAccessor, TextureOperation* texOp, INode* node) {
    Operand* handle = texOp->GetSource(0);
    // All checks come before the first insertion, so a refusal leaves nothing behind in the block.
    // Every phi input must be an allowed source, except that an input which is itself a phi is
    // accepted without being followed.
    if (handle->DefiningNode != nullptr && PhiNode::Is(handle->DefiningNode)) {
        const PhiNode* phi = static_cast<const PhiNode*>(handle->DefiningNode);
        for (const auto& source : phi->Sources) {
            const bool fromPhi = source.Operand->DefiningNode != nullptr && PhiNode::Is(source.Operand->DefiningNode);
            if (!fromPhi && !IsBindlessAccessAllowed(source.Operand)) {
                return false;
            }
        }
    } else if (!IsBindlessAccessAllowed(handle)) {
        return false;
    }

    // The low 20 bits select the texture and the top 12 the sampler. The handle 0x00500028 gives
    // texture 40, which the unsigned minimum limits to 31, and sampler 5.
    Operand* textureHandle = InsertBefore(node, Instruction::BitwiseAnd, {handle, OperandHelper::MakeConstant(0xFFFFF)});
    Operand* samplerHandle = InsertBefore(node, Instruction::ShiftRightU32, {handle, OperandHelper::MakeConstant(20)});
    Operand* textureIndex = InsertBefore(node, Instruction::MinimumU32,
                                         {textureHandle, OperandHelper::MakeConstant(kRuntimeArrayLength - 1)});
    texOp->SetSource(0, textureIndex);

    const bool isImage = InstructionExtensions::IsImage(texOp->Inst);
    // The Bindless flag is left out of the request, as the operation now addresses a bound array.
    const SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
        texOp->Inst, texOp->Type, texOp->Format, texOp->Flags & ~TextureFlags::Bindless, 0, kRuntimeArrayHandle,
        kRuntimeArrayLength, !isImage);
    if (isImage) {
        texOp->TurnIntoArray(binding);
        return true;
    }
    Operand* samplerIndex = InsertBefore(node, Instruction::MinimumU32,
                                         {samplerHandle, OperandHelper::MakeConstant(kRuntimeArrayLength - 1)});
    // The sampler index goes directly behind the texture index and moves the remaining sources up
    // by one.
    texOp->InsertSource(1, samplerIndex);
    // SamplerType::None and empty flags make this second request one for the sampler array,
    // separate from the texture array above.
    const SetBindingPair samplerBinding = resourceManager.GetTextureOrImageBinding(
        texOp->Inst, SamplerType::None, texOp->Format, TextureFlags::None, 0, kRuntimeArrayHandle, kRuntimeArrayLength,
        false);
    texOp->TurnIntoArray(binding, samplerBinding);
    return true;
}

bool BindlessElimination::IsBindlessAccessAllowed(const Operand* operand) {
    if (IsCb(operand)) {
        return true;
    }
    // Only the direct result of a load counts; a handle computed by other operations is refused.
    const Operation* load = AssigningOperation(operand);
    return load != nullptr && load->Inst == Instruction::Load &&
           (load->StorageKind == IntermediateRepresentation::StorageKind::Input ||
            load->StorageKind == IntermediateRepresentation::StorageKind::StorageBuffer);
}

bool BindlessElimination::TryGetOperation(INode* node, Operation*& operation) {
    if (PhiNode::Is(node)) {
        const PhiNode* phi = static_cast<const PhiNode*>(node);
        if (phi->Sources.empty()) {
            return false;
        }
        // The first source is compared with itself too, so even a phi with one input must come
        // from an or of two constant-buffer words.
        for (const auto& source : phi->Sources) {
            if (!IsSameOperand(phi->Sources[0].Operand, source.Operand)) {
                return false;
            }
        }
        operation = AssigningOperation(phi->Sources[0].Operand);
        return operation != nullptr;
    }
    operation = static_cast<Operation*>(node);
    return true;
}

bool BindlessElimination::AreBothEqualConstantBuffers(const Operand* x, const Operand* y) {
    // Value holds slot and offset together, so one comparison covers both.
    return IsCb(x) && IsCb(y) && x->Value == y->Value;
}

bool BindlessElimination::IsSameOperand(const Operand* x, const Operand* y) {
    if (x == nullptr || y == nullptr || x->Type != OperandType::LocalVariable || y->Type != OperandType::LocalVariable) {
        return false;
    }
    const Operation* xOp = AssigningOperation(x);
    const Operation* yOp = AssigningOperation(y);
    // Sources are compared by position: a | b and b | a do not count as the same handle.
    return xOp != nullptr && yOp != nullptr && xOp->Inst == Instruction::BitwiseOr &&
           yOp->Inst == Instruction::BitwiseOr && xOp->SourcesCount() == 2 && yOp->SourcesCount() == 2 &&
           AreBothEqualConstantBuffers(xOp->GetSource(0), yOp->GetSource(0)) &&
           AreBothEqualConstantBuffers(xOp->GetSource(1), yOp->GetSource(1));
}

Operand* BindlessElimination::GetSourceForMaskedHandle(const Operation* andOp, int32_t mask) {
    Operand* a = andOp->GetSource(0);
    Operand* b = andOp->GetSource(1);
    if (IsCb(a)) {
        // Here the mask itself is a constant-buffer word whose value is not known, so `mask` is
        // not compared. A first operand in slot 1 is taken as the mask and the second returned;
        // otherwise the first is returned.
        if (IsCb(b)) {
            return CbSlot(a) == 1 ? b : a;
        }
        // A literal mask must match exactly, which is how the caller tells the texture half from
        // the sampler half.
        if (IsConstant(b)) {
            return b->Value == mask ? a : nullptr;
        }
        return nullptr;
    }
    if (IsConstant(a) && a->Value == mask && IsCb(b)) {
        return b;
    }
    return nullptr;
}

void BindlessElimination::SetHandle(ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                                    TextureOperation* texOp, int32_t handle, int32_t cbufSlot, bool querySamplerType,
                                    bool isImage) {
    // The type has to be final before the binding is requested below, because it is part of the
    // request.
    if (querySamplerType) {
        const SamplerType answer = gpuAccessor.QuerySamplerType(handle, cbufSlot);
        if (InstructionExtensions::IsTextureQuery(texOp->Inst)) {
            // Source 0 is still the handle and source 1 the x coordinate, so the added y
            // coordinate of 0 belongs at index 2.
            texOp->Type = answer;
        } else if (texOp->Type == SamplerType::TextureBuffer && answer == SamplerType::Texture1D) {
            // A one-dimensional texture the guest reads as a buffer: a 2D texture of height 1.
            texOp->InsertSource(2, OperandHelper::MakeConstant(0));
            // A buffer fetch has no level of detail, but a texel fetch from a 2D texture needs
            // one. Level 0 is added behind x and y, unless the operation already carries a level;
            // image accesses take none.
            if (!isImage && (texOp->Flags & TextureFlags::IntCoords) != TextureFlags::None &&
                (texOp->Flags & TextureFlags::LodLevel) == TextureFlags::None) {
                texOp->Flags |= TextureFlags::LodLevel;
                texOp->InsertSource(3, OperandHelper::MakeConstant(0));
            }
            texOp->Type = SamplerType::Texture2D;
        }
    }
    const SetBindingPair binding = resourceManager.GetTextureOrImageBinding(
        texOp->Inst, texOp->Type, texOp->Format, texOp->Flags & ~TextureFlags::Bindless, cbufSlot, handle);
    texOp->SetBinding(binding);
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
