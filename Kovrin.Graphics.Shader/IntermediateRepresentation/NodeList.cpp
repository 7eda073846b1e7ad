/*
 * Maintains the links, ends and count of an intrusive list whose pointers live in the nodes.
 * Insertions go through Claim, which checks and records ownership before a link changes, so a
 * rejected node leaves the list as it was. The list allocates and frees nothing.
 */
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/NodeList.h"

#include <stdexcept>

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

// Sets the owner and count but not the links; the caller must link the node straight afterwards.
void NodeList::Claim(INode* node) {
    if (node == nullptr) {
        throw std::invalid_argument("node");
    }
    if (node->list_ != nullptr) {
        throw std::invalid_argument("The node already belongs to a list.");
    }
    node->list_ = this;
    count_++;
}

void NodeList::AddFirst(INode* node) {
    Claim(node);
    node->previous_ = nullptr;
    node->next_ = first_;
    if (first_ != nullptr) {
        first_->previous_ = node;
    } else {
        last_ = node;
    }
    first_ = node;
}

void NodeList::AddLast(INode* node) {
    Claim(node);
    node->next_ = nullptr;
    node->previous_ = last_;
    if (last_ != nullptr) {
        last_->next_ = node;
    } else {
        first_ = node;
    }
    last_ = node;
}

void NodeList::AddBefore(INode* position, INode* node) {
    if (position == nullptr || position->list_ != this) {
        throw std::invalid_argument("The position does not belong to this list.");
    }
    // The first node has no previous node to relink, so this case goes to AddFirst, which also
    // moves first_.
    if (position == first_) {
        AddFirst(node);
        return;
    }
    Claim(node);
    // Read the old neighbour before position->previous_ is overwritten below; otherwise the node
    // would be linked to itself.
    node->previous_ = position->previous_;
    node->next_ = position;
    position->previous_->next_ = node;
    position->previous_ = node;
}

void NodeList::AddAfter(INode* position, INode* node) {
    if (position == nullptr || position->list_ != this) {
        throw std::invalid_argument("The position does not belong to this list.");
    }
    if (position == last_) {
        AddLast(node);
        return;
    }
    Claim(node);
    node->next_ = position->next_;
    node->previous_ = position;
    position->next_->previous_ = node;
    position->next_ = node;
}

void NodeList::Remove(INode* node) {
    if (node == nullptr || node->list_ != this) {
        throw std::invalid_argument("The node does not belong to this list.");
    }
    (node->previous_ != nullptr ? node->previous_->next_ : first_) = node->next_;
    (node->next_ != nullptr ? node->next_->previous_ : last_) = node->previous_;
    // Clearing the links and the owner lets the node be added to a list again, since Claim rejects
    // a node that still has an owner.
    node->previous_ = nullptr;
    node->next_ = nullptr;
    node->list_ = nullptr;
    count_--;
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
