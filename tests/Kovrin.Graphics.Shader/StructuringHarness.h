#pragma once

// What the structured program builder needs around it in tests: a compute stage's definitions, a
// resource manager over a fake host, attribute usage, and IR functions cut from flat operation
// lists (optionally renamed into SSA form when they use guest registers).

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgram.h"
#include "Kovrin.Graphics.Shader/Translation/AttributeUsage.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"
#include "Kovrin.Graphics.Shader/Translation/Dominance.h"
#include "Kovrin.Graphics.Shader/Translation/ResourceManager.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Kovrin.Graphics.Shader/Translation/Ssa.h"
#include "tests/Kovrin.Graphics.Shader/FakeGpuAccessor.h"
#include "tests/Kovrin.Graphics.Shader/IrTestSupport.h"

namespace Kovrin::Graphics::Shader::Testing {

class StructuringHarness {
public:
    explicit StructuringHarness(Translation::ShaderDefinitions definitions =
                                    Translation::ShaderDefinitions(ShaderStage::Compute, 64, 1, 1))
        : Definitions(std::move(definitions)),
          Resources(Definitions.Stage, Accessor, Translation::ResourceReservations(false, false)),
          Usage(&Accessor) {}

    FakeGpuAccessor Accessor;
    Translation::ShaderDefinitions Definitions;
    Translation::ResourceManager Resources;
    Translation::AttributeUsage Usage;

    // The blocks of `operations` as one function; with `ssa`, guest registers become locals and
    // phis (dominators and frontiers computed first).
    static IR::Function* MakeFunction(std::span<IR::Operation* const> operations, std::string name = "fun0",
                                      bool returnsValue = false, int inArguments = 0, int outArguments = 0,
                                      bool ssa = false) {
        Translation::ControlFlowGraph cfg = Translation::ControlFlowGraph::Create(operations);
        if (ssa) {
            Translation::Dominance::FindDominators(cfg);
            Translation::Ssa::Rename(cfg.Blocks);
        }
        return IR::Function::New(cfg.Blocks, std::move(name), returnsValue, inArguments, outArguments);
    }

    // A context that has built the first function of `functions` up to, not including, goto
    // elimination.
    std::unique_ptr<StructuredIr::StructuredProgramContext> Build(const std::vector<IR::Function*>& functions,
                                                                  bool debugMode = false,
                                                                  Translation::TargetLanguage language =
                                                                      Translation::TargetLanguage::Spirv) {
        auto context = std::make_unique<StructuredIr::StructuredProgramContext>(Usage, Definitions, Resources,
                                                                                debugMode);
        StructuredIr::StructuredProgram::AddFunction(*context, functions[0], language, functions);
        return context;
    }

    StructuredIr::StructuredProgramInfo Structure(const std::vector<IR::Function*>& functions, bool debugMode = false,
                                                  Translation::TargetLanguage language =
                                                      Translation::TargetLanguage::Spirv) {
        return StructuredIr::StructuredProgram::MakeStructuredProgram(functions, Usage, Definitions, Resources,
                                                                      language, debugMode);
    }
};

}  // namespace Kovrin::Graphics::Shader::Testing
