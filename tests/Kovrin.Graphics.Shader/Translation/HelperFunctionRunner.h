/*
 * Resolves the operands and branch targets of an IR function up front, so that execution needs
 * only indices into a register array and not the IR itself. The constructor fills code_,
 * constants_ and slots_ by way of Slot; Run and RunLanes then only read them, so one runner serves
 * many calls. Run builds fresh registers per call and changes just the caller's arguments and
 * Machine, while RunLanes works in lanes that come from MakeLanes and that the caller fills with
 * arguments first. The batch loops in RunLanes repeat rules that Alu also holds, so a change to
 * one needs the same change in the other.
 */
#pragma once

// Runs generated helper functions in tests: the function is compiled once into a flat list of
// instructions over dense slots (arguments, constants, locals), then run per call (with branches,
// shared memory, inputs and the host shuffle answered by the test) or, for a function made of one
// block, over many inputs at once, one instruction at a time across a batch of lanes.
// Comparisons give all ones for true; ConditionalSelect takes any non-zero value as true.

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"

namespace Kovrin::Graphics::Shader::Testing {

class HelperFunctionRunner {
public:
    using Instruction = IntermediateRepresentation::Instruction;
    using StorageKind = IntermediateRepresentation::StorageKind;

    // What the function reads from outside itself.
    struct Machine {
        // Indexed by word, not by byte; an index past the end throws std::out_of_range through
        // at().
        std::vector<uint32_t> Shared;
        // Input, Shuffle and ConstantBuffer are called without a test for emptiness, so a function
        // that uses one left unset ends in std::bad_function_call. BeforeSwap alone is optional.
        std::function<uint32_t(int32_t variable)> Input;
        std::function<uint32_t(uint32_t value, uint32_t lane)> Shuffle;
        std::function<uint32_t(const std::vector<uint32_t>& elements)> ConstantBuffer;
        // Called before each compare-and-swap, to stand for another invocation's write.
        std::function<void(std::vector<uint32_t>& shared)> BeforeSwap;
        // Loads and swaps of shared memory, to show that a loop retried.
        int SharedAccesses = 0;
    };

    explicit HelperFunctionRunner(const IntermediateRepresentation::Function& function) {
        using namespace IntermediateRepresentation;
        // Arguments take the first slots, so an argument's operand value is its slot number;
        // constants and locals are numbered after them as Slot meets them.
        slots_ = static_cast<size_t>(function.InArgCount + function.OutArgCount);
        std::vector<size_t> blockStart(function.Blocks.size());
        // Index of a branch step paired with the block it goes to. A forward branch is met before
        // its target has a start index, so targets are filled in once all blocks are laid out.
        std::vector<std::pair<size_t, const BasicBlock*>> jumps;
        for (size_t b = 0; b < function.Blocks.size(); b++) {
            const BasicBlock* block = function.Blocks[b];
            blockStart[b] = code_.size();
            bool ended = false;
            for (INode* node : block->Nodes) {
                if (!Operation::Is(node)) throw std::invalid_argument("phi in a generated function");
                const auto* operation = static_cast<const Operation*>(node);
                Step step;
                step.Inst = operation->Inst;
                // Load is one instruction for several memories, so the storage kind is kept for
                // LoadValue to choose by.
                step.Kind = operation->StorageKind;
                if (operation->Inst == Instruction::BranchIfTrue || operation->Inst == Instruction::BranchIfFalse) {
                    // Taken before the push_back below, so code_.size() is the index this branch
                    // step is about to get.
                    jumps.emplace_back(code_.size(), block->Branch());
                    step.Sources.push_back(Slot(operation->GetSource(0)));
                } else {
                    step.Dest = operation->Dest() == nullptr ? kNone : Slot(operation->Dest());
                    for (Operand* source : operation->Sources()) step.Sources.push_back(Slot(source));
                }
                // Overwritten by each node, so after the loop it tells whether the last one was a
                // return.
                ended = operation->Inst == Instruction::Return;
                code_.push_back(step);
            }
            // A block that does not end in a return falls through to its Next block.
            if (!ended && block->Next() != nullptr) {
                // The fall-through becomes a real Branch step, since Next need not be the block
                // laid out next. After a conditional branch this step is the path not taken, and
                // it counts towards the step limit.
                Step step;
                step.Inst = Instruction::Branch;
                jumps.emplace_back(code_.size(), block->Next());
                code_.push_back(step);
            }
        }
        for (const auto& [at, target] : jumps) {
            for (size_t b = 0; b < function.Blocks.size(); b++) {
                if (function.Blocks[b] == target) code_[at].Target = blockStart[b];
            }
        }
        singleBlock_ = function.Blocks.size() == 1;
    }

    // Runs the function with `arguments` (in-arguments, then out-argument slots, which receive the
    // values written). Gives the returned value (0 for none). Stops after `stepLimit` steps.
    uint32_t Run(std::vector<uint32_t>& arguments, Machine& machine, int64_t stepLimit = 1 << 20) const {
        // Registers start at zero, so a local read before it is written gives 0, as does an
        // argument the caller left out.
        std::vector<uint32_t> regs(slots_);
        for (size_t i = 0; i < arguments.size() && i < regs.size(); i++) regs[i] = arguments[i];
        for (const auto& [slot, value] : constants_) regs[slot] = value;
        size_t pc = 0;
        uint32_t result = 0;
        while (pc < code_.size()) {
            // A limit of N allows N steps and throws on the next, which turns a loop that never
            // ends into a test failure instead of a hang.
            if (--stepLimit < 0) throw std::runtime_error("the function ran out of steps");
            // pc already points at the following step here, so a conditional branch that is not
            // taken simply continues.
            const Step& step = code_[pc++];
            auto src = [&](size_t i) { return regs[step.Sources.at(i)]; };
            switch (step.Inst) {
                case Instruction::Branch: pc = step.Target; continue;
                case Instruction::BranchIfTrue:
                    if (src(0) != 0) pc = step.Target;
                    continue;
                case Instruction::BranchIfFalse:
                    if (src(0) == 0) pc = step.Target;
                    continue;
                case Instruction::Return:
                    result = step.Sources.empty() ? 0 : src(0);
                    // Leaves through the loop condition rather than returning, so the copy back
                    // into the arguments below still happens.
                    pc = code_.size();
                    continue;
                case Instruction::Load: regs[step.Dest] = LoadValue(step, regs, machine); continue;
                case Instruction::AtomicCompareAndSwap: {
                    // Must run before the reference to the word is taken: the hook may resize the
                    // vector, and its write has to be visible to the comparison. With 5 in memory
                    // and 5 expected, a hook that writes 7 makes the swap fail and Dest receive 7.
                    if (machine.BeforeSwap) machine.BeforeSwap(machine.Shared);
                    uint32_t& word = machine.Shared.at(src(1));
                    const uint32_t old = word;
                    if (old == src(2)) word = src(3);
                    // Counts failed swaps too, and Run does not reset it, so a Machine used for
                    // several calls adds them up.
                    machine.SharedAccesses++;
                    regs[step.Dest] = old;
                    continue;
                }
                case Instruction::Shuffle: regs[step.Dest] = machine.Shuffle(src(0), src(1)); continue;
                default: break;
            }
            // Operands the instruction lacks read as 0, which lets Alu take four values whatever
            // the instruction.
            const uint32_t a = step.Sources.size() > 0 ? src(0) : 0;
            const uint32_t b = step.Sources.size() > 1 ? src(1) : 0;
            const uint32_t c = step.Sources.size() > 2 ? src(2) : 0;
            const uint32_t d = step.Sources.size() > 3 ? src(3) : 0;
            regs[step.Dest] = Alu(step.Inst, a, b, c, d);
        }
        // Copies back in-arguments as well, so one the function assigns to is changed for the
        // caller.
        for (size_t i = 0; i < arguments.size() && i < regs.size(); i++) arguments[i] = regs[i];
        return result;
    }

    static constexpr size_t kLanes = 1024;

    // Registers of kLanes calls at once: slot i < the argument count is argument i.
    using Lanes = std::vector<std::array<uint32_t, kLanes>>;

    // Lanes with the function's constants in place (they are never written, so one set of lanes
    // serves any number of runs).
    Lanes MakeLanes() const {
        // Locals start at zero here but keep their values from one RunLanes to the next, so a
        // function must write a local before reading it.
        Lanes regs(slots_);
        for (const auto& [slot, value] : constants_) regs[slot].fill(value);
        return regs;
    }

    // For a function of one block without memory: runs it over the kLanes calls whose arguments
    // are in `regs` (out-arguments receive the values written).
    void RunLanes(Lanes& regs) const {
        // Steps are executed in order for all lanes together, so lanes could not take different
        // branches.
        if (!singleBlock_) throw std::invalid_argument("RunLanes needs a function of one block");
        for (const Step& step : code_) {
            // The returned value is dropped; results come out only through the out-argument lanes.
            if (step.Inst == Instruction::Return) break;
            const uint32_t* a = regs[step.Sources.at(0)].data();
            // A missing operand points at a, so the pointer stays valid even though the expression
            // does not use it.
            const uint32_t* b = step.Sources.size() > 1 ? regs[step.Sources[1]].data() : a;
            const uint32_t* c = step.Sources.size() > 2 ? regs[step.Sources[2]].data() : a;
            uint32_t* out = regs[step.Dest].data();
            switch (step.Inst) {
// Puts the loop inside the case, so the instruction is chosen once per step and not once per lane.
// Each lane reads its operands before writing the same lane, so out may be the same slot as a
// source.
#define FW_LANES(INST, EXPR) \
    case Instruction::INST:  \
        for (size_t l = 0; l < kLanes; l++) out[l] = (EXPR); \
        break;
                FW_LANES(Add, a[l] + b[l])
                FW_LANES(Subtract, a[l] - b[l])
                FW_LANES(BitwiseAnd, a[l] & b[l])
                FW_LANES(BitwiseOr, a[l] | b[l])
                FW_LANES(BitwiseExclusiveOr, a[l] ^ b[l])
                FW_LANES(ShiftLeft, a[l] << (b[l] & 31))
                FW_LANES(ShiftRightU32, a[l] >> (b[l] & 31))
                FW_LANES(ShiftRightS32, static_cast<uint32_t>(static_cast<int32_t>(a[l]) >> (b[l] & 31)))
                FW_LANES(ConditionalSelect, a[l] != 0 ? b[l] : c[l])
                FW_LANES(CompareNotEqual, a[l] != b[l] ? ~0u : 0u)
                FW_LANES(Copy, a[l])
                FW_LANES(FindMSBU32, a[l] == 0 ? ~0u : static_cast<uint32_t>(31 - __builtin_clz(a[l])))
#undef FW_LANES
                default:
                    // Less frequent instructions go through Alu lane by lane; a fourth operand is
                    // handled only here. Loads, swaps and shuffles are unknown to Alu and throw.
                    for (size_t l = 0; l < kLanes; l++) {
                        out[l] = Alu(step.Inst, a[l], b[l], c[l], step.Sources.size() > 3 ? regs[step.Sources[3]][l] : 0);
                    }
            }
        }
    }

private:
    // Marks a step without a destination; it is not a valid index into the registers.
    static constexpr size_t kNone = SIZE_MAX;

    struct Step {
        Instruction Inst = Instruction::Copy;
        StorageKind Kind = StorageKind::None;
        size_t Dest = kNone;
        std::vector<size_t> Sources;
        size_t Target = 0;
    };

    // Gives the same slot each time for the same operand object. Lookup is by pointer, so two
    // constant operands of equal value get a slot each, which costs space but does not change
    // results.
    size_t Slot(const IntermediateRepresentation::Operand* operand) {
        using IntermediateRepresentation::OperandType;
        if (operand->Type == OperandType::Argument) return static_cast<size_t>(operand->Value);
        const auto found = locals_.find(operand);
        if (found != locals_.end()) return found->second;
        const size_t slot = slots_++;
        locals_.emplace(operand, slot);
        if (operand->Type == OperandType::Constant) {
            // Recorded rather than emitted as a step, so constants are put in place before
            // execution and use up no steps.
            constants_.emplace_back(slot, static_cast<uint32_t>(operand->Value));
        } else if (operand->Type != OperandType::LocalVariable) {
            throw std::invalid_argument("operand type the runner does not know");
        }
        return slot;
    }

    static uint32_t LoadValue(const Step& step, const std::vector<uint32_t>& regs, Machine& machine) {
        switch (step.Kind) {
            // Source 1 is the word index, as in the compare-and-swap; source 0 is not read.
            case StorageKind::SharedMemory: machine.SharedAccesses++; return machine.Shared.at(regs[step.Sources.at(1)]);
            case StorageKind::Input: return machine.Input(static_cast<int32_t>(regs[step.Sources.at(0)]));
            case StorageKind::ConstantBuffer: {
                std::vector<uint32_t> elements;
                // All sources are passed on in order, leaving it to the test to decide what the
                // buffer holds at that place.
                for (size_t source : step.Sources) elements.push_back(regs[source]);
                return machine.ConstantBuffer(elements);
            }
            default: throw std::invalid_argument("load from a storage kind the runner does not know");
        }
    }

    // Registers carry no type: signed instructions go through sa and sb, the others use the raw
    // bits. For 0xFFFFFFFF and 1, CompareLess is true but CompareLessU32 is false.
    static uint32_t Alu(Instruction inst, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        const auto sa = static_cast<int32_t>(a);
        const auto sb = static_cast<int32_t>(b);
        auto flag = [](bool value) { return value ? ~0u : 0u; };
        switch (inst) {
            case Instruction::Add: return a + b;
            case Instruction::Subtract: return a - b;
            case Instruction::BitwiseAnd: return a & b;
            case Instruction::BitwiseOr: return a | b;
            case Instruction::BitwiseExclusiveOr: return a ^ b;
            case Instruction::BitwiseNot: return ~a;
            // The count is taken modulo 32, since a C++ shift by 32 or more is undefined; a count
            // of 33 shifts by 1.
            case Instruction::ShiftLeft: return a << (b & 31);
            case Instruction::ShiftRightU32: return a >> (b & 31);
            case Instruction::ShiftRightS32: return static_cast<uint32_t>(sa >> (b & 31));
            case Instruction::ConditionalSelect: return a != 0 ? b : c;
            case Instruction::CompareEqual: return flag(a == b);
            case Instruction::CompareNotEqual: return flag(a != b);
            case Instruction::CompareLess: return flag(sa < sb);
            case Instruction::CompareGreater: return flag(sa > sb);
            case Instruction::CompareGreaterOrEqual: return flag(sa >= sb);
            case Instruction::CompareLessU32: return flag(a < b);
            case Instruction::CompareLessOrEqualU32: return flag(a <= b);
            case Instruction::Maximum: return static_cast<uint32_t>(std::max(sa, sb));
            case Instruction::Minimum: return static_cast<uint32_t>(std::min(sa, sb));
            // Zero is handled apart because __builtin_clz is undefined for it. For 16 there are 27
            // leading zeros, giving bit 4.
            case Instruction::FindMSBU32: return a == 0 ? ~0u : static_cast<uint32_t>(31 - __builtin_clz(a));
            case Instruction::BitfieldInsert: {
                // c is the offset and d the width; a width of 32 needs its own case, as 1u << 32
                // is undefined. Inserting 0xAA into 0x11223344 at 8 with width 8 gives mask 0xFF00
                // and result 0x1122AA44.
                const uint32_t mask = (d >= 32 ? ~0u : ((1u << d) - 1)) << c;
                return (a & ~mask) | ((b << c) & mask);
            }
            case Instruction::BitfieldExtractS32: {
                const uint32_t shifted = a >> b;
                // Moves the field's top bit to bit 31, then shifts back arithmetically to copy the
                // sign down. Offset 8 and width 8 on 0xF500 give 0xF5, then 0xFFFFFFF5. The width
                // c must be 1 to 32.
                return static_cast<uint32_t>(static_cast<int32_t>(shifted << (32 - c)) >> (32 - c));
            }
            case Instruction::Copy: return a;
            default:
                throw std::invalid_argument("instruction the runner does not know: " +
                                            IntermediateRepresentation::GetName(inst));
        }
    }

    std::vector<Step> code_;
    // Needed only while the constructor runs; the operand pointers are keys and are not followed
    // later.
    std::unordered_map<const IntermediateRepresentation::Operand*, size_t> locals_;
    std::vector<std::pair<size_t, uint32_t>> constants_;
    size_t slots_ = 0;
    bool singleBlock_ = false;
};

}  // namespace Kovrin::Graphics::Shader::Testing
