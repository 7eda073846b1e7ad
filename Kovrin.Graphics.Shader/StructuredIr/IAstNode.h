#pragma once

#include <cstdint>

// The structured program: the tree form of an IR function that the back ends read. Names used
// for the same members elsewhere, and what they are here:
//   IAstNode get_Parent / set_Parent  -> IAstNode::Parent / SetParent (maintained by AstBlock)
//   IAstNode get_LLNode / set_LLNode  -> the node's sibling links in its block (Attached(),
//                                        AstHelper::Next / Previous)
// Every node lives in the arena of its translation (Kovrin::Common::Arena::Current); nodes are
// compared by identity and never copied.

namespace Kovrin::Graphics::Shader::StructuredIr {

class AstBlock;
class IAstNode;

// The child list of a block, an intrusive doubly linked list. It is an object apart from its
// block so that a block can hand the whole list to another block (AstBlock::MoveChildren): every
// node in the list points at the list, and the list at the block that owns it.
struct AstChildList {
    AstBlock* Owner = nullptr;
    IAstNode* First = nullptr;
    IAstNode* Last = nullptr;
    int Count = 0;
};

// What a node is, for the checked casts of As<T>. AstOperation::Is accepts texture operations.
enum class AstNodeKind : uint8_t { Block, Operand, Operation, TextureOperation, Assignment, Comment };

// A node of the tree. `Parent` is the block whose child list holds the node, null while the node
// is detached; the sibling links are that list's entry of the node. Only AstBlock changes them.
class IAstNode {
public:
    virtual ~IAstNode() = default;
    IAstNode(const IAstNode&) = delete;
    IAstNode& operator=(const IAstNode&) = delete;

    AstNodeKind Kind() const { return kind_; }
    AstBlock* Parent() const { return list_ != nullptr ? list_->Owner : nullptr; }
    // True while the node is in a block's child list.
    bool Attached() const { return list_ != nullptr; }

protected:
    explicit IAstNode(AstNodeKind kind) : kind_(kind) {}

private:
    friend class AstBlock;
    friend struct AstHelper;

    AstChildList* list_ = nullptr;
    IAstNode* previous_ = nullptr;
    IAstNode* next_ = nullptr;
    AstNodeKind kind_;
};

// The base of every concrete node class.
class AstNode : public IAstNode {
protected:
    using IAstNode::IAstNode;
};

// The class name of `node` ("null" for none), for messages about nodes a caller cannot take.
inline const char* NodeClassName(const IAstNode* node) {
    if (node == nullptr) {
        return "null";
    }
    switch (node->Kind()) {
        case AstNodeKind::Block: return "AstBlock";
        case AstNodeKind::Operand: return "AstOperand";
        case AstNodeKind::Operation: return "AstOperation";
        case AstNodeKind::TextureOperation: return "AstTextureOperation";
        case AstNodeKind::Assignment: return "AstAssignment";
        case AstNodeKind::Comment: return "AstComment";
    }
    return "IAstNode";
}

// `node` as a T, or null when it is not one (or is null).
template <typename T>
T* As(IAstNode* node) {
    return node != nullptr && T::Is(node) ? static_cast<T*>(node) : nullptr;
}

template <typename T>
const T* As(const IAstNode* node) {
    return node != nullptr && T::Is(node) ? static_cast<const T*>(node) : nullptr;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
