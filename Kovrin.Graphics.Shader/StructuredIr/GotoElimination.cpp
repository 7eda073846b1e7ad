#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"

#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;

namespace {

// The number of blocks from `block` up to Main, itself included (Main has level 1).
int Level(const AstBlock* block) {
    int level = 0;
    for (; block != nullptr; block = block->Parent()) {
        level++;
    }
    return level;
}

// For a block, its parent; for any other node, the block that holds it.
AstBlock* ParentBlock(const IAstNode* node) { return node->Parent(); }

// One block is an ancestor of the other (never for equal levels).
bool DirectlyRelated(const AstBlock* a, const AstBlock* b, int levelA, int levelB) {
    if (levelA == levelB) {
        return false;
    }
    const AstBlock* deeper = levelA > levelB ? a : b;
    const AstBlock* shallower = levelA > levelB ? b : a;
    for (int level = levelA > levelB ? levelA : levelB; level > (levelA > levelB ? levelB : levelA); level--) {
        deeper = deeper->Parent();
    }
    return deeper == shallower;
}

// The blocks from `bottom` up to, not including, `top` (an ancestor of `bottom`), bottom first.
std::vector<AstBlock*> BackwardsPath(const AstBlock* top, AstBlock* bottom) {
    std::vector<AstBlock*> path;
    for (AstBlock* block = bottom; block != top; block = block->Parent()) {
        path.push_back(block);
    }
    return path;
}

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

// Whether `condition`, a chain of two-source operations down its first sources, already joins
// `x` with `inst`.
bool ContainsCondComb(const IAstNode* condition, Instruction inst, const IAstNode* x) {
    for (const AstOperation* operation = As<AstOperation>(condition);
         operation != nullptr && operation->SourcesCount() == 2;
         operation = As<AstOperation>(operation->GetSource(0))) {
        if (operation->Inst == inst && IsSameCond(operation->GetSource(1), x)) {
            return true;
        }
    }
    return false;
}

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

// Moves the nodes of `block` from `first` up to, not including, `last` (null: the end) into a
// new block of `type`; an If's condition is inverted. An existing block with that meaning that
// is the only node in the range is reused. Null when the range is empty.
AstBlock* Enclose(AstBlock* block, AstBlockType type, IAstNode* condition, IAstNode* first, IAstNode* last) {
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
    for (IAstNode* node = first; node != last;) {
        IAstNode* next = AstHelper::Next(node);
        block->Remove(node);
        enclosed->Add(node);
        node = next;
    }
    return enclosed;
}

// Right after the goto: If(flag) { inst }.
void EncloseSingleInst(const GotoStatement& statement, Instruction inst) {
    AstBlock* block = AstBlock::New(AstBlockType::If, statement.Condition());
    block->Add(AstOperation::New(inst, {}));
    ParentBlock(statement.Goto)->AddAfter(statement.Goto, block);
}

// Repeats the statements from `first` up to the goto while the flag is set; a do-while that
// already starts at `first` takes the flag into its condition instead.
AstBlock* EncloseDoWhile(const GotoStatement& statement, AstBlock* block, IAstNode* first) {
    if (block->Type == AstBlockType::DoWhile && first == block->First()) {
        if (AstHelper::Next(statement.Goto) != nullptr || block->Condition() != statement.Condition()) {
            EncloseSingleInst(statement, Instruction::LoopContinue);
        }
        if (!ContainsCondComb(block->Condition(), Instruction::LogicalOr, statement.Condition())) {
            block->OrCondition(statement.Condition());
        }
        return block;
    }
    return Enclose(block, AstBlockType::DoWhile, statement.Condition(), first, statement.Goto);
}

// Moves the goto out from level `gotoLevel` to level `targetLevel` (an ancestor's).
void MoveOutward(GotoStatement& statement, int gotoLevel, int targetLevel) {
    AstBlock* origin = ParentBlock(statement.Goto);

    AstBlock* loop = origin;
    for (int level = gotoLevel; level > targetLevel; level--) {
        AstBlock* parent = loop->Parent();
        if (loop->Type == AstBlockType::DoWhile) {
            EncloseSingleInst(statement, Instruction::LoopBreak);
            MoveAfter(statement.Goto, loop);
            gotoLevel = level - 1;
        }
        loop = parent;
    }

    bool unconditionalFromIf = statement.Goto->Inst == Instruction::Branch && origin->Type == AstBlockType::If;

    while (gotoLevel > targetLevel) {
        AstBlock* current = ParentBlock(statement.Goto);
        Enclose(current, AstBlockType::If, statement.Condition(), AstHelper::Next(statement.Goto), nullptr);
        current->Remove(statement.Goto);
        AstBlock* parent = current->Parent();
        IAstNode* after = current;
        if (const AstBlock* next = As<AstBlock>(AstHelper::Next(current)); next != nullptr && next->Type == AstBlockType::Else) {
            after = AstHelper::Next(current);
        }
        parent->AddAfter(after, statement.Goto);
        gotoLevel--;
        if (unconditionalFromIf && after == origin) {
            IAstNode* last = ParentBlock(statement.Label) == parent && !statement.IsLoop ? statement.Label : nullptr;
            AstBlock* elseBlock = Enclose(parent, AstBlockType::Else, nullptr, AstHelper::Next(statement.Goto), last);
            if (elseBlock != nullptr) {
                MoveAfter(statement.Goto, elseBlock);
            }
        }
    }
}

// Moves the goto from its block down into the block of its label (a descendant), joining the
// flag into the condition of every block on the way.
void MoveInward(GotoStatement& statement) {
    AstBlock* current = ParentBlock(statement.Goto);
    std::vector<AstBlock*> path = BackwardsPath(current, ParentBlock(statement.Label));
    for (size_t i = path.size(); i-- > 0;) {
        AstBlock* block = path[i];
        IAstNode* condition = statement.Condition();
        AstBlock* target = block;
        if (block->Type == AstBlockType::If) {
            if (!ContainsCondComb(block->Condition(), Instruction::LogicalOr, condition)) {
                block->OrCondition(condition);
            }
        } else if (block->Type == AstBlockType::Else) {
            AstBlock* ifBlock = PreviousIf(block);
            IAstNode* inverse = AstHelper::InverseCond(condition);
            if (!ContainsCondComb(ifBlock->Condition(), Instruction::LogicalAnd, inverse)) {
                ifBlock->AndCondition(inverse);
            }
            target = ifBlock;
        }
        Enclose(current, AstBlockType::If, condition, AstHelper::Next(statement.Goto), target);
        MoveToStart(statement.Goto, block);
        current = block;
    }
}

// For a backward goto whose label lies in a nested block: wraps the statements from the block
// holding the label up to the goto in a DoWhile (flag) and moves the goto to its start.
void Lift(GotoStatement& statement) {
    AstBlock* current = ParentBlock(statement.Goto);
    std::vector<AstBlock*> path = BackwardsPath(current, ParentBlock(statement.Label));
    AstBlock* first = path.back();
    if (first->Type == AstBlockType::Else) {
        first = PreviousIf(first);
    }
    AstBlock* loop = EncloseDoWhile(statement, current, first);
    MoveToStart(statement.Goto, loop);
    statement.IsLoop = false;
}

void EliminateOne(GotoStatement& statement) {
    AstBlock* gotoBlock = ParentBlock(statement.Goto);
    AstBlock* labelBlock = ParentBlock(statement.Label);
    int gotoLevel = Level(gotoBlock);
    int labelLevel = Level(labelBlock);

    if (gotoBlock != labelBlock && !DirectlyRelated(gotoBlock, labelBlock, gotoLevel, labelLevel)) {
        AstBlock* common = gotoBlock;
        int commonLevel = gotoLevel;
        do {
            common = common->Parent();
            commonLevel--;
        } while (!DirectlyRelated(common, labelBlock, commonLevel, labelLevel));
        MoveOutward(statement, gotoLevel, commonLevel);
        const AstBlock* previous = As<AstBlock>(AstHelper::Previous(statement.Goto));
        if (previous != nullptr && previous->Type == AstBlockType::Else &&
            (previous == labelBlock || DirectlyRelated(previous, labelBlock, commonLevel + 1, labelLevel))) {
            statement.IsLoop = true;
        }
        gotoBlock = common;
        gotoLevel = commonLevel;
    }

    if (DirectlyRelated(gotoBlock, labelBlock, gotoLevel, labelLevel)) {
        if (gotoLevel > labelLevel) {
            MoveOutward(statement, gotoLevel, labelLevel);
        } else {
            if (statement.IsLoop) {
                Lift(statement);
            }
            MoveInward(statement);
        }
    }

    AstBlock* block = ParentBlock(statement.Goto);
    if (statement.IsLoop) {
        EncloseDoWhile(statement, block, statement.Label);
    } else {
        Enclose(block, AstBlockType::If, statement.Condition(), AstHelper::Next(statement.Goto), statement.Label);
    }
    block->Remove(statement.Goto);
}

}  // namespace

void GotoElimination::Eliminate(std::span<GotoStatement> gotos) {
    for (size_t i = gotos.size(); i-- > 0;) {
        EliminateOne(gotos[i]);
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
