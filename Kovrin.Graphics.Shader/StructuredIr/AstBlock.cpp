#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;

AstBlock::AstBlock(AstBlockType type, IAstNode* condition) : AstNode(AstNodeKind::Block), Type(type) {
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

void AstBlock::Claim(IAstNode* node) {
    if (node->parent_ != nullptr) {
        throw ArgumentException("Node already belongs to a block.");
    }
    node->parent_ = this;
    count_++;
}

void AstBlock::Add(IAstNode* node) {
    Claim(node);
    node->next_ = nullptr;
    node->previous_ = last_;
    (last_ != nullptr ? last_->next_ : first_) = node;
    last_ = node;
}

void AstBlock::AddFirst(IAstNode* node) {
    Claim(node);
    node->previous_ = nullptr;
    node->next_ = first_;
    (first_ != nullptr ? first_->previous_ : last_) = node;
    first_ = node;
}

void AstBlock::AddBefore(IAstNode* existing, IAstNode* node) {
    if (existing->parent_ != this) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    if (existing == first_) {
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
    if (existing->parent_ != this) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    if (existing == last_) {
        Add(node);
        return;
    }
    Claim(node);
    node->next_ = existing->next_;
    node->previous_ = existing;
    existing->next_->previous_ = node;
    existing->next_ = node;
}

void AstBlock::Remove(IAstNode* node) {
    if (node == nullptr || node->parent_ != this) {
        throw InvalidOperationException("The node is not a child of this block.");
    }
    (node->previous_ != nullptr ? node->previous_->next_ : first_) = node->next_;
    (node->next_ != nullptr ? node->next_->previous_ : last_) = node->previous_;
    node->previous_ = nullptr;
    node->next_ = nullptr;
    node->parent_ = nullptr;
    count_--;
}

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
