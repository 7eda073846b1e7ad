/*
 * Turns accesses to global memory, addressed by a two-word address, into storage buffer accesses.
 * For each such operation the pass traces the address back to the constant buffer words that hold
 * a buffer's base, then emits an inline access or a call of a generated function; if no single
 * base is found, the function tests several candidates at run time. Bases stored to shared or
 * local memory are recorded in GtsContext on the way, so a load can be traced only after the walk
 * has passed the store. What can't be resolved is logged and replaced by zero or removed.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Kovrin.Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;
using E = EmitterContextInsts;

namespace {

Operand* Const(int32_t value) { return OperandHelper::MakeConstant(value); }

bool IsGlobalMemory(StorageKind kind) {
    return kind == StorageKind::GlobalMemory || kind == StorageKind::GlobalMemoryS8 ||
           kind == StorageKind::GlobalMemoryS16 || kind == StorageKind::GlobalMemoryU8 ||
           kind == StorageKind::GlobalMemoryU16;
}

// Meaningful just for kinds that IsGlobalMemory accepts: any other kind would count as small too.
bool IsSmallKind(StorageKind kind) { return kind != StorageKind::GlobalMemory; }

// Expects a small kind; whatever is not an 8-bit kind is reported as 16 bits wide.
int32_t SmallKindBits(StorageKind kind) {
    return kind == StorageKind::GlobalMemoryS8 || kind == StorageKind::GlobalMemoryU8 ? 8 : 16;
}

// Relies on the atomics lying side by side in the enum from AtomicAdd to AtomicXor. One placed
// outside that range would be handled as a load, without a value argument and with a binding
// requested for reading.
bool IsAtomic(Instruction inst) {
    const auto base = static_cast<int32_t>(inst) & static_cast<int32_t>(Instruction::Mask);
    return base >= static_cast<int32_t>(Instruction::AtomicAdd) && base <= static_cast<int32_t>(Instruction::AtomicXor);
}

// Decides two things that must agree: whether the binding is requested for writing and whether a
// value is passed along.
bool Writes(Instruction inst) { return inst == Instruction::Store || IsAtomic(inst); }

// The operation that assigns `operand`, or null (a phi, an argument, a constant).
Operation* AssigningOperation(const Operand* operand) {
    INode* node = operand->DefiningNode;
    return node != nullptr && Operation::Is(node) ? static_cast<Operation*>(node) : nullptr;
}

// A defining node that is not an operation is taken to be a phi, so a further kind of node would
// break this cast.
PhiNode* AssigningPhi(const Operand* operand) {
    INode* node = operand->DefiningNode;
    return node != nullptr && !Operation::Is(node) ? static_cast<PhiNode*>(node) : nullptr;
}

// The operand packs the slot into the top 5 bits and the word offset into the low 27. Shifting as
// unsigned keeps slots from 16 up positive: 0x88000004 is slot 17, word 4.
int32_t CbSlot(const Operand* operand) { return static_cast<int32_t>(static_cast<uint32_t>(operand->Value) >> 27); }
int32_t CbOffset(const Operand* operand) { return operand->Value & 0x7FFFFFF; }

// An Add of a constant and a local variable, either order: gives the two.
bool IsAddOfConstantAndLocal(const Operation* operation, Operand*& local, Operand*& constant) {
    // On false the two outputs are left untouched, so callers may read them only after true. Two
    // constants or two locals do not match.
    if (operation == nullptr || operation->Inst != Instruction::Add || operation->SourcesCount() != 2) return false;
    Operand* x = operation->GetSource(0);
    Operand* y = operation->GetSource(1);
    if (x->Type == OperandType::LocalVariable && y->Type == OperandType::Constant) {
        local = x;
        constant = y;
        return true;
    }
    if (y->Type == OperandType::LocalVariable && x->Type == OperandType::Constant) {
        local = y;
        constant = x;
        return true;
    }
    return false;
}

// The parameters of a generated access function after its `first` address parameters: the
// compare value and the value of a compare-and-swap, the value of a store or other atomic.
struct AccessParameters {
    int32_t Count;
    Operand* Compare = nullptr;
    Operand* Value = nullptr;
};

// Numbers the arguments in the order in which GenerateCallStorageOp passes them. With `first` 1, a
// compare-and-swap takes arguments 1 and 2 and has a count of 3, a store takes argument 1 with a
// count of 2, and a load has just the address, a count of 1.
AccessParameters MakeAccessParameters(Instruction inst, int32_t first) {
    if (inst == Instruction::AtomicCompareAndSwap) {
        return {first + 2, OperandHelper::MakeArgument(first), OperandHelper::MakeArgument(first + 1)};
    }
    if (Writes(inst)) return {first + 1, nullptr, OperandHelper::MakeArgument(first)};
    return {first};
}

// Appends `inst` of `kind` with a new local destination; gives the destination.
Operand* Emit(EmitterContext& context, Instruction inst, StorageKind kind, OperandSpan sources) {
    Operand* dest = OperandHelper::MakeLocal();
    context.Append(Operation::New(inst, kind, dest, sources));
    return dest;
}

// Ends a generated access function: returns `result` when there is one.
void EmitReturn(EmitterContext& emitter, Operand* result) {
    if (result != nullptr) {
        E::Return(emitter, result);
    } else {
        emitter.AppendBare(Instruction::Return);
    }
}

void LogFailure(IGpuAccessor& gpuAccessor, const char* what, const Operation& operation) {
    gpuAccessor.Log(std::string(what) + " \"" + GetName(operation.Inst) + "\".");
}

}  // namespace

// The state of one RunPass: the access functions generated for this IR function and the
// descriptors whose bases were stored at each shared or local memory location.
class GlobalToStorage::GtsContext {
public:
    explicit GtsContext(Translation::HelperFunctionManager& hfm) : Hfm(hfm) {}

    // A generated function with the key it is reused under. The key has to hold whatever shapes
    // the body: instruction, access width, kind of function and descriptors. Offsets and values
    // are left out because they are passed as arguments.
    struct Entry {
        int32_t FunctionId;
        Instruction Inst;
        StorageKind Kind;
        bool IsMultiTarget;
        std::vector<uint32_t> TargetCbs;
    };

    std::vector<Entry> Entries;
    // The inner map is keyed by descriptor, so more than one entry means that bases from different
    // descriptors were stored at the same location.
    std::unordered_map<LsKey, std::unordered_map<uint32_t, SearchResult>, LsKeyHash> MemoryTargets;
    // The function list generated functions are appended to.
    Translation::HelperFunctionManager& Hfm;

    // Does not look for an existing entry: call TryGetFunctionId first, or the same function is
    // generated twice.
    int32_t AddFunction(const Operation& operation, bool isMultiTarget, std::span<const uint32_t> targetCbs,
                        IntermediateRepresentation::Function* function) {
        const int32_t id = Hfm.AddFunction(function);
        Entries.push_back({id, operation.Inst, operation.StorageKind, isMultiTarget,
                           std::vector<uint32_t>(targetCbs.begin(), targetCbs.end())});
        return id;
    }

    bool TryGetFunctionId(const Operation& operation, bool isMultiTarget, std::span<const uint32_t> targetCbs,
                          int32_t& functionId) const {
        for (const Entry& entry : Entries) {
            if (entry.Inst == operation.Inst && entry.Kind == operation.StorageKind &&
                entry.IsMultiTarget == isMultiTarget &&
                std::equal(entry.TargetCbs.begin(), entry.TargetCbs.end(), targetCbs.begin(), targetCbs.end())) {
                functionId = entry.FunctionId;
                return true;
            }
        }
        functionId = -1;
        return false;
    }

    // Records that a base from `targetCb` was stored at this location. The first store keeps its
    // offset; later ones can only confirm it or make it unknown.
    void AddMemoryTargetCb(LsMemoryType type, Operand* baseOffset, int32_t constOffset, uint32_t targetCb,
                           const SearchResult& result) {
        std::unordered_map<uint32_t, SearchResult>& targets = MemoryTargets[LsKey{baseOffset, constOffset, type}];
        const auto found = targets.find(targetCb);
        if (found == targets.end()) {
            targets.emplace(targetCb, result);
            return;
        }
        SearchResult& existing = found->second;
        // An unknown offset stays unknown, and a repeat of the same offset changes nothing.
        if (existing.OffsetOperand == nullptr ||
            (existing.OffsetOperand == result.OffsetOperand && existing.ConstantOffset == result.ConstantOffset)) {
            return;
        }
        // Two different offsets from the same base: later accesses that need an offset cannot use it.
        existing = SearchResult{nullptr, result.DescriptorSlot, result.DescriptorOffset, 0};
    }

    bool TryGetMemoryTargetCb(LsMemoryType type, Operand* baseOffset, int32_t constOffset,
                              SearchResult& result) const {
        // With two descriptors recorded for a location it is open which base a load would get, so
        // the lookup fails rather than pick one.
        const auto found = MemoryTargets.find(LsKey{baseOffset, constOffset, type});
        if (found != MemoryTargets.end() && found->second.size() == 1 &&
            found->second.begin()->second.Found()) {
            result = found->second.begin()->second;
            return true;
        }
        result = SearchResult{};
        return false;
    }
};

void GlobalToStorage::RunPass(HelperFunctionManager& hfm, std::span<BasicBlock* const> blocks,
                              ResourceManager& resourceManager, IGpuAccessor& gpuAccessor,
                              TargetLanguage targetLanguage) {
    // Created anew for this call, so functions and recorded stores are not shared between runs.
    GtsContext context(hfm);
    for (BasicBlock* block : blocks) {
        INode* node = block->Nodes.First();
        while (node != nullptr) {
            if (!Operation::Is(node)) {
                node = node->ListNext();
                continue;
            }
            auto* operation = static_cast<Operation*>(node);
            if (IsGlobalMemory(operation->StorageKind)) {
                // Gives the node that now stands for the access, or null if nothing could be
                // generated.
                INode* next = ReplaceGlobalMemoryWithStorage(context, resourceManager, gpuAccessor, targetLanguage,
                                                             block, node);
                if (next != nullptr) {
                    // Continuing behind the returned node skips the code just inserted and stays
                    // valid when the original node has been deleted.
                    node = next->ListNext();
                    continue;
                }
                LogFailure(gpuAccessor, "Failed to reserve storage buffer for global memory operation", *operation);
                if (operation->Dest() != nullptr) {
                    // The destination may still have readers, so it gets a defined value of 0
                    // instead of vanishing with the access. The storage kind is cleared because a
                    // Copy touches no memory.
                    operation->TurnInto(Instruction::Copy, Const(0));
                    operation->StorageKind = StorageKind::None;
                    node = node->ListNext();
                } else {
                    // The successor has to be read before the node is unlinked.
                    INode* after = node->ListNext();
                    Utils::DeleteNode(node, operation);
                    node = after;
                }
                continue;
            }
            LsMemoryType type;
            Operand* baseOffset;
            int32_t constOffset;
            if (operation->Inst == Instruction::Store &&
                (operation->StorageKind == StorageKind::SharedMemory ||
                 operation->StorageKind == StorageKind::LocalMemory) &&
                TryGetMemoryOffsets(operation, type, baseOffset, constOffset)) {
                Operand* value = operation->GetSource(operation->SourcesCount() - 1);
                // The stored value is the last source. An offset is not required here: knowing the
                // descriptor alone is still of use to the multi-target search.
                const SearchResult result = FindUniqueBaseAddressCb(context, block, value, false);
                if (result.Found()) {
                    context.AddMemoryTargetCb(type, baseOffset, constOffset, result.TargetKey(), result);
                }
            }
            node = node->ListNext();
        }
    }
}

// Picks the cheapest form that works: inline access, then a function for one descriptor, then one
// for several. The new code goes in front of `node`. A null result makes RunPass log the failure
// and neutralize the access.
INode* GlobalToStorage::ReplaceGlobalMemoryWithStorage(GtsContext& context, ResourceManager& resourceManager,
                                                       IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage,
                                                       BasicBlock* block, INode* node) {
    auto* operation = static_cast<Operation*>(node);
    Operand* address = operation->GetSource(0);
    // An offset is required because the single-descriptor forms address the buffer relative to its
    // base.
    const SearchResult result = FindUniqueBaseAddressCb(context, block, address, true);
    int32_t functionId;
    if (!result.Found()) {
        if (TryGenerateMultiTargetStorageOp(context, resourceManager, gpuAccessor, targetLanguage, block, operation,
                                            functionId)) {
            // The null offset makes the call pass the full address, which the generated function
            // needs for its range tests.
            return GenerateCallStorageOp(node, operation, nullptr, functionId);
        }
        return nullptr;
    }

    NodeList& list = *node->List();
    auto insert = [&](Instruction inst, std::initializer_list<Operand*> sources) {
        Operand* dest = OperandHelper::MakeLocal();
        list.AddBefore(node, Operation::New(inst, dest, sources));
        return dest;
    };
    Operand* offset;
    if (gpuAccessor.QueryHasUnalignedStorageBuffer()) {
        // The buffer is bound at its base rounded down to the host's alignment: count from there.
        const int32_t alignment = gpuAccessor.QueryHostStorageBufferOffsetAlignment();
        Operand* baseLow = OperandHelper::MakeConstantBuffer(result.DescriptorSlot, result.DescriptorOffset);
        // The negated alignment works as a mask, which requires a power of two. With alignment 16,
        // base 0x1008 rounds down to 0x1000, so address 0x1010 gives offset 0x10 rather than 8.
        // The low address words suffice for the difference.
        Operand* alignedBase = insert(Instruction::BitwiseAnd, {baseLow, Const(-alignment)});
        offset = insert(Instruction::Subtract, {address, alignedBase});
    } else if (result.ConstantOffset != 0) {
        // The address was base + operand + constant; the base drops out and the other two terms
        // make up the offset.
        offset = insert(Instruction::Add, {result.OffsetOperand, Const(result.ConstantOffset)});
    } else {
        offset = result.OffsetOperand;
    }

    if (CanUseInlineStorageOp(*operation, targetLanguage)) {
        return GenerateInlineStorageOp(resourceManager, node, operation, offset, result);
    }
    if (TryGenerateSingleTargetStorageOp(context, resourceManager, targetLanguage, operation, result, functionId)) {
        return GenerateCallStorageOp(node, operation, offset, functionId);
    }
    return nullptr;
}

// Inline code can handle whole words alone: 8-bit and 16-bit accesses need shifts or a swap loop
// and go through a function. Signed atomic minimum and maximum are emitted directly for SPIR-V and
// as a swap loop for other targets.
bool GlobalToStorage::CanUseInlineStorageOp(const Operation& operation, TargetLanguage targetLanguage) {
    if (operation.StorageKind != StorageKind::GlobalMemory) return false;
    if (operation.Inst == Instruction::AtomicMinS32 || operation.Inst == Instruction::AtomicMaxS32) {
        return targetLanguage == TargetLanguage::Spirv;
    }
    return true;
}

INode* GlobalToStorage::GenerateInlineStorageOp(ResourceManager& resourceManager, INode* node, Operation* operation,
                                                Operand* offset, const SearchResult& result) {
    int32_t binding;
    // Asked before anything is inserted, so a failure here leaves the operation in place for the
    // caller.
    if (!resourceManager.TryGetStorageBufferBinding(result.DescriptorSlot, result.DescriptorOffset,
                                                    Writes(operation->Inst), binding)) {
        return nullptr;
    }
    NodeList& list = *node->List();
    Operand* word = OperandHelper::MakeLocal();
    // Storage buffers are indexed by 32-bit words: byte offset 0x14 becomes index 5.
    list.AddBefore(node, Operation::New(Instruction::ShiftRightU32, word, {offset, Const(2)}));

    // The address words of the old operation are dropped. Binding, field 0 and word index replace
    // them, and the operands taken from the end of the source list follow.
    std::vector<Operand*> sources{Const(binding), Const(0), word};
    const int count = operation->SourcesCount();
    if (operation->Inst == Instruction::AtomicCompareAndSwap) {
        // Compare value first, then the new value, the same order as in the original sources.
        sources.push_back(operation->GetSource(count - 2));
        sources.push_back(operation->GetSource(count - 1));
    } else if (Writes(operation->Inst)) {
        sources.push_back(operation->GetSource(count - 1));
    }
    Operation* storageOp = Operation::New(operation->Inst, StorageKind::StorageBuffer, operation->Dest(), sources);
    list.AddBefore(node, storageOp);
    Utils::DeleteNode(node, operation);
    return storageOp;
}

// Replaces the access by a call of a generated function and gives the node to continue after. The
// argument order must match the one laid down by MakeAccessParameters.
INode* GlobalToStorage::GenerateCallStorageOp(INode* node, Operation* operation, Operand* offset,
                                              int32_t functionId) {
    std::vector<Operand*> sources{Const(functionId)};
    if (offset != nullptr) {
        sources.push_back(offset);
        // The offset stands in for both address words, so copying starts at source 2, and the
        // function was built with its first access parameter at 1. Without an offset both words
        // are passed and that parameter is at 2.
        for (int i = 2; i < operation->SourcesCount(); i++) sources.push_back(operation->GetSource(i));
    } else {
        for (int i = 0; i < operation->SourcesCount(); i++) sources.push_back(operation->GetSource(i));
    }
    NodeList& list = *node->List();
    if (operation->Dest() != nullptr) {
        // The call writes a fresh local and the old operation becomes a Copy of it. The node
        // therefore stays in the list and keeps its destination, and it is itself the node to
        // continue after.
        Operand* result = OperandHelper::MakeLocal();
        list.AddBefore(node, Operation::New(Instruction::Call, 0, {result}, sources));
        operation->TurnInto(Instruction::Copy, result);
        operation->StorageKind = StorageKind::None;
        return node;
    }
    Operation* call = Operation::New(Instruction::Call, 0, {}, sources);
    list.AddBefore(node, call);
    Utils::DeleteNode(node, operation);
    return call;
}

// Finds or builds the function for one known descriptor. The byte offset is an argument, so
// accesses that differ only in offset or value share it.
bool GlobalToStorage::TryGenerateSingleTargetStorageOp(GtsContext& context, ResourceManager& resourceManager,
                                                       TargetLanguage targetLanguage, Operation* operation,
                                                       const SearchResult& result, int32_t& functionId) {
    const uint32_t targetCbs[] = {result.TargetKey()};
    if (context.TryGetFunctionId(*operation, false, targetCbs, functionId)) return true;

    // Parameters: 0 the byte offset, then the compare value and the value, or the value.
    const AccessParameters parameters = MakeAccessParameters(operation->Inst, 1);
    EmitterContext emitter;
    Operand* resultValue;
    // Emits into a separate emitter, so nothing is registered if the binding can't be had.
    if (!TryGenerateStorageOp(resourceManager, targetLanguage, emitter, operation->Inst, operation->StorageKind,
                              OperandHelper::MakeArgument(0), parameters.Compare, parameters.Value, result,
                              resultValue)) {
        functionId = 0;
        return false;
    }
    EmitReturn(emitter, resultValue);
    IntermediateRepresentation::Function* function = HelperFunctionManager::MakeFunction(emitter, 
        GetFunctionName(*operation, false, targetCbs), resultValue != nullptr, parameters.Count, 0);
    functionId = context.AddFunction(*operation, false, targetCbs, function);
    return true;
}

// Used when the address has no single traceable base, for example when it is chosen by control
// flow. It gathers the descriptors that the address may stem from and builds a function that finds
// the right one by comparing the address with each range.
bool GlobalToStorage::TryGenerateMultiTargetStorageOp(GtsContext& context, ResourceManager& resourceManager,
                                                      IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage,
                                                      BasicBlock* block, Operation* operation,
                                                      int32_t& functionId) {
    // 1-2. The descriptors the address may come from: through the phis that assign it (or the
    // local it adds a constant to), each phi looked at once.
    std::vector<uint32_t> targetCbs;
    auto addTarget = [&](const SearchResult& result) {
        if (std::find(targetCbs.begin(), targetCbs.end(), result.TargetKey()) == targetCbs.end()) {
            targetCbs.push_back(result.TargetKey());
        }
    };
    Operand* address = operation->GetSource(0);
    Operand* local;
    Operand* constant;
    // For an address of the form local + constant the phi, if there is one, defines the local. The
    // constant can be ignored because the range tests work on the final address.
    Operand* traced = IsAddOfConstantAndLocal(AssigningOperation(address), local, constant) ? local : address;
    std::deque<PhiNode*> queue;
    std::unordered_set<PhiNode*> seen;
    if (PhiNode* phi = AssigningPhi(traced)) {
        queue.push_back(phi);
        seen.insert(phi);
    } else {
        // No phi to follow, so one search is made on the address itself. It can succeed where the
        // caller's failed, since a recorded base with an unknown offset is enough here.
        const SearchResult result = FindUniqueBaseAddressCb(context, block, address, false);
        if (result.Found()) addTarget(result);
    }
    while (!queue.empty()) {
        PhiNode* phi = queue.front();
        queue.pop_front();
        for (const PhiNode::PhiSource& source : phi->Sources) {
            // A phi's value is fixed at the end of the block it comes from, so each source is
            // searched in its own block instead of the block of the access.
            const SearchResult result = FindUniqueBaseAddressCb(context, source.Block, source.Operand, false);
            if (result.Found()) {
                // A source that leads nowhere is passed over; should the address come from there
                // at run time, the range tests decide. The `seen` set stops loops in which phis
                // feed each other.
                addTarget(result);
            } else if (PhiNode* inner = AssigningPhi(source.Operand); inner != nullptr && seen.insert(inner).second) {
                queue.push_back(inner);
            }
        }
    }

    // 3. Lowest word offset first, then lowest slot.
    std::sort(targetCbs.begin(), targetCbs.end());
    // This logs but does not stop: with an empty list the function has no range tests and consists
    // of the final return.
    if (targetCbs.empty()) {
        LogFailure(gpuAccessor, "Failed to find storage buffer for global memory operation", *operation);
    }
    if (context.TryGetFunctionId(*operation, true, targetCbs, functionId)) return true;

    // 4. Parameters: 0 and 1 the address words, then the compare value and the value, or the value.
    const AccessParameters parameters = MakeAccessParameters(operation->Inst, 2);
    const int32_t alignment = gpuAccessor.QueryHostStorageBufferOffsetAlignment();
    EmitterContext emitter;
    Operand* addressLow = OperandHelper::MakeArgument(0);
    Operand* addressHigh = OperandHelper::MakeArgument(1);
    const bool returnsValue = operation->Dest() != nullptr;

    // 5. One range test per descriptor: the first that holds the address is accessed.
    for (const uint32_t targetCb : targetCbs) {
        // Takes the key apart: 0x00200003 is slot 3, word offset 32.
        const auto slot = static_cast<int32_t>(targetCb & 0xFFFF);
        const auto wordOffset = static_cast<int32_t>(targetCb >> 16);
        // A descriptor is read as three words in a row: low and high half of the base address,
        // then the size in bytes.
        Operand* baseLow = OperandHelper::MakeConstantBuffer(slot, wordOffset);
        Operand* baseHigh = OperandHelper::MakeConstantBuffer(slot, wordOffset + 1);
        Operand* size = OperandHelper::MakeConstantBuffer(slot, wordOffset + 2);
        // A 64-bit subtraction done in halves. For address 0x1_00000010 and base 0x0_FFFFFFF0 the
        // difference is 0x20 and the borrow is set, so the high word becomes 1 - 1 = 0 and matches
        // the base's high word.
        Operand* difference = E::ISubtract(emitter, addressLow, baseLow);
        Operand* borrow = E::ICompareLessUnsigned(emitter, addressLow, baseLow);
        // A true comparison reads as all ones: adding the borrow subtracts it.
        Operand* high = E::IAdd(emitter, addressHigh, borrow);
        Operand* highMatches = E::ICompareEqual(emitter, high, baseHigh);
        Operand* belowSize = E::ICompareLessUnsigned(emitter, difference, size);
        // Both halves are needed: the low difference alone would also accept addresses that lie a
        // multiple of 4 GiB away.
        Operand* inRange = Emit(emitter, Instruction::LogicalAnd, StorageKind::None, {belowSize, highMatches});
        Operand* next = OperandHelper::MakeLabel();
        E::BranchIfFalse(emitter, next, inRange);
        // Counts from the base rounded down to the host's alignment, as the single-descriptor path
        // does. A base that is already a multiple of it is not changed by the mask.
        Operand* alignedBase = E::BitwiseAnd(emitter, baseLow, Const(-alignment));
        Operand* byteOffset = E::ISubtract(emitter, addressLow, alignedBase);
        Operand* resultValue;
        // The emitted code uses the descriptor's location and the byte offset passed separately,
        // so the result needs no offset operand. If one binding fails, the whole function is
        // dropped before it is registered.
        if (!TryGenerateStorageOp(resourceManager, targetLanguage, emitter, operation->Inst, operation->StorageKind,
                                  byteOffset, parameters.Compare, parameters.Value,
                                  SearchResult{nullptr, slot, wordOffset, 0}, resultValue)) {
            functionId = 0;
            return false;
        }
        // Returning inside the range test makes the first match win; the label after it is where a
        // failed test goes on to the next descriptor.
        EmitReturn(emitter, resultValue);
        emitter.MarkLabel(next);
    }
    // 6. No descriptor holds the address.
    EmitReturn(emitter, returnsValue ? Const(0) : nullptr);
    IntermediateRepresentation::Function* function =
        HelperFunctionManager::MakeFunction(emitter, GetFunctionName(*operation, true, targetCbs), returnsValue, parameters.Count, 0);
    functionId = context.AddFunction(*operation, true, targetCbs, function);
    return true;
}

// Emits a read-modify-write loop for changes that have no atomic instruction of their own.
// `operation` runs once, while the code is generated, and appends the instructions that compute
// the new word; those then execute on each pass of the loop. The result is the word as it was
// before the successful swap, like that of a built-in atomic.
template <typename Apply>
Operand* GlobalToStorage::GenerateAtomicCasLoop(EmitterContext& context, Operand* wordOffset, int32_t binding,
                                                Apply operation) {
    Operand* loop = OperandHelper::MakeLabel();
    context.MarkLabel(loop);
    // The load lies inside the loop, so that a retry starts from the current content of memory.
    Operand* old = E::Load(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset);
    Operand* value = operation(old);
    Operand* swapped =
        E::AtomicCompareAndSwap(context, StorageKind::StorageBuffer, binding, Const(0), wordOffset, old, value);
    // The swap gives back the word it found. If that is not the word loaded, something else wrote
    // in between and nothing was stored, so the loop repeats.
    Operand* changed = E::ICompareNotEqual(context, swapped, old);
    E::BranchIfTrue(context, loop, changed);
    return old;
}

// Emits the access itself at `byteOffset` into the buffer of `result`, for the single-target and
// the multi-target functions alike. `compare` is used by compare-and-swap alone, and `value` is
// null for loads. Gives false, before emitting anything, when no binding can be had.
bool GlobalToStorage::TryGenerateStorageOp(ResourceManager& resourceManager, TargetLanguage targetLanguage,
                                           EmitterContext& context, Instruction inst, StorageKind storageKind,
                                           Operand* byteOffset, Operand* compare, Operand* value,
                                           const SearchResult& result, Operand*& resultValue) {
    // Stays null for a store, which tells the caller to emit a bare return.
    resultValue = nullptr;
    int32_t binding;
    if (!resourceManager.TryGetStorageBufferBinding(result.DescriptorSlot, result.DescriptorOffset, Writes(inst),
                                                    binding)) {
        return false;
    }
    Operand* word = E::ShiftRightU32(context, byteOffset, Const(2));

    if (IsAtomic(inst)) {
        if (IsSmallKind(storageKind)) {
            throw NotImplementedException("The method or operation is not implemented.");
        }
        // Checked before the general atomic case, which would otherwise emit the signed
        // instruction for a target that gets the loop.
        if ((inst == Instruction::AtomicMinS32 || inst == Instruction::AtomicMaxS32) &&
            targetLanguage != TargetLanguage::Spirv) {
            const bool isMax = inst == Instruction::AtomicMaxS32;
            resultValue = GenerateAtomicCasLoop(context, word, binding, [&](Operand* old) {
                return isMax ? E::IMaximumS32(context, old, value) : E::IMinimumS32(context, old, value);
            });
        } else if (inst == Instruction::AtomicCompareAndSwap) {
            resultValue =
                E::AtomicCompareAndSwap(context, StorageKind::StorageBuffer, binding, Const(0), word, compare, value);
        } else {
            resultValue = Emit(context, inst, StorageKind::StorageBuffer, {Const(binding), Const(0), word, value});
        }
        return true;
    }

    if (inst == Instruction::Store) {
        if (IsSmallKind(storageKind)) {
            Operand* bit = HelperFunctionManager::GetBitOffset(context, byteOffset);
            const int32_t width = SmallKindBits(storageKind);
            // Memory is addressed in whole words, so a narrow store has to merge its bits with the
            // neighbours. Doing that with a swap keeps a concurrent write to another byte of the
            // same word from being lost. The old word is of no interest here.
            GenerateAtomicCasLoop(context, word, binding, [&](Operand* old) {
                return E::BitfieldInsert(context, old, value, bit, Const(width));
            });
        } else {
            E::Store(context, StorageKind::StorageBuffer, binding, Const(0), word, value);
        }
        return true;
    }

    // Loads also fetch the whole word; narrow kinds then cut out their part.
    Operand* loaded = E::Load(context, StorageKind::StorageBuffer, binding, Const(0), word);
    switch (storageKind) {
        case StorageKind::GlobalMemoryS8:
        case StorageKind::GlobalMemoryS16: {
            Operand* bit = HelperFunctionManager::GetBitOffset(context, byteOffset);
            Operand* shifted = E::ShiftRightS32(context, loaded, bit);
            // After the shift the value starts at bit 0 and the extract spreads its sign: byte
            // 0xFE is read as -2. Which kind of shift is used does not matter, because the extract
            // replaces the upper bits.
            resultValue = E::BitfieldExtractS32(context, shifted, Const(0), Const(SmallKindBits(storageKind)));
            break;
        }
        case StorageKind::GlobalMemoryU8:
        case StorageKind::GlobalMemoryU16: {
            Operand* bit = HelperFunctionManager::GetBitOffset(context, byteOffset);
            Operand* shifted = E::ShiftRightU32(context, loaded, bit);
            // The mask clears the neighbouring bytes and extends with zeros: 0xFE stays 254.
            resultValue = E::BitwiseAnd(context, shifted, Const(SmallKindBits(storageKind) == 8 ? 0xFF : 0xFFFF));
            break;
        }
        default: resultValue = loaded; break;
    }
    return true;
}

// Builds the name from the same parts as the lookup key, so functions with different keys get
// different names. Key 0x00200003 adds "_c3o32", for slot 3 and word offset 32.
std::string GlobalToStorage::GetFunctionName(const Operation& operation, bool isMultiTarget,
                                             std::span<const uint32_t> targetKeys) {
    std::string name = GetName(operation.Inst);
    switch (operation.StorageKind) {
        case StorageKind::GlobalMemoryS8: name += "S8"; break;
        case StorageKind::GlobalMemoryS16: name += "S16"; break;
        case StorageKind::GlobalMemoryU8: name += "U8"; break;
        case StorageKind::GlobalMemoryU16: name += "U16"; break;
        default: break;
    }
    if (isMultiTarget) name += "Multi";
    for (const uint32_t key : targetKeys) {
        name += "_c" + std::to_string(key & 0xFFFF) + "o" + std::to_string(key >> 16);
    }
    return name;
}

// Traces an address to the constant buffer word that holds its base. It recognizes the base alone,
// base + constant, base + x, (base + x) + constant, and a load from a memory location where such a
// value was stored. With `offsetRequired`, a recorded base whose offset is unknown is turned down.
// `block` is where the search for the last assignment starts.
GlobalToStorage::SearchResult GlobalToStorage::FindUniqueBaseAddressCb(GtsContext& context, BasicBlock* block,
                                                                       Operand* address, bool offsetRequired) {
    address = Utils::FindLastOperation(address, block);
    // The address is the base itself, so the offset is 0.
    if (address->Type == OperandType::ConstantBuffer) {
        return GetBaseAddressCbWithOffset(address, Const(0), 0);
    }
    Operation* addOp = AssigningOperation(address);
    if (addOp == nullptr || addOp->Inst != Instruction::Add) {
        // Not a sum, so the last chance is a load of a base stored earlier. `addOp` may be null
        // here; the callee checks for it.
        return FindBaseAddressCbFromMemory(context, addOp, 0, offsetRequired);
    }

    int32_t constOffset = 0;
    Operand* local;
    Operand* constant;
    if (IsAddOfConstantAndLocal(addOp, local, constant)) {
        local = Utils::FindLastOperation(local, block);
        // Handles base + constant, where the constant is the entire offset.
        const SearchResult direct = GetBaseAddressCbWithOffset(local, constant, 0);
        if (direct.Found()) return direct;
        // Otherwise the local may be a sum of its own. For (base + x) + 16 the 16 is set aside and
        // the search goes on in the inner Add with x as the offset operand.
        constOffset = constant->Value;
        addOp = AssigningOperation(local);
        if (addOp == nullptr || addOp->Inst != Instruction::Add) {
            return FindBaseAddressCbFromMemory(context, addOp, constOffset, offsetRequired);
        }
    }

    Operand* x = addOp->GetSource(0);
    Operand* y = addOp->GetSource(1);
    // The base may stand on either side. If both are constant buffer words the second is taken as
    // the base; if neither is, the call below finds nothing.
    if (x->Type == OperandType::ConstantBuffer && y->Type != OperandType::ConstantBuffer) {
        return GetBaseAddressCbWithOffset(x, y, constOffset);
    }
    return GetBaseAddressCbWithOffset(y, x, constOffset);
}

// Looks up what was stored at the location that `operation` loads from. A null operation, or one
// that isn't a traceable load, gives an empty result.
GlobalToStorage::SearchResult GlobalToStorage::FindBaseAddressCbFromMemory(GtsContext& context, Operation* operation,
                                                                           int32_t constOffset, bool offsetRequired) {
    LsMemoryType type;
    Operand* baseOffset;
    int32_t memoryConstOffset;
    SearchResult result;
    if (operation != nullptr && operation->Inst == Instruction::Load &&
        TryGetMemoryOffsets(operation, type, baseOffset, memoryConstOffset) &&
        context.TryGetMemoryTargetCb(type, baseOffset, memoryConstOffset, result) &&
        (result.OffsetOperand != nullptr || !offsetRequired)) {
        // Adds the constant split off by the caller to the one recorded at the store. `result` is
        // a copy, so the record itself does not change.
        result.ConstantOffset += constOffset;
        return result;
    }
    return SearchResult{};
}

GlobalToStorage::SearchResult GlobalToStorage::GetBaseAddressCbWithOffset(Operand* baseAddress, Operand* offset,
                                                                          int32_t constOffset) {
    // A base address takes two words and must start at an even one; a sum with an odd word is not
    // a buffer address.
    if (baseAddress->Type == OperandType::ConstantBuffer && (CbOffset(baseAddress) & 1) == 0) {
        return SearchResult{offset, CbSlot(baseAddress), CbOffset(baseAddress), constOffset};
    }
    return SearchResult{};
}

// Names the location of a shared or local memory access so that a load can be matched with an
// earlier store. The outputs are set on each path, also on false. Local memory leaves the base
// null because its location is a constant alone.
bool GlobalToStorage::TryGetMemoryOffsets(Operation* operation, LsMemoryType& type, Operand*& baseOffset,
                                          int32_t& constOffset) {
    baseOffset = nullptr;
    constOffset = 0;
    type = LsMemoryType::Local;
    if (operation->Inst != Instruction::Load && operation->Inst != Instruction::Store) return false;
    if (operation->StorageKind == StorageKind::SharedMemory) {
        type = LsMemoryType::Shared;
        return TryGetSharedMemoryOffsets(operation, baseOffset, constOffset);
    }
    if (operation->StorageKind == StorageKind::LocalMemory) {
        return TryGetLocalMemoryOffset(operation, constOffset);
    }
    return false;
}

bool GlobalToStorage::TryGetSharedMemoryOffsets(Operation* operation, Operand*& baseOffset, int32_t& constOffset) {
    baseOffset = nullptr;
    constOffset = 0;
    if (operation->SourcesCount() < 2) return false;
    // Shared memory is accessed by word index, built as byte offset >> 2. Only that exact form is
    // accepted, since it leads back to the byte offset.
    Operation* shift = AssigningOperation(operation->GetSource(1));
    if (shift == nullptr || shift->Inst != Instruction::ShiftRightU32 || shift->SourcesCount() != 2 ||
        shift->GetSource(1)->Type != OperandType::Constant || shift->GetSource(1)->Value != 2) {
        return false;
    }
    baseOffset = shift->GetSource(0);
    Operand* local;
    Operand* constant;
    // Splits off a constant so that accesses relative to the same local can be told apart: (x +
    // 16) >> 2 gives base x and constant 16, in bytes.
    if (IsAddOfConstantAndLocal(AssigningOperation(baseOffset), local, constant)) {
        baseOffset = local;
        constOffset = constant->Value;
    }
    // Other kinds of base are refused, so stores through them are not recorded.
    return baseOffset->Type == OperandType::LocalVariable;
}

bool GlobalToStorage::TryGetLocalMemoryOffset(Operation* operation, int32_t& constOffset) {
    constOffset = 0;
    // An index computed at run time could mean any location, so it is not tracked.
    if (operation->SourcesCount() < 2 || operation->GetSource(1)->Type != OperandType::Constant) return false;
    // Taken as it stands, without the shift undone for shared memory; the memory type in the key
    // keeps the two apart.
    constOffset = operation->GetSource(1)->Value;
    return true;
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
