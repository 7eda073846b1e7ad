/*
 * Works out which registers a function takes from its caller and gives back, and turns that
 * register traffic into explicit arguments. RunPasses handles callees before callers: FixupCalls
 * first adds a callee's registers to each Call as sources and destinations, then RunPass analyses
 * the caller with those reads and writes in view. RunPass iterates over the control flow graph
 * until its register sets settle, then inserts copies from arguments at the entry and to arguments
 * before each Return. Both ends rely on one register order, that of the mask words and their bits,
 * so the lists in FunctionRegisterUsage must not be reordered.
 */
#include "Kovrin.Graphics.Shader/Translation/RegisterUsage.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <stdexcept>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;
using Decoders::Register;
using Decoders::RegisterType;
using RegisterMask = RegisterUsage::RegisterMask;

// Words 0 to 3 hold 64 general registers each, word 4 the predicates and word 5 the flags.
// GetRegTypeAndBaseIndex maps the same numbers back and must change together with this.
uint64_t RegisterMask::GetMask(int index) const {
    switch (index) {
        case 0: return GprMask0;
        case 1: return GprMask1;
        case 2: return GprMask2;
        case 3: return GprMask3;
        case 4: return PredMask;
        case 5: return FlagMask;
    }
    throw ArgumentOutOfRangeException(
        "Specified argument was out of the range of valid values. (Parameter 'index')");
}

RegisterMask RegisterMask::operator&(const RegisterMask& o) const {
    return {GprMask0 & o.GprMask0, GprMask1 & o.GprMask1, GprMask2 & o.GprMask2,
            GprMask3 & o.GprMask3, PredMask & o.PredMask, FlagMask & o.FlagMask};
}

RegisterMask RegisterMask::operator|(const RegisterMask& o) const {
    return {GprMask0 | o.GprMask0, GprMask1 | o.GprMask1, GprMask2 | o.GprMask2,
            GprMask3 | o.GprMask3, PredMask | o.PredMask, FlagMask | o.FlagMask};
}

RegisterMask RegisterMask::operator~() const {
    // Bits that stand for no register are set too, so a complement is meant to be intersected with
    // a real mask before its registers are listed.
    return {~GprMask0, ~GprMask1, ~GprMask2, ~GprMask3, ~PredMask, ~FlagMask};
}

size_t RegisterMask::GetHashCode() const {
    size_t hash = 0;
    for (int i = 0; i < WordCount; i++) {
        // Multiplying before each word is added makes the hash depend on word order, so the same
        // bits in different words usually hash differently.
        hash = hash * 31 + std::hash<uint64_t>{}(GetMask(i));
    }
    return hash;
}

RegisterMask RegisterUsage::GetMask(Register reg) {
    RegisterMask mask;
    switch (reg.Type) {
        case RegisterType::Gpr: {
            if (reg.Index < 0 || reg.Index >= 256) {
                throw std::out_of_range("Index was outside the bounds of the array.");
            }
            // Register 70 lands in word 70 / 64 = 1 at bit 70 & 63 = 6.
            uint64_t bit = 1ull << (reg.Index & 63);
            uint64_t* words[] = {&mask.GprMask0, &mask.GprMask1, &mask.GprMask2, &mask.GprMask3};
            *words[reg.Index / 64] = bit;
            break;
        }
        case RegisterType::Predicate: mask.PredMask = 1ull << (reg.Index & 63); break;
        case RegisterType::Flag: mask.FlagMask = 1ull << (reg.Index & 63); break;
    }
    return mask;
}

namespace {

bool EndsWithReturn(const BasicBlock* block) {
    const Operation* last = As<Operation>(block->GetLastOp());
    return last != nullptr && last->Inst == Instruction::Return;
}

bool IsRegister(const Operand* operand) {
    return operand != nullptr && operand->Type == OperandType::Register;
}

// What the bits of mask word `maskIndex` stand for.
Register GetRegTypeAndBaseIndex(int maskIndex) {
    if (maskIndex < 4) {
        return Register(maskIndex * 64, RegisterType::Gpr);
    }
    return Register(0, maskIndex == 4 ? RegisterType::Predicate : RegisterType::Flag);
}

// Calls `visit` for each register of `mask`: words 0 to 5, set bits lowest first.
template <typename Visit>
void ForEachRegister(const RegisterMask& mask, Visit visit) {
    for (int w = 0; w < RegisterMask::WordCount; w++) {
        Register base = GetRegTypeAndBaseIndex(w);
        // `bits & (bits - 1)` clears the lowest set bit: 0b1010 visits bit 1, leaves 0b1000,
        // visits bit 3 and stops at 0. In word 1, bit 6 comes back as register 64 + 6 = 70.
        for (uint64_t bits = mask.GetMask(w); bits != 0; bits &= bits - 1) {
            visit(Register(base.Index + std::countr_zero(bits), base.Type));
        }
    }
}

// Makes a new operand for each use, allocated in the current arena, so callers do not free it.
Operand* NewRegister(Register reg) { return Kovrin::Common::Arena::Current().New<Operand>(reg); }

// Register = Copy(argument k) for the k-th register of `mask`, at the start of `block` in mask
// order; the registers are appended to `inputs`.
void LoadLocals(BasicBlock* block, const RegisterMask& mask, std::vector<Register>& inputs) {
    INode* previous = nullptr;
    ForEachRegister(mask, [&](Register reg) {
        // The argument number is the list size before the register is appended, so inputs[k] is
        // the register loaded from argument k.
        Operation* copy = Operation::New(Instruction::Copy, NewRegister(reg),
                                         {OperandHelper::MakeArgument(static_cast<int>(inputs.size()))});
        // Only the first copy goes to the front; the others follow the previous one. Adding each
        // at the front would reverse the order.
        if (previous == nullptr) {
            block->Nodes.AddFirst(copy);
        } else {
            block->Nodes.AddAfter(previous, copy);
        }
        previous = copy;
        inputs.push_back(reg);
    });
}

// Argument (inputCount + k) = Copy(register) for the k-th register of `mask`, before the
// block's final Return in mask order; `outputs` is filled when still empty.
void StoreLocals(BasicBlock* block, const RegisterMask& mask, int inputCount,
                 std::vector<Register>& outputs, bool fillOutputs) {
    int k = 0;
    ForEachRegister(mask, [&](Register reg) {
        Operation* copy = Operation::New(Instruction::Copy,
                                         OperandHelper::MakeArgument(inputCount + k++),
                                         {NewRegister(reg)});
        // The last node must be the Return, which the caller checks; the copies have to run before
        // control leaves the function.
        block->Nodes.AddBefore(block->Nodes.Last(), copy);
        if (fillOutputs) {
            outputs.push_back(reg);
        }
    });
}

}  // namespace

RegisterUsage::FunctionRegisterUsage RegisterUsage::RunPass(const ControlFlowGraph& cfg) {
    size_t count = cfg.Blocks.size();
    // The sets are indexed by block->Index, so the indices must lie in 0 to count - 1.
    std::vector<RegisterMask> localInputs(count), localOutputs(count), commonOutputs(count),
        reachingOutputs(count), liveInputs(count);
    RegisterMask allOutputs;
    // Starts with all bits set because each return block reached through a predecessor intersects
    // it with what is written by then. Without such a block it stays full and adds no inputs
    // below.
    RegisterMask returnOutputs = ~RegisterMask{};

    // 1. What each block reads before writing, and what it writes.
    for (const BasicBlock* block : cfg.Blocks) {
        RegisterMask& inputs = localInputs[block->Index];
        RegisterMask& outputs = localOutputs[block->Index];
        for (const INode* node : block->Nodes) {
            const Operation* op = As<Operation>(node);
            if (op == nullptr) {
                continue;
            }
            // Sources are examined before destinations, since an operation reads before it writes:
            // r1 = r1 + 1 as the first use makes r1 both an input and an output.
            for (const Operand* source : op->Sources()) {
                if (IsRegister(source)) {
                    RegisterMask bit = GetMask(source->GetRegister());
                    if ((outputs & bit) == RegisterMask{}) {
                        inputs |= bit;
                    }
                }
            }
            for (const Operand* dest : op->Dests()) {
                if (IsRegister(dest)) {
                    outputs |= GetMask(dest->GetRegister());
                }
            }
        }
    }

    // 2. Written on every path (common), on some path (reaching), and live on entry.
    bool firstPass = true;
    bool modified;
    do {
        modified = false;
        // Reverse post-order visits a block after its predecessors, except along loop back edges;
        // those are what the repetition is for.
        for (size_t i = cfg.PostOrder.size(); i-- > 0;) {
            const BasicBlock* block = cfg.PostOrder[i];
            int v = block->Index;
            if (!block->Predecessors.empty()) {
                const BasicBlock* first = block->Predecessors[0];
                // `e` holds registers written on all ways into the block, an intersection over
                // predecessors; `g` holds those written on at least one, a union.
                RegisterMask e = localOutputs[first->Index] | commonOutputs[first->Index];
                RegisterMask g = reachingOutputs[first->Index];
                for (size_t p = 1; p < block->Predecessors.size(); p++) {
                    int pred = block->Predecessors[p]->Index;
                    e &= localOutputs[pred] | commonOutputs[pred];
                    g |= reachingOutputs[pred];
                }
                // A register written on only some ways in must also come from the caller, so that
                // the other ways still carry a defined value. If one arm of an if writes r5, r5 is
                // live where the arms meet.
                liveInputs[v] |= g & ~e;
                if (!firstPass) {
                    // After the first pass the common set may only shrink, while the reaching and
                    // live sets only grow. That one-way movement is what makes the loop end.
                    e &= commonOutputs[v];
                }
                if (EndsWithReturn(block)) {
                    returnOutputs &= e | localOutputs[v];
                }
                if (commonOutputs[v] != e) {
                    commonOutputs[v] = e;
                    modified = true;
                }
                g |= localOutputs[v];
                if ((reachingOutputs[v] | g) != reachingOutputs[v]) {
                    reachingOutputs[v] |= g;
                    allOutputs |= g;
                    modified = true;
                }
            } else if (reachingOutputs[v] != localOutputs[v]) {
                // Nothing flows into a block without predecessors, so only its own writes reach
                // its end, and its common set stays empty.
                reachingOutputs[v] = localOutputs[v];
                allOutputs |= localOutputs[v];
                modified = true;
            }
        }
        // Liveness flows backwards, so plain post-order is used here, with successors before their
        // predecessors outside loops.
        for (const BasicBlock* block : cfg.PostOrder) {
            int v = block->Index;
            RegisterMask w = localInputs[v];
            if (block->Next() != nullptr) {
                w |= liveInputs[block->Next()->Index];
            }
            if (block->Branch() != nullptr) {
                w |= liveInputs[block->Branch()->Index];
            }
            // Registers written on all ways into the block need no value from the caller. The
            // block's own writes are not removed here; they count in the common sets of its
            // successors.
            w &= ~commonOutputs[v];
            if ((liveInputs[v] | w) != liveInputs[v]) {
                liveInputs[v] |= w;
                modified = true;
            }
        }
        firstPass = false;
    } while (modified);

    // 3. The argument copies.
    FunctionRegisterUsage usage;
    bool outputsFilled = false;
    for (BasicBlock* block : cfg.Blocks) {
        if (block->Predecessors.empty()) {
            // Each Return stores all of allOutputs, so a register that some path to a return
            // leaves unwritten must be loaded at entry; that path then hands the caller's value
            // back unchanged.
            LoadLocals(block, liveInputs[block->Index] | (allOutputs & ~returnOutputs),
                       usage.InRegisters);
        }
        if (EndsWithReturn(block)) {
            // Output numbers start at the current input count, so the block that loads the
            // arguments has to come before other returning blocks in cfg.Blocks. Each Return
            // stores the same mask, so the output list is recorded once.
            StoreLocals(block, allOutputs, static_cast<int>(usage.InRegisters.size()),
                        usage.OutRegisters, !outputsFilled);
            outputsFilled = true;
        }
    }
    return usage;
}

void RegisterUsage::FixupCalls(std::span<BasicBlock* const> blocks,
                               std::span<const FunctionRegisterUsage> usages) {
    for (BasicBlock* block : blocks) {
        for (INode* node : block->Nodes) {
            Operation* op = As<Operation>(node);
            if (op == nullptr || op->Inst != Instruction::Call) {
                continue;
            }
            // Source 0 of a Call is the callee's index into `usages`; it is checked before use.
            int id = op->GetSource(0)->Value;
            if (id < 0 || static_cast<size_t>(id) >= usages.size()) {
                throw std::out_of_range("Index was outside the bounds of the array.");
            }
            const FunctionRegisterUsage& usage = usages[id];
            std::vector<Operand*> inArgs;
            for (Register reg : usage.InRegisters) {
                inArgs.push_back(NewRegister(reg));
            }
            // The order matches the argument numbers that the callee's entry copies read. The
            // registers are appended, so running this twice on the same blocks would add them
            // twice.
            op->AppendSources(inArgs);
            // One null destination precedes the output registers in the appended list, so the k-th
            // output register is entry k + 1 of it.
            std::vector<Operand*> outArgs{nullptr};
            for (Register reg : usage.OutRegisters) {
                outArgs.push_back(NewRegister(reg));
            }
            op->AppendDests(outArgs);
        }
    }
}

namespace {

// The ids of the functions that `blocks` call, each once, in order of first call.
std::vector<int> Callees(std::span<BasicBlock* const> blocks) {
    std::vector<int> ids;
    for (const BasicBlock* block : blocks) {
        for (const INode* node : block->Nodes) {
            const Operation* op = As<Operation>(node);
            if (op == nullptr || op->Inst != Instruction::Call) {
                continue;
            }
            int id = op->GetSource(0)->Value;
            // A function called several times is listed once, so the walk in RunPasses follows
            // each call edge a single time.
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

}  // namespace

std::vector<RegisterUsage::FunctionRegisterUsage> RegisterUsage::RunPasses(std::span<const ControlFlowGraph> graphs) {
    const size_t count = graphs.size();
    std::vector<FunctionRegisterUsage> usages(count);
    std::vector<std::vector<int>> callees(count);
    // Function 0 is left out of the analysis: its usage stays empty and its own calls are not
    // extended here.
    for (size_t i = 1; i < count; i++) {
        callees[i] = Callees(graphs[i].Blocks);
        for (int id : callees[i]) {
            // All ids are checked before the walk, so it can index with them directly and a bad id
            // throws before any graph is changed.
            if (id < 0 || static_cast<size_t>(id) >= count) {
                throw std::out_of_range("Index was outside the bounds of the array.");
            }
        }
    }

    // Callees before callers: a depth-first walk with an explicit stack (call chains may be long),
    // each function finished after everything it calls. A function met again while still on
    // the walk's path (a recursion, which the decoder refuses) is taken as finished.
    enum class State : uint8_t { New, OnPath, Done };
    std::vector<State> state(count, State::New);
    for (size_t root = 1; root < count; root++) {
        if (state[root] != State::New) {
            continue;
        }
        std::vector<std::pair<size_t, size_t>> path{{root, 0}};
        state[root] = State::OnPath;
        while (!path.empty()) {
            // `function` and `next` refer into the last path entry. The push below may move the
            // vector's storage, so neither is used after it; `next` is advanced before the push.
            auto& [function, next] = path.back();
            if (next < callees[function].size()) {
                const auto callee = static_cast<size_t>(callees[function][next++]);
                if (callee != 0 && state[callee] == State::New) {
                    state[callee] = State::OnPath;
                    path.push_back({callee, 0});
                }
                continue;
            }
            const ControlFlowGraph& cfg = graphs[function];
            // By now the callees have their final usage, except in a recursion, where the entry is
            // still empty. The calls are extended before RunPass so that registers a callee needs
            // count as reads of this function and can become its inputs in turn.
            if (!callees[function].empty()) {
                FixupCalls(cfg.Blocks, usages);
            }
            usages[function] = RunPass(cfg);
            state[function] = State::Done;
            path.pop_back();
        }
    }
    return usages;
}

}  // namespace Kovrin::Graphics::Shader::Translation
