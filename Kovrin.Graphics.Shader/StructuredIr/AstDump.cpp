/*
 * Turns structured functions and programs into text. Function creates a Printer that numbers the
 * locals, then walks the tree with an AstBlockVisitor: the enter and leave handlers print block
 * heads and adjust the depth, and each yielded node becomes one statement. Nested operations are
 * flattened by Printer::Expression, which keeps its own stack. Numbers belong to one Printer, so
 * they start again from %0 for each function.
 */
#include "Kovrin.Graphics.Shader/StructuredIr/AstDump.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "Kovrin.Graphics.Shader/IntermediateRepresentation/IrDump.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstAssignment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstComment.h"
#include "Kovrin.Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Kovrin::Graphics::Shader::StructuredIr {

using IntermediateRepresentation::Instruction;
using IntermediateRepresentation::OperandType;
using IntermediateRepresentation::StorageKind;
using Translation::AggregateType;

namespace {

class Printer {
public:
    explicit Printer(const StructuredFunction& function) {
        for (const AstOperand* local : function.Locals) {
            Number(local);
        }
    }

    std::string Text;

    void Line(int depth, const std::string& text) {
        Text.append(2 * static_cast<size_t>(depth), ' ');
        Text += text;
        Text += "\n";
    }

    std::string LocalName(const AstOperand* operand) { return "%" + std::to_string(Number(operand)); }

    std::string Statement(const IAstNode* node) {
        if (const AstAssignment* assignment = As<AstAssignment>(node)) {
            return Expression(assignment->Destination) + " = " + Expression(assignment->Source());
        }
        if (const AstComment* comment = As<AstComment>(node)) {
            return "// " + comment->Comment;
        }
        return Expression(node);
    }

    // Prints the tree under `root` with an explicit stack: a frame per operation being printed
    // and the index of its next source.
    std::string Expression(const IAstNode* root) {
        // For a LogicalAnd over %0 and %1, the head and an opening parenthesis are written and a
        // frame is pushed. The frame then gives %0, a comma and %1; with Next at 2, equal to
        // SourcesCount, it writes the closing parenthesis and is popped.
        std::string out;
        struct Frame {
            const AstOperation* Operation;
            int Next;
        };
        std::vector<Frame> stack;
        const IAstNode* node = root;
        for (;;) {
            if (node != nullptr) {
                if (const AstOperation* operation = As<AstOperation>(node)) {
                    out += Head(operation) + "(";
                    stack.push_back({operation, 0});
                } else {
                    out += Leaf(node);
                }
                // Marks the node as written; what follows comes from the top frame.
                node = nullptr;
            }
            if (stack.empty()) {
                return out;
            }
            // Fetched anew on each turn, because push_back may move the frames.
            Frame& frame = stack.back();
            if (frame.Next == frame.Operation->SourcesCount()) {
                out += ")";
                stack.pop_back();
                continue;
            }
            if (frame.Next > 0) {
                // With three sources of which two are inputs, the semicolon comes before source 2,
                // the first output, as in "a, b; c".
                out += frame.Next == frame.Operation->InputsCount() ? "; " : ", ";
            }
            node = frame.Operation->GetSource(frame.Next++);
        }
    }

private:
    // The size is read before the insertion, so with two operands known a new one gets 2, while a
    // known operand keeps its number. The map is keyed by address but is not iterated, so
    // addresses do not affect the output.
    int Number(const AstOperand* operand) {
        auto [it, added] = numbers_.try_emplace(operand, static_cast<int>(numbers_.size()));
        return it->second;
    }

    std::string Leaf(const IAstNode* node) {
        const AstOperand* operand = As<AstOperand>(node);
        if (operand == nullptr) {
            return node == nullptr ? "_" : "?";
        }
        switch (operand->Type) {
            case OperandType::LocalVariable: return LocalName(operand);
            case OperandType::Constant: return std::to_string(operand->Value);
            case OperandType::Argument: return "arg" + std::to_string(operand->Value);
            case OperandType::Undefined: return "undef";
            default: return IntermediateRepresentation::GetName(operand->Type) + std::to_string(operand->Value);
        }
    }

    static std::string Head(const AstOperation* operation) {
        std::string text = IntermediateRepresentation::IrDump::InstructionText(operation->Inst);
        const AstTextureOperation* texture = As<AstTextureOperation>(operation);
        IntermediateRepresentation::IrDump::TextureFields fields{};
        if (texture != nullptr) {
            // Filled by position, so this order must match the members of TextureFields.
            fields = {static_cast<int32_t>(texture->Type), static_cast<int32_t>(texture->Format),
                      static_cast<int32_t>(texture->Flags), texture->Set, texture->Binding, texture->SamplerSet,
                      texture->SamplerBinding};
        }
        return text + IntermediateRepresentation::IrDump::Attributes(operation->StorageKind, operation->Index,
                                                                     operation->ForcePrecise,
                                                                     texture != nullptr ? &fields : nullptr);
    }

    std::unordered_map<const AstOperand*, int> numbers_;
};

std::string TypeList(const std::vector<AggregateType>& types) {
    std::string text;
    for (size_t i = 0; i < types.size(); i++) {
        text += (i > 0 ? ", " : "") + AstDump::TypeName(types[i]);
    }
    return text;
}

}  // namespace

// The count bits hold one less than the number of components: FP32 with a stored 1 and the Array
// flag prints FP32x2[], and a stored 0 adds no suffix. Element values from 7 up print as Type
// followed by the number.
std::string AstDump::TypeName(AggregateType type) {
    static const char* const kElements[] = {"Invalid", "Void", "Bool", "FP32", "FP64", "S32", "U32"};
    uint32_t element = static_cast<uint32_t>(type & AggregateType::ElementTypeMask);
    std::string text = element < 7 ? kElements[element] : "Type" + std::to_string(element);
    uint32_t count = static_cast<uint32_t>(type & AggregateType::ElementCountMask) >> 8;
    if (count > 0) {
        text += "x" + std::to_string(count + 1);
    }
    if ((type & AggregateType::Array) != static_cast<AggregateType>(0)) {
        text += "[]";
    }
    return text;
}

std::string AstDump::Function(const StructuredFunction& function) {
    Printer printer(function);
    printer.Text = "function " + function.Name + "(" + TypeList(function.InArguments) + "; " +
                   TypeList(function.OutArguments) + ") -> " + TypeName(function.ReturnType) + "\n";
    std::string locals = "locals";
    for (const AstOperand* local : function.Locals) {
        locals += " " + printer.LocalName(local) + ":" + TypeName(local->VarType);
    }
    printer.Line(0, locals);

    // The Main block raises no events, so its statements start at depth 1, under the function
    // line.
    int depth = 1;
    AstBlockVisitor visitor(function.MainBlock);
    visitor.BlockEntered.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs& e) {
        std::string head = GetName(e.Block->Type);
        // The condition is printed before the body, even for DoWhile, so an unlisted local first
        // met there is numbered ahead of those in the body.
        if (e.Block->Condition() != nullptr) {
            head += " " + printer.Expression(e.Block->Condition());
        }
        // The head takes the current depth and the body one more: an If directly in Main is
        // indented by 2 spaces, its statements by 4.
        printer.Line(depth++, head);
    });
    visitor.BlockLeft.push_back([&](AstBlockVisitor&, const BlockVisitationEventArgs&) { depth--; });
    for (IAstNode* node : visitor.Visit()) {
        printer.Line(depth, printer.Statement(node));
    }
    return printer.Text;
}

std::string AstDump::Program(const StructuredProgramInfo& program) {
    std::string text = "io";
    for (const IoDefinition& definition : program.IoDefinitions) {
        text += " " + definition.ToString();
    }
    // The longest text is "0x", 8 digits and the terminator, which takes 11 bytes.
    char helpers[16];
    std::snprintf(helpers, sizeof helpers, "0x%X", static_cast<uint32_t>(program.HelperFunctionsMask));
    text += "\nhelpers " + std::string(helpers) + "\n";
    for (const StructuredFunction* function : program.Functions) {
        // Function ends its text with a newline, so the results can be joined directly.
        text += Function(*function);
    }
    return text;
}

}  // namespace Kovrin::Graphics::Shader::StructuredIr
