/*
 * Builds the body of a helper function as a flat operation list in call order, which a control
 * flow graph then cuts into blocks. Value-producing builders go through Emit, which creates the
 * result local, while stores go straight to Append, the one place where the list grows.
 * MakeFunction comes last, once the whole body has been appended.
 */
#include "Kovrin.Graphics.Shader/Translation/HelperFunctionEmitter.h"

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Kovrin.Graphics.Shader/Translation/ControlFlowGraph.h"

namespace Kovrin::Graphics::Shader::Translation {

using namespace IntermediateRepresentation;

Operand* HelperFunctionEmitter::Emit(Instruction inst, StorageKind kind, OperandSpan sources) {
    Operand* dest = OperandHelper::MakeLocal();
    Append(inst, kind, dest, sources);
    return dest;
}

// The destination is not always a result: branches and label marks pass their label here.
Operation* HelperFunctionEmitter::Append(Instruction inst, StorageKind kind, Operand* dest, OperandSpan sources) {
    Operation* operation = Operation::New(inst, kind, dest, sources);
    operations_.push_back(operation);
    return operation;
}

Operand* HelperFunctionEmitter::Const(int32_t value) { return OperandHelper::MakeConstant(value); }

Operand* HelperFunctionEmitter::Load(StorageKind kind, int32_t binding, OperandSpan elements) {
    std::vector<Operand*> sources{Const(binding)};
    sources.insert(sources.end(), elements.begin(), elements.end());
    return Emit(Instruction::Load, kind, sources);
}

// The value follows the elements: binding 3 with elements a and b gives the sources 3, a, b,
// value.
void HelperFunctionEmitter::Store(StorageKind kind, int32_t binding, OperandSpan elements, Operand* value) {
    std::vector<Operand*> sources{Const(binding)};
    sources.insert(sources.end(), elements.begin(), elements.end());
    sources.push_back(value);
    Append(Instruction::Store, kind, nullptr, sources);
}

Operand* HelperFunctionEmitter::Atomic(Instruction inst, StorageKind kind, int32_t binding, OperandSpan elements,
                                       OperandSpan values) {
    std::vector<Operand*> sources{Const(binding)};
    sources.insert(sources.end(), elements.begin(), elements.end());
    sources.insert(sources.end(), values.begin(), values.end());
    return Emit(inst, kind, sources);
}

// A negative component leaves out the component source, so the load names the variable as a whole;
// 0 is a real component and is passed on.
Operand* HelperFunctionEmitter::LoadInput(IoVariable variable, int32_t component) {
    if (component < 0) {
        return Emit(Instruction::Load, StorageKind::Input, {Const(static_cast<int32_t>(variable))});
    }
    return Emit(Instruction::Load, StorageKind::Input, {Const(static_cast<int32_t>(variable)), Const(component)});
}

// The operation list is not cleared, so another function needs its own emitter.
Function* HelperFunctionEmitter::MakeFunction(std::string name, bool returnsValue, int32_t inArgCount,
                                              int32_t outArgCount) const {
    ControlFlowGraph graph = ControlFlowGraph::Create(operations_);
    return Function::New(std::move(graph.Blocks), std::move(name), returnsValue, inArgCount, outArgCount);
}

}  // namespace Kovrin::Graphics::Shader::Translation
