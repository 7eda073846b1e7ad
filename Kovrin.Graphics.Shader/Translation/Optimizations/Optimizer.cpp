/*
 * Cleans up one function's intermediate representation in place, by repeated sweeps over its
 * blocks and by one-time lowering passes run between two such rounds of sweeps. A sweep folds and
 * simplifies operations, redirects readers of copies and trivial phis to the original operand, and
 * drops nodes whose results nobody reads. The state shared by these steps is the use set of each
 * operand: rewriting a source moves use records, and an empty set is what makes a node removable.
 * A rewrite therefore often just leaves a copy or an unread node behind for the sweeps to clear.
 */
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Optimizer.h"

#include <bit>
#include <deque>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessElimination.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BindlessToArray.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/BranchElimination.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/ConstantFolding.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/DoubleToFloat.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Simplification.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/Utils.h"
#include "Kovrin.Graphics.Shader/Translation/Optimizations/XmadOptimizer.h"

namespace Kovrin::Graphics::Shader::Translation::Optimizations {

using namespace IntermediateRepresentation;

namespace {

// The readers of `operand`, copied: rewriting them changes the set.
std::vector<INode*> UsesSnapshot(const Operand* operand) {
    return std::vector<INode*>(operand->Uses.begin(), operand->Uses.end());
}

// Every source slot of every reader of `from` that holds it is made to read `to`.
void ReplaceUses(Operand* from, Operand* to) {
    // No early exit from the slot loop: a reader such as x * x holds the operand twice, and both
    // slots must change. Afterwards the old operand has no readers left, so its producer can be
    // removed.
    for (INode* user : UsesSnapshot(from)) {
        for (int i = 0; i < user->SourcesCount(); i++) {
            if (user->GetSource(i) == from) {
                user->SetSource(i, to);
            }
        }
    }
}

// Compares the raw 32-bit value, so a float constant matches by its bit pattern and not by its
// numeric value.
bool IsConstant(const Operand* operand, int32_t value) {
    return operand != nullptr && operand->Type == OperandType::Constant && operand->Value == value;
}

const Operation* AssignedOperation(const Operand* operand) {
    return operand != nullptr ? As<Operation>(operand->DefiningNode) : nullptr;
}

bool IsFragmentCoordW(const Operand* operand) {
    return operand != nullptr && Utils::IsInputLoad(operand->DefiningNode, IoVariable::FragmentCoord, 3);
}

}  // namespace

// Nodes that must survive even when their result is never read, because they do more than compute
// it. Stores and branches need no entry here as long as they have no destination, since
// DestIsLocalVar already rejects such nodes.
bool Optimizer::HasSideEffects(const INode* node) {
    const Operation* op = As<Operation>(node);
    return op != nullptr && (InstructionExtensions::IsAtomic(op->Inst) || op->Inst == Instruction::Call ||
                             op->Inst == Instruction::ImageAtomic);
}

// False for a node without destinations, which keeps it from ever counting as unused. Null
// destinations are skipped, so a node whose destinations are all null passes.
bool Optimizer::DestIsLocalVar(const INode* node) {
    if (node->DestsCount() == 0) {
        return false;
    }
    for (int i = 0; i < node->DestsCount(); i++) {
        const Operand* dest = node->GetDest(i);
        if (dest != nullptr && dest->Type != OperandType::LocalVariable) {
            return false;
        }
    }
    return true;
}

bool Optimizer::DestHasNoUses(const INode* node) {
    for (int i = 0; i < node->DestsCount(); i++) {
        const Operand* dest = node->GetDest(i);
        if (dest != nullptr && !dest->Uses.Empty()) {
            return false;
        }
    }
    return true;
}

bool Optimizer::IsUnused(const INode* node) {
    return !HasSideEffects(node) && DestIsLocalVar(node) && DestHasNoUses(node);
}

// Unlinks the node, then withdraws its use records and, transitively, those of producers that
// became unused. With b = f(a) and c = g(b), removing c empties the uses of b, so f is queued and
// its use of a is withdrawn too. Only the given node leaves the list: the producers may sit in
// other blocks, and stay linked until a sweep finds them unused. The caller must thus sweep again.
void Optimizer::RemoveNode(BasicBlock* block, INode* node) {
    block->Nodes.Remove(node);
    std::deque<INode*> pending{node};
    while (!pending.empty()) {
        INode* current = pending.front();
        pending.pop_front();
        for (int i = 0; i < current->SourcesCount(); i++) {
            Operand* source = current->GetSource(i);
            if (source == nullptr || source->Type != OperandType::LocalVariable) {
                continue;
            }
            // Removal of the use record succeeds once per reader, so a node holding the same
            // source in two slots queues the producer a single time.
            INode* assigner = source->DefiningNode;
            // A node with another destination still read keeps its use records: dropping them
            // would hide its sources from later rewrites while it stays in the program.
            if (source->Uses.Remove(current) && source->Uses.Empty() && assigner != nullptr &&
                IsUnused(assigner)) {
                pending.push_back(assigner);
            }
        }
    }
}

void Optimizer::PropagateCopy(Operation* copyOp) {
    ReplaceUses(copyOp->Dest(), copyOp->GetSource(0));
}

// A phi that merges the same operand from every source is just that operand. Returns true once the
// readers are redirected; the caller then removes the phi.
bool Optimizer::PropagatePhi(PhiNode* phi) {
    if (phi->SourcesCount() == 0 || !Utils::AreAllSourcesTheSameOperand(phi)) {
        return false;
    }
    ReplaceUses(phi->Dest, phi->GetSource(0));
    return true;
}

// Unpacking a fresh pack gives back one of its inputs: for p = pack(x, y), the unpack of p with
// index 1 becomes a copy of y, any other index a copy of x. The pack itself stays while something
// else reads p.
bool Optimizer::PropagatePack(Operation* packOp) {
    Operand* dest = packOp->Dest();
    Operand* low = packOp->GetSource(0);
    Operand* high = packOp->GetSource(1);
    bool changed = false;
    for (INode* user : UsesSnapshot(dest)) {
        Operation* unpack = As<Operation>(user);
        if (unpack != nullptr && unpack->Inst == Instruction::UnpackHalf2x16 && unpack->SourcesCount() > 0 &&
            unpack->GetSource(0) == dest) {
            unpack->TurnInto(Instruction::Copy, unpack->Index == 1 ? high : low);
            changed = true;
        }
    }
    return changed;
}

// Recognises a derivative written as a shuffle followed by a swizzled add of the same value. Mask
// 1 pairs with swizzle 0x99 and gives Ddx, mask 2 pairs with 0xA5 and gives Ddy; a mixed pair is
// left alone. The add must take the shuffled value first and the original second.
bool Optimizer::MatchDdxOrDdy(Operation* operation) {
    if (operation->SourcesCount() != 3) {
        return false;
    }
    Operand* value = operation->GetSource(0);
    const Operand* mask = operation->GetSource(1);
    bool isDdx = IsConstant(mask, 1);
    bool isDdy = IsConstant(mask, 2);
    if ((!isDdx && !isDdy) || !IsConstant(operation->GetSource(2), 0x1C03)) {
        return false;
    }
    Operand* dest = operation->Dest();
    int32_t swizzle = isDdx ? 0x99 : 0xA5;
    bool changed = false;
    for (INode* user : UsesSnapshot(dest)) {
        Operation* add = As<Operation>(user);
        if (add != nullptr && add->Inst == Instruction::SwizzleAdd && add->SourcesCount() == 3 &&
            add->GetSource(0) == dest && add->GetSource(1) == value && IsConstant(add->GetSource(2), swizzle)) {
            add->TurnInto(isDdx ? Instruction::Ddx : Instruction::Ddy, value);
            changed = true;
        }
    }
    return changed;
}

// Reduces (a * w) * (1 / w) to a, where a is a loaded input and w the fourth component of the
// fragment coordinate. With a = 6 and w = 0.5 the product is 3, the reciprocal 2 and the result 6
// again. Operands are matched in exactly this order, so a commuted form is not reduced.
void Optimizer::EliminateMultiplyByFragmentCoordW(Operation* operation) {
    constexpr Instruction kMultiply = Instruction::Multiply | Instruction::FP32;
    if (operation->Inst != kMultiply || operation->SourcesCount() != 2) {
        return;
    }
    const Operation* product = AssignedOperation(operation->GetSource(0));
    const Operation* reciprocal = AssignedOperation(operation->GetSource(1));
    if (product == nullptr || product->Inst != kMultiply || product->SourcesCount() != 2 || reciprocal == nullptr ||
        reciprocal->Inst != (Instruction::Divide | Instruction::FP32) || reciprocal->SourcesCount() != 2) {
        return;
    }
    Operand* a = product->GetSource(0);
    if (a == nullptr || !Utils::IsInputLoad(a->DefiningNode) || !IsFragmentCoordW(product->GetSource(1))) {
        return;
    }
    const Operand* one = reciprocal->GetSource(0);
    if (one == nullptr || one->Type != OperandType::Constant || std::bit_cast<float>(one->Value) != 1.0f ||
        !IsFragmentCoordW(reciprocal->GetSource(1))) {
        return;
    }
    // The inner product and the reciprocal are left in place, since other operations may read
    // them; the closing sweeps drop them if none does.
    operation->TurnInto(Instruction::Copy, a);
}

void Optimizer::EliminateMultiplyByFragmentCoordW(BasicBlock* block) {
    for (INode* node : block->Nodes) {
        if (Operation* op = As<Operation>(node)) {
            EliminateMultiplyByFragmentCoordW(op);
        }
    }
}

// Repeats until a whole sweep changes nothing, because one removal or propagation can expose
// another in a block already visited.
void Optimizer::RunOptimizationPasses(std::span<BasicBlock* const> blocks, ResourceManager& resourceManager) {
    bool modified;
    do {
        modified = false;
        for (BasicBlock* block : blocks) {
            INode* node = block->Nodes.First();
            while (node != nullptr) {
                // Fetched before the node is processed, as the node may be unlinked below.
                INode* next = node->ListNext();
                Operation* op = As<Operation>(node);
                bool unused = IsUnused(node);
                if (unused || op == nullptr) {
                    PhiNode* phi = As<PhiNode>(node);
                    if (unused || (phi != nullptr && PropagatePhi(phi))) {
                        RemoveNode(block, node);
                        modified = true;
                    }
                } else {
                    // Both run before the copy test, so an operation they turn into a copy is
                    // propagated in the same visit.
                    ConstantFolding::RunPass(resourceManager, op);
                    Simplification::RunPass(op);
                    // A copy into anything other than a local variable is kept, since the write
                    // itself matters there.
                    if (DestIsLocalVar(op)) {
                        if (op->Inst == Instruction::Copy) {
                            PropagateCopy(op);
                            RemoveNode(block, node);
                            modified = true;
                        } else if ((op->Inst == Instruction::PackHalf2x16 && PropagatePack(op)) ||
                                   (op->Inst == Instruction::ShuffleXor && MatchDdxOrDdy(op))) {
                            // Readers that did not match still need the result, so the node goes
                            // only when none remain. This cannot loop forever: converted readers
                            // no longer match on the next sweep.
                            if (DestHasNoUses(op)) {
                                RemoveNode(block, node);
                            }
                            modified = true;
                        }
                    }
                }
                node = next;
            }
            // Dropping the final branch can leave the producer of its condition unread, hence
            // another sweep.
            if (BranchElimination::RunPass(block)) {
                RemoveNode(block, block->GetLastOp());
                modified = true;
            }
        }
    } while (modified);
}

void Optimizer::RunPass(TransformContext context) {
    for (BasicBlock* block : context.Blocks) {
        XmadOptimizer::RunPass(block);
    }
    // Run first so that the passes below see operands with copies and trivial phis already
    // resolved.
    RunOptimizationPasses(context.Blocks, context.ResourceManager);
    // The passes that generate helper functions need the translation's manager; a context made
    // without one (the optimiser's own tests) skips them.
    HelperFunctionManager* hfm = context.HelperFunctionManager;
    if (hfm) {
        GlobalToStorage::RunPass(*hfm, context.Blocks, context.ResourceManager, context.GpuAccessor,
                                 context.TargetLanguage);
    }
    // The lowering generates helper functions, so without a manager doubles stay as they are,
    // whatever the host supports.
    const bool lowerDoubles = hfm && !context.GpuAccessor.QueryHostSupportsShaderFloat64();
    for (BasicBlock* block : context.Blocks) {
        if (context.HostApi != HostApi::OpenGl) {
            BindlessToArray::RunPass(block, context.ResourceManager, context.GpuAccessor);
        } else {
            BindlessToArray::RunPassOgl(block, context.ResourceManager);
        }
        BindlessElimination::RunPass(block, context.ResourceManager, context.GpuAccessor);
        if (context.Stage == ShaderStage::Fragment) {
            EliminateMultiplyByFragmentCoordW(block);
        }
        if (lowerDoubles) {
            DoubleToFloat::RunPass(*hfm, block);
        }
    }
    // Clears the copies and unread operations the passes above left behind.
    RunOptimizationPasses(context.Blocks, context.ResourceManager);
}

}  // namespace Kovrin::Graphics::Shader::Translation::Optimizations
