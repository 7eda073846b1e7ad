#pragma once

#include <span>
#include <string>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramContext.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Kovrin.Graphics.Shader/StructuredIr/VarTypeMemo.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/TargetLanguage.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

// Turns the IR functions of one shader into the structured program the back ends read.
struct StructuredProgram {
    // The deepest nesting of if, else and do-while blocks that a function may have. Each such
    // block is one level of structured control flow in both back ends' modules (a selection or
    // a loop construct; GLSL compilers make the same constructs of the same text), and a SPIR-V
    // module allows at most 1023 levels.
    static constexpr int MaxNestingDepth = 1023;

    // The deepest nesting of blocks below `mainBlock` (0 for a function without blocks).
    static int NestingDepth(AstBlock* mainBlock);

    // Raises InvalidOperationException, naming the function and its depth, for the first function
    // of `info` whose blocks nest deeper than MaxNestingDepth. The structured program itself may
    // nest to any depth; this is the limit of the modules made from it.
    static void CheckNestingDepth(const StructuredProgramInfo& info);

    // The earlier check, before the work that grows with the depth: refuses the function `name`
    // when its finished structured program will certainly nest at least `lowerBound` levels
    // deep and that is more than one level past MaxNestingDepth (InvalidOperationException,
    // naming the function and the bound). A function nested just one level too deep is left
    // for CheckNestingDepth, which names its exact depth.
    //
    // The bounds come from the tree while it is built: goto elimination only adds blocks and
    // moves nodes into them, and the AST optimiser removes a block only when it is empty as it
    // comes to it, parents before children, so of any chain of nested blocks at most the
    // innermost goes: the finished tree is at least as deep as the tree at any step of building
    // it, less one.
    static void CheckNestingBound(const std::string& name, int lowerBound);

    // The most gotos the builder may make in one function. Gotos cost memory and work of their
    // own at every step of structuring (a flag, its assignments and label, the goto's way through
    // the tree), on top of the statements around them: 100,000 branches that each jump into the
    // middle of one run of blocks take about 900 MB to build the tree in which goto elimination
    // then finds them nested far too deep. The gotos of a shader are the branches that leave a
    // loop early or cross from one region into another, at most some hundreds; a function that
    // needs more than 65,536 is refused, before its SSA form and tree are built when its graph as
    // built shows them (no branch can be eliminated later), else as the builder makes the one too
    // many.
    static constexpr int64_t MaxGotos = int64_t{1} << 16;

    // Raises InvalidOperationException, naming the function, when `gotos` is past MaxGotos.
    static void CheckGotoCount(const std::string& name, int64_t gotos);

    // For each function in list order: phi removal, the blocks in index order (branches to the
    // context, every other operation to AddOperation), goto elimination, the AST optimiser. The
    // IR is rewritten in place (phis become copies). Everything made lives in the current arena.
    // With `refuseTooDeep`, CheckNestingBound runs whenever the tree of a function grows deeper
    // while it is built (by the builder's regions, then as goto elimination measures it), and
    // CheckGotoCount whenever the builder makes a goto, so that a function far too deep for a
    // module, or with far too many gotos, is refused before the work that grows with them.
    static StructuredProgramInfo MakeStructuredProgram(std::span<IntermediateRepresentation::Function* const> functions,
                                                       const Translation::AttributeUsage& attributeUsage,
                                                       const Translation::ShaderDefinitions& definitions,
                                                       Translation::ResourceManager& resourceManager,
                                                       Translation::TargetLanguage targetLanguage, bool debugMode,
                                                       bool refuseTooDeep = false);

    // The first steps for one function: EnterFunction, phi removal, and every block's operations
    // in index order (branches to the context, the others to AddOperation). Goto elimination and
    // the optimiser follow in MakeStructuredProgram.
    static void AddFunction(StructuredProgramContext& context, IntermediateRepresentation::Function* function,
                            Translation::TargetLanguage targetLanguage,
                            std::span<IntermediateRepresentation::Function* const> functions);

    // Appends the nodes of one non-branch IR operation to the context's current block: typed
    // assignments, vector results split through VectorExtract, bitwise operations on Bool locals
    // made logical, SPIR-V call arguments passed through temporaries; records the inputs and
    // outputs touched, the constant buffers read and the helper code needed.
    static void AddOperation(StructuredProgramContext& context, IntermediateRepresentation::Operation* operation,
                             Translation::TargetLanguage targetLanguage,
                             std::span<IntermediateRepresentation::Function* const> functions);

    // The type a copied value must have, from its first typed use, following chains of copies
    // breadth first (a phi use is skipped; no typed use gives S32). With `memo`, answers are
    // remembered for the operands on the walk whose own walk would give the same answer, so
    // that a function's copy webs are walked about once; the answers do not change.
    static Translation::AggregateType GetVarTypeFromUses(const IntermediateRepresentation::Operand* operand,
                                                         VarTypeMemo* memo = nullptr);

    // Every entry an AstOperand of exactly `type` (true for none).
    static bool AreAllSourceTypesEqual(std::span<IAstNode* const> sources, Translation::AggregateType type);
    // ImageLoad and TextureSample (exact values).
    static bool IsVectorDestInst(IntermediateRepresentation::Instruction inst);
    // BitwiseAnd, BitwiseExclusiveOr, BitwiseNot, BitwiseOr to their logical forms; any other
    // instruction raises ArgumentException "Unexpected instruction "<name>".".
    static IntermediateRepresentation::Instruction GetLogicalFromBitwiseInst(IntermediateRepresentation::Instruction inst);
};

}  // namespace Kovrin::Graphics::Shader::StructuredIr
