// How deep the structured program's expressions may nest: folding stops at a fixed height, and
// block conditions built from many goto flags are rebalanced or cut into temporaries.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ConditionDepth.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using IR::StorageKind;
using StructuredIr::AstAssignment;
using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstDump;
using StructuredIr::AstOperand;
using StructuredIr::AstOperation;
using StructuredIr::AstOptimizer;
using StructuredIr::ConditionDepth;
using StructuredIr::IAstNode;
using StructuredIr::StructuredProgramContext;
using Translation::AggregateType;

class ExpressionDepthTest : public ::testing::Test {
protected:
    void SetUp() override {
        context = std::make_unique<StructuredProgramContext>(harness.Usage, harness.Definitions, harness.Resources,
                                                             false);
        context->EnterFunction(1, "f", AggregateType::Void, {}, {});
        main = context->CurrentFunction->MainBlock;
    }

    AstOperand* Local(AggregateType type = AggregateType::S32) { return context->NewTemp(type); }
    static AstOperand* C(int value) { return AstOperand::NewConstant(value); }
    static AstOperation* Op(Instruction inst, std::initializer_list<IAstNode*> sources) {
        return AstOperation::New(inst, std::span<IAstNode* const>(sources.begin(), sources.size()));
    }
    static AstOperation* Store(IAstNode* value) {
        IAstNode* sources[] = {C(1), C(0), value};
        return AstOperation::New(Instruction::Store, StorageKind::StorageBuffer, false, sources, 3);
    }

    std::vector<std::string> Lines() {
        std::istringstream text(AstDump::Function(*context->CurrentFunction));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // The deepest nesting of parentheses on any line of the function's dump.
    int DeepestNesting() {
        int deepest = 0;
        for (const std::string& line : Lines()) {
            int depth = 0;
            for (char c : line) {
                depth += c == '(' ? 1 : c == ')' ? -1 : 0;
                deepest = std::max(deepest, depth);
            }
        }
        return deepest;
    }
    // The dump's lines that assign a local.
    int Assignments() {
        const std::vector<std::string> lines = Lines();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" = ") != std::string::npos;
        }));
    }

    IrTestBuilder b;  // keeps an arena current
    StructuringHarness harness;
    std::unique_ptr<StructuredProgramContext> context;
    AstBlock* main = nullptr;
};

// y1 = a + 1, y2 = y1 + 2, ..., y150 = y149 + 150, stored: the expressions of y64 and y128 are as
// tall as folding builds, so they stay assigned; everything else folds.
TEST_F(ExpressionDepthTest, FoldingStopsAtTheHeightLimit) {
    AstOperand* value = Local();
    for (int i = 1; i <= 150; i++) {
        AstOperand* next = Local();
        main->Add(AstAssignment::New(next, Op(Instruction::Add, {value, C(i)})));
        value = next;
    }
    main->Add(Store(value));
    AstOptimizer::Optimize(*context);
    EXPECT_EQ(Assignments(), 2);
    EXPECT_EQ(DeepestNesting(), AstOptimizer::kMaxFoldedHeight);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);  // heading, locals, two assignments, the store
    // The dump numbers the locals that are left: a, y64, y128.
    EXPECT_EQ(lines[1], "locals %0:S32 %1:S32 %2:S32");
    EXPECT_EQ(lines[2].substr(0, 11), "  %1 = Add(");
    EXPECT_EQ(lines[3].substr(0, 11), "  %2 = Add(");
}

// A reader placed before the assignment sits in an expression already folded into the store: the
// assignment is not folded into it, so that expression keeps the height it was folded with.
TEST_F(ExpressionDepthTest, NothingIsFoldedIntoAnExpressionAlreadyFolded) {
    AstOperand *a = Local(), *v = Local(), *z = Local();
    main->Add(AstAssignment::New(z, Op(Instruction::Add, {v, C(1)})));
    main->Add(Store(z));
    main->Add(AstAssignment::New(v, Op(Instruction::Add, {a, C(2)})));
    AstOptimizer::Optimize(*context);
    EXPECT_EQ(AstDump::Function(*context->CurrentFunction),
              "function f(; ) -> Void\n"
              "locals %0:S32 %1:S32\n"
              "  Store{storage=StorageBuffer}(1, 0, Add(%1, 1))\n"
              "  %1 = Add(%0, 2)\n");
}

TEST_F(ExpressionDepthTest, LongRunsOfOneLogicalOperationBecomeBalanced) {
    for (const AstBlockType type : {AstBlockType::If, AstBlockType::DoWhile}) {
        SetUp();
        std::vector<AstOperand*> flags;
        for (int i = 0; i < 300; i++) flags.push_back(Local(AggregateType::Bool));
        AstBlock* block = AstBlock::New(type, flags[0]);
        for (int i = 1; i < 300; i++) block->OrCondition(flags[static_cast<size_t>(i)]);
        block->Add(Store(C(5)));
        main->Add(block);
        ConditionDepth::Bound(*context);
        EXPECT_EQ(Assignments(), 0);
        EXPECT_EQ(DeepestNesting(), 9);  // ceil(log2(300))
        // The flags stay in their order.
        const std::string heading = Lines()[2];
        EXPECT_NE(heading.find("LogicalOr(LogicalOr(LogicalOr(LogicalOr(LogicalOr(LogicalOr(LogicalOr(LogicalOr(%0, %1), "
                               "LogicalOr(%2, %3))"),
                  std::string::npos)
            << heading.substr(0, 200);
        EXPECT_EQ(heading.substr(heading.size() - 29), "LogicalOr(%298, %299)))))))))") << heading;
    }
}

TEST_F(ExpressionDepthTest, ShortRunsKeepTheirShape) {
    AstOperand *p = Local(AggregateType::Bool), *q = Local(AggregateType::Bool), *r = Local(AggregateType::Bool);
    AstBlock* block = AstBlock::New(AstBlockType::If, p);
    block->OrCondition(q);
    block->OrCondition(r);
    block->Add(Store(C(5)));
    main->Add(block);
    IAstNode* before = block->Condition();
    ConditionDepth::Bound(*context);
    EXPECT_EQ(block->Condition(), before);
}

// And and Or in turn (a goto into the if's body, then one into its else, and so on): in an If,
// every 64 logical levels go to a Bool temporary assigned right before it; a DoWhile's condition,
// tested after its body, keeps its shape.
TEST_F(ExpressionDepthTest, AnIfsTallConditionIsCutIntoTemporariesBeforeIt) {
    for (const AstBlockType type : {AstBlockType::If, AstBlockType::DoWhile}) {
        SetUp();
        AstBlock* block = AstBlock::New(type, Local(AggregateType::Bool));
        for (int i = 0; i < 200; i++) {
            if (i % 2 == 0) {
                block->AndCondition(Local(AggregateType::Bool));
            } else {
                block->OrCondition(Local(AggregateType::Bool));
            }
        }
        block->Add(Store(C(5)));
        main->Add(Store(C(4)));
        main->Add(block);
        ConditionDepth::Bound(*context);
        if (type == AstBlockType::If) {
            EXPECT_EQ(Assignments(), 3);  // levels 64, 128 and 192
            EXPECT_LE(DeepestNesting(), ConditionDepth::kMaxLogicalHeight);
            const std::vector<std::string> lines = Lines();
            ASSERT_EQ(lines.size(), 8u);
            EXPECT_EQ(lines[2].substr(0, 9), "  Store{s");
            EXPECT_EQ(lines[3].substr(0, 8), "  %201 =");
            EXPECT_EQ(lines[4].substr(0, 8), "  %202 =");
            EXPECT_EQ(lines[5].substr(0, 8), "  %203 =");
            EXPECT_EQ(lines[6].substr(0, 5), "  If ");
        } else {
            EXPECT_EQ(Assignments(), 0);
            EXPECT_EQ(DeepestNesting(), 200);
        }
    }
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
