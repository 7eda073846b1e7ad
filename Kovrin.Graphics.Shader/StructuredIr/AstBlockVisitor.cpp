/*
 * Drives the depth-first walk one yielded node at a time. Walk goes down through nested blocks,
 * yields a plain node after storing its sibling in pending_, and climbs when a block runs out.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"

#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

AstBlockVisitor::AstBlockVisitor(AstBlock* mainBlock) : Block(mainBlock), main_(mainBlock) {}

void AstBlockVisitor::Raise(const std::vector<Handler>& handlers) {
    BlockVisitationEventArgs args{Block};
    for (const Handler& handler : handlers) {
        handler(*this, args);
    }
}

IAstNode* AstBlockVisitor::Walk(IAstNode* node) {
    for (;;) {
        while (AstBlock* block = As<AstBlock>(node)) {
            Block = block;
            node = block->First();
            Raise(BlockEntered);
        }
        if (node != nullptr) {
            pending_ = AstHelper::Next(node);
            return node;
        }
        while (node == nullptr && Block != main_) {
            // Handlers must leave the block attached, since its sibling and Parent are read after
            // they run.
            Raise(BlockLeft);
            node = AstHelper::Next(Block);
            Block = Block->Parent();
        }
        if (node == nullptr) {
            pending_ = nullptr;
            return nullptr;
        }
    }
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
