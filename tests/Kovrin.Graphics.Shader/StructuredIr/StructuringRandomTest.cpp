// Seeded random programs, reducible and irreducible, through the whole structuring pipeline (phi
// removal, regions, gotos, goto elimination, the optimiser): no goto or branch node remains,
// every Else follows an If, and the structured program computes what the IR computes, on random
// inputs, by the two interpreters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstOptimizer.h"
#include "Kovrin.Graphics.Shader/StructuredIr/ConditionDepth.h"
#include "Kovrin.Graphics.Shader/StructuredIr/GotoElimination.h"
#include "Kovrin.Graphics.Shader/StructuredIr/PhiFunctions.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredRegions.h"
#include "tests/Kovrin.Graphics.Shader/AstInterpreter.h"
#include "tests/Kovrin.Graphics.Shader/IrInterpreter.h"
#include "tests/Kovrin.Graphics.Shader/RandomControlFlow.h"
#include "tests/Kovrin.Graphics.Shader/SmallStack.h"
#include "tests/Kovrin.Graphics.Shader/StructuringHarness.h"

namespace Kovrin::Graphics::Shader::Testing {
namespace {

using StructuredIr::AstBlock;
using StructuredIr::AstBlockType;
using StructuredIr::AstBlockVisitor;
using StructuredIr::AstOperation;
using StructuredIr::StructuredProgram;
using StructuredIr::StructuredProgramInfo;
using Translation::TargetLanguage;

constexpr int64_t kIrSteps = 20000;      // blocks
constexpr int64_t kAstSteps = 2000000;   // statements

// What a failed check says; empty when the tree is well formed.
std::string CheckShape(const StructuredProgramInfo& program) {
    for (const auto* function : program.Functions) {
        std::string problem;
        AstBlockVisitor visitor(function->MainBlock);
        visitor.BlockEntered.push_back([&](AstBlockVisitor&, const StructuredIr::BlockVisitationEventArgs& e) {
            if (e.Block->Type == AstBlockType::Else) {
                const AstBlock* previous = StructuredIr::As<AstBlock>(StructuredIr::AstHelper::Previous(e.Block));
                if (previous == nullptr || previous->Type != AstBlockType::If) {
                    problem = "an Else that does not follow an If";
                }
            }
        });
        for (StructuredIr::IAstNode* node : visitor.Visit()) {
            const AstOperation* operation = StructuredIr::As<AstOperation>(node);
            if (operation != nullptr &&
                (operation->Inst == Instruction::Branch || operation->Inst == Instruction::BranchIfTrue ||
                 operation->Inst == Instruction::BranchIfFalse)) {
                problem = "a goto node in " + function->Name;
            }
        }
        if (!problem.empty()) {
            return problem;
        }
    }
    return "";
}

struct Outcome {
    bool Compared = false;  // the IR run ended within its steps
    std::string Problem;    // empty when everything agreed
};

enum class Shape { Structured, Irreducible, NestedIfs, NestedLoops };

// Builds the program of `seed`, runs it as IR, structures it, checks the tree and runs it again.
Outcome Check(uint32_t seed, Shape shape, int size, bool propagateCopies, bool debugMode,
              TargetLanguage language) {
    IrTestBuilder b;
    RandomControlFlow generator(b, seed);
    switch (shape) {
        case Shape::Structured: generator.Structured(size); break;
        case Shape::Irreducible: generator.Irreducible(size); break;
        case Shape::NestedIfs: generator.NestedIfs(size); break;
        case Shape::NestedLoops: generator.NestedLoops(size); break;
    }
    IR::Function* entry = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, shape != Shape::NestedLoops);
    if (propagateCopies) {
        RandomControlFlow::PropagateCopies(entry->Blocks);
    }
    IR::Function* callee = RandomControlFlow::MakeCallee(
        b, [](std::span<Operation* const> ops) { return StructuringHarness::MakeFunction(ops, "fun1", true, 1, 1); });
    std::vector<IR::Function*> functions{entry, callee};

    Outcome outcome;
    ShaderMachine expected = RandomControlFlow::MakeMachine(seed * 7 + 1);
    ShaderMachine actual = expected;
    RunStatus irStatus = IrInterpreter(functions, expected, kIrSteps).Run();
    if (irStatus == RunStatus::Failed) {
        outcome.Problem = "the IR run failed: " + expected.Error;
        return outcome;
    }

    StructuringHarness harness;
    StructuredProgramInfo program = harness.Structure(functions, debugMode, language);
    outcome.Problem = CheckShape(program);
    if (!outcome.Problem.empty() || irStatus != RunStatus::Finished) {
        return outcome;
    }
    outcome.Compared = true;
    auto slotOfBinding = [&harness](int binding) {
        int slot = -1;
        return harness.Resources.TryGetConstantBufferSlot(binding, slot) ? slot : -1;
    };
    RunStatus astStatus = AstInterpreter(program, actual, kAstSteps, slotOfBinding).Run();
    if (astStatus != RunStatus::Finished) {
        outcome.Problem = astStatus == RunStatus::OutOfSteps ? "the structured run did not end"
                                                             : "the structured run failed: " + actual.Error;
    } else if (!(actual == expected)) {
        outcome.Problem = "the structured program computes something else";
    }
    if (!outcome.Problem.empty() && size <= 40) {
        outcome.Problem += "\n" + StructuredIr::AstDump::Program(program);
    }
    return outcome;
}

void CheckMany(Shape shape, uint32_t firstSeed, int count, int minSize, int sizeRange) {
    int compared = 0;
    for (uint32_t seed = firstSeed; seed < firstSeed + static_cast<uint32_t>(count); seed++) {
        int size = minSize + static_cast<int>(seed % static_cast<uint32_t>(sizeRange));
        bool propagate = seed % 2 == 0;
        bool debug = seed % 5 == 0;
        TargetLanguage language = seed % 3 == 0 ? TargetLanguage::Glsl : TargetLanguage::Spirv;
        Outcome outcome = Check(seed, shape, size, propagate, debug, language);
        ASSERT_EQ(outcome.Problem, "") << "seed " << seed << ", " << size << " blocks"
                                       << (propagate ? ", copies propagated" : "") << (debug ? ", debug" : "");
        compared += outcome.Compared ? 1 : 0;
    }
    // Nearly every program ends within its steps; the comparison must not be vacuous.
    EXPECT_GT(compared, count * 9 / 10);
}

TEST(StructuringRandomTest, SmallReduciblePrograms) { CheckMany(Shape::Structured, 1, 1500, 3, 40); }

TEST(StructuringRandomTest, SmallIrreduciblePrograms) { CheckMany(Shape::Irreducible, 1, 1500, 2, 30); }

TEST(StructuringRandomTest, MediumPrograms) {
    CheckMany(Shape::Structured, 5000, 40, 300, 200);
    CheckMany(Shape::Irreducible, 5000, 40, 300, 200);
}

// The answers remembered while typing copies are the answers of a fresh walk.
TEST(StructuringRandomTest, RememberedCopyTypesMatchFreshWalks) {
    for (uint32_t seed = 1; seed <= 60; seed++) {
        IrTestBuilder b;
        RandomControlFlow generator(b, seed);
        if (seed % 2 == 0) {
            generator.Structured(80);
        } else {
            generator.Irreducible(60);
        }
        IR::Function* function = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0, true);
        RandomControlFlow::PropagateCopies(function->Blocks);
        StructuredIr::PhiFunctions::Remove(function->Blocks);
        StructuredIr::VarTypeMemo memo;
        for (IR::BasicBlock* block : function->Blocks) {
            for (IR::INode* node : block->Nodes) {
                Operation* op = IR::As<Operation>(node);
                if (op != nullptr && op->Inst == Instruction::Copy && op->Dest() != nullptr) {
                    ASSERT_EQ(StructuredProgram::GetVarTypeFromUses(op->Dest(), &memo),
                              StructuredProgram::GetVarTypeFromUses(op->Dest()))
                        << "seed " << seed;
                }
            }
        }
    }
}

// Structuring and both interpreters on a 256 KiB stack: ifs and loops nested 10^4 deep, and
// gotos whose elimination nests blocks, must not deepen the stack.
TEST(StructuringRandomTest, DeepProgramsNeedNoDeepStack) {
    std::vector<std::string> problems;
    ASSERT_TRUE(RunOnSmallStack(256 * 1024, [&] {
        const std::pair<Shape, int> cases[] = {
            {Shape::NestedIfs, 10000}, {Shape::NestedLoops, 10000}, {Shape::Irreducible, 1500},
            {Shape::Structured, 10000}};
        for (auto [shape, size] : cases) {
            problems.push_back(Check(99, shape, size, true, false, TargetLanguage::Spirv).Problem);
        }
    }));
    EXPECT_EQ(problems, std::vector<std::string>(4));
}

// The bounds by which a translation refuses a function nested far too deep, before its tree is
// finished, never exceed the finished depth by more than the one level they allow for: the
// regions counted over the blocks are the blocks the builder makes, the depth goto elimination
// reports as it goes is the tree's, and the finished tree (after the optimiser) is at least as
// deep as any of them, less one. The gotos counted over the blocks are the builder's.
TEST(StructuringRandomTest, EarlyNestingBoundsHoldOnRandomPrograms) {
    struct Family {
        Shape Kind;
        int Count, MinSize, SizeRange;
    };
    const Family families[] = {{Shape::Structured, 300, 3, 60},
                               {Shape::Irreducible, 300, 2, 40},
                               {Shape::NestedIfs, 20, 1, 60},
                               {Shape::NestedLoops, 20, 1, 60}};
    int grewInEliminationAndShrank = 0;
    for (const Family& family : families) {
        for (uint32_t seed = 1; seed <= static_cast<uint32_t>(family.Count); seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            IrTestBuilder b;
            RandomControlFlow generator(b, seed);
            const int size = family.MinSize + static_cast<int>(seed % static_cast<uint32_t>(family.SizeRange));
            switch (family.Kind) {
                case Shape::Structured: generator.Structured(size); break;
                case Shape::Irreducible: generator.Irreducible(size); break;
                case Shape::NestedIfs: generator.NestedIfs(size); break;
                case Shape::NestedLoops: generator.NestedLoops(size); break;
            }
            IR::Function* function = StructuringHarness::MakeFunction(b.Ops(), "fun0", false, 0, 0,
                                                                      family.Kind != Shape::NestedLoops);
            IR::Function* callee = RandomControlFlow::MakeCallee(b, [](std::span<Operation* const> ops) {
                return StructuringHarness::MakeFunction(ops, "fun1", true, 1, 1);
            });
            const StructuredIr::StructuredRegions::Survey survey = StructuredIr::StructuredRegions::Take(function->Blocks);
            const int regions = survey.DeepestNesting;

            StructuringHarness harness;
            auto context = harness.Build({function, callee}, seed % 4 == 0);
            AstBlock* mainBlock = context->CurrentFunction->MainBlock;
            ASSERT_EQ(StructuredProgram::NestingDepth(mainBlock), regions);
            ASSERT_EQ(survey.Gotos, static_cast<int64_t>(context->Gotos.size()));
            int deepest = regions;
            StructuredIr::GotoElimination::Eliminate(context->Gotos, "fun0", [&](int depth) {
                EXPECT_EQ(depth, StructuredProgram::NestingDepth(mainBlock));
                EXPECT_GT(depth, deepest);
                deepest = depth;
            });
            ASSERT_EQ(StructuredProgram::NestingDepth(mainBlock), deepest);
            StructuredIr::AstOptimizer::Optimize(*context);
            StructuredIr::ConditionDepth::Bound(*context);
            const int finished = StructuredProgram::NestingDepth(mainBlock);
            EXPECT_GE(finished, deepest - 1);
            if (deepest > regions && finished < deepest) grewInEliminationAndShrank++;
        }
    }
    // The optimiser's one level of slack is met: an empty innermost block is removed.
    EXPECT_GT(grewInEliminationAndShrank, 0);
}

// The nesting of a structured program is measured on a small stack, however deep it is; a
// program nested deeper than a module allows fails by name.
TEST(StructuringRandomTest, NestingDepthIsMeasuredOnASmallStack) {
    std::vector<int> depths;
    std::vector<std::string> failures;
    ASSERT_TRUE(RunOnSmallStack(256 * 1024, [&] {
        for (const int ifs : {1023, 1024, 10000}) {
            IrTestBuilder b;
            RandomControlFlow(b, 5).NestedIfs(ifs);
            StructuringHarness harness;
            const StructuredProgramInfo program = harness.Structure({StructuringHarness::MakeFunction(b.Ops())});
            depths.push_back(StructuredProgram::NestingDepth(program.Functions[0]->MainBlock));
            try {
                StructuredProgram::CheckNestingDepth(program);
                failures.emplace_back();
            } catch (const InvalidOperationException& e) {
                failures.push_back(e.what());
            }
        }
    }));
    EXPECT_EQ(depths, (std::vector<int>{1023, 1024, 10000}));
    EXPECT_EQ(failures, (std::vector<std::string>{"", "The control flow of fun0 is nested 1024 levels deep; at most 1023 are allowed.",
                                                  "The control flow of fun0 is nested 10000 levels deep; at most 1023 are allowed."}));
}

}  // namespace
}  // namespace Kovrin::Graphics::Shader::Testing
