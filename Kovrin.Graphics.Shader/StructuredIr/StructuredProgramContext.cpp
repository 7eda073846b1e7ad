/*
 * Builds the AST of one function at a time from its basic blocks, taken in index order.
 * EnterFunction starts an empty tree; each block is then entered, its nodes are appended to
 * CurrentBlock, and its closing branch may open an if or become a goto, until LeaveFunction stores
 * the result in Info. The regions decide where blocks open and close, while a stack of parent
 * blocks mirrors them in the tree. Branches that fit no region are collected in Gotos, each with a
 * Bool flag, for goto elimination to resolve later.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramContext.h"

#include <utility>

#include "Kovrin.Common/Arena.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstHelper.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgram.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::BasicBlock;
using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::IoVariable;
using IntermediateRepresentation::Operand;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::Operation;
using IntermediateRepresentation::StorageKind;
using Translation::AggregateType;

StructuredProgramContext::StructuredProgramContext(const Translation::AttributeUsage& attributeUsage,
                                                   const Translation::ShaderDefinitions& definitions,
                                                   Translation::ResourceManager& resourceManager,
                                                   bool debugMode)
    : Definitions(definitions), ResourceManager(resourceManager), DebugMode(debugMode) {
    // With GpPassthrough set, inputs are recorded before any function is read. Bit n of the mask
    // stands for user-defined input n, so a mask of 0b101 adds inputs 0 and 2; the three built-in
    // inputs below are added whatever the mask holds.
    if (!definitions.GpPassthrough) {
        return;
    }
    for (int bit = 0; bit < 32; bit++) {
        if ((attributeUsage.PassthroughAttributes >> bit) & 1) {
            Info.IoDefinitions.Add({StorageKind::Input, IoVariable::UserDefined, bit, 0});
        }
    }
    Info.IoDefinitions.Add({StorageKind::Input, IoVariable::Position, 0, 0});
    Info.IoDefinitions.Add({StorageKind::Input, IoVariable::PointSize, 0, 0});
    Info.IoDefinitions.Add({StorageKind::Input, IoVariable::ClipDistance, 0, 0});
}

// Drops all state of the previous function, since block indices and local operands have meaning
// only within one function. Info is kept, as it gathers results across functions.
void StructuredProgramContext::EnterFunction(int blockCount, std::string name, AggregateType returnType,
                                             std::vector<AggregateType> inArguments,
                                             std::vector<AggregateType> outArguments) {
    regions_ = StructuredRegions(blockCount);
    outerBlocks_.clear();
    locals_.clear();
    // One slot per block index, null until a goto or a loop label needs that block's flag.
    gotoTempAsgs_.assign(blockCount, nullptr);
    Gotos.clear();
    VarTypes.Known.clear();
    CurrentBlock = AstBlock::New(AstBlockType::Main);
    CurrentFunction = Kovrin::Common::Arena::Current().New<StructuredFunction>(
        CurrentBlock, std::move(name), returnType, std::move(inArguments), std::move(outArguments));
}

void StructuredProgramContext::LeaveFunction() { Info.Functions.push_back(CurrentFunction); }

void StructuredProgramContext::EnterBlock(BasicBlock* block) {
    // Regions that end at this block are closed first, so that its label and nodes land in the
    // parent and not inside a finished if or loop.
    for (int closed = regions_.Enter(block); closed > 0; closed--) {
        CurrentBlock = outerBlocks_.back();
        outerBlocks_.pop_back();
    }
    // A slot already filled here means that an earlier block jumps forward to this one, so its
    // label has to come before the block's own nodes and any loop it opens.
    if (AstAssignment* label = gotoTempAsgs_[block->Index]) {
        AddGotoTempReset(block, label);
    }
    LookForDoWhileStatements(block);
}

void StructuredProgramContext::LookForDoWhileStatements(BasicBlock* block) {
    bool label = false;
    if (const BasicBlock* backEdge = regions_.OpenLoop(block, label)) {
        // The do-while's condition is that of the branch that closes it; a second back edge's
        // label is the first node inside it.
        Operation* branch = As<Operation>(backEdge->GetLastOp());
        NewBlock(AstBlockType::DoWhile, GetBranchCond(AstBlockType::DoWhile, branch));
    }
    if (label) {
        AddGotoTempReset(block, GetGotoTempAsg(block->Index));
    }
}

// An if body is the code the branch would skip, so it is entered when the branch is not taken. A
// goto's flag has the opposite sense: it is true when the branch is taken.
void StructuredProgramContext::LookForIfStatements(BasicBlock* block, Operation* branchOp) {
    const StructuredRegions::BranchKind kind = regions_.OpenIf(block);
    if (kind == StructuredRegions::BranchKind::If) {
        NewBlock(AstBlockType::If, GetBranchCond(AstBlockType::If, branchOp));
        return;
    }
    if (kind == StructuredRegions::BranchKind::None) {
        return;
    }
    BasicBlock* target = block->Branch();
    AstAssignment* label = GetGotoTempAsg(target->Index);
    // The flag must be set before the goto node, because it carries the goto's condition. All
    // gotos to one block share the flag of that block's label.
    AddNode(AstAssignment::New(label->Destination, GetBranchCond(AstBlockType::DoWhile, branchOp)));
    AstOperation* gotoNode = AstOperation::New(branchOp->Inst, StorageKind::None, false, {}, 0);
    AddNode(gotoNode);
    // The last value marks a backward jump: block 7 to block 3 gives true, as does a block that
    // jumps to itself, while 3 to 7 gives false.
    Gotos.push_back({gotoNode, label, block->Index >= target->Index});
    if (RefuseTooDeep) {
        StructuredProgram::CheckGotoCount(CurrentFunction->Name, static_cast<int64_t>(Gotos.size()));
    }
}

// Each block opened here pushes exactly one parent, which EnterBlock pops when the region closes;
// the two must stay in step with the regions.
void StructuredProgramContext::NewBlock(AstBlockType type, IAstNode* condition) {
    AstBlock* block = AstBlock::New(type, condition);
    CurrentBlock->Add(block);
    outerBlocks_.push_back(CurrentBlock);
    CurrentBlock = block;
    if (RefuseTooDeep) {
        StructuredProgram::CheckNestingBound(CurrentFunction->Name, regions_.Depth() - 1);
    }
}

// For an If the result is true when the branch falls through, for other types when it is taken.
// BranchIfTrue on x thus gives "not x" for an If and x for a DoWhile; an unconditional Branch
// gives 0 (false) and -1 (true).
IAstNode* StructuredProgramContext::GetBranchCond(AstBlockType type, Operation* branchOp) {
    if (branchOp->Inst == Instruction::Branch) {
        return AstOperand::NewConstant(type == AstBlockType::If ? 0 : -1);
    }
    IAstNode* condition = GetOperand(branchOp->GetSource(0));
    bool invert = (branchOp->Inst == Instruction::BranchIfTrue && type == AstBlockType::If) ||
                  (branchOp->Inst == Instruction::BranchIfFalse && type != AstBlockType::If);
    return invert ? AstHelper::InverseCond(condition) : condition;
}

// Makes the label "flag = 0" on first request and returns the same node afterwards. It stays
// outside the tree until AddGotoTempReset places it, so a forward goto can refer to it before its
// target block is reached.
AstAssignment* StructuredProgramContext::GetGotoTempAsg(int index) {
    AstAssignment*& label = gotoTempAsgs_[index];
    if (label == nullptr) {
        label = AstAssignment::New(NewTemp(AggregateType::Bool), AstOperand::NewConstant(0));
    }
    return label;
}

void StructuredProgramContext::AddGotoTempReset(BasicBlock* block, AstAssignment* label) {
    // A block can be both a forward goto's target and a loop head with a label; the node can sit
    // in the tree only once, so the first placement stands.
    if (label->Attached()) {
        return;
    }
    AddNode(label);
    // Clearing the flag at the function's start gives it a value on paths that reach a test of it
    // without passing the goto or the label. Block 0 needs no second reset, as its label already
    // runs at the start.
    if (block->Index != 0) {
        CurrentFunction->MainBlock->AddFirst(AstAssignment::New(label->Destination, AstOperand::NewConstant(0)));
    }
}

AstOperand* StructuredProgramContext::NewTemp(AggregateType type) {
    AstOperand* temp = AstOperand::New();
    temp->Type = OperandType::LocalVariable;
    temp->VarType = type;
    CurrentFunction->Locals.Add(temp);
    return temp;
}

// Each IR local maps to one shared AstOperand, listed once in Locals, so all its uses and
// assignments meet in the same node. Other operands get a new node per call, and null stays null.
AstOperand* StructuredProgramContext::GetOperand(const Operand* operand) {
    if (operand == nullptr) {
        return nullptr;
    }
    if (operand->Type != OperandType::LocalVariable) {
        return AstOperand::New(operand);
    }
    auto [it, added] = locals_.try_emplace(operand, nullptr);
    if (added) {
        it->second = AstOperand::New(operand);
        CurrentFunction->Locals.Add(it->second);
    }
    return it->second;
}

IAstNode* StructuredProgramContext::GetOperandOrCbLoad(const Operand* operand) {
    if (operand == nullptr || operand->Type != OperandType::ConstantBuffer) {
        return GetOperand(operand);
    }
    // The top 5 bits hold the slot and the low 27 bits an offset in 32-bit words, split into a
    // vector index and a component. For 0x10000006 the slot is 2 and the offset 6, which loads
    // component 2 of vector 1.
    uint32_t value = static_cast<uint32_t>(operand->Value);
    int slot = static_cast<int>((value >> 27) & 0x1F);
    int offset = static_cast<int>(value & 0x7FFFFFF);
    int binding = ResourceManager.GetConstantBufferBinding(slot);
    ResourceManager.MarkConstantBufferUsed(binding);
    IAstNode* sources[] = {AstOperand::NewConstant(binding), AstOperand::NewConstant(0),
                           AstOperand::NewConstant(offset >> 2), AstOperand::NewConstant(offset & 3)};
    return AstOperation::New(Instruction::Load, StorageKind::ConstantBuffer, false, sources, 4);
}

void StructuredProgramContext::AddNode(IAstNode* node) { CurrentBlock->Add(node); }

}  // namespace Kovrin::Graphics::Shader::StructuredIr
