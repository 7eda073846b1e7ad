#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Kovrin.Graphics.Shader/CodeGen/CodeGenParameters.h"
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/OperandManager.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Kovrin.Graphics.Shader/StructuredIr/StructuredProgramInfo.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

// The state of one GLSL generation: what is being printed, the host it is printed for, and the
// text with its indentation. Everything but the text and the operand manager is borrowed.
class CodeGenContext {
public:
    CodeGenContext(const StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters);

    // The function being printed; null before the first.
    const StructuredIr::StructuredFunction* CurrentFunction = nullptr;
    const StructuredIr::StructuredProgramInfo& Info;
    const Translation::AttributeUsage& AttributeUsage;
    const Translation::ShaderDefinitions& Definitions;
    const StructuredIr::ShaderProperties& Properties;
    const Translation::HostCapabilities& HostCapabilities;
    IGpuAccessor* Logger;
    Glsl::OperandManager OperandManager;
    // 1: descriptor sets in resource layouts, version 460 and the inverted tessellation winding.
    int32_t HostApi;

    // The indentation, `text` and CR LF. Line feeds inside `text` stay as they are, so a
    // multi-line text is indented on its first line only.
    void AppendLine(std::string_view text);
    // An empty line (CR LF alone, without indentation).
    void AppendLine();

    // "{" and one level deeper.
    void EnterScope();
    // One level up, then "}" and `suffix`; nothing at all at depth 0.
    void LeaveScope(std::string_view suffix = "");

    int Level() const { return level_; }
    static std::string GetIndentation(int level);

    // Function `id` of the program; an id outside the list raises ArgumentOutOfRangeException.
    const StructuredIr::StructuredFunction& GetFunction(int id) const;

    const std::string& Code() const { return code_; }

private:
    std::string code_;
    std::string indentation_;
    int level_ = 0;
};

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
