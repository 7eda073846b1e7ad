#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlock.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOperand.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoStatement.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredRegions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/VarTypeMemo.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// The state of the structured program builder. For each function it walks the IR blocks in index
// order, opening an If for every forward branch that stays inside the innermost open region and a
// DoWhile at the header of the highest back edge inside it, and turns every other branch into a
// goto statement: the branch condition assigned to a Bool flag, a goto node, and at the target a
// label assignment that clears the flag (also cleared at the start of Main). It maps IR locals to
// AST operands (one per local per function) and constant-buffer operands to loads.
class StructuredProgramContext {
public:
    // A passthrough geometry shader starts its IoDefinitions with the forwarded user attributes
    // (lowest first), then Position, PointSize and ClipDistance inputs.
    StructuredProgramContext(const Translation::AttributeUsage& attributeUsage,
                             const Translation::ShaderDefinitions& definitions,
                             Translation::ResourceManager& resourceManager, bool debugMode);

    StructuredProgramInfo Info;
    const Translation::ShaderDefinitions& Definitions;
    Translation::ResourceManager& ResourceManager;
    const bool DebugMode;

    StructuredFunction* CurrentFunction = nullptr;
    AstBlock* CurrentBlock = nullptr;
    // The goto statements of the current function, in creation order.
    std::vector<GotoStatement> Gotos;
    // Answers of GetVarTypeFromUses for the current function.
    VarTypeMemo VarTypes;
    // Whether each region opened runs StructuredProgram::CheckNestingBound on the depth of the
    // blocks made so far, and each goto made StructuredProgram::CheckGotoCount on the gotos made.
    bool RefuseTooDeep = false;

    void EnterFunction(int blockCount, std::string name, Translation::AggregateType returnType,
                       std::vector<Translation::AggregateType> inArguments,
                       std::vector<Translation::AggregateType> outArguments);
    // Appends CurrentFunction to Info.
    void LeaveFunction();

    // Closes the regions that end at `block`, places its goto label, and opens a DoWhile when a
    // back edge comes to it.
    void EnterBlock(IntermediateRepresentation::BasicBlock* block);
    // Handles the final branch `branchOp` of `block`: an If, nothing (a loop's own back edge), or
    // a goto statement.
    void LookForIfStatements(IntermediateRepresentation::BasicBlock* block,
                             IntermediateRepresentation::Operation* branchOp);

    // A new Bool-, S32-, ... typed local, added to Locals.
    AstOperand* NewTemp(Translation::AggregateType type);
    // Null for null; the function's AST operand of an IR local (made on first sight and added to
    // Locals); a fresh operand for any other operand.
    AstOperand* GetOperand(const IntermediateRepresentation::Operand* operand);
    // A ConstantBuffer operand becomes a constant-buffer Load (and marks its binding used); any
    // other operand goes to GetOperand.
    IAstNode* GetOperandOrCbLoad(const IntermediateRepresentation::Operand* operand);
    // Appends `node` to CurrentBlock.
    void AddNode(IAstNode* node);

private:
    void LookForDoWhileStatements(IntermediateRepresentation::BasicBlock* block);
    // Appends a new block to CurrentBlock and makes it current, for the region just opened.
    void NewBlock(AstBlockType type, IAstNode* condition);
    IAstNode* GetBranchCond(AstBlockType type, IntermediateRepresentation::Operation* branchOp);
    AstAssignment* GetGotoTempAsg(int index);
    void AddGotoTempReset(IntermediateRepresentation::BasicBlock* block, AstAssignment* label);

    StructuredRegions regions_{0};
    // The block that was current when each open region opened, innermost last.
    std::vector<AstBlock*> outerBlocks_;
    std::unordered_map<const IntermediateRepresentation::Operand*, AstOperand*> locals_;
    std::vector<AstAssignment*> gotoTempAsgs_;
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
