/*
 * Collects the generated GLSL in one string that grows only at its end, so callers must emit text
 * in the order it is to appear. The scope depth and the indentation string change together: a
 * brace is written before the depth rises and after it falls, which puts both braces of a scope in
 * the same column. Printing reads the program through the references stored here and never alters
 * it.
 */
#include "Kovrin.Graphics.Shader/CodeGen/Glsl/CodeGenContext.h"

#include "Kovrin.Graphics.Shader/Exceptions.h"

namespace Kovrin::Graphics::Shader::CodeGen::Glsl {

CodeGenContext::CodeGenContext(const StructuredIr::StructuredProgramInfo& info, const CodeGenParameters& parameters)
    : Info(info),
      AttributeUsage(parameters.AttributeUsage),
      Definitions(parameters.Definitions),
      Properties(parameters.Properties),
      HostCapabilities(parameters.HostCapabilities),
      Logger(parameters.Logger),
      HostApi(parameters.HostApi) {}

void CodeGenContext::AppendLine(std::string_view text) {
    code_ += indentation_;
    code_ += text;
    code_ += "\r\n";
}

void CodeGenContext::AppendLine() { code_ += "\r\n"; }

void CodeGenContext::EnterScope() {
    AppendLine("{");
    indentation_ = GetIndentation(++level_);
}

void CodeGenContext::LeaveScope(std::string_view suffix) {
    if (level_ == 0) {
        return;
    }
    indentation_ = GetIndentation(--level_);
    AppendLine("}" + std::string(suffix));
}

std::string CodeGenContext::GetIndentation(int level) {
    // Four spaces a level, so level 3 gives 12. A negative level counts as 0, since casting it to
    // size_t would ask for an enormous string.
    return std::string(static_cast<size_t>(level > 0 ? level : 0) * 4, ' ');
}

const StructuredIr::StructuredFunction& CodeGenContext::GetFunction(int id) const {
    if (id < 0 || static_cast<size_t>(id) >= Info.Functions.size()) {
        throw ArgumentOutOfRangeException("Function index " + std::to_string(id) + " is outside the program's " +
                                          std::to_string(Info.Functions.size()) + " functions.");
    }
    return *Info.Functions[static_cast<size_t>(id)];
}

}  // namespace Kovrin::Graphics::Shader::CodeGen::Glsl
