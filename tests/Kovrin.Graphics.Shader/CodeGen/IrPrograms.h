#pragma once

// The small IR programs that the tests of both back ends print: a stage's loads and stores of
// its inputs and outputs, and control flow over a storage buffer. Each back end's tests build
// the same program and check what their own back end makes of it.

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "tests/Kovrin.Graphics.Shader/CodeGen/SpirvTestSupport.h"
#include "tests/Kovrin.Graphics.Shader/RandomPrograms.h"

namespace Kovrin::Graphics::Shader::Testing {

// A shader of one stage written as IR through the harness's builder (compute by default).
class IrProgram {
public:
    explicit IrProgram(Translation::ShaderDefinitions definitions =
                           Translation::ShaderDefinitions(ShaderStage::Compute, 64, 1, 1))
        : h(std::move(definitions)) {}

    IrTestBuilder& b() { return h.B; }
    Operand* V(IR::IoVariable variable) { return b().Const(static_cast<int>(variable)); }
    Operand* C(int value) { return b().Const(value); }
    Operand* F(float value) { return b().Const(std::bit_cast<int>(value)); }

    Operand* Load(IR::StorageKind kind, std::initializer_list<Operand*> sources) {
        Operand* value = b().Local();
        b().Op(Instruction::Load, value, sources)->StorageKind = kind;
        return value;
    }
    void Store(IR::StorageKind kind, std::initializer_list<Operand*> sources) {
        b().Op(Instruction::Store, nullptr, sources)->StorageKind = kind;
    }

    // A storage buffer taken from constant buffer 0 at offset 0.
    int StorageBuffer() {
        int binding = 0;
        h.Structuring.Resources.TryGetStorageBufferBinding(0, 0, true, binding);
        return binding;
    }
    void StoreWord(int binding, Operand* value, int index) {
        Store(IR::StorageKind::StorageBuffer, {C(binding), C(0), C(index), value});
    }
    Operand* LoadWord(int binding, int index) { return Load(IR::StorageKind::StorageBuffer, {C(binding), C(0), C(index)}); }

    // A condition read from the buffer: word `index` < `limit`.
    Operand* Condition(int binding, int index, int limit) {
        Operand* word = LoadWord(binding, index);
        Operand* c = b().Local();
        b().Op(Instruction::CompareLess, c, {word, C(limit)});
        return c;
    }

    SpirvHarness h;
};

// Graphics definitions for `stage` whose input primitives are `topology`.
inline Translation::ShaderDefinitions WithTopology(ShaderStage stage, InputTopology topology, int threads,
                                                   OutputTopology output, int maxVertices) {
    GpuGraphicsState state = JobGraphicsState();
    state.Topology = topology;
    return GraphicsDefinitions(stage, state, threads, output, maxVertices);
}

// The programs end without a return: the tests' generators append it.
namespace IrPrograms {

using IR::IoVariable;
using IR::StorageKind;

// Control flow over the storage buffer `buffer`: words 1 and 2 are read as conditions, word 0
// is written.

// word 0 = word 1 + 5.
inline void StraightLine(IrProgram& p, int buffer) {
    Operand* x = p.LoadWord(buffer, 1);
    p.b().Op(Instruction::Add, x, {x, p.C(5)});
    p.StoreWord(buffer, x, 0);
}

// if (word 1 < 10) word 0 = 1; else word 0 = 2; then word 0 = 3.
inline void IfElse(IrProgram& p, int buffer) {
    Operand* c = p.Condition(buffer, 1, 10);
    Operand* otherwise = p.b().Label();
    Operand* end = p.b().Label();
    p.b().BranchIfFalse(otherwise, c);
    p.StoreWord(buffer, p.C(1), 0);
    p.b().Branch(end);
    p.b().Mark(otherwise);
    p.StoreWord(buffer, p.C(2), 0);
    p.b().Mark(end);
    p.StoreWord(buffer, p.C(3), 0);
}

// A loop left from its middle, with one back edge at its end.
inline void LoopWithBreakAndBackEdge(IrProgram& p, int buffer) {
    Operand* header = p.b().Label();
    Operand* exit = p.b().Label();
    p.StoreWord(buffer, p.C(1), 0);
    p.b().Mark(header);
    Operand* c = p.Condition(buffer, 1, 10);
    p.b().BranchIfTrue(exit, c);
    p.StoreWord(buffer, p.C(2), 0);
    Operand* d = p.Condition(buffer, 2, 20);
    p.b().BranchIfTrue(header, d);
    p.b().Mark(exit);
    p.StoreWord(buffer, p.C(3), 0);
}

// A loop with two back edges to its header: the first becomes a continue.
inline void LoopWithTwoBackEdges(IrProgram& p, int buffer) {
    Operand* header = p.b().Label();
    Operand* next = p.b().Label();
    p.b().Mark(header);
    p.StoreWord(buffer, p.C(1), 0);
    Operand* c = p.Condition(buffer, 1, 10);
    p.b().BranchIfTrue(header, c);
    p.b().Mark(next);
    p.StoreWord(buffer, p.C(2), 0);
    Operand* d = p.Condition(buffer, 2, 20);
    p.b().BranchIfTrue(header, d);
    p.StoreWord(buffer, p.C(3), 0);
}

// Two guest functions, each with its return: the entry ("fun0") calls "fun1" with word 1 as its
// in-argument and stores its out-argument, word 1 + 3, in word 0. "fun1" is built in a builder
// made in `callee` once the entry is built (its arena, current from then on, must outlive the
// functions' use).
inline std::vector<IR::Function*> CallWithInAndOutArguments(IrProgram& p, int buffer,
                                                            std::optional<IrTestBuilder>& callee) {
    Operand* result = p.b().Local();
    Operand* word = p.LoadWord(buffer, 1);
    p.b().Op(Instruction::Call, nullptr, {p.C(1), word, result});
    p.StoreWord(buffer, result, 0);
    p.b().Return();
    IR::Function* main = p.h.MainFunction();

    IrTestBuilder& b = callee.emplace();
    b.Op(Instruction::Add, OperandHelper::MakeArgument(1), {OperandHelper::MakeArgument(0), b.Const(3)});
    b.Return();
    return {main, StructuringHarness::MakeFunction(b.Ops(), "fun1", false, 1, 1)};
}

// A random program over guest registers in `h`'s builder, reducible or (mostly) irreducible, as
// the entry function in SSA form.
inline IR::Function* RandomFunction(SpirvHarness& h, uint32_t seed, bool irreducible) {
    RandomProgram program(h.B, seed);
    if (irreducible) {
        program.Irreducible(12);
    } else {
        program.Structured(30);
    }
    return StructuringHarness::MakeFunction(h.B.Ops(), "fun0", false, 0, 0, true);
}

// Stage programs, each for the definitions named with it.

// GraphicsDefinitions(Vertex): position from attribute 0 (w = 1), a point size, and attribute 1
// from attribute 0 and the vertex index.
inline void VertexPositionAndAttributes(IrProgram& p) {
    Operand* a = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(0)});
    for (int component = 0; component < 3; ++component) {
        p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(component), a});
    }
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(3), p.F(1.0f)});
    p.Store(StorageKind::Output, {p.V(IoVariable::PointSize), p.F(2.0f)});
    p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), p.C(1), p.C(0), a});
    Operand* id = p.Load(StorageKind::Input, {p.V(IoVariable::VertexIndex)});
    p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), p.C(1), p.C(1), id});
}

// GraphicsDefinitions(Fragment): colour 0 from an interpolated input, depth from FragCoord.z.
inline void FragmentColorAndDepth(IrProgram& p) {
    Operand* x = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(0)});
    Operand* z = p.Load(StorageKind::Input, {p.V(IoVariable::FragmentCoord), p.C(2)});
    for (int component = 0; component < 4; ++component) {
        p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputColor), p.C(0), p.C(component), x});
    }
    p.Store(StorageKind::Output, {p.V(IoVariable::FragmentOutputDepth), z});
}

// The definitions of GeometryTrianglePassthrough.
inline Translation::ShaderDefinitions GeometryTriangleDefinitions() {
    return WithTopology(ShaderStage::Geometry, InputTopology::Triangles, 1, OutputTopology::TriangleStrip, 3);
}

// Each vertex of the input triangle emitted again, with its position and attribute 0.x.
inline void GeometryTrianglePassthrough(IrProgram& p) {
    for (int vertex = 0; vertex < 3; ++vertex) {
        for (int component = 0; component < 4; ++component) {
            Operand* value = p.Load(StorageKind::Input, {p.V(IoVariable::Position), p.C(vertex), p.C(component)});
            p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(component), value});
        }
        Operand* user = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), p.C(vertex), p.C(0)});
        p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), p.C(0), p.C(0), user});
        p.b().Op(Instruction::EmitVertex, nullptr);
    }
    p.b().Op(Instruction::EndPrimitive, nullptr);
}

// GraphicsDefinitions(TessellationControl, JobGraphicsState(), 4): the invocation's vertex's
// position.x and attribute 0.x copied through, and one outer and one inner level.
inline void TessellationControlOutputs(IrProgram& p) {
    Operand* id = p.Load(StorageKind::Input, {p.V(IoVariable::InvocationId)});
    Operand* position = p.Load(StorageKind::Input, {p.V(IoVariable::Position), id, p.C(0)});
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), id, p.C(0), position});
    Operand* user = p.Load(StorageKind::Input, {p.V(IoVariable::UserDefined), p.C(0), id, p.C(0)});
    p.Store(StorageKind::Output, {p.V(IoVariable::UserDefined), p.C(0), id, p.C(0), user});
    p.Store(StorageKind::OutputPerPatch, {p.V(IoVariable::TessellationLevelOuter), p.C(0), p.F(1.0f)});
    p.Store(StorageKind::OutputPerPatch, {p.V(IoVariable::TessellationLevelInner), p.C(0), p.F(1.0f)});
}

// GraphicsDefinitions(TessellationEvaluation): position.x from the tessellation coordinate,
// position.y from vertex 0's.
inline void TessellationEvaluationPosition(IrProgram& p) {
    Operand* u = p.Load(StorageKind::Input, {p.V(IoVariable::TessellationCoord), p.C(0)});
    Operand* position = p.Load(StorageKind::Input, {p.V(IoVariable::Position), p.C(0), p.C(1)});
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(0), u});
    p.Store(StorageKind::Output, {p.V(IoVariable::Position), p.C(1), position});
}

// ShaderDefinitions(Compute, 8, 4, 2): thread and group ids through shared and local memory,
// a constant buffer (3) read, an atomic add to a storage buffer and a store of its result.
// Fails fatally (ASSERT_NO_FATAL_FAILURE in the caller) when no storage buffer is given.
inline void ComputeMemories(IrProgram& p) {
    auto& resources = p.h.Structuring.Resources;
    resources.SetCurrentLocalMemory(64, true);
    resources.SetCurrentSharedMemory(256, true);
    int storage = 0;
    ASSERT_TRUE(resources.TryGetStorageBufferBinding(0, 0, true, storage));
    const int uniforms = resources.GetConstantBufferBinding(3);

    Operand* x = p.Load(StorageKind::Input, {p.V(IoVariable::ThreadId), p.C(0)});
    Operand* group = p.Load(StorageKind::Input, {p.V(IoVariable::CtaId), p.C(1)});
    p.Store(StorageKind::SharedMemory, {p.C(resources.SharedMemoryKey), x, group});
    Operand* shared = p.Load(StorageKind::SharedMemory, {p.C(resources.SharedMemoryKey), p.C(0)});
    p.Store(StorageKind::LocalMemory, {p.C(resources.LocalMemoryKey), p.C(1), shared});
    Operand* local = p.Load(StorageKind::LocalMemory, {p.C(resources.LocalMemoryKey), p.C(1)});
    Operand* uniform = p.Load(StorageKind::ConstantBuffer, {p.C(uniforms), p.C(0), p.C(2), p.C(1)});
    Operand* sum = p.b().Local();
    p.b().Op(Instruction::Add, sum, {local, uniform});
    Operand* old = p.b().Local();
    p.b().Op(Instruction::AtomicAdd, old, {p.C(storage), p.C(0), x, sum})->StorageKind = StorageKind::StorageBuffer;
    p.Store(StorageKind::StorageBuffer, {p.C(storage), p.C(0), p.C(0), old});
}

}  // namespace IrPrograms

}  // namespace Kovrin::Graphics::Shader::Testing
