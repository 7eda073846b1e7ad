// Execution and memory barriers (BAR, MEMBAR); the dependency barrier DEPBAR has no IR counterpart.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/Translation/TranslatorContext.h"

namespace Kovrin::Graphics::Shader::Instructions {

using Decoders::BarOp;
using IntermediateRepresentation::Instruction;

namespace {

const char* BarOpName(BarOp mode) {
    switch (mode) {
        case BarOp::Sync: return "Sync";
        case BarOp::Arv: return "Arv";
        case BarOp::Red: return "Red";
        case BarOp::Scan: return "Scan";
        case BarOp::SyncAll: return "SyncAll";
    }
    return nullptr;
}

}  // namespace

void InstEmit::Bar(Context& context) {
    const auto op = context.GetOp<Decoders::InstBar>();
    if (op.BarOp() == BarOp::Sync) {
        context.AppendBare(Instruction::Barrier);
        return;
    }
    const char* name = BarOpName(op.BarOp());
    const std::string mode = name != nullptr ? name : std::to_string(static_cast<int>(op.BarOp()));
    context.TranslatorContext->GpuAccessor.Log("Invalid barrier mode: " + mode + ".");
}

void InstEmit::Membar(Context& context) {
    const auto op = context.GetOp<Decoders::InstMembar>();
    context.AppendBare(op.Level() == 0 ? Instruction::GroupMemoryBarrier : Instruction::MemoryBarrier);
}

void InstEmit::Depbar(Context& context) { (void)context; }

}  // namespace Kovrin::Graphics::Shader::Instructions
