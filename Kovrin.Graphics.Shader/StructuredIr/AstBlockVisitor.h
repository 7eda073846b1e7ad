#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

class AstBlockVisitor;

struct BlockVisitationEventArgs {
    AstBlock* Block;
};

// Walks a function's tree depth first in child order, yielding every node that is not a block,
// and raising BlockEntered and BlockLeft around every nested block (the Main block raises
// neither). While the handlers run, `Block` is the block named in the event; while a node is
// yielded, `Block` is its parent.
//
// The node that follows the yielded one is fixed before the consumer runs: the consumer may
// detach the node it was given, but not the one after it. The walk keeps no stack: it climbs
// through Parent links, so nesting of any depth is fine.
class AstBlockVisitor {
public:
    using Handler = std::function<void(AstBlockVisitor& sender, const BlockVisitationEventArgs& e)>;

    explicit AstBlockVisitor(AstBlock* mainBlock);

    AstBlock* Block;
    std::vector<Handler> BlockEntered;
    std::vector<Handler> BlockLeft;

    // One walk: an input range of the yielded nodes. Handlers subscribe before it starts.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = IAstNode*;
        using difference_type = std::ptrdiff_t;
        using pointer = IAstNode* const*;
        using reference = IAstNode*;

        Iterator(AstBlockVisitor* visitor, IAstNode* at) : visitor_(visitor), at_(at) {}
        IAstNode* operator*() const { return at_; }
        Iterator& operator++() {
            at_ = visitor_->Walk(visitor_->pending_);
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        AstBlockVisitor* visitor_;
        IAstNode* at_;
    };

    struct Sequence {
        AstBlockVisitor* Visitor;
        Iterator begin() const { return Iterator(Visitor, Visitor->Walk(Visitor->Block->First())); }
        Iterator end() const { return Iterator(Visitor, nullptr); }
    };

    Sequence Visit() { return Sequence{this}; }

private:
    // Continues the walk at `node` (a child of Block, or null past Block's last child): gives the
    // next node to yield, or null when the walk is over.
    IAstNode* Walk(IAstNode* node);
    void Raise(const std::vector<Handler>& handlers);

    AstBlock* main_;
    IAstNode* pending_ = nullptr;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
