#pragma once

#include <cstddef>
#include <iterator>

#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockType.h"
#include "Kovrin.Graphics.Shader/StructuredIr/IAstNode.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// A block of the tree: its type, its condition (null for Main and Else) and its children in
// execution order, an intrusive doubly linked list.
//
// Meaning: an If body runs when the condition is true; an Else directly follows an If sibling
// and runs when that If did not; a DoWhile body runs once and then again while the condition,
// evaluated after the body, is true; Main is the function body.
//
// Every child's Parent is the block. Setting the condition moves the block's use record from the
// old condition to the new one.
class AstBlock : public AstNode {
public:
    AstBlock(AstBlockType type, IAstNode* condition = nullptr);

    static AstBlock* New(AstBlockType type, IAstNode* condition = nullptr);

    static bool Is(const IAstNode* node) { return node->Kind() == AstNodeKind::Block; }

    AstBlockType Type;

    IAstNode* Condition() const { return condition_; }
    void SetCondition(IAstNode* condition);

    // Each raises ArgumentException "Node already belongs to a block." when `node` has a parent.
    void Add(IAstNode* node);
    void AddFirst(IAstNode* node);
    void AddBefore(IAstNode* existing, IAstNode* node);
    void AddAfter(IAstNode* existing, IAstNode* node);
    // Raises InvalidOperationException when `node` is not a child of this block.
    void Remove(IAstNode* node);

    // Moves the children from `first` up to, not including, `last` (null: up to the end), in
    // order, into `to`, which must have no children and may itself be one of this block's other
    // children. The work is about the smaller of the moved and the remaining children: when fewer
    // remain, `to` takes over this block's list and the remaining ones move to a list of their
    // own. Gives the number of children that changed lists. Raises InvalidOperationException when
    // the range is not a run of this block's children, or `to` is this block or not empty.
    int MoveChildren(IAstNode* first, IAstNode* last, AstBlock* to);

    // The condition becomes LogicalAnd (or LogicalOr) over the old condition and `condition`.
    void AndCondition(IAstNode* condition);
    void OrCondition(IAstNode* condition);

    IAstNode* First() const { return children_->First; }
    IAstNode* Last() const { return children_->Last; }
    int Count() const { return children_->Count; }

    // Iteration follows the links at each step: detaching the node the iterator stands on ends
    // the walk.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode*;

        explicit Iterator(IAstNode* at) : at_(at) {}
        IAstNode* operator*() const { return at_; }
        Iterator& operator++();
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        IAstNode* at_;
    };

    Iterator begin() const { return Iterator(children_->First); }
    Iterator end() const { return Iterator(nullptr); }

private:
    void Claim(IAstNode* node);

    IAstNode* condition_ = nullptr;
    // The list this block made; `children_` starts there and may move to one made by another
    // block (MoveChildren).
    AstChildList own_;
    AstChildList* children_ = &own_;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
