/*
 * Edits the child list and the condition of a block. Children are linked through their own next_
 * and previous_ fields, and list_ points at the AstChildList that holds them, whose Owner is the
 * block. The insert methods go through Claim, which refuses a node that is still in a list, so a
 * node must pass through Remove before it is placed elsewhere. MoveChildren hands over a whole run
 * instead and may exchange the lists of two blocks, which is why the methods work on children_ and
 * not on own_.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;

AstBlock::AstBlock(AstBlockType type, IAstNode* condition) : AstNode(AstNodeKind::Block), Type(type) {
    own_.Owner = this;
    SetCondition(condition);
}

AstBlock* AstBlock::New(AstBlockType type, IAstNode* condition) {
    return Kovrin::Common::Arena::Current().New<AstBlock>(type, condition);
}

void AstBlock::SetCondition(IAstNode* condition) {
    AstHelper::RemoveUse(condition_, this);
    AstHelper::AddUse(condition, this);
    condition_ = condition;
}

// Runs before any link is touched, so a refused node leaves the list as it was. It already counts
// the node, so the caller must link it afterwards.
void AstBlock::Claim(IAstNode* node) {
    if (node->list_ != nullptr) {
        throw ArgumentException("Node already belongs to a block.");
    }
    node->list_ = children_;
    children_->Count++;
}

void AstBlock::Add(IAstNode* node) {
    Claim(node);
    node->next_ = nullptr;
    node->previous_ = children_->Last;
    (children_->Last != nullptr ? children_->Last->next_ : children_->First) = node;
    children_->Last = node;
}

void AstBlock::AddFirst(IAstNode* node) {
    Claim(node);
    node->previous_ = nullptr;
    node->next_ = children_->First;
    (children_->First != nullptr ? children_->First->previous_ : children_->Last) = node;
    children_->First = node;
}

void AstBlock::AddBefore(IAstNode* existing, IAstNode* node) {
    if (existing->list_ != children_) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    // The first child has no previous_ to link through; AddFirst does its own Claim.
    if (existing == children_->First) {
        AddFirst(node);
        return;
    }
    Claim(node);
    node->previous_ = existing->previous_;
    node->next_ = existing;
    existing->previous_->next_ = node;
    existing->previous_ = node;
}

void AstBlock::AddAfter(IAstNode* existing, IAstNode* node) {
    if (existing->list_ != children_) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    if (existing == children_->Last) {
        Add(node);
        return;
    }
    Claim(node);
    node->next_ = existing->next_;
    node->previous_ = existing;
    existing->next_->previous_ = node;
    existing->next_ = node;
}

// A node at an end has no neighbour on that side, so First or Last is updated instead. Clearing
// list_ lets Claim accept the node again; use and definition records stay as they are.
void AstBlock::Remove(IAstNode* node) {
    if (node == nullptr || node->list_ != children_) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    (node->previous_ != nullptr ? node->previous_->next_ : children_->First) = node->next_;
    (node->next_ != nullptr ? node->next_->previous_ : children_->Last) = node->previous_;
    node->previous_ = nullptr;
    node->next_ = nullptr;
    node->list_ = nullptr;
    children_->Count--;
}

// For children A B C D E with `first` = B and `last` null, the rest ends after one step: rest is 1
// and moved is 5 - 1 = 4. `to` takes over the old list with B to E, this block gets the empty one,
// only A is relabelled and the result is 1.
int AstBlock::MoveChildren(IAstNode* first, IAstNode* last, AstBlock* to) {
    if (first == nullptr || first->list_ != children_ || (last != nullptr && last->list_ != children_) ||
        to == this || to->children_->Count != 0) {
        throw InvalidOperationException("The nodes to move are not a run of this block's children.");
    }
    if (first == last) {
        return 0;
    }
    // Counts the run and the rest (the children before `first`, then from `last` on) a step at a
    // time each, until the smaller one is done.
    int moved = 0, rest = 0;
    IAstNode* inRun = first;
    IAstNode* outside = children_->First != first ? children_->First : last;
    while (inRun != last && outside != nullptr) {
        inRun = inRun->next_;
        moved++;
        // Here `last` lies before `first`. `outside` then keeps circling back to `last` and cannot
        // end the loop, so the run reaches the end of the list and is refused before any link
        // changes.
        if (inRun == nullptr && last != nullptr) {
            throw InvalidOperationException("The nodes to move are not a run of this block's children.");
        }
        outside = outside->next_ == first ? last : outside->next_;
        rest++;
    }
    // A tie counts as the run being smaller. When all children move, `outside` starts null and the
    // whole list is handed over with a result of 0.
    const bool runIsSmaller = inRun == last;
    if (runIsSmaller) {
        rest = children_->Count - moved;
    } else {
        while (outside != nullptr) {  // the rest ended first: finish counting it
            outside = outside->next_ == first ? last : outside->next_;
            rest++;
        }
        moved = children_->Count - rest;
    }

    // Cut the run out of the list: `before` and `last` become neighbours.
    IAstNode* before = first->previous_;
    IAstNode* lastInRun = last != nullptr ? last->previous_ : children_->Last;
    AstChildList* list = children_;
    AstChildList* other = to->children_;  // empty
    // Without `before` the rest starts at `last`, and without `last` it ends at `before`; if both
    // are null the rest is empty.
    IAstNode* restFirst = before != nullptr ? list->First : last;
    IAstNode* restLast = last != nullptr ? list->Last : before;
    if (before != nullptr) before->next_ = last;
    if (last != nullptr) last->previous_ = before;
    first->previous_ = nullptr;
    lastInRun->next_ = nullptr;

    // The smaller side goes to `other`; the larger stays in `list`. The run belongs to `to`
    // either way, the rest to this block.
    AstChildList* runList = runIsSmaller ? other : list;
    AstChildList* restList = runIsSmaller ? list : other;
    runList->First = first;
    runList->Last = lastInRun;
    runList->Count = moved;
    restList->First = restFirst;
    restList->Last = restLast;
    restList->Count = rest;
    runList->Owner = to;
    restList->Owner = this;
    to->children_ = runList;
    children_ = restList;
    // Nodes that stay in `list` already point at it, so the change of Owner is enough for them.
    for (IAstNode* node = runIsSmaller ? first : restFirst; node != nullptr; node = node->next_) {
        node->list_ = other;
    }
    return runIsSmaller ? moved : rest;
}

// The operation is built while condition_ still holds the old condition, and it becomes a user of
// both; SetCondition then drops the block's own record on the old one.
void AstBlock::AndCondition(IAstNode* condition) {
    IAstNode* sources[] = {condition_, condition};
    SetCondition(AstOperation::New(Instruction::LogicalAnd, sources));
}

void AstBlock::OrCondition(IAstNode* condition) {
    IAstNode* sources[] = {condition_, condition};
    SetCondition(AstOperation::New(Instruction::LogicalOr, sources));
}

AstBlock::Iterator& AstBlock::Iterator::operator++() {
    at_ = AstHelper::Next(at_);
    return *this;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
