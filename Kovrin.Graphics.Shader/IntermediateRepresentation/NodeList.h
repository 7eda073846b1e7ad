#pragma once

#include <cstddef>
#include <iterator>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/INode.h"

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// The nodes of one block in execution order: an intrusive doubly linked list (the links live in
// INode). Adding a node that is already in a list raises std::invalid_argument; removing a node
// of another list likewise. Taking a node out touches no use or definition record.
//
// Iteration follows the links at each step: removing the node the iterator stands on ends the
// walk, so passes that remove while walking use ListNext() saved beforehand.
class NodeList {
public:
    NodeList() = default;
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    INode* First() const { return first_; }
    INode* Last() const { return last_; }
    int Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    void AddFirst(INode* node);
    void AddLast(INode* node);
    void AddBefore(INode* position, INode* node);
    void AddAfter(INode* position, INode* node);
    void Remove(INode* node);

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = INode*;
        using difference_type = std::ptrdiff_t;
        using pointer = INode* const*;
        using reference = INode*;

        explicit Iterator(INode* at) : at_(at) {}
        INode* operator*() const { return at_; }
        Iterator& operator++() {
            at_ = at_->ListNext();
            return *this;
        }
        bool operator==(const Iterator& o) const { return at_ == o.at_; }
        bool operator!=(const Iterator& o) const { return at_ != o.at_; }

    private:
        INode* at_;
    };

    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(nullptr); }

private:
    void Claim(INode* node);

    INode* first_ = nullptr;
    INode* last_ = nullptr;
    int count_ = 0;
};

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
