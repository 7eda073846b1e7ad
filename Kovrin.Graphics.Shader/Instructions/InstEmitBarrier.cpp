// Execution and memory barriers (BAR, MEMBAR); the dependency barrier DEPBAR has no IR counterpart.
//
// Only compute and tessellation-control programs have a group of threads that a BAR.SYNC can wait
// for (the workgroup, the invocations of one patch); in any other stage the job fails. MEMBAR at
// level 0 orders memory for the thread's group, which a host stage outside compute cannot name:
// there it becomes the device-wide barrier, which orders at least as much.

#include <string>

#include "Kovrin.Graphics.Shader/Decoders/InstRecords.h"
#include "Kovrin.Graphics.Shader/Exceptions.h"
#include "Kovrin.Graphics.Shader/Instructions/InstEmit.h"
#include "Kovrin.Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Kovrin.Graphics.Shader/Translation/ShaderDefinitions.h"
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
        const ShaderStage stage = context.Definitions().Stage;
        if (stage != ShaderStage::Compute && stage != ShaderStage::TessellationControl) {
            throw InvalidOperationException("BAR.SYNC is only valid in compute and tessellation-control programs.");
        }
        context.AppendBare(Instruction::Barrier);
        return;
    }
    const char* name = BarOpName(op.BarOp());
    const std::string mode = name != nullptr ? name : std::to_string(static_cast<int>(op.BarOp()));
    context.TranslatorContext->GpuAccessor.Log("Invalid barrier mode: " + mode + ".");
}

void InstEmit::Membar(Context& context) {
    const auto op = context.GetOp<Decoders::InstMembar>();
    const bool groupLevel = op.Level() == 0 && context.Definitions().Stage == ShaderStage::Compute;
    context.AppendBare(groupLevel ? Instruction::GroupMemoryBarrier : Instruction::MemoryBarrier);
}

void InstEmit::Depbar(Context& context) { (void)context; }

}  // namespace Kovrin::Graphics::Shader::Instructions
