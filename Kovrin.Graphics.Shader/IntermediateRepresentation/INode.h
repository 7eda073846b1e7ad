#pragma once

#include <cstdint>

// The translator's intermediate representation. Names used for the same members elsewhere in
// the passes' and back ends' descriptions, and what they are here:
//   Operand AsgOp          -> Operand::DefiningNode
//   Operand UseOps         -> Operand::Uses
//   BasicBlock Operations  -> BasicBlock::Nodes
//   Function InArgumentsCount / OutArgumentsCount -> Function::InArgCount / OutArgCount
// Every IR object lives in the arena of its translation (Kovrin::Common::Arena::Current) and is
// released with it; nothing is freed earlier.

namespace Kovrin::Graphics::Shader::IntermediateRepresentation {

class Operand;
class NodeList;

// What a node is, for the checked casts of As<T>. An Operation's subclasses have kinds of their
// own; Operation::Is accepts all three.
enum class NodeKind : uint8_t { Operation, TextureOperation, Comment, Phi };

// A node of a block: an Operation or a PhiNode. Destinations and sources are read and written
// by slot; SetSource keeps the use sets of local variables exact (see Operand).
//
// A node also carries the links of the block's node list (NodeList); a node is in at most one
// list at a time.
class INode {
public:
    virtual ~INode() = default;
    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;

    virtual int DestsCount() const = 0;
    virtual int SourcesCount() const = 0;
    // An index outside the slots raises std::out_of_range.
    virtual Operand* GetDest(int index) const = 0;
    virtual Operand* GetSource(int index) const = 0;
    virtual void SetSource(int index, Operand* source) = 0;

    NodeKind Kind() const { return kind_; }

    // The list holding the node (null when in none) and its neighbours there.
    NodeList* List() const { return list_; }
    INode* ListPrevious() const { return previous_; }
    INode* ListNext() const { return next_; }

protected:
    explicit INode(NodeKind kind) : kind_(kind) {}

private:
    friend class NodeList;

    INode* previous_ = nullptr;
    INode* next_ = nullptr;
    NodeList* list_ = nullptr;
    NodeKind kind_;
};

// `node` as a T (Operation, TextureOperation, CommentNode or PhiNode), or null when it is not
// one (or is null).
template <typename T>
T* As(INode* node) {
    return node != nullptr && T::Is(node) ? static_cast<T*>(node) : nullptr;
}

template <typename T>
const T* As(const INode* node) {
    return node != nullptr && T::Is(node) ? static_cast<const T*>(node) : nullptr;
}

}  // namespace Kovrin::Graphics::Shader::IntermediateRepresentation
