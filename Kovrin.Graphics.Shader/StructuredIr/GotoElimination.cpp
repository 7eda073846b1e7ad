#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;

namespace {

// For a block, its parent; for any other node, the block that holds it.
AstBlock* ParentBlock(const IAstNode* node) { return node->Parent(); }

bool IsLogicalNot(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    return operation != nullptr && operation->Inst == Instruction::LogicalNot;
}

bool IsSameCond(const IAstNode* a, const IAstNode* b) {
    if (IsLogicalNot(a)) {
        return IsLogicalNot(b) && As<AstOperation>(a)->GetSource(0) == As<AstOperation>(b)->GetSource(0);
    }
    return a == b;
}

// The identity IsSameCond compares: a LogicalNot by its source, any other node by itself.
struct CondKey {
    const IAstNode* Node;
    bool Inverted;
    Instruction Joined;  // the instruction of the operation whose second source it is
    friend bool operator==(const CondKey&, const CondKey&) = default;
};

struct CondKeyHash {
    size_t operator()(const CondKey& key) const noexcept {
        return std::hash<const IAstNode*>()(key.Node) * 31 + (key.Inverted ? 17 : 0) + static_cast<size_t>(key.Joined);
    }
};

CondKey KeyOf(const IAstNode* node, Instruction joined) {
    if (IsLogicalNot(node)) {
        return {As<AstOperation>(node)->GetSource(0), true, joined};
    }
    return {node, false, joined};
}

// Answers ContainsCondComb: whether `condition`, a chain of two-source operations down their
// first sources, already joins a node with `inst` whose second source IsSameCond `x`.
//
// Conditions only grow at their head while gotos are eliminated (AndCondition and OrCondition
// put a new operation over the old condition; no operation's sources change), so the pairs
// (instruction, second source) of a chain are kept per chain head and handed up to the new head
// when it is asked: each chain is walked about once instead of once per question.
class CondCombs {
public:
    bool Contains(const IAstNode* condition, Instruction inst, const IAstNode* x) {
        const std::unordered_set<CondKey, CondKeyHash>& keys = KeysOf(condition);
        return keys.count(KeyOf(x, inst)) != 0;
    }

private:
    static const AstOperation* Link(const IAstNode* node) {
        const AstOperation* operation = As<AstOperation>(node);
        return operation != nullptr && operation->SourcesCount() == 2 ? operation : nullptr;
    }

    const std::unordered_set<CondKey, CondKeyHash>& KeysOf(const IAstNode* head) {
        if (auto known = keys_.find(head); known != keys_.end()) {
            return known->second;
        }
        std::vector<const AstOperation*> fresh;
        std::unordered_set<CondKey, CondKeyHash> keys;
        for (const AstOperation* link = Link(head); link != nullptr; link = Link(link->GetSource(0))) {
            if (link != head) {
                if (auto known = keys_.find(link); known != keys_.end()) {
                    keys = std::move(known->second);
                    keys_.erase(known);
                    break;
                }
            }
            fresh.push_back(link);
        }
        for (const AstOperation* link : fresh) {
            keys.insert(KeyOf(link->GetSource(1), link->Inst));
        }
        return keys_[head] = std::move(keys);
    }

    std::unordered_map<const IAstNode*, std::unordered_set<CondKey, CondKeyHash>> keys_;
};

// What the steps of one Eliminate call share, and the count of the work they do: the nodes they
// move from block to block or look at, the blocks they pass on walks up and down the tree, and
// the operations they join into conditions. Counting every such unit bounds the whole
// elimination (GotoElimination::MaxSteps, MaxJoins), and when the caller asked to hear the depth,
// the tree is measured again each time the work since the last measurement has reached the
// tree's size, so that measuring costs no more than the steps themselves and a tree grown too
// deep is heard of before the work has grown by more than its size.
class EliminationState {
public:
    EliminationState(AstBlock* mainBlock, const std::string& name, std::function<void(int)> deeper)
        : main_(mainBlock), name_(name), deeper_(std::move(deeper)) {
        if (deeper_) depth_ = Measure();
    }

    CondCombs Combs;

    void Work(int64_t steps) {
        work_ += steps;
        if (work_ > GotoElimination::MaxSteps) {
            throw InvalidOperationException("The control flow of " + name_ + " takes more than " +
                                            std::to_string(GotoElimination::MaxSteps) +
                                            " steps to turn into structured blocks.");
        }
        if (deeper_ && work_ - measuredAt_ >= size_) Report(Measure());
    }

    // One operation joined into a block's condition.
    void Joined() {
        if (++joins_ > GotoElimination::MaxJoins) {
            throw InvalidOperationException("The control flow of " + name_ + " needs more than " +
                                            std::to_string(GotoElimination::MaxJoins) +
                                            " operations in the conditions of its blocks.");
        }
        Work(1);
    }

    // After the last goto: the finished tree's depth.
    void Finish() {
        if (deeper_) Report(Measure());
    }

    // The number of blocks from `block` up to Main, itself included (Main has level 1).
    int Level(const AstBlock* block) {
        int level = 0;
        for (; block != nullptr; block = block->Parent()) {
            level++;
        }
        Work(level);
        return level;
    }

    // One block is an ancestor of the other (never for equal levels).
    bool DirectlyRelated(const AstBlock* a, const AstBlock* b, int levelA, int levelB) {
        if (levelA == levelB) {
            return false;
        }
        const AstBlock* deeper = levelA > levelB ? a : b;
        const AstBlock* shallower = levelA > levelB ? b : a;
        Work(std::abs(levelA - levelB));
        for (int level = std::max(levelA, levelB); level > std::min(levelA, levelB); level--) {
            deeper = deeper->Parent();
        }
        return deeper == shallower;
    }

    // The blocks from `bottom` up to, not including, `top` (an ancestor of `bottom`), bottom
    // first.
    std::vector<AstBlock*> BackwardsPath(const AstBlock* top, AstBlock* bottom) {
        std::vector<AstBlock*> path;
        for (AstBlock* block = bottom; block != top; block = block->Parent()) {
            path.push_back(block);
        }
        Work(static_cast<int64_t>(path.size()));
        return path;
    }

private:
    // The depth of the tree (blocks below Main), by a walk that keeps its own stack; notes the
    // tree's number of nodes.
    int Measure() {
        int depth = 0;
        int64_t nodes = 0;
        std::vector<IAstNode*> next{main_->First()};  // per open block: the next child to look at
        while (!next.empty()) {
            IAstNode* node = next.back();
            if (node == nullptr) {
                next.pop_back();
                continue;
            }
            nodes++;
            next.back() = AstHelper::Next(node);
            if (const AstBlock* block = As<AstBlock>(node)) {
                next.push_back(block->First());
                depth = std::max(depth, static_cast<int>(next.size()) - 1);
            }
        }
        size_ = std::max<int64_t>(nodes, 1);
        measuredAt_ = work_;
        return depth;
    }

    // Passes the depth on when it has grown since the start or since it was last passed on.
    void Report(int depth) {
        if (depth > depth_) {
            depth_ = depth;
            deeper_(depth);
        }
    }

    AstBlock* main_;
    const std::string& name_;
    std::function<void(int)> deeper_;
    int64_t work_ = 0;
    int64_t joins_ = 0;
    int64_t measuredAt_ = 0;
    int64_t size_ = 1;
    int depth_ = 0;
};

bool BlockMatches(const IAstNode* node, AstBlockType type, const IAstNode* condition) {
    const AstBlock* block = As<AstBlock>(node);
    return block != nullptr && block->Type == type && IsSameCond(condition, block->Condition());
}

AstBlock* PreviousIf(const AstBlock* elseBlock) {
    AstBlock* previous = As<AstBlock>(AstHelper::Previous(elseBlock));
    if (previous == nullptr || previous->Type != AstBlockType::If) {
        throw InvalidOperationException("Found an else without a matching if.");
    }
    return previous;
}

void MoveAfter(IAstNode* node, IAstNode* position) {
    node->Parent()->Remove(node);
    position->Parent()->AddAfter(position, node);
}

void MoveToStart(IAstNode* node, AstBlock* block) {
    node->Parent()->Remove(node);
    block->AddFirst(node);
}

bool IsLoopJump(const IAstNode* node) {
    const AstOperation* operation = As<AstOperation>(node);
    return operation != nullptr &&
           (operation->Inst == Instruction::LoopBreak || operation->Inst == Instruction::LoopContinue);
}

// `loop` is a DoWhile just made around statements that may hold If(flag) { LoopBreak } or
// If(flag) { LoopContinue } left by gotos eliminated earlier, each meant for a loop around
// `loop`. Inside `loop` they would now leave or repeat `loop` itself, so each becomes a
// LoopBreak out of `loop`, and right after `loop` the same If(flag) { jump } passes the jump on
// to the loop it was meant for. The flag is still set there: it is cleared only at its label,
// which lies outside the loop the jump leaves. Jumps inside a do-while within `loop` are that
// loop's own and stay.
void KeepJumpTargets(AstBlock* loop, EliminationState& state) {
    IAstNode* after = loop;
    // Pre-order over `loop` without entering do-whiles: the next node to look at per level.
    std::vector<IAstNode*> next{loop->First()};
    while (!next.empty()) {
        IAstNode* node = next.back();
        if (node == nullptr) {
            next.pop_back();
            continue;
        }
        state.Work(1);
        next.back() = AstHelper::Next(node);
        if (AstBlock* inner = As<AstBlock>(node)) {
            if (inner->Type != AstBlockType::DoWhile) {
                next.push_back(inner->First());
            }
            continue;
        }
        if (!IsLoopJump(node)) {
            continue;
        }
        AstOperation* jump = As<AstOperation>(node);
        AstBlock* guard = AstBlock::New(AstBlockType::If, jump->Parent()->Condition());
        guard->Add(AstOperation::New(jump->Inst, {}));
        loop->Parent()->AddAfter(after, guard);
        after = guard;
        jump->Inst = Instruction::LoopBreak;
    }
}

// Moves the nodes of `block` from `first` up to, not including, `last` (null: the end) into a
// new block of `type`; an If's condition is inverted. An existing block with that meaning that
// is the only node in the range is reused. Null when the range is empty.
AstBlock* Enclose(AstBlock* block, AstBlockType type, IAstNode* condition, IAstNode* first, IAstNode* last,
                  EliminationState& state) {
    if (first == last || first == nullptr) {
        return nullptr;
    }
    if (type == AstBlockType::If) {
        condition = AstHelper::InverseCond(condition);
    }
    if (AstHelper::Next(first) == last && BlockMatches(first, type, condition)) {
        return As<AstBlock>(first);
    }
    AstBlock* enclosed = AstBlock::New(type, condition);
    block->AddBefore(first, enclosed);
    state.Work(1 + block->MoveChildren(first, last, enclosed));
    if (type == AstBlockType::DoWhile) {
        KeepJumpTargets(enclosed, state);
    }
    return enclosed;
}

// Right after the goto: If(flag) { inst }.
void EncloseSingleInst(const GotoStatement& statement, Instruction inst, EliminationState& state) {
    AstBlock* block = AstBlock::New(AstBlockType::If, statement.Condition());
    block->Add(AstOperation::New(inst, {}));
    ParentBlock(statement.Goto)->AddAfter(statement.Goto, block);
    state.Work(1);
}

// Repeats the statements from `first` up to the goto while the flag is set; a do-while that
// already starts at `first` takes the flag into its condition instead.
AstBlock* EncloseDoWhile(const GotoStatement& statement, AstBlock* block, IAstNode* first, EliminationState& state) {
    if (block->Type == AstBlockType::DoWhile && first == block->First()) {
        if (AstHelper::Next(statement.Goto) != nullptr || block->Condition() != statement.Condition()) {
            EncloseSingleInst(statement, Instruction::LoopContinue, state);
        }
        if (!state.Combs.Contains(block->Condition(), Instruction::LogicalOr, statement.Condition())) {
            block->OrCondition(statement.Condition());
            state.Joined();
        }
        return block;
    }
    return Enclose(block, AstBlockType::DoWhile, statement.Condition(), first, statement.Goto, state);
}

// Moves the goto out from level `gotoLevel` to level `targetLevel` (an ancestor's).
void MoveOutward(GotoStatement& statement, int gotoLevel, int targetLevel, EliminationState& state) {
    AstBlock* origin = ParentBlock(statement.Goto);

    AstBlock* loop = origin;
    state.Work(gotoLevel - targetLevel);
    for (int level = gotoLevel; level > targetLevel; level--) {
        AstBlock* parent = loop->Parent();
        if (loop->Type == AstBlockType::DoWhile) {
            EncloseSingleInst(statement, Instruction::LoopBreak, state);
            MoveAfter(statement.Goto, loop);
            gotoLevel = level - 1;
        }
        loop = parent;
    }

    bool unconditionalFromIf = statement.Goto->Inst == Instruction::Branch && origin->Type == AstBlockType::If;

    while (gotoLevel > targetLevel) {
        state.Work(1);
        AstBlock* current = ParentBlock(statement.Goto);
        bool lastInBlock = AstHelper::Next(statement.Goto) == nullptr;
        Enclose(current, AstBlockType::If, statement.Condition(), AstHelper::Next(statement.Goto), nullptr, state);
        current->Remove(statement.Goto);
        AstBlock* parent = current->Parent();
        IAstNode* after = current;
        if (const AstBlock* next = As<AstBlock>(AstHelper::Next(current)); next != nullptr && next->Type == AstBlockType::Else) {
            after = AstHelper::Next(current);
        }
        parent->AddAfter(after, statement.Goto);
        gotoLevel--;
        // The statements after the if become its else part only when nothing followed the goto in
        // the if: statements after an unconditional goto are entered only through some other
        // goto's label, and from there they must still go on to what follows the if.
        if (unconditionalFromIf && after == origin && lastInBlock) {
            IAstNode* last = ParentBlock(statement.Label) == parent && !statement.IsLoop ? statement.Label : nullptr;
            AstBlock* elseBlock =
                Enclose(parent, AstBlockType::Else, nullptr, AstHelper::Next(statement.Goto), last, state);
            if (elseBlock != nullptr) {
                MoveAfter(statement.Goto, elseBlock);
            }
        }
    }
}

// Moves the goto from its block down into the block of its label (a descendant), joining the
// flag into the condition of every block on the way.
void MoveInward(GotoStatement& statement, EliminationState& state) {
    AstBlock* current = ParentBlock(statement.Goto);
    std::vector<AstBlock*> path = state.BackwardsPath(current, ParentBlock(statement.Label));
    for (size_t i = path.size(); i-- > 0;) {
        AstBlock* block = path[i];
        IAstNode* condition = statement.Condition();
        AstBlock* target = block;
        if (block->Type == AstBlockType::If) {
            if (!state.Combs.Contains(block->Condition(), Instruction::LogicalOr, condition)) {
                block->OrCondition(condition);
                state.Joined();
            }
        } else if (block->Type == AstBlockType::Else) {
            AstBlock* ifBlock = PreviousIf(block);
            IAstNode* inverse = AstHelper::InverseCond(condition);
            if (!state.Combs.Contains(ifBlock->Condition(), Instruction::LogicalAnd, inverse)) {
                ifBlock->AndCondition(inverse);
                state.Joined();
            }
            target = ifBlock;
        }
        Enclose(current, AstBlockType::If, condition, AstHelper::Next(statement.Goto), target, state);
        MoveToStart(statement.Goto, block);
        current = block;
    }
}

// For a backward goto whose label lies in a nested block: wraps the statements from the block
// holding the label up to the goto in a DoWhile (flag) and moves the goto to its start.
void Lift(GotoStatement& statement, EliminationState& state) {
    AstBlock* current = ParentBlock(statement.Goto);
    std::vector<AstBlock*> path = state.BackwardsPath(current, ParentBlock(statement.Label));
    AstBlock* first = path.back();
    if (first->Type == AstBlockType::Else) {
        first = PreviousIf(first);
    }
    AstBlock* loop = EncloseDoWhile(statement, current, first, state);
    MoveToStart(statement.Goto, loop);
    statement.IsLoop = false;
}

void EliminateOne(GotoStatement& statement, EliminationState& state) {
    AstBlock* gotoBlock = ParentBlock(statement.Goto);
    AstBlock* labelBlock = ParentBlock(statement.Label);
    int gotoLevel = state.Level(gotoBlock);
    int labelLevel = state.Level(labelBlock);

    if (gotoBlock != labelBlock && !state.DirectlyRelated(gotoBlock, labelBlock, gotoLevel, labelLevel)) {
        // The nearest block holding both: neither block holds the other, so it lies above both.
        AstBlock* common = gotoBlock;
        int commonLevel = gotoLevel;
        const AstBlock* other = labelBlock;
        for (int level = labelLevel; level > commonLevel; level--) other = other->Parent();
        for (; commonLevel > labelLevel; commonLevel--) common = common->Parent();
        while (common != other) {
            common = common->Parent();
            other = other->Parent();
            commonLevel--;
        }
        state.Work(gotoLevel + labelLevel - 2 * commonLevel);
        MoveOutward(statement, gotoLevel, commonLevel, state);
        // Leaving an if may have made the statements after it an else part, the label's block
        // with them: its level is taken again.
        labelBlock = ParentBlock(statement.Label);
        labelLevel = state.Level(labelBlock);
        const AstBlock* previous = As<AstBlock>(AstHelper::Previous(statement.Goto));
        if (previous != nullptr && previous->Type == AstBlockType::Else &&
            (previous == labelBlock || state.DirectlyRelated(previous, labelBlock, commonLevel + 1, labelLevel))) {
            statement.IsLoop = true;
        }
        gotoBlock = common;
        gotoLevel = commonLevel;
    }

    if (state.DirectlyRelated(gotoBlock, labelBlock, gotoLevel, labelLevel)) {
        if (gotoLevel > labelLevel) {
            MoveOutward(statement, gotoLevel, labelLevel, state);
        } else {
            if (statement.IsLoop) {
                Lift(statement, state);
            }
            MoveInward(statement, state);
        }
    }

    AstBlock* block = ParentBlock(statement.Goto);
    if (statement.IsLoop) {
        EncloseDoWhile(statement, block, statement.Label, state);
    } else {
        Enclose(block, AstBlockType::If, statement.Condition(), AstHelper::Next(statement.Goto), statement.Label,
                state);
    }
    block->Remove(statement.Goto);
}

}  // namespace

void GotoElimination::Eliminate(std::span<GotoStatement> gotos, const std::string& name,
                                std::function<void(int)> deeper) {
    if (gotos.empty()) {
        return;
    }
    AstBlock* mainBlock = ParentBlock(gotos.front().Goto);
    while (mainBlock->Parent() != nullptr) mainBlock = mainBlock->Parent();
    EliminationState state(mainBlock, name, std::move(deeper));
    for (size_t i = gotos.size(); i-- > 0;) {
        EliminateOne(gotos[i], state);
    }
    state.Finish();
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
